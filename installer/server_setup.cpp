#include "server_setup.h"

#include "agenda_schema.h"
#include "config_file.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "database_location.h"
#include "errors.h"
#include "folders.h"
#include "register_setup.h"
#include "schema.h"
#include "server_rights.h"
#include "server_snapshot.h"
#include "snapshot.h"
#include "user_logins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>

namespace clinora {

namespace {
const QString SetupConnection = QStringLiteral("clinora-server-setup");

/// Closes the installer's connection when it goes out of scope, after every query on it.
struct SetupConnectionCloser {
    ~SetupConnectionCloser() { closeConnection(SetupConnection); }
};

ServerContents contentsOf(QSqlDatabase &db)
{
    QSqlQuery query(db);
    execute(query, QStringLiteral("SELECT lower(table_name) FROM information_schema.tables WHERE "
                                  "table_schema = current_schema()"));
    QStringList tables;
    while (query.next())
        tables.append(query.value(0).toString());
    if (tables.isEmpty())
        return ServerContents::Empty;
    // An earlier version's register lacks the tables added since, which opening it adds.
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
        if (!db.commit())
            throw DatabaseError(connectionErrorText(db.lastError(), db));
    } catch (const Error &) {
        db.rollback();
        throw;
    }
}

void createSchema(QSqlDatabase &db)
{
    inOneTransaction(db, [&db](QSqlQuery &query) {
        for (const QString &statement : serverSchemaStatements())
            execute(query, statement);
        execute(query, loginIndexStatement(db));
        addLockedAdmin(query);
    });
}

/// Creates the schema and loads a register into it, in one transaction.
void importRegister(QSqlDatabase &db, const QString &database, const QStringList &examFiles)
{
    inOneTransaction(db, [&](QSqlQuery &query) {
        for (const QString &statement : serverSchemaStatements())
            execute(query, statement);
        loadRegisterIntoServer(db, database, examFiles);
        execute(query, QStringLiteral("SELECT count(*) FROM usuarios"));
        if (query.next() && query.value(0).toLongLong() == 0)
            addLockedAdmin(query);
    });
}

/// Points the folder at the server. A register whose admin (or any user) has a password was set
/// up from another workstation: the folder's setup is left finished, so that its first start
/// never shows the first-run window, which would set admin's password again. Its logo is the
/// one installed beside the programs, as the first run would name it.
void pointFolderAt(const QString &folder, const QString &server, bool registerSetUp)
{
    if (!QDir().mkpath(joinPath(folder, QStringLiteral("ex"))))
        throw InOutError(QStringLiteral("Não foi possível criar a pasta %1").arg(folder));
    writeMissingConfigFiles(folder);
    if (registerSetUp) {
        writeConfigLine(joinPath(folder, QStringLiteral("setup.cfg")), QStringLiteral("0"));
        const QString logo = joinPath(folder, QStringLiteral("logo.cfg"));
        if (!QFileInfo::exists(logo))
            writeConfigLine(logo, joinPath(QCoreApplication::applicationDirPath(),
                                           QStringLiteral("medicina.jpg")));
    }
    writeConfigLine(serverConfigPath(folder), server);
}
} // namespace

ServerContents serverContents(const QString &server)
{
    const SetupConnectionCloser closer;
    QSqlDatabase db = openServer(checkedServerConnection(server), SetupConnection);
    return contentsOf(db);
}

void createServerDataFolder(const QString &folder, const QString &server)
{
    const QString checked = checkedServerConnection(server);
    bool setUp = false;
    {
        const SetupConnectionCloser closer;
        QSqlDatabase db = openServer(checked, SetupConnection);
        switch (contentsOf(db)) {
        case ServerContents::Empty:
            createSchema(db);
            break;
        case ServerContents::Clinora:
            // Run with the owner's rights, the installer brings an earlier version's register up
            // to date for the workstations, whose roles may not create tables or indexes.
            upgradeAgendaSchema(db);
            upgradeServerSchema(db);
            makeLoginsUnique(db);
            setUp = someUserHasPassword(db);
            break;
        case ServerContents::Other:
            throw DatabaseError(
                QStringLiteral("O banco de dados %1 não está vazio e não é um banco de dados do "
                               "Clinora; nada foi alterado. Indique um banco de dados vazio.")
                    .arg(DatabaseLocation{{}, checked}.shown()));
        }
        // A role that owns nothing works all day with its data rights and then fails a restore:
        // what it lacks is told now, and no folder points at the server.
        const QString missing = missingServerRight(db);
        if (!missing.isEmpty())
            throw DatabaseError(missing);
    }
    pointFolderAt(folder, checked, setUp);
}

void importDataFolder(const QString &source, const QString &folder, const QString &server)
{
    const QString checked = checkedServerConnection(server);
    // The folder's database may be in use: its register is taken from a consistent copy.
    const QTemporaryDir copy;
    if (!copy.isValid())
        throw InOutError(QStringLiteral("Não foi possível criar uma pasta temporária: %1")
                             .arg(copy.errorString()));
    const QString database = copy.filePath(QStringLiteral("med.mdb"));
    copyDatabase(databasePath(source), database);
    checkClinoraDatabaseFile(database);
    const QStringList examFiles = examFilesToBackUp(database, source);
    bool setUp = false;
    {
        const SetupConnectionCloser closer;
        QSqlDatabase db = openServer(checked, SetupConnection);
        if (contentsOf(db) != ServerContents::Empty)
            throw DatabaseError(
                QStringLiteral("O banco de dados %1 não está vazio; nada foi alterado. O cadastro "
                               "só é importado para um banco de dados sem nenhuma tabela.")
                    .arg(DatabaseLocation{{}, checked}.shown()));
        importRegister(db, database, examFiles);
        setUp = someUserHasPassword(db);
    }
    pointFolderAt(folder, checked, setUp);
}

} // namespace clinora
