// A second process for the backup and restore tests:
//   backup_test_helper lock <data folder> [program [arguments]]
//                                              holds the data folder's lock shared, as a running
//                                              clinodesk does, until its standard input closes;
//                                              with a program, starts it (detached)
//                                              while holding the lock and prints its process id;
//   backup_test_helper write <med.mdb> <count>  commits <count> transactions, each a patient and
//                                              a consultation of that patient, printing the
//                                              patient's code after each commit, with a short
//                                              pause between commits;
//   backup_test_helper restore <data folder> <archive> <stop>
//                                              restores the archive into the data folder as the
//                                              restore program does, and stops where told
//                                              ("staged": the archive extracted, nothing moved yet;
//                                              a number: before that step of the commit), printing
//                                              where it is, until its standard input closes
//                                              ("-": nowhere), printing "done" and what the
//                                              user is told when it ends;
//   backup_test_helper recover <data folder>    finishes or undoes a restore cut short, as the
//                                              next start of either program does, printing what
//                                              the user is told;
//   backup_test_helper backup <data folder> <archive> <stop>
//                                              backs the data folder up as the backup window
//                                              does, and stops where told ("start": the snapshot
//                                              taken, the archive begun; "half": half the archive
//                                              written), printing "stopped", until its standard
//                                              input closes.

#include "archive.h"
#include "backup_job.h"
#include "connection.h"
#include "data_folder_lock.h"
#include "data_folder_restore.h"
#include "errors.h"
#include "scripted_dialogs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {
void waitForStdinToClose()
{
    while (std::fgetc(stdin) != EOF) {
    }
}

int holdLock(const QString &folder, const QStringList &program)
{
    clinora::DataFolderLock lock(folder);
    QTextStream out(stdout);
    out << (lock.tryLockShared() ? "locked" : "busy");
    qint64 pid = 0;
    if (!program.isEmpty() &&
        QProcess::startDetached(program.first(), program.mid(1), QString(), &pid))
        out << " " << pid;
    out << Qt::endl;
    waitForStdinToClose();
    return 0;
}

int write(const QString &database, int count)
{
    QSqlDatabase db = clinora::openConnection(database, QStringLiteral("writer"));
    QSqlQuery query(db);
    QTextStream out(stdout);
    const QString note = QString(4000, QLatin1Char('n'));
    for (int i = 0; i < count; ++i) {
        db.transaction();
        query.prepare(QStringLiteral("INSERT INTO Pacientes (nome) VALUES (:nome)"));
        query.bindValue(QStringLiteral(":nome"), QStringLiteral("Escritor %1").arg(i));
        if (!query.exec())
            return 2;
        const qlonglong patient = query.lastInsertId().toLongLong();
        query.prepare(QStringLiteral("INSERT INTO Consultas (Cod_pac, Anamnese) VALUES (:pac, "
                                     ":texto)"));
        query.bindValue(QStringLiteral(":pac"), patient);
        query.bindValue(QStringLiteral(":texto"), note);
        if (!query.exec() || !db.commit())
            return 3;
        out << patient << Qt::endl;
        // A workstation saves now and then, not without pause: a reader gets its turn between
        // commits, as it would in a clinic.
        QThread::msleep(2);
    }
    return 0;
}
int restoreUntil(const QString &folder, const QString &archive, const QString &stop)
{
    clinora::ScriptedDialogs dialogs;
    QTextStream out(stdout);
    try {
        clinora::DataFolderLock lock(folder);
        if (!lock.tryLockExclusive())
            return 2;
        clinora::ZipArchive zip;
        zip.setZipFileName(archive);
        clinora::restore::DataFolderRestore restore(folder);
        zip.setShowErrors(false);
        if (!restore.stage(zip)) {
            QTextStream(stderr) << zip.lastError() << " Nada foi alterado." << Qt::endl;
            return 3;
        }
        restore.check();
        if (stop == QLatin1String("staged")) {
            out << "staged" << Qt::endl;
            waitForStdinToClose();
        }
        restore.setOnStep([&](int step, int count) {
            if (QString::number(step) != stop)
                return;
            out << "step " << step << " of " << count << Qt::endl;
            waitForStdinToClose();
        });
        const QString note = restore.commit();
        out << "done" << Qt::endl << note << Qt::endl;
    } catch (const clinora::Error &error) {
        QTextStream(stderr) << error.message() << Qt::endl;
        return 4;
    }
    return 0;
}
int recover(const QString &folder)
{
    try {
        QTextStream(stdout) << clinora::restore::finishInterruptedRestore(folder) << Qt::endl;
    } catch (const clinora::Error &error) {
        QTextStream(stderr) << error.message() << Qt::endl;
        return 4;
    }
    return 0;
}
int backupUntil(const QString &folder, const QString &archive, const QString &stop)
{
    clinora::ScriptedDialogs dialogs;
    clinora::BackupJob job(folder, archive);
    bool stopped = false;
    job.setOnProgress([&](qint64 written, qint64 total) {
        if (!stopped && (stop == QLatin1String("start") || written * 2 >= total)) {
            stopped = true;
            QTextStream(stdout) << "stopped" << Qt::endl;
            waitForStdinToClose();
        }
        return true;
    });
    return job.run() ? 0 : 4;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("lock"))
        return holdLock(args[2], args.mid(3));
    if (args.size() == 5 && args[1] == QLatin1String("backup"))
        return backupUntil(args[2], args[3], args[4]);
    if (args.size() == 5 && args[1] == QLatin1String("restore"))
        return restoreUntil(args[2], args[3], args[4]);
    if (args.size() == 3 && args[1] == QLatin1String("recover"))
        return recover(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("write"))
        return write(args[2], args[3].toInt());
    return 1;
}
