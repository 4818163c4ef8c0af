/*
 * Opens the clinic's database, a SQLite file or a PostgreSQL server, and turns engine failures
 * into messages raised as DatabaseError. Connection::connect() picks the engine from the location,
 * and the open connection then lives in Qt's registry under m_name, from which the other methods
 * fetch it. A file is checked and upgraded before it is handed out; a server connection must also
 * get the shared lock. Transaction sets a flag on its Connection, which stops database() from
 * replacing a lost session midway. The busy timeout is one value for the whole process.
 */
#include "connection.h"

#include "agenda_schema.h"
#include "errors.h"
#include "file_problem.h"
#include "folders.h"
#include "schema.h"
#include "user_logins.h"
#include "wait_cursor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <sqlite3.h>

namespace clinora {

namespace {
// How long a statement waits for another workstation's lock before giving up.
int busyTimeoutMs = 10000;
// The elapsed time is looked at before each pause, so a wait can pass the timeout by about one
// pause: at 9,990 ms of 10,000 it sleeps once more and gives up near 10,010.
constexpr int RetryPauseMs = 20;

// SQLite calls this while the database is locked by another connection; the whole wait of one
// statement stays within the busy timeout, and the user sees the busy cursor meanwhile.
int waitForLock(void *, int attempt)
{
    // Kept between calls, because SQLite calls again for each try. The attempt number is 0 on the
    // first call for a lock, which restarts the timer; without that, a later wait would inherit
    // the time of an earlier one.
    static QElapsedTimer waited;
    if (attempt == 0) {
        waited.start();
        showWaitCursorUntilIdle();
    }
    if (waited.elapsed() >= busyTimeoutMs)
        return 0;
    // Returning 1 after the pause makes SQLite try the lock again; the 0 above makes the statement
    // fail with SQLITE_BUSY, which databaseErrorText() words as a database in use.
    sqlite3_sleep(RetryPauseMs);
    return 1;
}

QString restoreRunningText()
{
    return QStringLiteral("A restauração de dados está em andamento neste banco de dados. Aguarde "
                          "o término e abra o Clinora novamente.");
}

// The driver's handle comes as a QVariant, so its type name is compared before the cast: a handle
// of another engine is left alone. SQLite keeps one busy handler per connection, so this one
// replaces a timeout the driver had set.
void installBusyHandler(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (auto *sqlite = *static_cast<sqlite3 *const *>(handle.constData()))
        sqlite3_busy_handler(sqlite, waitForLock, nullptr);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString notClinoraText(const QString &path)
{
    return QStringLiteral("O arquivo \"%1\" não é um banco de dados do Clinora. Restaure uma cópia "
                          "de segurança com o programa de restauração.")
        .arg(shown(path));
}

/// The SQLite result code of a failure, without its extended part; 0 when unknown.
int primaryCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // SQLite keeps the primary code in the low byte: 261 (0x105, SQLITE_BUSY_RECOVERY) gives 5,
    // SQLITE_BUSY. Without the mask such a code would miss its case in databaseErrorText().
    return ok ? code & 0xff : 0;
}

void checkIsClinoraDatabase(QSqlDatabase &db, const QString &path)
{
    // SQLite reads the file's header only when a statement needs it, so a file that is no database
    // usually passes open() and is first refused by this query.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        throw DatabaseError(databaseErrorText(query.lastError(), path));
    QStringList present;
    while (query.next())
        present.append(query.value(0).toString());
    const QString missing = missingSchemaTable(present);
    if (!missing.isEmpty())
        throw DatabaseError(QStringLiteral("O arquivo \"%1\" não é um banco de dados do Clinora "
                                           "(falta a tabela %2).")
                                .arg(path, missing));
}
} // namespace

void setBusyTimeout(int milliseconds)
{
    // The handler reads this value on every call, so a change also reaches connections already
    // open.
    busyTimeoutMs = milliseconds;
}

int busyTimeout()
{
    return busyTimeoutMs;
}

QString databaseErrorText(const QSqlError &error, const QString &path)
{
    switch (primaryCode(error)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("O banco de dados \"%1\" está em uso por outro computador ou "
                              "programa e não foi liberado a tempo. Aguarde alguns instantes e "
                              "tente novamente.")
            .arg(shown(path));
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: {
        // The specific cause found for the path comes first; the general advice below serves only
        // when that text is empty.
        QString problem = writeProblemText(path, QStringLiteral("O banco de dados"));
        if (!problem.isEmpty())
            return problem;
        return QStringLiteral("Não foi possível abrir o banco de dados \"%1\" para gravação. "
                              "Verifique as permissões do arquivo e da pasta de dados.")
            .arg(shown(path));
    }
    case SQLITE_NOTADB:
        return notClinoraText(path);
    case SQLITE_CORRUPT:
        return QStringLiteral("O banco de dados \"%1\" está danificado. Restaure uma cópia de "
                              "segurança com o programa de restauração.")
            .arg(shown(path));
    case SQLITE_FULL:
        return QStringLiteral("Não há espaço livre no disco para gravar o banco de dados \"%1\". "
                              "Libere espaço e tente novamente.")
            .arg(shown(path));
    case SQLITE_IOERR:
        return QStringLiteral("Erro de leitura ou gravação no banco de dados \"%1\". Verifique o "
                              "disco e tente novamente.")
            .arg(shown(path));
    default: {
        // The statement's own fault (a missing table or column): the engine's words name it.
        const QString text = error.databaseText();
        return text.isEmpty() ? error.text() : text;
    }
    }
}

QString databaseErrorText(const QSqlQuery &query)
{
    // Another workstation gave the same login a moment before: said as the editor says it.
    if (breaksUniqueLogins(query.lastError()))
        return loginTakenText();
    // A query does not tell its connection's name, so the registered connections are searched for
    // the one with the same driver object. The false keeps the search from opening closed ones.
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driver() != query.driver())
            continue;
        if (onServer(db))
            return serverErrorText(query.lastError(), db);
        return databaseErrorText(query.lastError(), QUrl(db.databaseName()).toLocalFile());
    }
    return databaseErrorText(query.lastError(), QString());
}

