/*
 * Asks loginTaken through the shared connection and warns the user before refusing a login.
 */
#include "login_check.h"

#include "data_module.h"
#include "dialogs.h"
#include "user_logins.h"

namespace clinora {

bool mayUseLogin(const QString &login, int userCode)
{
    if (!loginTaken(Dm2->ADOConnection1, login, userCode))
        return true;
    dialogs().warning(loginTakenText());
    return false;
}

} // namespace clinora
