/*
 * Holds a printed document as rows of named texts and converts it to JSON and back. A saved text
 * passes through fromText(), and reportRows() then turns each row into the record a report reads.
 * Missing pieces become empty texts along the way instead of errors.
 */
#include "document_content.h"

#include "memory_report_data.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace clinora {

namespace {
// Both toText() and fromText() use these keys; renaming one leaves texts already stored unreadable
// in that part.
const QString KindKey = QStringLiteral("tipo");
const QString RowsKey = QStringLiteral("linhas");
const QString LogoKey = QStringLiteral("logotipo");
} // namespace

QString DocumentContent::text(const QString &row, const QString &field) const
{
    // Both lookups fall back to an empty value, so a missing row and a missing field read alike.
    return rows.value(row).value(field).toString();
}

void DocumentContent::setText(const QString &row, const QString &field, const QString &text)
{
    // The row is created on first use, and an earlier text of the same field is replaced.
    rows[row].insert(field, text);
}

QString DocumentContent::toText() const
{
    QJsonObject stored;
    for (auto row = rows.cbegin(); row != rows.cend(); ++row)
        stored.insert(row.key(), QJsonObject::fromVariantMap(row.value()));
    const QJsonObject document{
        {KindKey, kind}, {RowsKey, stored}, {LogoKey, QString::fromLatin1(logo.toBase64())}};
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

DocumentContent DocumentContent::fromText(const QString &text)
{
    // Text that does not parse gives an empty object, so everything below comes out empty.
    const QJsonObject document = QJsonDocument::fromJson(text.toUtf8()).object();
    DocumentContent content;
    content.kind = document.value(KindKey).toString();
    const QJsonObject stored = document.value(RowsKey).toObject();
    for (auto row = stored.constBegin(); row != stored.constEnd(); ++row)
        content.rows.insert(row.key(), row.value().toObject().toVariantMap());
    content.logo = QByteArray::fromBase64(document.value(LogoKey).toString().toLatin1());
    return content;
}

std::unique_ptr<MemoryReportData> DocumentContent::reportRows(const QString &row,
                                                              const QStringList &fields) const
{
    QVariantList values;
    for (const QString &field : fields)
        values.append(text(row, field));
    // The values follow the order of fields, which ties each to its column.
    auto data = std::make_unique<MemoryReportData>(fields);
    data->appendRow(values);
    return data;
}

} // namespace clinora
