// The program's connection when the database lies on a PostgreSQL server.

#include "connection.h"

#include "agenda_schema.h"
#include "document_schema.h"
#include "errors.h"
#include "schema.h"
#include "server_catalog.h"
#include "server_tls.h"
#include "user_logins.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <libpq-fe.h>

namespace clinora {

namespace {
const QString ServerDriver = QStringLiteral("QPSQL");
// The key of the workstations' lock; within 32 bits, so that pg_locks shows it as objid alone.
constexpr qint64 WorkstationLockKey = 0x436C696E; // "Clin"
const QString WorkstationProgram = QStringLiteral("clinodesk");
const QString LockTimeoutOption = QStringLiteral("-c lock_timeout=%1");

DatabaseLocation serverAt(const QString &server)
{
    return {{}, server};
}

PGconn *handleOf(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

QString lostText(const QString &server)
{
    return QStringLiteral("A conexão com o banco de dados %1 foi perdida. Nada foi gravado: o que "
                          "você digitou continua na tela. Verifique a rede e o servidor e tente "
                          "novamente.")
        .arg(serverAt(server).shown());
}

QString libpqText(PGconn *conn)
{
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

/// Why a connection to the server could not be made, learnt by asking the server again.
QString refusedText(const QString &server)
{
    const QString shown = serverAt(server).shown();
    QString tls = serverTlsProblemText(server);
    if (!tls.isEmpty())
        return tls;
    switch (PQping(server.toUtf8().constData())) {
    case PQPING_NO_RESPONSE:
        return QStringLiteral("O servidor do banco de dados %1 não responde. Verifique se ele está "
                              "ligado e se a rede funciona; o endereço do servidor está no "
                              "arquivo servidor.cfg da pasta de dados.")
            .arg(shown);
    case PQPING_REJECT:
        return QStringLiteral("O servidor do banco de dados %1 não está aceitando conexões agora "
                              "(pode estar iniciando ou parando). Tente novamente em alguns "
                              "instantes.")
            .arg(shown);
    default:
        break;
    }
    PGconn *conn = PQconnectdb(server.toUtf8().constData());
    QString text;
    if (PQstatus(conn) == CONNECTION_OK) {
        text.clear();
    } else if (PQconnectionNeedsPassword(conn)) {
        text = QStringLiteral("O servidor do banco de dados %1 pede uma senha, e este computador "
                              "não tem nenhuma guardada para ele. Guarde a senha no arquivo de "
                              "senhas do PostgreSQL (.pgpass) do usuário.")
                   .arg(shown);
    } else if (PQconnectionUsedPassword(conn)) {
        text = QStringLiteral("O servidor do banco de dados %1 recusou a senha guardada neste "
                              "computador. Corrija a senha no arquivo de senhas do PostgreSQL "
                              "(.pgpass) do usuário.")
                   .arg(shown);
    } else {
        text = QStringLiteral("O servidor do banco de dados %1 recusou a conexão: %2")
                   .arg(shown, libpqText(conn));
    }
    PQfinish(conn);
    return text;
}

/// The server's own words, without the severity before them ("ERROR:"), the state code the
/// driver adds after them, or the details below them.
QString primaryMessage(const QString &text)
{
    static const QRegularExpression severity(QStringLiteral("^\\p{Lu}+:\\s+"));
    static const QRegularExpression state(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    QString line = text.trimmed().section(u'\n', 0, 0).trimmed();
    line.remove(severity);
    line.remove(state);
    return line;
}

/// Checks that the database is one of this system's, and gives the value of `also`, selected in
/// the same statement that opens the tables.
QVariant checkIsClinoraServerDatabase(QSqlDatabase &db, const QString &server,
                                      const QString &also = QStringLiteral("NULL"))
{
    // The session's catalog, which the datasets read anyway, names the tables.
    const QString missing = missingSchemaTable(ServerCatalog::of(db).tables());
    if (!missing.isEmpty())
        throw DatabaseError(QStringLiteral("O banco de dados %1 não é um banco de dados do Clinora "
                                           "(falta a tabela %2). Crie-o com \"clinora-install "
                                           "--servidor\".")
                                .arg(serverAt(server).shown(), missing));
    upgradeAgendaSchema(db);
    upgradeServerDocumentSchema(db);
    // Reading them waits for another workstation's lock on them, as opening the file does, so
    // that a database held by someone else is told of once, when connecting.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT %1 FROM (SELECT count(*) FROM (SELECT NULL FROM %2 "
                                   "LIMIT 0) AS tables) AS opened")
                        .arg(also, schemaTables().join(u", "))) ||
        !query.next())
        throw DatabaseError(serverErrorText(query.lastError(), db));
    return query.value(0);
}

void discard(QSqlDatabase &db, const QString &connectionName)
{
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}
} // namespace

bool onServer(const QSqlDatabase &db)
{
    return db.driverName() == ServerDriver;
}

QSqlDatabase openServer(const QString &server, const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(ServerDriver, connectionName);
    // The whole connection string goes to libpq as it stands; the wait for a lock is set with
    // the connection, not by a statement after it.
    db.setConnectOptions(
        withSettings(server, {{QStringLiteral("options"), LockTimeoutOption.arg(busyTimeout())}}));
    if (!db.open()) {
        QString reason = refusedText(server);
        if (reason.isEmpty())
            reason = serverErrorText(db.lastError(), db);
        discard(db, connectionName);
        throw DatabaseError(reason);
    }
    try {
        startServerSession(db);
    } catch (...) {
        discard(db, connectionName);
        throw;
    }
    return db;
}

void startServerSession(QSqlDatabase &db)
{
    if (connectionSetting(db.connectOptions(), QStringLiteral("options")) ==
        LockTimeoutOption.arg(busyTimeout()))
        return;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SET lock_timeout = %1").arg(busyTimeout())))
        throw DatabaseError(serverErrorText(query.lastError(), db));
}

QSqlDatabase openServerConnection(const QString &server, const QString &connectionName)
{
    QSqlDatabase db = openServer(server, connectionName);
    try {
        checkIsClinoraServerDatabase(db, server);
        upgradeServerSchema(db);
    } catch (...) {
        discard(db, connectionName);
        throw;
    }
    return db;
}

bool openServerConnectionSharingLock(const QString &server, const QString &connectionName)
{
    QSqlDatabase db = openServer(server, connectionName);
    try {
        const bool held =
            checkIsClinoraServerDatabase(
                db, server,
                QStringLiteral("pg_try_advisory_lock_shared(%1)").arg(WorkstationLockKey))
                .toBool();
        // During a restore the register is not the program's to change.
        if (held)
            upgradeServerSchema(db);
        return held;
    } catch (...) {
        discard(db, connectionName);
        throw;
    }
}

QString serverErrorText(const QSqlError &error, const QSqlDatabase &db)
{
    // Another workstation gave the same login a moment before: said as the editor says it.
    if (breaksUniqueLogins(error))
        return loginTakenText();
    const QString server = db.connectOptions();
    PGconn *conn = handleOf(db);
    const QString state = error.nativeErrorCode();
    if (!db.isOpen() || (conn && PQstatus(conn) != CONNECTION_OK) || state.startsWith(u"08") ||
        state.startsWith(u"57P"))
        return lostText(server);
    if (state == u"40001" || state == u"40P01" || state == u"55P03" || state == u"57014")
        return QStringLiteral("O banco de dados %1 está em uso por outro computador e não foi "
                              "liberado a tempo. Aguarde alguns instantes e tente novamente.")
            .arg(serverAt(server).shown());
    if (state.startsWith(u"53"))
        return QStringLiteral("O servidor do banco de dados %1 está sem espaço ou sem memória "
                              "para gravar. Avise o responsável pelo servidor e tente novamente.")
            .arg(serverAt(server).shown());
    if (state == u"42501")
        return QStringLiteral("O usuário do banco de dados não tem permissão para esta operação "
                              "em %1. Avise o responsável pelo servidor.")
            .arg(serverAt(server).shown());
    const QString text = primaryMessage(error.databaseText());
    return text.isEmpty() ? error.text() : text;
}

QString connectionErrorText(const QSqlError &error, const QSqlDatabase &db)
{
    if (onServer(db))
        return serverErrorText(error, db);
    return databaseErrorText(error, QUrl(db.databaseName()).toLocalFile());
}

namespace {
bool lockQuery(const QSqlDatabase &db, const QString &function)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT %1(%2)").arg(function).arg(WorkstationLockKey)) ||
        !query.next())
        throw DatabaseError(serverErrorText(query.lastError(), db));
    return query.value(0).toBool();
}
} // namespace

