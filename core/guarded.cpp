/*
 * Turns exceptions into error boxes, catching Error before its base std::exception so that its
 * message is shown without being decoded from what().
 */
#include "guarded.h"

#include "dialogs.h"
#include "errors.h"

namespace clinora {

bool runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const Error &error) {
        dialogs().error(error.message());
    } catch (const std::exception &error) {
        dialogs().error(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

} // namespace clinora
