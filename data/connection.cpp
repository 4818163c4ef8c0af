#include "connection.h"

#include "errors.h"
#include "folders.h"
#include "schema.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace clinora {

namespace {
// How long a writer waits for another workstation's lock before giving up.
constexpr int BusyTimeoutMs = 10000;

void checkIsClinoraDatabase(QSqlDatabase &db, const QString &path)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        throw DatabaseError(QStringLiteral("O arquivo \"%1\" não é um banco de dados válido: %2")
                                .arg(path, query.lastError().text()));
    }
    QStringList present;
    while (query.next())
        present.append(query.value(0).toString().toLower());
    for (const QString &table : schemaTables()) {
        if (!present.contains(table.toLower())) {
            throw DatabaseError(
                QStringLiteral("O arquivo \"%1\" não é um banco de dados do Clinora (falta a "
                               "tabela %2).")
                    .arg(path, table));
        }
    }
}
} // namespace

QString databasePath(const QString &dataFolder)
{
    return joinPath(dataFolder, QStringLiteral("med.mdb"));
}

QSqlDatabase openConnection(const QString &path, const QString &connectionName)
{
    // The original connection string asked for shared access, no database password and no login
    // prompt; SQLite shares a file between processes by itself, has no password and never
    // prompts, so what remains is: open read-write, never create, wait on locks.
    if (!QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("Banco de dados não encontrado: %1").arg(path));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    QUrl uri = QUrl::fromLocalFile(path);
    uri.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open()) {
        const QString reason = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(
            QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(path, reason));
    }
    try {
        checkIsClinoraDatabase(db, path);
        upgradeSchema(db);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    return db;
}

void closeConnection(const QString &connectionName)
{
    {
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
    openConnection(m_path, m_name);
    m_connected = true;
}

void Connection::disconnect()
{
    if (!m_connected)
        return;
    closeConnection(m_name);
    m_connected = false;
}

QSqlDatabase Connection::database()
{
    connect();
    return QSqlDatabase::database(m_name, false);
}

} // namespace clinora
