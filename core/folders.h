#pragma once

#include <QString>

namespace clinora {

/// The machine-wide folder of the database, the configuration files and the exam files.
const QString &DataFolder();
void setDataFolder(const QString &folder);

/// The folder of the running program: the manual, the default logo and the restore tool.
const QString &ProgramFolder();
void setProgramFolder(const QString &folder);

/// The data folder as both programs derive it: the common application-data folder followed by
/// Tarvexsoft/Clinora.
QString defaultDataFolder();

/// The folder of the running executable.
QString runningProgramFolder();

/// The file name of a program of this system on this platform ("restaura" -> "restaura.exe" on
/// Windows).
QString executableName(const QString &program);

/// Joins a folder and a name with the platform's separator.
QString joinPath(const QString &folder, const QString &name);

} // namespace clinora
