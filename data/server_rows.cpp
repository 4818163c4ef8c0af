#include "server_rows.h"

#include "connection.h"
#include "errors.h"
#include "row_store.h"
#include "server_catalog.h"
#include "sql_dialect.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlError>
#include <QTime>
#include <algorithm>
#include <libpq-fe.h>

namespace clinora {

namespace {
// The server's type numbers (pg_type.oid) whose values the SQL driver reads as other than text.
constexpr Oid BoolType = 16;
constexpr Oid ByteaType = 17;
constexpr Oid Int8Type = 20;
constexpr Oid Int2Type = 21;
constexpr Oid Int4Type = 23;
constexpr Oid OidType = 26;
constexpr Oid RegprocType = 24;
constexpr Oid XidType = 28;
constexpr Oid CidType = 29;
constexpr Oid AbstimeType = 702;
constexpr Oid ReltimeType = 703;
constexpr Oid Float4Type = 700;
constexpr Oid Float8Type = 701;
constexpr Oid DateType = 1082;
constexpr Oid TimeType = 1083;
constexpr Oid TimestampType = 1114;
constexpr Oid TimestampTzType = 1184;
constexpr Oid TimeTzType = 1266;
constexpr Oid NumericType = 1700;

PGconn *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

/// Kinds the driver reads through conversions of its own (unsigned numbers, times with a zone)
/// are left to it.
bool converted(Oid type)
{
    switch (type) {
    case OidType:
    case RegprocType:
    case XidType:
    case CidType:
    case AbstimeType:
    case ReltimeType:
    case TimestampType:
    case TimestampTzType:
    case TimeTzType:
        return false;
    default:
        return true;
    }
}

bool isDigits(const char *text, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

/// "yyyy-MM-dd": the ISO text that the driver's date reads back as.
bool isPlainDate(const char *text, int length)
{
    return length == 10 && text[4] == '-' && text[7] == '-' && isDigits(text, 0, 4) &&
           isDigits(text, 5, 7) && isDigits(text, 8, 10);
}

/// "HH:mm:ss": the ISO text that the driver's time reads back as.
bool isPlainTime(const char *text, int length)
{
    return length == 8 && text[2] == ':' && text[5] == ':' && isDigits(text, 0, 2) &&
           isDigits(text, 3, 5) && isDigits(text, 6, 8);
}

/// A number as the driver reads a float or a numeric: its words for the values that are not
/// numbers, and no value at all for a text that is no number.
void appendNumber(RowStore &rows, int column, const char *text, int length)
{
    bool ok = false;
    const double number = QByteArray::fromRawData(text, length).toDouble(&ok);
    if (ok)
        rows.appendReal(column, number);
    else if (qstricmp(text, "NaN") == 0)
        rows.appendReal(column, qQNaN());
    else if (qstricmp(text, "Infinity") == 0)
        rows.appendReal(column, qInf());
    else if (qstricmp(text, "-Infinity") == 0)
        rows.appendReal(column, -qInf());
    else
        rows.appendNull(column, QMetaType::QString);
}

void appendBytes(RowStore &rows, int column, const char *text)
{
    size_t length = 0;
    unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &length);
    rows.appendValue(column, QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length)));
    PQfreemem(bytes);
}

void appendText(RowStore &rows, int column, const char *text, int length)
{
    if (!rows.appendLatin1FromUtf8(column, text, length))
        rows.appendValue(column, QString::fromUtf8(text, length));
}

bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

