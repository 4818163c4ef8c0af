#pragma once

#include <QString>

namespace clinora {

/// Sets a data folder up to work on a PostgreSQL database: creates the whole schema and the user
/// "admin" of level 1 (whose password is set at first run) in one transaction, and writes the
/// folder's servidor.cfg, with setup.cfg and cont.cfg where the folder lacks them. A database
/// that already holds this system's tables is left as it is, and only servidor.cfg is written,
/// as for each further workstation; any other database that is not empty is refused. Raises
/// DatabaseError or InOutError.
void createServerDataFolder(const QString &folder, const QString &server);

/// Moves the register of a data folder of one computer (its med.mdb and the exam files its rows
/// name) into an empty PostgreSQL database in one transaction, creating the schema, and then
/// writes servidor.cfg into the data folder `folder` as createServerDataFolder does. The users
/// come over as they are; the locked "admin" is added only when the register has no user. A
/// database that holds any table is refused, and a failure leaves the server as it was, with no
/// servidor.cfg written. Raises DatabaseError or InOutError.
void importDataFolder(const QString &source, const QString &folder, const QString &server);

/// What the server database holds.
enum class ServerContents { Empty, Clinora, Other };
ServerContents serverContents(const QString &server);

} // namespace clinora
