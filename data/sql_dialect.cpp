#include "sql_dialect.h"

#include "connection.h"
#include "errors.h"
#include "schema.h"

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

/// A server's type name ("character varying(50)", "time without time zone") in the words the
/// file's schema uses, so that a column's kind reads the same on both engines.
QString fileTypeName(const QString &serverType)
{
    static const QRegularExpression length(QStringLiteral("\\((\\d+)\\)"));
    if (serverType.startsWith(u"character")) {
        const QRegularExpressionMatch match = length.match(serverType);
        return match.hasMatch() ? QStringLiteral("VARCHAR(%1)").arg(match.captured(1))
                                : QStringLiteral("VARCHAR");
    }
    if (serverType.startsWith(u"timestamp"))
        return QStringLiteral("DATETIME");
    if (serverType.startsWith(u"time"))
        return QStringLiteral("TIME");
    if (serverType == u"bytea")
        return QStringLiteral("BLOB");
    if (serverType == u"double precision" || serverType == u"real" ||
        serverType.startsWith(u"numeric"))
        return QStringLiteral("REAL");
    return serverType.toUpper();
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
    // One statement as it stands, the name written into it: a prepared one would cost the
    // server three round trips (prepare, execute, deallocate) where this costs one.
    QString quoted = quotedName(db, table);
    quoted.replace(u'\'', QStringLiteral("''"));
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
                                  "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid "
                                  "AND i.indisprimary AND a.attnum = ANY (i.indkey)) FROM "
                                  "pg_attribute a WHERE a.attrelid = to_regclass('%1') AND "
                                  "a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum")
                       .arg(quoted)))
        throw statementError(info);
    QList<TableColumn> columns;
    while (info.next()) {
        const QString name = info.value(0).toString();
        // The server's texts have no length limit; the schema's declared one stands for it. A
        // column whose type was changed keeps its own: a date column refuses what is not a date
        // before the server sees it.
        QString type = fileTypeName(info.value(1).toString());
        const QString declared = declaredType(table, name);
        if (type == u"VARCHAR" && declared.startsWith(u"VARCHAR"))
            type = declared;
        columns.append({name, type, info.value(2).toBool()});
    }
    return columns;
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
