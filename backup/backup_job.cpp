#include "backup_job.h"

#include "archive.h"
#include "connection.h"
#include "errors.h"
#include "folders.h"
#include "snapshot.h"

#include <QFileInfo>

namespace clinora {

QStringList examFilesToBackUp(const QString &database, const QString &dataFolder)
{
    QStringList files;
    QStringList names;
    const QString examFolder = joinPath(dataFolder, QStringLiteral("ex"));
    for (const QString &stored : examFiles(database)) {
        const QString name = bareFileName(stored);
        QString file = stored;
        if (!QFileInfo(file).isFile())
            file = joinPath(examFolder, name);
        if (!QFileInfo(file).isFile() || names.contains(name, Qt::CaseInsensitive))
            continue;
        names.append(name);
        files.append(file);
    }
    return files;
}

BackupJob::BackupJob(const QString &dataFolder, const QString &archivePath)
    : m_dataFolder(dataFolder), m_archivePath(archivePath)
{
}

bool BackupJob::run()
{
    m_cancelled = false;
    m_error.clear();
    try {
        // Another workstation may be writing: the archive gets a consistent copy taken by the
        // database engine, never the live file. The copy goes as soon as the archive is written.
        const DatabaseSnapshot snapshot(databasePath(m_dataFolder), m_archivePath);
        ZipArchive zip;
        zip.setShowErrors(false);
        zip.setZipFileName(m_archivePath);
        zip.FSpecArgs().append(snapshot.path());
        qint64 total = QFileInfo(snapshot.path()).size();
        for (const QString &file : examFilesToBackUp(snapshot.path(), m_dataFolder)) {
            zip.addAs(file, QStringLiteral("ex/") + bareFileName(file));
            total += QFileInfo(file).size();
        }
        if (m_onProgress) {
            zip.setOnProgress([this, total](double done) {
                return m_onProgress(qint64(done * double(total)), total);
            });
        }
        const int result = zip.Add();
        m_cancelled = result == ZipCancelled;
        if (result != ZipOk) {
            m_error = m_cancelled ? QString() : zip.lastError();
            return false;
        }
    } catch (const Error &error) {
        m_error = error.message();
        return false;
    }
    m_size = QFileInfo(m_archivePath).size();
    return true;
}

} // namespace clinora
