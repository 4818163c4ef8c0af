/*
 * Sets Unix permission bits according to whether the data folder is open to its group; on Windows
 * the functions change nothing. useDataFolderPermissions sets the process-wide creation mask,
 * which giveNewFilePermissions reads back later, so the mask must be set first.
 * giveArchivePermissions looks at the folder itself and ignores the mask.
 */
#include "file_permissions.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace clinora {

#ifdef Q_OS_WIN

bool dataFolderIsShared(const QString &)
{
    return false;
}

void useDataFolderPermissions(const QString &) {}

bool giveNewFilePermissions(const QString &)
{
    return true;
}

bool giveArchivePermissions(const QString &, const QString &)
{
    return true;
}

#else

namespace {
mode_t fileCreationMask()
{
    // The mask can only be read by setting it; the programs have one thread.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
} // namespace

bool dataFolderIsShared(const QString &dataFolder)
{
    struct stat info = {};
    // A folder that cannot be examined counts as not shared, which leads to the stricter
    // permissions.
    return ::stat(QFile::encodeName(dataFolder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_mode & (S_ISGID | S_IWGRP)) != 0;
}

void useDataFolderPermissions(const QString &dataFolder)
{
    ::umask(dataFolderIsShared(dataFolder) ? S_IRWXO : S_IRWXG | S_IRWXO);
}

bool giveNewFilePermissions(const QString &path)
{
    // chmod does not apply the mask, so it is applied here: 0666 under mask 0007 gives 0660.
    const mode_t mode =
        (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH) & ~fileCreationMask();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool giveArchivePermissions(const QString &archive, const QString &dataFolder)
{
    const mode_t mode = S_IRUSR | S_IWUSR | (dataFolderIsShared(dataFolder) ? S_IRGRP : 0);
    return ::chmod(QFile::encodeName(archive).constData(), mode) == 0;
}

#endif

} // namespace clinora
