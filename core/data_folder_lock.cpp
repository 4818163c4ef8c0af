#include "data_folder_lock.h"

#include "errors.h"
#include "file_problem.h"
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace clinora {

namespace {
// The lock file is the program's own business; the user is told about the data folder.
QString cannotOpenText(const QString &lockPath)
{
    QString problem = writeProblemText(lockPath, QStringLiteral("O arquivo"));
    if (!problem.isEmpty())
        return problem;
    return QStringLiteral("Não foi possível usar a pasta de dados \"%1\". Verifique as "
                          "permissões dessa pasta.")
        .arg(QDir::toNativeSeparators(QFileInfo(lockPath).absolutePath()));
}
} // namespace

DataFolderLock::DataFolderLock(const QString &dataFolder) : m_path(lockFilePath(dataFolder)) {}

DataFolderLock::~DataFolderLock()
{
    unlock();
#ifdef Q_OS_WIN
    if (m_handle)
        CloseHandle(m_handle);
#else
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
#endif
}

QString DataFolderLock::lockFilePath(const QString &dataFolder)
{
    return joinPath(dataFolder, QStringLiteral("clinodesk.lock"));
}

bool DataFolderLock::tryLockShared()
{
    return tryLock(false);
}

bool DataFolderLock::tryLockExclusive()
{
    return tryLock(true);
}

#ifdef Q_OS_WIN

void DataFolderLock::openFile()
{
    if (m_handle)
        return;
    // Not inheritable, so a program started from here does not keep the lock; not shared for
    // deletion, so the file cannot be deleted while a program holds it open.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(m_path.utf16()),
                                GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        handle = CreateFileW(reinterpret_cast<const wchar_t *>(m_path.utf16()), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw InOutError(cannotOpenText(m_path));
    m_handle = handle;
}

bool DataFolderLock::tryLock(bool exclusive)
{
    unlock();
    openFile();
    OVERLAPPED where = {};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    m_locked = LockFileEx(m_handle, flags, 0, 1, 0, &where) != 0;
    return m_locked;
}

void DataFolderLock::unlock()
{
    if (!m_locked)
        return;
    OVERLAPPED where = {};
    UnlockFileEx(m_handle, 0, 1, 0, &where);
    m_locked = false;
}

#else

namespace {
bool flockWithoutWaiting(int fd, int operation)
{
    int result = 0;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}
} // namespace

void DataFolderLock::openFile()
{
    if (m_fd >= 0)
        return;
    const QByteArray name = QFile::encodeName(m_path);
    // Close-on-exec, so a program started from here does not keep the lock. Any user of the
    // machine may need to open the file: whoever creates it leaves it writable by all, whatever
    // their umask. One created elsewhere may be read-only to us, which is enough for flock.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::fchmod(fd, 0666);
    else
        fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw InOutError(cannotOpenText(m_path));
    // The lock file can be deleted under a running program, and a new one would be free: the
    // folder itself, which cannot go while it holds the data, is locked as well.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        const InOutError error(cannotOpenText(m_path));
        ::close(fd);
        throw error;
    }
    m_fd = fd;
    m_folderFd = folderFd;
}

bool DataFolderLock::tryLock(bool exclusive)
{
    unlock();
    openFile();
    const int operation = exclusive ? LOCK_EX : LOCK_SH;
    if (!flockWithoutWaiting(m_folderFd, operation))
        return false;
    m_locked = flockWithoutWaiting(m_fd, operation);
    if (!m_locked)
        ::flock(m_folderFd, LOCK_UN);
    return m_locked;
}

void DataFolderLock::unlock()
{
    if (!m_locked)
        return;
    ::flock(m_fd, LOCK_UN);
    ::flock(m_folderFd, LOCK_UN);
    m_locked = false;
}

#endif

} // namespace clinora
