#pragma once

#include <QString>

namespace clinora {

/// Who is logged in: set by each successful login, never cleared, and never holding a password.
struct SessionInfo {
    int CurrentUserCode = 0;
    QString CurrentUserName;
    bool CurrentUserIsAdmin = false;
};

SessionInfo &Session();

} // namespace clinora
