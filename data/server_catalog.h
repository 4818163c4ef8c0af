#pragma once

#include "sql_dialect.h"
#include "sqlite_rows.h"

#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace clinora {

/// What a server session knows of the register's definitions without asking again: the tables
/// of the current schema with their columns, read all in one statement at the first need. The
/// tables' definitions do not change while the program is connected; a column the catalog does
/// not know makes it read them again, and a new session (a reconnection) reads them anew.
class ServerCatalog {
public:
    /// The catalog of the connection's current session. Raises DatabaseError.
    static ServerCatalog &of(const QSqlDatabase &db);
    /// The same, read again: for a table that another connection created meanwhile.
    static ServerCatalog &reread(const QSqlDatabase &db);
    /// Drops the session's catalog, without a statement (the connection may be streaming a
    /// result): the next need reads it again.
    static void forget(const QSqlDatabase &db);

    /// The names of the tables of the current schema, as the server spells them.
    const QStringList &tables() const { return m_tableNames; }
    /// The names of the indexes on those tables, in small letters.
    const QStringList &indexes() const { return m_indexNames; }
    /// A table's columns in their order, or nothing when the schema had no such table.
    std::optional<QList<TableColumn>> columns(const QString &table) const;
    /// The table column at a place of a result (table oid, column number), when it is a column of
    /// a table of the current schema.
    std::optional<ColumnOrigin> origin(unsigned table, int column) const;

private:
    void read(const QSqlDatabase &db);

    QStringList m_tableNames;
    QStringList m_indexNames;
    QHash<QString, QList<TableColumn>> m_columns;
    QHash<QPair<unsigned, int>, ColumnOrigin> m_origins;
};

} // namespace clinora
