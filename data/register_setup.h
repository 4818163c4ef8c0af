#pragma once

#include <QSqlDatabase>

namespace clinora {

class Connection;

/// Whether some user of a register has a password of its own: neither none nor the locked one
/// that the installer gives a new register's admin. Raises DatabaseError.
bool someUserHasPassword(const QSqlDatabase &db);

/// Whether the program's register lies on a server that a workstation has set up already, so
/// that a new workstation's first start must not set admin's password again. Always false for
/// the file, whose register belongs to its data folder alone. Raises DatabaseError.
bool serverRegisterSetUp(Connection *connection);

} // namespace clinora
