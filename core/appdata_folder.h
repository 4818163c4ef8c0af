#pragma once

#include <QString>

namespace clinora {

/// The machine-wide application-data folder fixed when the program was built. It lives in a file
/// of its own so that one program can be linked with either of two such folders.
QString builtInAppDataFolder();

} // namespace clinora
