/*
 * Tells whether a register is already in use, by counting the users whose password is neither
 * empty nor the locked one.
 */
#include "register_setup.h"

#include "connection.h"
#include "password.h"

#include <QSqlQuery>

namespace clinora {

bool someUserHasPassword(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    // A NULL senha satisfies neither comparison, so that user is not counted.
    execute(query, QStringLiteral("SELECT count(*) FROM Usuarios WHERE senha <> '' AND senha <> ?"),
            {lockedPassword()});
    return query.next() && query.value(0).toLongLong() > 0;
}

// For the file, the test stops at onServer() and no query is run.
bool serverRegisterSetUp(Connection *connection)
{
    const QSqlDatabase db = connection->database();
    return onServer(db) && someUserHasPassword(db);
}

} // namespace clinora