bool tryLockServerShared(const QSqlDatabase &db)
{
    return lockQuery(db, QStringLiteral("pg_try_advisory_lock_shared"));
}

bool tryLockServerExclusive(const QSqlDatabase &db)
{
    return lockQuery(db, QStringLiteral("pg_try_advisory_lock"));
}

int serverWorkstations(const QSqlDatabase &db)
{
    // A session of the program counts even without the lock (one whose lock went with a lost
    // connection and is being taken again), as does any session holding the lock.
    QSqlQuery query(db);
    execute(
        query,
        QStringLiteral("SELECT count(*) FROM pg_stat_activity a WHERE a.pid <> pg_backend_pid() "
                       "AND a.datname = current_database() AND (a.application_name = ? OR "
                       "EXISTS (SELECT 1 FROM pg_locks l WHERE l.pid = a.pid AND l.locktype = "
                       "'advisory' AND l.mode = 'ShareLock' AND l.granted AND l.classid = 0 "
                       "AND l.objid = %1 AND l.objsubid = 1 AND l.database = (SELECT oid FROM "
                       "pg_database WHERE datname = current_database())))")
            .arg(WorkstationLockKey),
        {WorkstationProgram});
    return query.next() ? query.value(0).toInt() : 0;
}

bool serverConnectionLost(const QSqlDatabase &db)
{
    if (!onServer(db))
        return false;
    // Closed after a failed attempt to connect again.
    PGconn *conn = db.isOpen() ? handleOf(db) : nullptr;
    if (!conn)
        return true;
    // A server that stopped or was killed while the program waited has closed the socket; reading
    // what is there (without waiting, no round trip) tells so before a command is sent to it.
    if (PQstatus(conn) == CONNECTION_OK)
        PQconsumeInput(conn);
    return PQstatus(conn) != CONNECTION_OK;
}

QString serverLostText(const QSqlDatabase &db)
{
    return lostText(db.connectOptions());
}

QString serverUnreachableText(const QString &server)
{
    QString reason = refusedText(server);
    if (reason.isEmpty())
        return lostText(server);
    return reason + QStringLiteral(" Nada foi gravado: o que você digitou continua na tela; tente "
                                   "novamente quando o servidor responder.");
}

QString workstationServer(const QString &server)
{
    // The program's sessions are told apart from other programs' on the server (a restore counts
    // them), and an attempt to connect gives up in bounded time on a network that drops packets.
    return withSettings(server, {{QStringLiteral("application_name"), WorkstationProgram},
                                 {QStringLiteral("connect_timeout"), QStringLiteral("10")}});
}

} // namespace clinora