/// The text with its named parameters (":name") numbered as the server wants them ("$1"), found
/// by the driver's own rules (outside quotes, not after another colon) and each place a number of
/// its own as the driver gives it, so that each place takes its type from where it stands; empty
/// when the text holds a '$' of its own.
QByteArray numberedParameters(const QString &text, QStringList &names)
{
    if (text.contains(u'$'))
        return {};
    QString numbered;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':' && !quoted && (i == 0 || text[i - 1] != u':') && i + 1 < text.size() &&
            isNameCharacter(text[i + 1])) {
            qsizetype end = i + 1;
            while (end < text.size() && isNameCharacter(text[end]))
                ++end;
            names.append(text.mid(i + 1, end - i - 1));
            numbered += u'$' + QString::number(names.size());
            i = end - 1;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`')
            quoted = !quoted;
        numbered += c;
    }
    return numbered.toUtf8();
}
} // namespace

ServerRows::ServerRows(const QSqlDatabase &db, const QString &text) : m_db(db)
{
    PGconn *conn = handleOf(db);
    // A connection still busy with another statement is left to the driver.
    if (!conn || PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        return;
    m_text = numberedParameters(text, m_names);
    if (m_text.isEmpty())
        return;
    m_values.resize(size_t(m_names.size()));
    m_nulls.assign(size_t(m_names.size()), true);
    m_conn = conn;
}

ServerRows::~ServerRows()
{
    finish();
}

bool ServerRows::bind(const QString &name, const QVariant &value)
{
    QByteArray text;
    // A null text binds as NULL, an empty one as ''.
    const bool null = !value.isValid() || value.isNull() ||
                      (value.metaType().id() == QMetaType::QString && value.toString().isNull());
    if (!null) {
        switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            text = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::QString:
            text = value.toString().toUtf8();
            break;
        default:
            return false;
        }
    }
    // Names match as the driver matches them, case and all.
    bool found = false;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            m_values[size_t(i)] = text;
            m_nulls[size_t(i)] = null;
            found = true;
        }
    }
    return found;
}

bool ServerRows::start()
{
    // Read before the result streams in: the connection takes no other statement meanwhile.
    ServerCatalog::of(m_db);
    std::vector<const char *> values;
    for (size_t i = 0; i < m_values.size(); ++i)
        values.push_back(m_nulls[i] ? nullptr : m_values[i].constData());
    if (PQsendQueryParams(m_conn, m_text.constData(), int(values.size()), nullptr, values.data(),
                          nullptr, nullptr, 0) != 1)
        return false;
    m_running = true;
    // The rows come one at a time as the server sends them, not all kept in libpq first.
    PQsetSingleRowMode(m_conn);
    m_result = PQgetResult(m_conn);
    const ExecStatusType status = PQresultStatus(m_result);
    if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
        fail(m_result);
    for (int column = 0; column < PQnfields(m_result); ++column) {
        if (!converted(PQftype(m_result, column))) {
            finish();
            return false;
        }
        m_types.push_back(PQftype(m_result, column));
    }
    return true;
}

QStringList ServerRows::columnNames() const
{
    QStringList names;
    for (int column = 0; column < int(m_types.size()); ++column)
        names.append(QString::fromUtf8(PQfname(m_result, column)));
    return names;
}

bool ServerRows::columnOrigins(std::vector<ColumnOrigin> &origins) const
{
    const ServerCatalog &catalog = ServerCatalog::of(m_db);
    origins.assign(m_types.size(), ColumnOrigin());
    for (int column = 0; column < int(m_types.size()); ++column) {
        if (PQftable(m_result, column) == InvalidOid)
            continue;
        const auto origin =
            catalog.origin(PQftable(m_result, column), PQftablecol(m_result, column));
        if (!origin) {
            // A column added since the catalog was read: what it knows is out of date.
            ServerCatalog::forget(m_db);
            return false;
        }
        origins[size_t(column)] = *origin;
    }
    return true;
}

std::vector<ServerRows::Description> ServerRows::describe(const std::vector<ServerRows *> &queries)
{
    std::vector<Description> described(queries.size());
    const auto first = std::find_if(queries.cbegin(), queries.cend(),
                                    [](const ServerRows *query) { return query->ready(); });
    if (first == queries.cend())
        return described;
    PGconn *conn = (*first)->m_conn;
    const QSqlDatabase db = (*first)->m_db;
    // Read before the pipeline: it takes no other statement meanwhile.
    const ServerCatalog &catalog = ServerCatalog::of(db);
    if (PQenterPipelineMode(conn) != 1)
        return described;
    std::vector<size_t> sent;
    for (size_t i = 0; i < queries.size(); ++i) {
        const ServerRows &query = *queries[i];
        if (!query.ready() || query.m_conn != conn)
            continue;
        std::vector<const char *> values;
        for (size_t value = 0; value < query.m_values.size(); ++value)
            values.push_back(query.m_nulls[value] ? nullptr : query.m_values[value].constData());
        if (PQsendQueryParams(conn, query.m_text.constData(), int(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0) != 1 ||
            PQpipelineSync(conn) != 1)
            break;
        sent.push_back(i);
    }
    bool lost = false;
    for (const size_t i : sent) {
        PGresult *result = PQgetResult(conn);
        if (!result) {
            lost = true;
            break;
        }
        Description &description = described[i];
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK) {
            description.described = true;
            for (int column = 0; column < PQnfields(result); ++column) {
                description.names.append(QString::fromUtf8(PQfname(result, column)));
                ColumnOrigin origin;
                if (PQftable(result, column) != InvalidOid) {
                    const auto known =
                        catalog.origin(PQftable(result, column), PQftablecol(result, column));
                    description.described = description.described && known.has_value();
                    origin = known.value_or(ColumnOrigin());
                }
                description.origins.push_back(origin);
            }
        } else if (status == PGRES_FATAL_ERROR) {
            const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
            const QString text =
                QString::fromUtf8(PQresultErrorMessage(result)) + u'(' + state + u')';
            description.described = true;
            description.error =
                serverErrorText(QSqlError(QStringLiteral("QPSQL: Unable to get result"), text,
                                          QSqlError::StatementError, state),
                                db);
        }
        PQclear(result);
        // The end of the query's results, then its synchronisation point.
        while ((result = PQgetResult(conn)) != nullptr)
            PQclear(result);
        result = PQgetResult(conn);
        lost = PQresultStatus(result) != PGRES_PIPELINE_SYNC;
        PQclear(result);
        if (lost)
            break;
    }
    PQexitPipelineMode(conn);
    if (lost || PQstatus(conn) != CONNECTION_OK)
        throw DatabaseError(serverLostText(db));
    return described;
}

void ServerRows::readInto(RowStore &rows, const std::vector<int> &source)
{
    while (m_result) {
        const ExecStatusType status = PQresultStatus(m_result);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
            fail(m_result);
        for (int row = 0; row < PQntuples(m_result); ++row) {
            for (size_t i = 0; i < source.size(); ++i)
                appendValue(rows, row, int(i), source[i]);
            rows.endRow();
        }
        PQclear(m_result);
        m_result = PQgetResult(m_conn);
    }
    m_running = false;
}

void ServerRows::appendValue(RowStore &rows, int row, int column, int field)
{
    if (PQgetisnull(m_result, row, field)) {
        // A NULL reads as a null text whatever the column, as the driver's value does.
        rows.appendNull(column, QMetaType::QString);
        return;
    }
    const char *text = PQgetvalue(m_result, row, field);
    const int length = PQgetlength(m_result, row, field);
    switch (m_types[size_t(field)]) {
    case BoolType:
        rows.appendInteger(column, text[0] == 't' ? 1 : 0);
        break;
    case Int2Type:
    case Int4Type:
    case Int8Type:
        rows.appendInteger(column, std::strtoll(text, nullptr, 10));
        break;
    case Float4Type:
    case Float8Type:
    case NumericType:
        appendNumber(rows, column, text, length);
        break;
    case DateType:
        if (isPlainDate(text, length))
            appendText(rows, column, text, length);
        else
            rows.appendValue(column, datasetValue(QDate::fromString(
                                         QString::fromLatin1(text, length), Qt::ISODate)));
        break;
    case TimeType:
        if (isPlainTime(text, length))
            appendText(rows, column, text, length);
        else
            rows.appendValue(column, datasetValue(QTime::fromString(
                                         QString::fromLatin1(text, length), Qt::ISODate)));
        break;
    case ByteaType:
        appendBytes(rows, column, text);
        break;
    default:
        appendText(rows, column, text, length);
        break;
    }
}

void ServerRows::finish()
{
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    if (!m_running)
        return;
    // The rest of the result is read and dropped: libpq takes no other statement meanwhile.
    while (PGresult *rest = PQgetResult(m_conn))
        PQclear(rest);
    m_running = false;
}

void ServerRows::fail(PGresult *result)
{
    // The error in the driver's own form, so that it reads as any other error on the server.
    const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    const QString text = QString::fromUtf8(PQerrorMessage(m_conn)) + u'(' + state + u')';
    const QSqlError error(QStringLiteral("QPSQL: Unable to get result"), text,
                          QSqlError::StatementError, state);
    finish();
    throw DatabaseError(serverErrorText(error, m_db));
}

bool insertOnServer(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                    QVariant &returned)
{
    PGconn *conn = handleOf(db);
    if (!conn || PQtransactionStatus(conn) == PQTRANS_ACTIVE || statement.contains(u'$'))
        return false;
    std::vector<QByteArray> texts;
    // Kept in place: the pointers below point into them.
    texts.reserve(size_t(values.size()));
    std::vector<const char *> pointers;
    for (const QVariant &value : values) {
        const QVariant bound = bindable(value);
        if (!bound.isValid() || bound.isNull()) {
            texts.emplace_back();
            pointers.push_back(nullptr);
            continue;
        }
        switch (bound.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            texts.push_back(QByteArray::number(bound.toLongLong()));
            break;
        case QMetaType::Double:
            texts.push_back(QByteArray::number(bound.toDouble(), 'g', 17));
            break;
        case QMetaType::QString:
            texts.push_back(bound.toString().toUtf8());
            break;
        default:
            return false;
        }
        pointers.push_back(texts.back().constData());
    }
    // The generated statement quotes every name, so each '?' is a value's place.
    QString numbered;
    int place = 0;
    for (const QChar c : statement)
        numbered += c == u'?' ? u'$' + QString::number(++place) : QString(c);
    if (place != int(values.size()))
        return false;
    PGresult *result = PQexecParams(conn, numbered.toUtf8().constData(), int(pointers.size()),
                                    nullptr, pointers.data(), nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        const QString text = QString::fromUtf8(PQerrorMessage(conn)) + u'(' + state + u')';
        PQclear(result);
        throw DatabaseError(serverErrorText(QSqlError(QStringLiteral("QPSQL: Unable to create "
                                                                     "query"),
                                                      text, QSqlError::StatementError, state),
                                            db));
    }
    returned = PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)
                   ? QVariant(std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10))
                   : QVariant();
    PQclear(result);
    return true;
}

} // namespace clinora
