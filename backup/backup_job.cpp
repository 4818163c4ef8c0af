/*
 * Writes a backup archive from a snapshot of the database and its exam files, and keeps a small
 * record of the last backup. A run first finds where the register lies, takes the snapshot from
 * the server or the local file, and then passes its path and the exam files to the archive step.
 * Cancelling travels back through the progress callback, and errors end up in the job's error
 * text.
 */
#include "backup_job.h"

#include "archive.h"
#include "connection.h"
#include "database_location.h"
#include "errors.h"
#include "file_permissions.h"
#include "folders.h"
#include "snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace clinora {

namespace {
QString recordPath(const QString &dataFolder)
{
    return joinPath(dataFolder, QStringLiteral("ultimo_backup.txt"));
}
} // namespace

void recordBackup(const QString &dataFolder, const BackupRecord &record)
{
    // QSaveFile writes to a temporary file and replaces the old record at commit, so a failed
    // write keeps the previous one.
    QSaveFile file(recordPath(dataFolder));
    const QByteArray text = (record.when.toString(Qt::ISODate) + u'\n' + record.archive + u'\n' +
                             QString::number(record.size) + u'\n')
                                .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw InOutError(QStringLiteral("Não foi possível registrar o backup em \"%1\": %2")
                             .arg(recordPath(dataFolder), file.errorString()));
}

std::optional<BackupRecord> lastBackup(const QString &dataFolder)
{
    QFile file(recordPath(dataFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    BackupRecord record;
    // value() gives an empty string for a missing line, so an empty or cut file yields an invalid
    // date and counts as no record.
    record.when = QDateTime::fromString(lines.value(0), Qt::ISODate);
    record.archive = lines.value(1);
    record.size = lines.value(2).toLongLong();
    if (!record.when.isValid())
        return std::nullopt;
    return record;
}

BackupJob::BackupJob(const QString &dataFolder, const QString &archivePath)
    : m_dataFolder(dataFolder), m_archivePath(archivePath)
{
}

bool BackupJob::run()
{
    // Clears the outcome of an earlier run.
    m_cancelled = false;
    m_error.clear();
    try {
        const DatabaseLocation location = databaseLocation(m_dataFolder);
        // Another workstation may be writing: the archive gets a consistent copy taken by the
        // database engine, never the live file. The copy goes as soon as the archive is written.
        std::unique_ptr<DatabaseSnapshot> snapshot;
        QStringList files;
        if (location.onServer()) {
            // Asked while the register is read, before the archive's size is known.
            const auto keepGoing = [this] { return !m_onProgress || m_onProgress(0, 0); };
            snapshot = std::make_unique<DatabaseSnapshot>(m_dataFolder, location, m_archivePath,
                                                          keepGoing);
            if (!snapshot->complete()) {
                m_cancelled = true;
                return false;
            }
            // The server's exam files were copied into the snapshot, so they are listed from there
            // and need the snapshot alive until the archive is written.
            const QDir exams(snapshot->examFolder());
            for (const QString &name : exams.entryList(QDir::Files | QDir::Hidden, QDir::Name))
                files.append(exams.filePath(name));
        } else {
            snapshot = std::make_unique<DatabaseSnapshot>(location.file, m_archivePath);
            files = examFilesToBackUp(snapshot->path(), m_dataFolder);
        }
        return writeArchive(snapshot->path(), files);
    } catch (const Error &error) {
        m_error = error.message();
        return false;
    }
}

bool BackupJob::writeArchive(const QString &database, const QStringList &examFiles)
{
    ZipArchive zip;
    // The job may run off the window's thread, so errors are kept as text.
    zip.setShowErrors(false);
    zip.setZipFileName(m_archivePath);
    zip.FSpecArgs().append(database);
    qint64 total = QFileInfo(database).size();
    for (const QString &file : examFiles) {
        // Folders are dropped from the name: a file 12.jpg is stored as ex/12.jpg.
        zip.addAs(file, QStringLiteral("ex/") + bareFileName(file));
        total += QFileInfo(file).size();
    }
    if (m_onProgress) {
        zip.setOnProgress([this, total](double done) {
            // The archive reports a fraction: 0.25 of a 4096-byte total is passed on as 1024.
            return m_onProgress(qint64(done * double(total)), total);
        });
    }
    const int result = zip.Add();
    m_cancelled = result == ZipCancelled;
    if (result != ZipOk) {
        // An empty text marks a cancelled run.
        m_error = m_cancelled ? QString() : zip.lastError();
        return false;
    }
    giveArchivePermissions(m_archivePath, m_dataFolder);
    m_size = QFileInfo(m_archivePath).size();
    return true;
}

} // namespace clinora
