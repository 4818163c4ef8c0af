#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace clinora {

/// One backup of a data folder into an archive: a consistent snapshot of the database and the
/// exam files its rows name. A register on a server goes into the same archive, as a database
/// file of the program with the server's exam files. It shows nothing, so it can run off the
/// window's thread; the snapshot lies in the data folder while the job runs, so that a job cut
/// short leaves nothing that the next start (removeBackupLeftovers) does not find.
class BackupJob {
public:
    BackupJob(const QString &dataFolder, const QString &archivePath);

    /// Called now and then while the archive is written, with the bytes written so far and the
    /// bytes to write, and while a server's register is read, with both 0; returning false
    /// cancels the backup, leaving no archive.
    using OnProgress = std::function<bool(qint64 written, qint64 total)>;
    void setOnProgress(OnProgress onProgress) { m_onProgress = std::move(onProgress); }

    /// Writes the archive. False when it failed or was cancelled: errorText() says why (empty
    /// when cancelled), and no archive of that name was written (one that existed is kept).
    bool run();
    bool cancelled() const { return m_cancelled; }
    const QString &errorText() const { return m_error; }
    /// The size of the archive written.
    qint64 archiveSize() const { return m_size; }

private:
    /// Writes the archive of a snapshot's database and the exam files beside it.
    bool writeArchive(const QString &database, const QStringList &examFiles);

    QString m_dataFolder;
    QString m_archivePath;
    OnProgress m_onProgress;
    bool m_cancelled = false;
    QString m_error;
    qint64 m_size = 0;
};

/// A backup that was made: when, the archive, and its size.
struct BackupRecord {
    QDateTime when;
    QString archive;
    qint64 size = 0;
};

/// Records a successful backup in the data folder, replacing the previous record. Raises
/// InOutError when it cannot be written.
void recordBackup(const QString &dataFolder, const BackupRecord &record);
/// The last backup recorded in the data folder; nothing when none was ever recorded.
std::optional<BackupRecord> lastBackup(const QString &dataFolder);

} // namespace clinora
