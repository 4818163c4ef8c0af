/*
 * Prepares a PostgreSQL database for the program and makes a data folder point to it. Both setup
 * functions check the connection text, open the server under one shared connection name, classify
 * what the database holds and write to it in a single transaction. The folder's configuration is
 * written last, after the server work has succeeded and its connection is closed, so a refused or
 * failed setup writes no servidor.cfg. The import works from a temporary copy of the source
 * database.
 */
#include "server_setup.h"

#include "config_file.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "database_location.h"
#include "errors.h"
#include "folders.h"
#include "schema.h"
#include "server_snapshot.h"
#include "snapshot.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>

namespace clinora {

namespace {
// One name serves every function here, so each must close its connection before another opens one.
const QString SetupConnection = QStringLiteral("clinora-server-setup");

/// Closes the installer's connection when it goes out of scope, after every query on it.
struct SetupConnectionCloser {
    ~SetupConnectionCloser() { closeConnection(SetupConnection); }
};

// Classifies the database by the table names in the current schema, lowered to one case for the
// comparison. A database that has the whole schema counts as Clinora even with extra tables beside
// it; one that lacks a single table counts as Other.
ServerContents contentsOf(QSqlDatabase &db)
{
    QSqlQuery query(db);
    execute(query, QStringLiteral("SELECT lower(table_name) FROM information_schema.tables WHERE "
                                  "table_schema = current_schema()"));
    QStringList tables;
    while (query.next())
        tables.append(query.value(0).toString());
    // Tested first, because an empty list also lacks the schema's tables and would otherwise be
    // reported as Other.
    if (tables.isEmpty())
        return ServerContents::Empty;
    return missingSchemaTable(tables).isEmpty() ? ServerContents::Clinora : ServerContents::Other;
}

/// Runs work in one transaction on the server: all of it is written, or none.
void inOneTransaction(QSqlDatabase &db, const std::function<void(QSqlQuery &)> &work)
{
    QSqlQuery query(db);
    if (!db.transaction())
        throw DatabaseError(connectionErrorText(db.lastError(), db));
    try {
        work(query);
        // A commit that fails throws from inside the try block and so reaches the rollback too.
        if (!db.commit())
            throw DatabaseError(connectionErrorText(db.lastError(), db));
    } catch (const Error &) {
        db.rollback();
        throw;
    }
}

void createSchema(QSqlDatabase &db)
{
    inOneTransaction(db, [](QSqlQuery &query) {
        for (const QString &statement : serverSchemaStatements())
            execute(query, statement);
        addLockedAdmin(query);
    });
}

/// Creates the schema and loads a register into it, in one transaction.
void importRegister(QSqlDatabase &db, const QString &database, const QStringList &examFiles)
{
    inOneTransaction(db, [&](QSqlQuery &query) {
        for (const QString &statement : serverSchemaStatements())
            execute(query, statement);
        // This takes db rather than the query, but it is the same connection, so the rows it loads
        // belong to the open transaction and vanish with it on failure.
        loadRegisterIntoServer(db, database, examFiles);
        // The count runs inside the transaction and therefore sees the users just loaded. With 0
        // of them nobody could log in, so the locked admin is added.
        execute(query, QStringLiteral("SELECT count(*) FROM usuarios"));
        if (query.next() && query.value(0).toLongLong() == 0)
            addLockedAdmin(query);
    });
}

void pointFolderAt(const QString &folder, const QString &server)
{
    // Creating the subfolder "ex" also creates the data folder above it, and mkpath succeeds when
    // both already exist.
    if (!QDir().mkpath(joinPath(folder, QStringLiteral("ex"))))
        throw InOutError(QStringLiteral("Não foi possível criar a pasta %1").arg(folder));
    writeMissingConfigFiles(folder);
    writeConfigLine(serverConfigPath(folder), server);
}
} // namespace

ServerContents serverContents(const QString &server)
{
    // Declared before db so that it is destroyed after it: Qt expects no handle to be in use when
    // a connection is removed.
    const SetupConnectionCloser closer;
    QSqlDatabase db = openServer(checkedServerConnection(server), SetupConnection);
    return contentsOf(db);
}

void createServerDataFolder(const QString &folder, const QString &server)
{
    const QString checked = checkedServerConnection(server);
    {
        const SetupConnectionCloser closer;
        QSqlDatabase db = openServer(checked, SetupConnection);
        switch (contentsOf(db)) {
        case ServerContents::Empty:
            createSchema(db);
            break;
        // Another workstation has set this database up already; its tables stay untouched and this
        // folder is merely pointed at them.
        case ServerContents::Clinora:
            break;
        case ServerContents::Other:
            throw DatabaseError(
                QStringLiteral("O banco de dados %1 não está vazio e não é um banco de dados do "
                               "Clinora; nada foi alterado. Indique um banco de dados vazio.")
                    .arg(DatabaseLocation{{}, checked}.shown()));
        }
    }
    pointFolderAt(folder, checked);
}

void importDataFolder(const QString &source, const QString &folder, const QString &server)
{
    // A bad connection text is refused here, before the copying begins.
    const QString checked = checkedServerConnection(server);
    // The folder's database may be in use: its register is taken from a consistent copy.
    const QTemporaryDir copy;
    if (!copy.isValid())
        throw InOutError(QStringLiteral("Não foi possível criar uma pasta temporária: %1")
                             .arg(copy.errorString()));
    const QString database = copy.filePath(QStringLiteral("med.mdb"));
    copyDatabase(databasePath(source), database);
    checkClinoraDatabaseFile(database);
    // The list comes from the rows of the copy, while the exam files themselves are looked for in
    // the source folder.
    const QStringList examFiles = examFilesToBackUp(database, source);
    {
        const SetupConnectionCloser closer;
        QSqlDatabase db = openServer(checked, SetupConnection);
        // Stricter than createServerDataFolder: even this system's own tables are refused, since
        // the import creates the schema itself and must not mix two registers.
        if (contentsOf(db) != ServerContents::Empty)
            throw DatabaseError(
                QStringLiteral("O banco de dados %1 não está vazio; nada foi alterado. O cadastro "
                               "só é importado para um banco de dados sem nenhuma tabela.")
                    .arg(DatabaseLocation{{}, checked}.shown()));
        importRegister(db, database, examFiles);
    }
    pointFolderAt(folder, checked);
}

} // namespace clinora