QString databasePath(const QString &dataFolder)
{
    return joinPath(dataFolder, QStringLiteral("med.mdb"));
}

QSqlDatabase openConnection(const QString &path, const QString &connectionName)
{
    // Several programs share the file (SQLite locks it by itself); the database must exist
    // already, so it is opened read-write and never created, and a busy file is waited on.
    const QFileInfo file(path);
    // The folder is checked before the file, so that an unreachable folder is not reported as a
    // missing database.
    if (!file.dir().exists())
        throw DatabaseError(missingFolderText(file.absolutePath()));
    if (!file.isFile())
        throw DatabaseError(QStringLiteral("Banco de dados não encontrado: \"%1\". Restaure uma "
                                           "cópia de segurança ou reinstale o Clinora.")
                                .arg(shown(path)));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    QUrl uri = QUrl::fromLocalFile(path);
    // mode=rw makes SQLite fail on a missing file instead of creating an empty one, even if the
    // file vanishes after the check above. Full encoding keeps a "#" or "?" in the path from being
    // read as part of the URI, and the connect option makes SQLite parse the name as one.
    uri.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open()) {
        // The error is read before the handle is let go. The handle must be emptied before
        // removeDatabase(), since Qt expects no copy in use when a connection is removed.
        const QString reason = databaseErrorText(db.lastError(), path);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(reason);
    }
    // Installed before the first query, so that the check and the upgrades also wait on a busy
    // file.
    installBusyHandler(db);
    try {
        // The check comes before the upgrades, so that a file lacking the expected tables is
        // refused before they can change it.
        checkIsClinoraDatabase(db, path);
        upgradeSchema(db);
        upgradeAgendaSchema(db);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    return db;
}

QSqlDatabase openConnection(const DatabaseLocation &location, const QString &connectionName)
{
    if (location.onServer())
        return openServerConnection(location.server, connectionName);
    return openConnection(location.file, connectionName);
}

