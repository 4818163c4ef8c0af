/*
 * Holds the data and program folders for the whole process and builds their default paths. Both
 * start empty and nothing here fills them, so the setters must run before the getters are of use.
 * The getters return references to the shared strings, so a later set shows through a reference
 * already held.
 */
#include "folders.h"

#include "appdata_folder.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_WIN
#include <shlobj.h>
#endif

namespace clinora {

namespace {
QString &dataFolderValue()
{
    static QString value;
    return value;
}

QString &programFolderValue()
{
    static QString value;
    return value;
}

QString commonAppDataFolder()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_DEFAULT, buffer);
    return QString::fromWCharArray(buffer);
#else
    return builtInAppDataFolder();
#endif
}
} // namespace

const QString &DataFolder()
{
    return dataFolderValue();
}

void setDataFolder(const QString &folder)
{
    dataFolderValue() = folder;
}

const QString &ProgramFolder()
{
    return programFolderValue();
}

void setProgramFolder(const QString &folder)
{
    programFolderValue() = folder;
}

QString executableName(const QString &program)
{
#ifdef Q_OS_WIN
    return program + QStringLiteral(".exe");
#else
    return program;
#endif
}

QString defaultDataFolder()
{
    return joinPath(joinPath(commonAppDataFolder(), QStringLiteral("Tarvexsoft")),
                    QStringLiteral("Clinora"));
}

QString runningProgramFolder()
{
    // Qt returns forward slashes; converting them keeps joinPath from mixing separators on
    // Windows.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString joinPath(const QString &folder, const QString &name)
{
    // The separator is added unconditionally: a folder already ending in one gets two, and an
    // empty folder gives a path from the root.
    return folder + QDir::separator() + name;
}

} // namespace clinora
