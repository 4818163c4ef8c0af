/*
 * The path comes from the macro CLINORA_APPDATA_DIR, a string literal at compile time.
 */
#include "appdata_folder.h"

namespace clinora {

QString builtInAppDataFolder()
{
    return QStringLiteral(CLINORA_APPDATA_DIR);
}

} // namespace clinora