void execute(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        throw DatabaseError(databaseErrorText(query));
}

void execute(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(statement))
        throw DatabaseError(databaseErrorText(query));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(databaseErrorText(query));
}

void closeConnection(const QString &connectionName)
{
    {
        // The inner block destroys this handle before removeDatabase() runs.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

Connection::Connection(const QString &name) : m_name(name) {}

Connection::~Connection()
{
    disconnect();
}

void Connection::connect()
{
    if (m_connected)
        return;
    if (!m_location.onServer()) {
        // The returned handle can be dropped, as the registry keeps the connection. If this
        // throws, the connection is already removed and m_connected rightly stays false.
        openConnection(m_location.file, m_name);
        m_connected = true;
    } else {
        // The server's lock taken shared, so that a restore never replaces the register under
        // the program.
        const bool held =
            openServerConnectionSharingLock(workstationServer(m_location.server), m_name);
        // Set before the lock is judged, because the connection is open even when the lock is
        // refused, and disconnect() does nothing while the flag is false.
        m_connected = true;
        if (!held) {
            disconnect();
            throw DatabaseError(restoreRunningText());
        }
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    try {
        const QStringList shared = makeLoginsUnique(db);
        // An empty list also clears the notice of an earlier connecting.
        m_notice = shared.isEmpty() ? QString() : sharedLoginsNotice(shared);
    } catch (const DatabaseError &) {
        // The local handle is emptied first, since disconnect() removes the connection from the
        // registry.
        db = QSqlDatabase();
        disconnect();
        throw;
    }
}

void Connection::disconnect()
{
    if (!m_connected)
        return;
    closeConnection(m_name);
    m_connected = false;
    m_readings.clear();
}

QSqlDatabase Connection::database()
{
    connect();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (serverConnectionLost(db)) {
        if (m_inTransaction)
            throw DatabaseError(serverLostText(db));
        reconnect(db);
    }
    return db;
}

void Connection::reconnect(QSqlDatabase &db)
{
    showWaitCursorUntilIdle();
    // Opened again as at first, so that the session's settings come back with it.
    db.close();
    if (!db.open()) {
        const QString reason = serverUnreachableText(db.connectOptions());
        db.close();
        throw DatabaseError(reason);
    }
    try {
        startServerSession(db);
        // The lock went with the lost session; a restore may have begun meanwhile.
        if (!tryLockServerShared(db))
            throw DatabaseError(restoreRunningText());
    } catch (...) {
        // m_connected stays true here, so the next database() call skips connect(), finds the
        // connection lost and tries again.
        db.close();
        throw;
    }
}

Transaction::Transaction(Connection *connection) : m_connection(connection)
{
    QSqlDatabase db = m_connection->database();
    if (!db.transaction())
        throw DatabaseError(connectionErrorText(db.lastError(), db));
    // Set only once the transaction has begun: until then database() may still reconnect. If the
    // constructor throws, the destructor does not run and the flag was never raised.
    m_connection->m_inTransaction = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    // A lost connection took the transaction with it: nothing is left to roll back.
    QSqlDatabase db = QSqlDatabase::database(m_connection->m_name, false);
    if (!serverConnectionLost(db))
        db.rollback();
    end();
}

void Transaction::commit()
{
    QSqlDatabase db = m_connection->database();
    const bool committed = db.commit();
    // The message is taken before the rollback, which could replace the last error.
    const QString refusal = committed ? QString() : connectionErrorText(db.lastError(), db);
    // SQLite can leave the transaction open after a refused commit, for instance when busy; the
    // rollback discards it so that a later one can begin.
    if (!committed && !serverConnectionLost(db))
        db.rollback();
    // Called before the throw, so that the destructor does not roll back a second time.
    end();
    if (!committed)
        throw DatabaseError(refusal);
}

void Transaction::end()
{
    m_open = false;
    m_connection->m_inTransaction = false;
}

} // namespace clinora
