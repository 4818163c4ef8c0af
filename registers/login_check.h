#pragma once

#include <QString>

namespace clinora {

/// Whether a user (0 for a new one) may take a login: not one that another user has, surrounding
/// spaces and case aside, for login would always find the other. Says why not in a warning.
bool mayUseLogin(const QString &login, int userCode);

} // namespace clinora
