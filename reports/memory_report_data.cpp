/*
 * Serves rows from a list through the ReportData cursor: m_row is the current row, and a value
 * equal to the row count means the end. Field names are turned into column positions once, in
 * lower case, and looked up the same way.
 */
#include "memory_report_data.h"

#include "errors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace clinora {

MemoryReportData::MemoryReportData(const QStringList &fields, QList<QVariantList> rows)
    : m_rows(std::move(rows))
{
    // If a name occurs twice, the later column replaces the earlier one.
    for (int i = 0; i < fields.size(); ++i)
        m_fieldIndex.insert(fields.at(i).toLower(), i);
}

void MemoryReportData::appendRow(const QVariantList &row)
{
    m_rows.append(row);
}

void MemoryReportData::first()
{
    m_row = 0;
}

void MemoryReportData::next()
{
    // Stops at the row count, so further calls past the end change nothing.
    if (m_row < m_rows.size())
        ++m_row;
}

bool MemoryReportData::eof() const
{
    return m_row >= m_rows.size();
}

int MemoryReportData::recordCount() const
{
    return int(m_rows.size());
}

int MemoryReportData::fieldIndex(const QString &field) const
{
    const auto found = m_fieldIndex.constFind(field.toLower());
    if (found == m_fieldIndex.constEnd())
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(field));
    return found.value();
}

QVariant MemoryReportData::value(const QString &field) const
{
    // Looked up before the end test so that an unknown field throws even when there are no rows.
    const int index = fieldIndex(field);
    if (eof())
        return {};
    // QList::value() gives a null QVariant when the row is shorter than the field list.
    return m_rows.at(m_row).value(index);
}

QString MemoryReportData::displayText(const QString &field) const
{
    const QVariant current = value(field);
    if (current.isNull())
        return {};
    switch (current.typeId()) {
    case QMetaType::QDate:
        return current.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return current.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return current.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    default:
        return current.toString();
    }
}

} // namespace clinora
