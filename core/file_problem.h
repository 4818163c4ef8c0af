#pragma once

#include <QString>

namespace clinora {

/// Why a file cannot be written, told in words the user can act on: the folder that is missing
/// or protected, or the file that is protected or is really a folder. `fileNoun` opens the
/// sentence about the file ("O arquivo", "O banco de dados"). Empty when the file system shows
/// no such cause.
QString writeProblemText(const QString &path, const QString &fileNoun);

/// "Não foi possível gravar <what> "<path>"." followed by the cause that the file system shows,
/// or by the system's own reason when it shows none.
QString cannotWriteText(const QString &path, const QString &what, const QString &systemReason);

/// The sentence for a data folder that does not exist.
QString missingFolderText(const QString &folder);

} // namespace clinora
