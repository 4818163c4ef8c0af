// The program's connection when the database lies on a PostgreSQL server.

#include "connection.h"

#include "document_schema.h"
#include "errors.h"
#include "schema.h"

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

void checkIsClinoraServerDatabase(QSqlDatabase &db, const QString &server)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                   "table_schema = current_schema()")))
        throw DatabaseError(serverErrorText(query.lastError(), db));
    QStringList present;
    while (query.next())
        present.append(query.value(0).toString());
    const QString missing = missingSchemaTable(present);
    if (!missing.isEmpty())
        throw DatabaseError(QStringLiteral("O banco de dados %1 não é um banco de dados do Clinora "
                                           "(falta a tabela %2). Crie-o com \"clinora-install "
                                           "--servidor\".")
                                .arg(serverAt(server).shown(), missing));
    upgradeServerDocumentSchema(db);
    // Reading them waits for another workstation's lock on them, as opening the file does, so
    // that a database held by someone else is told of once, when connecting.
    if (!query.exec(QStringLiteral("SELECT NULL FROM %1 LIMIT 0").arg(schemaTables().join(u", "))))
        throw DatabaseError(serverErrorText(query.lastError(), db));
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
    // The whole connection string goes to libpq as it stands.
    db.setConnectOptions(server);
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
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SET lock_timeout = %1").arg(busyTimeout())))
        throw DatabaseError(serverErrorText(query.lastError(), db));
}

QSqlDatabase openServerConnection(const QString &server, const QString &connectionName)
{
    QSqlDatabase db = openServer(server, connectionName);
    try {
        checkIsClinoraServerDatabase(db, server);
    } catch (...) {
        discard(db, connectionName);
        throw;
    }
    return db;
}

QString serverErrorText(const QSqlError &error, const QSqlDatabase &db)
{
    const QString server = db.connectOptions();
    PGconn *conn = handleOf(db);
    const QString state = error.nativeErrorCode();
    if ((conn && PQstatus(conn) != CONNECTION_OK) || state.startsWith(u"08") ||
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

int serverLockHolders(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(DISTINCT pid) FROM pg_locks WHERE locktype = "
                                   "'advisory' AND mode = 'ShareLock' AND granted AND classid = 0 "
                                   "AND objid = %1 AND objsubid = 1 AND pid <> pg_backend_pid() "
                                   "AND database = (SELECT oid FROM pg_database WHERE datname = "
                                   "current_database())")
                        .arg(WorkstationLockKey)) ||
        !query.next())
        throw DatabaseError(serverErrorText(query.lastError(), db));
    return query.value(0).toInt();
}

bool serverConnectionLost(const QSqlDatabase &db)
{
    PGconn *conn = handleOf(db);
    return conn && PQstatus(conn) != CONNECTION_OK;
}

} // namespace clinora
