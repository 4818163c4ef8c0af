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
#include <unistd.h>
#endif

namespace clinora {

namespace {
// The lock file is the program's own business; the user is told about the data folder.
QString cannotOpenText(const QString &lockPath)
{
    const QString problem = writeProblemText(lockPath, QStringLiteral("O arquivo"));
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
    // Not inheritable, so a program started from here does not keep the lock.
    HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(m_path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        handle = CreateFileW(reinterpret_cast<const wchar_t *>(m_path.utf16()), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

void DataFolderLock::openFile()
{
    if (m_fd >= 0)
        return;
    const QByteArray name = QFile::encodeName(m_path);
    // Close-on-exec, so a program started from here does not keep the lock. Any user of the
    // machine may need to open the file; one created by another user may be read-only to us,
    // which is enough for flock.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw InOutError(cannotOpenText(m_path));
    m_fd = fd;
}

bool DataFolderLock::tryLock(bool exclusive)
{
    unlock();
    openFile();
    int result = 0;
    do {
        result = ::flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    m_locked = result == 0;
    return m_locked;
}

void DataFolderLock::unlock()
{
    if (!m_locked)
        return;
    ::flock(m_fd, LOCK_UN);
    m_locked = false;
}

#endif

} // namespace clinora
