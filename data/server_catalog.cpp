#include "server_catalog.h"

#include "connection.h"
#include "schema.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <map>

namespace clinora {

namespace {
PGconn *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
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

/// A session: the connection's handle and the server process behind it, so that a connection
/// opened again is a new session even where the handle's address is reused.
using Session = std::pair<const void *, int>;

std::map<Session, ServerCatalog> &catalogs()
{
    static std::map<Session, ServerCatalog> kept;
    return kept;
}
} // namespace

ServerCatalog &ServerCatalog::of(const QSqlDatabase &db)
{
    PGconn *conn = handleOf(db);
    const auto found = catalogs().find({conn, conn ? PQbackendPID(conn) : 0});
    if (found != catalogs().end())
        return found->second;
    return reread(db);
}

void ServerCatalog::forget(const QSqlDatabase &db)
{
    PGconn *conn = handleOf(db);
    catalogs().erase({conn, conn ? PQbackendPID(conn) : 0});
}

ServerCatalog &ServerCatalog::reread(const QSqlDatabase &db)
{
    PGconn *conn = handleOf(db);
    const Session session{conn, conn ? PQbackendPID(conn) : 0};
    ServerCatalog catalog;
    catalog.read(db);
    // The sessions of one connection that went before are gone, and this one's old catalog.
    for (auto kept = catalogs().begin(); kept != catalogs().end();)
        kept = kept->first.first == conn ? catalogs().erase(kept) : std::next(kept);
    return catalogs().emplace(session, std::move(catalog)).first->second;
}

void ServerCatalog::read(const QSqlDatabase &db)
{
    // Every table of the schema with its columns, and with its first column the names of its
    // indexes, in one round trip.
    QSqlQuery query(db);
    execute(query, QStringLiteral(
                       "SELECT c.oid, c.relname, a.attnum, a.attname, format_type(a.atttypid, "
                       "a.atttypmod), EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid "
                       "AND i.indisprimary AND a.attnum = ANY (i.indkey)), CASE WHEN a.attnum = "
                       "(SELECT min(f.attnum) FROM pg_attribute f WHERE f.attrelid = c.oid AND "
                       "f.attnum > 0 AND NOT f.attisdropped) THEN (SELECT string_agg(lower("
                       "x.relname), ' ') FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid "
                       "WHERE i.indrelid = c.oid) END FROM pg_class c JOIN "
                       "pg_attribute a ON a.attrelid = c.oid WHERE c.relnamespace = "
                       "current_schema()::regnamespace AND c.relkind IN ('r', 'v', 'p') AND "
                       "a.attnum > 0 AND NOT a.attisdropped ORDER BY c.oid, a.attnum"));
    while (query.next()) {
        const unsigned oid = query.value(0).toUInt();
        const QString table = query.value(1).toString();
        const QString name = query.value(3).toString();
        if (!m_columns.contains(table.toLower()))
            m_tableNames.append(table);
        // The server's texts have no length limit; the schema's declared one stands for it. A
        // column whose type was changed keeps its own: a date column refuses what is not a date
        // before the server sees it.
        QString type = fileTypeName(query.value(4).toString());
        const QString declared = declaredType(table, name);
        if (type == u"VARCHAR" && declared.startsWith(u"VARCHAR"))
            type = declared;
        m_columns[table.toLower()].append({name, type, query.value(5).toBool()});
        const QString indexes = query.value(6).toString();
        if (!indexes.isEmpty())
            m_indexNames += indexes.split(u' ');
        m_origins.insert({oid, query.value(2).toInt()}, {table, name});
    }
}

std::optional<QList<TableColumn>> ServerCatalog::columns(const QString &table) const
{
    const auto found = m_columns.constFind(table.toLower());
    if (found == m_columns.cend())
        return std::nullopt;
    return *found;
}

std::optional<ColumnOrigin> ServerCatalog::origin(unsigned table, int column) const
{
    const auto found = m_origins.constFind({table, column});
    if (found == m_origins.cend())
        return std::nullopt;
    return *found;
}

} // namespace clinora
