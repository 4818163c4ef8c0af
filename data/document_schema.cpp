/*
 * Brings an existing database, an SQLite file or a PostgreSQL server, up to the schema with the
 * documents table, the text models table and the council columns of Usuarios. Both upgrades return
 * early when nothing is missing; otherwise they take a lock, add what is absent in one
 * transaction, and on failure roll back and rethrow. The file path queries SQLite at each check,
 * while the server path reads the session's catalog, which must be forgotten whenever it may be
 * stale. CouncilColumns drives the checks, the upgrades and addedWithDocuments alike, so an entry
 * added there reaches them all.
 */
#include "document_schema.h"

#include "connection.h"
#include "errors.h"
#include "schema.h"
#include "server_catalog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

namespace clinora {

namespace {
// Taken by the workstation that adds the documents to a server database of an earlier version.
constexpr qint64 UpgradeLockKey = 0x446f6373; // "Docs"

/// The council columns of Usuarios, each with its type in the file's dialect.
constexpr const char16_t *CouncilColumns[][2] = {
    {u"conselho", u"VARCHAR(10) COLLATE NOCASE"},
    {u"uf", u"VARCHAR(2) COLLATE NOCASE"},
};

// The table name is spliced into the text, so pass only plain names without quotes. An unknown
// table yields no rows and therefore false.
bool fileHasColumn(QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery query(db);
    execute(query, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    while (query.next()) {
        if (query.value(0).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool fileHasTable(QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    execute(query,
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                           "lower(name) = lower(?)"),
            {table});
    return query.next() && query.value(0).toInt() > 0;
}

// True only when both council columns and both tables exist, so a partly upgraded file still goes
// through the upgrade.
bool fileIsCurrent(QSqlDatabase &db)
{
    for (const auto &column : CouncilColumns) {
        if (!fileHasColumn(db, QStringLiteral("Usuarios"), QString::fromUtf16(column[0])))
            return false;
    }
    return fileHasTable(db, DocumentsTable) && fileHasTable(db, TextModelsTable);
}

/// Whether a server table has a column, from the session's catalog: no round trip of its own.
bool serverHas(QSqlDatabase &db, const QString &table, const QString &column)
{
    const std::optional<QList<TableColumn>> columns = ServerCatalog::of(db).columns(table);
    return columns && std::any_of(columns->cbegin(), columns->cend(), [&](const TableColumn &own) {
               return own.name.compare(column, Qt::CaseInsensitive) == 0;
           });
}
} // namespace

QString documentsTableStatement()
{
    return QStringLiteral("CREATE TABLE %1 ("
                          "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                          "cod_consulta INTEGER,"
                          "tipo VARCHAR(50) COLLATE NOCASE,"
                          "data DATE,"
                          "cod_med INTEGER,"
                          "medico VARCHAR(100) COLLATE NOCASE,"
                          "conteudo TEXT)")
        .arg(DocumentsTable);
}

// The order matters: the index needs the table. The index takes over the NOCASE collation of nome,
// so "Receita" and "RECEITA" collide under one cod_med, while rows with a null cod_med never
// collide.
QStringList textModelsStatements()
{
    return {
        QStringLiteral("CREATE TABLE %1 ("
                       "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "cod_med INTEGER,"
                       "nome VARCHAR(50) COLLATE NOCASE,"
                       "texto TEXT)")
            .arg(TextModelsTable),
        QStringLiteral("CREATE UNIQUE INDEX %1_nome ON %1 (cod_med, nome)").arg(TextModelsTable)};
}

bool addedWithDocuments(const QString &table)
{
    return table.compare(DocumentsTable, Qt::CaseInsensitive) == 0 ||
           table.compare(TextModelsTable, Qt::CaseInsensitive) == 0;
}

// Every column name counts for the two added tables, even one they lack; for Usuarios only the
// council columns do. So ("usuarios", "UF") gives true and ("Usuarios", "cod") false.
bool addedWithDocuments(const QString &table, const QString &column)
{
    if (addedWithDocuments(table))
        return true;
    if (table.compare(u"Usuarios", Qt::CaseInsensitive) != 0)
        return false;
    for (const auto &council : CouncilColumns) {
        if (column.compare(QString::fromUtf16(council[0]), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void upgradeDocumentSchema(QSqlDatabase &db)
{
    if (fileIsCurrent(db))
        return;
    QSqlQuery query(db);
    // Immediate, so that a second workstation opening the file now waits and finds it done.
    execute(query, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Each piece is tested again under the write lock, since the first check ran without it
        // and another workstation may have added some or all of them meanwhile.
        for (const auto &column : CouncilColumns) {
            const QString name = QString::fromUtf16(column[0]);
            if (!fileHasColumn(db, QStringLiteral("Usuarios"), name))
                execute(query, QStringLiteral("ALTER TABLE Usuarios ADD COLUMN %1 %2")
                                   .arg(name, QString::fromUtf16(column[1])));
        }
        if (!fileHasTable(db, DocumentsTable))
            execute(query, documentsTableStatement());
        if (!fileHasTable(db, TextModelsTable)) {
            for (const QString &statement : textModelsStatements())
                execute(query, statement);
        }
        execute(query, QStringLiteral("COMMIT"));
    } catch (...) {
        // QSqlQuery::exec reports failure by its return value instead of throwing, so a failed
        // rollback cannot replace the error being rethrown.
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void upgradeServerDocumentSchema(QSqlDatabase &db)
{
    // Looks for the column cod to learn whether a table exists, as the catalog is asked by column.
    const auto current = [&db] {
        for (const auto &column : CouncilColumns) {
            if (!serverHas(db, QStringLiteral("Usuarios"), QString::fromUtf16(column[0])))
                return false;
        }
        return serverHas(db, DocumentsTable, QStringLiteral("cod")) &&
               serverHas(db, TextModelsTable, QStringLiteral("cod"));
    };
    if (current())
        return;
    // Stays outside the try block: when no transaction began there is nothing to roll back.
    if (!db.transaction())
        throw DatabaseError(connectionErrorText(db.lastError(), db));
    try {
        QSqlQuery query(db);
        // The lock belongs to the transaction, so the server releases it at commit or rollback and
        // no explicit unlock is needed.
        execute(query, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(UpgradeLockKey));
        // Another workstation may have brought it up to date while this one waited.
        ServerCatalog::forget(db);
        for (const auto &column : CouncilColumns) {
            const QString name = QString::fromUtf16(column[0]);
            execute(query, QStringLiteral("ALTER TABLE Usuarios ADD COLUMN IF NOT EXISTS %1 "
                                          "VARCHAR COLLATE clinora_texto")
                               .arg(name));
        }
        for (const QLatin1StringView table : {DocumentsTable, TextModelsTable}) {
            if (serverHas(db, table, QStringLiteral("cod")))
                continue;
            // The table, its key trigger and index as a new server database has them.
            const QString mark = u' ' + table + u' ';
            // The spaces around the name keep a longer name that merely contains it, such as the
            // index name with its _nome suffix, from matching by itself.
            for (const QString &statement : serverSchemaStatements()) {
                if (statement.contains(mark))
                    execute(query, statement);
            }
        }
        if (!db.commit())
            throw DatabaseError(connectionErrorText(db.lastError(), db));
        // The catalog may have been loaded again by the checks above, before the tables were
        // created, so later lookups must read it anew.
        ServerCatalog::forget(db);
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace clinora
