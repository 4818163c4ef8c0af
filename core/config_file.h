#pragma once

#include <QString>

namespace clinora {

/// The longest first line a configuration file may have, in bytes: room for any path.
inline constexpr int MaxConfigLineLength = 4096;

/// Reads the first line of a one-line configuration file (local 8-bit text), without its line
/// end. Raises InOutError ("File not found" when the file is missing; also for a file that is
/// not a regular file, and for a first line longer than MaxConfigLineLength).
QString readConfigLine(const QString &path);

/// Reads the first line and converts it to an integer (ConvertError when it is not one).
int readConfigInteger(const QString &path);

/// Creates or truncates the file and writes the one line followed by CR LF.
void writeConfigLine(const QString &path, const QString &line);

} // namespace clinora
