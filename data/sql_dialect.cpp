#include "sql_dialect.h"

#include "connection.h"
#include "errors.h"
#include "schema.h"
#include "server_catalog.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTime>
#include <libpq-fe.h>

namespace clinora {

namespace {
DatabaseError statementError(const QSqlQuery &query)
{
    return DatabaseError(databaseErrorText(query));
}

QList<TableColumn> fileTableColumns(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        throw statementError(info);
    QList<TableColumn> columns;
    while (info.next())
        columns.append(
            {info.value(1).toString(), info.value(2).toString(), info.value(5).toInt() > 0});
    return columns;
}

QList<TableColumn> serverTableColumns(const QSqlDatabase &db, const QString &table)
{
    // The session's catalog answers without a round trip; a table it lacks may have been created
    // since it was read.
    if (auto columns = ServerCatalog::of(db).columns(table))
        return *columns;
    return ServerCatalog::reread(db).columns(table).value_or(QList<TableColumn>());
}

std::vector<ColumnOrigin> serverColumnOrigins(const QSqlDatabase &db, const QSqlQuery &query)
{
    std::vector<ColumnOrigin> origins;
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "pg_result*") != 0)
        return origins;
    const auto *result = *static_cast<const PGresult *const *>(handle.constData());
    if (!result)
        return origins;
    const int count = PQnfields(result);
    origins.resize(size_t(count));
    // The session's catalog knows the columns of the schema's tables; one it does not know was
    // added since it was read, and it is read again.
    auto knowsAll = [&](const ServerCatalog &catalog) {
        for (int column = 0; column < count; ++column) {
            if (PQftable(result, column) == InvalidOid)
                continue;
            const auto origin =
                catalog.origin(PQftable(result, column), PQftablecol(result, column));
            if (!origin)
                return false;
            origins[size_t(column)] = *origin;
        }
        return true;
    };
    if (knowsAll(ServerCatalog::of(db)) || knowsAll(ServerCatalog::reread(db)))
        return origins;
    // Every column's table and name in one round trip to the server, not one per column.
    QStringList places;
    for (int column = 0; column < count; ++column) {
        if (PQftable(result, column) != InvalidOid)
            places.append(QStringLiteral("(%1::oid, %2::int2)")
                              .arg(PQftable(result, column))
                              .arg(PQftablecol(result, column)));
    }
    if (places.isEmpty())
        return origins;
    QSqlQuery names(db);
    if (!names.exec(QStringLiteral("SELECT a.attrelid, a.attnum, c.relname, a.attname FROM "
                                   "pg_attribute a JOIN pg_class c ON c.oid = a.attrelid WHERE "
                                   "(a.attrelid, a.attnum) IN (VALUES %1)")
                        .arg(places.join(QStringLiteral(", ")))))
        throw statementError(names);
    QHash<QPair<qlonglong, int>, ColumnOrigin> found;
    while (names.next())
        found.insert({names.value(0).toLongLong(), names.value(1).toInt()},
                     {names.value(2).toString(), names.value(3).toString()});
    for (int column = 0; column < count; ++column) {
        const QPair<qlonglong, int> place{qlonglong(PQftable(result, column)),
                                          PQftablecol(result, column)};
        origins[size_t(column)] = found.value(place);
    }
    return origins;
}
} // namespace

QString quotedName(const QSqlDatabase &db, const QString &name)
{
    return u'"' + (onServer(db) ? name.toLower() : name) + u'"';
}

QString unchangedCondition(const QSqlDatabase &db, const QString &column)
{
    if (!onServer(db))
        return quotedName(db, column) + QStringLiteral(" IS ? COLLATE BINARY");
    // Compared as text: "C" compares byte by byte, where the texts' own collation ignores case,
    // and what a dataset keeps of a date or a time is its ISO text, the server's text of it.
    return QStringLiteral("(CAST(%1 AS text) COLLATE \"C\") IS NOT DISTINCT FROM CAST(? AS text)")
        .arg(quotedName(db, column));
}

QList<TableColumn> tableColumns(const QSqlDatabase &db, const QString &table)
{
    return onServer(db) ? serverTableColumns(db, table) : fileTableColumns(db, table);
}

std::vector<ColumnOrigin> resultColumnOrigins(const QSqlDatabase &db, const QSqlQuery &query,
                                              const QString &text)
{
    if (onServer(db))
        return serverColumnOrigins(db, query);
    const SqliteRows statement(db, text);
    std::vector<ColumnOrigin> origins;
    if (!statement.ready())
        return origins;
    const qsizetype count = statement.columnNames().size();
    for (int column = 0; column < count; ++column)
        origins.push_back(statement.columnOrigin(column));
    return origins;
}

QVariant bindable(const QVariant &value)
{
    if (value.isNull())
        return value;
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return value;
    }
}

QVariant datasetValue(const QVariant &value)
{
    // A NULL reads as a null text whatever the column, as the file's driver reads it.
    if (value.isNull())
        return QVariant(QMetaType::fromType<QString>());
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Bool:
    // The server's driver reads a positive bigint as unsigned.
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return bindable(value);
    }
}

} // namespace clinora
