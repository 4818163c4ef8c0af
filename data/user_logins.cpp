#include "user_logins.h"

#include "connection.h"
#include "errors.h"
#include "server_catalog.h"

#include <QSqlQuery>

namespace clinora {

namespace {
const QString LoginIndex = QStringLiteral("Usuarios_login");

/// The login as compared: without its surrounding spaces, case aside. The file's NOCASE does not
/// reach through trim(); the server's column compares without regard to case by itself.
QString comparedLogin(bool server, const QString &expression)
{
    return server ? QStringLiteral("btrim(%1)").arg(expression)
                  : QStringLiteral("trim(%1) COLLATE NOCASE").arg(expression);
}

QString comparedLogin(const QSqlDatabase &db, const QString &expression)
{
    return comparedLogin(onServer(db), expression);
}

bool hasLoginIndex(QSqlDatabase &db)
{
    // A server session's catalog knows it without another round trip.
    if (onServer(db))
        return ServerCatalog::of(db).indexes().contains(LoginIndex.toLower());
    QSqlQuery query(db);
    execute(query,
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
            {LoginIndex});
    return query.next() && query.value(0).toInt() > 0;
}

} // namespace

QString loginIndexStatement(bool server)
{
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON Usuarios (%2)")
        .arg(LoginIndex, comparedLogin(server, QStringLiteral("nome")));
}

QString loginIndexStatement(const QSqlDatabase &db)
{
    return loginIndexStatement(onServer(db));
}

QStringList sharedLogins(QSqlDatabase &db)
{
    QSqlQuery query(db);
    const QString login = comparedLogin(db, QStringLiteral("nome"));
    // Each as the first user who has it spells it.
    execute(query, QStringLiteral("SELECT trim(nome) FROM Usuarios WHERE cod IN (SELECT min(cod) "
                                  "FROM Usuarios GROUP BY %1 HAVING count(*) > 1) ORDER BY cod")
                       .arg(login));
    QStringList logins;
    while (query.next())
        logins.append(query.value(0).toString());
    return logins;
}

QStringList makeLoginsUnique(QSqlDatabase &db)
{
    if (hasLoginIndex(db))
        return {};
    QStringList shared = sharedLogins(db);
    if (!shared.isEmpty())
        return shared;
    QSqlQuery query(db);
    if (query.exec(loginIndexStatement(db))) {
        if (onServer(db))
            ServerCatalog::forget(db);
        return {};
    }
    // A workstation's role on a server may not create indexes: the editor's own check still
    // refuses a login taken, and the owner's next connection adds the index.
    if (onServer(db) && query.lastError().nativeErrorCode() == u"42501")
        return {};
    throw DatabaseError(databaseErrorText(query));
}

void dropLoginIndex(QSqlDatabase &db)
{
    QSqlQuery query(db);
    execute(query, QStringLiteral("DROP INDEX IF EXISTS %1").arg(LoginIndex));
}

QString sharedLoginsNotice(const QStringList &logins)
{
    return QStringLiteral("Há usuários com o mesmo login: %1. Cada um deles só entra com o "
                          "primeiro cadastrado. Dê a cada usuário um login próprio em "
                          "\"Usuários\".")
        .arg(logins.join(QStringLiteral(", ")));
}

bool loginTaken(Connection *connection, const QString &login, int userCode)
{
    QSqlDatabase db = connection->database();
    QSqlQuery query(db);
    execute(query,
            QStringLiteral("SELECT count(*) FROM Usuarios WHERE %1 = %2 AND cod <> ?")
                .arg(comparedLogin(db, QStringLiteral("nome")),
                     comparedLogin(db, QStringLiteral("CAST(? AS VARCHAR)"))),
            {login, userCode});
    return query.next() && query.value(0).toInt() > 0;
}

bool breaksUniqueLogins(const QSqlError &error)
{
    return error.type() != QSqlError::NoError &&
           (error.databaseText().contains(LoginIndex, Qt::CaseInsensitive) ||
            error.driverText().contains(LoginIndex, Qt::CaseInsensitive));
}

QString loginTakenText()
{
    return QStringLiteral("Já existe um usuário com este login.");
}

} // namespace clinora
