/*
 * Builds a new settings handle over the same per-user store per call.
 */
#include "user_settings.h"

namespace clinora {

QSettings userSettings()
{
    return {QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvexsoft"),
            QStringLiteral("Clinora")};
}

} // namespace clinora
