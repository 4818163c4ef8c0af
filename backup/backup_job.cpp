#include "backup_job.h"

#include "archive.h"
#include "connection.h"
#include "database_location.h"
#include "errors.h"
#include "folders.h"
#include "snapshot.h"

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
    record.when = QDateTime::fromString(lines.value(0), Qt::ISODate);
    record.archive = lines.value(1);
    record.size = lines.value(2).toLongLong();
    if (!record.when.isValid())
        return std::nullopt;
    return record;
}

QStringList examFilesToBackUp(const QString &database, const QString &dataFolder)
{
    QStringList files;
    QStringList names;
    for (const QString &stored : examFiles(database)) {
        const QString name = bareFileName(stored);
        const QString file = locatedExamFile(stored, dataFolder);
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
        if (worksOnServer(m_dataFolder))
            throw Error(QStringLiteral(
                "Este computador trabalha com o banco de dados do servidor (servidor.cfg), e a "
                "cópia de segurança por este programa só copia o banco de dados de um computador "
                "só. Nada foi gravado: faça a cópia no servidor, com o pg_dump do PostgreSQL."));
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
