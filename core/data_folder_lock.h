#pragma once

#include <QString>

namespace clinora {

/// The lock that tells the programs apart in the data folder: every running clinodesk holds it
/// shared for its whole run, and the restore takes it exclusively, so that a database still in
/// use is never replaced. It is a lock on the file "clinodesk.lock" of the data folder (flock on
/// Linux, LockFileEx on Windows); the system releases it when the process ends, however it ends.
/// Deleting the file does not free it: on Windows the file cannot be deleted while a program
/// holds it, elsewhere the data folder itself is locked too. The file is created writable by
/// every user of the machine. The lock is not passed on to programs started while it is held.
class DataFolderLock {
public:
    explicit DataFolderLock(const QString &dataFolder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    /// Takes the lock shared without waiting (a lock held already is released first): false when
    /// another holder has it exclusively. Raises InOutError when the lock file cannot be opened
    /// or created.
    bool tryLockShared();
    /// Takes the lock exclusively without waiting: false when any other holder has it.
    /// Raises InOutError when the lock file cannot be opened or created.
    bool tryLockExclusive();
    void unlock();
    bool isLocked() const { return m_locked; }

    /// The path of the lock file in a data folder.
    static QString lockFilePath(const QString &dataFolder);

private:
    bool tryLock(bool exclusive);
    void openFile();

    QString m_path;
    bool m_locked = false;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
    int m_folderFd = -1;
#endif
};

} // namespace clinora
