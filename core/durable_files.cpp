/*
 * Wraps the system calls that put files and names safely on the disk, once for Windows and once
 * for POSIX systems. Each function reports failure as false and raises nothing. To replace a file
 * durably, a caller syncs the new contents before renaming them over the old name.
 */
#include "durable_files.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QFileInfo>
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace clinora {

#ifdef Q_OS_WIN

bool syncToDisk(const QString &path)
{
    // A folder's names are written with the folder on NTFS; only files need flushing.
    if (QFileInfo(path).isDir())
        return true;
    QFile file(path);
    // FlushFileBuffers needs a handle with write access, so opening for reading alone would not
    // do.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0;
}

bool syncToDisk(QFileDevice &file)
{
    return file.flush() &&
           FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0;
}

bool addHardLink(const QString &file, const QString &link)
{
    // CreateHardLinkW takes the new name first, the reverse of link().
    return CreateHardLinkW(reinterpret_cast<const wchar_t *>(link.utf16()),
                           reinterpret_cast<const wchar_t *>(file.utf16()), nullptr) != 0;
}

bool renameOver(const QString &from, const QString &to)
{
    return MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                       reinterpret_cast<const wchar_t *>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

bool syncToDisk(const QString &path)
{
    // Read-only access is enough for fsync, and lets a folder be opened as well as a file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool syncToDisk(QFileDevice &file)
{
    // flush() hands Qt's own buffer to the system first; fsync cannot see bytes still held there.
    return file.flush() && ::fsync(file.handle()) == 0;
}

bool addHardLink(const QString &file, const QString &link)
{
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0;
}

bool renameOver(const QString &from, const QString &to)
{
    // The new name may still be only in memory on return: syncing the folder puts it on the disk.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

#endif

} // namespace clinora
