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

/// What the server database holds.
enum class ServerContents { Empty, Clinora, Other };
ServerContents serverContents(const QString &server);

} // namespace clinora
