#include "file_permissions.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace clinora {

#ifdef Q_OS_WIN

void shareNewFilesWithGroup() {}

bool giveNewFilePermissions(const QString &)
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

void shareNewFilesWithGroup()
{
    ::umask(fileCreationMask() & ~S_IRWXG);
}

bool giveNewFilePermissions(const QString &path)
{
    const mode_t mode =
        (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH) & ~fileCreationMask();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

#endif

} // namespace clinora
