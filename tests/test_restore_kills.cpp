// The restore killed, or given a failing disk, before each of its file system calls in turn, by
// strace: after the next start the data folder holds, byte for byte, either the register it had
// or the restored one, exam files included; and once the restored one has been seen, every
// later moment gives it too.

#include "data_folder_setup.h"
#include "sqlite_fixtures.h"
#include "zip_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace clinora;

namespace {
using FolderState = QMap<QString, QByteArray>;

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

/// Every file and folder under a data folder with its bytes (folders: "<pasta>"), the lock
/// file aside.
FolderState folderState(const QString &folder)
{
    FolderState state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (name == u"clinodesk.lock")
            continue;
        state.insert(name, it.fileInfo().isDir() ? QByteArray("<pasta>") : fileContent(path));
    }
    return state;
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

QStringList differences(const FolderState &found, const FolderState &expected)
{
    QStringList names;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!expected.contains(it.key()) || expected.value(it.key()) != it.value())
            names.append(it.key());
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!found.contains(it.key()))
            names.append(it.key() + QStringLiteral(" (falta)"));
    }
    return names;
}

struct Run {
    int exitCode = 0;
    bool crashed = false;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // LeakSanitizer cannot work in a process that strace traces: in a sanitizer build it would
    // fail every run at its exit.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", (asan.isEmpty() ? asan : asan + ':') + "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}
} // namespace

class TestRestoreKills : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_base;
    QString m_model;
    QString m_folder;
    QString m_archive;
    QString m_strace;
    FolderState m_old;
    FolderState m_new;

    void resetFolder()
    {
        QDir(m_folder).removeRecursively();
        copyFolder(m_model, m_folder);
    }

    Run restoreUnder(const QStringList &strace)
    {
        return run(m_strace, QStringList{"-f", "-qq", "-o", "/dev/null"} + strace +
                                 QStringList{QStringLiteral(BACKUP_TEST_HELPER), "restore",
                                             m_folder, m_archive, "-"});
    }

    /// How many times a restore without troubles makes the call.
    int callCount(const QString &call)
    {
        resetFolder();
        const QString trace = m_base.filePath("chamadas.txt");
        run(m_strace, {"-f", "-qq", "-o", trace, "-e", "trace=" + call,
                       QStringLiteral(BACKUP_TEST_HELPER), "restore", m_folder, m_archive, "-"});
        const QList<QByteArray> lines = fileContent(trace).split('\n');
        return int(std::count_if(lines.cbegin(), lines.cend(), [&](const QByteArray &line) {
            return line.contains(call.toUtf8() + '(');
        }));
    }

    Run recover() { return run(QStringLiteral(BACKUP_TEST_HELPER), {"recover", m_folder}); }

private slots:
    void initTestCase()
    {
        m_strace = QStandardPaths::findExecutable("strace");
        if (m_strace.isEmpty())
            QSKIP("strace is not installed");
        m_model = m_base.filePath("modelo");
        m_folder = m_base.filePath("dados");
        m_archive = m_base.filePath("backup.zip");

        // The register in use: three exams, an older med.old and ex.old from a restore before.
        createDataFolder(m_model);
        const QString database = QDir(m_model).filePath("med.mdb");
        sqliteExec(database, "INSERT INTO Pacientes (nome) VALUES ('atual')");
        for (int i = 1; i <= 3; ++i) {
            const QString file = QDir(m_model).filePath(QString("ex/%1.jpg").arg(i));
            sqliteExec(database, QString("INSERT INTO Exames (nome, arquivo) VALUES ('Atual "
                                         "%1', '%2')")
                                     .arg(i)
                                     .arg(file));
            writeFile(file, QString("exame atual %1").arg(i).toUtf8());
        }
        writeFile(QDir(m_model).filePath("med.old"), fileContent(database));
        writeFile(QDir(m_model).filePath("ex.old/7.jpg"), "exame mais antigo");

        // The backup: another register with five exams.
        QTemporaryDir source;
        createDataFolder(source.path());
        const QString backup = source.filePath("med.mdb");
        sqliteExec(backup, "INSERT INTO Pacientes (nome) VALUES ('backup')");
        QList<ZipFixtureEntry> entries;
        for (int i = 1; i <= 5; ++i) {
            sqliteExec(backup, QString("INSERT INTO Exames (nome, arquivo) VALUES ('Backup %1', "
                                       "'/var/lib/Tarvexsoft/Clinora/ex/%1.jpg')")
                                   .arg(i));
            entries.append({QString("ex/%1.jpg").arg(i),
                            QString("exame do backup %1").arg(i).toUtf8().repeated(500)});
        }
        entries.prepend({"med.mdb", fileContent(backup)});
        writeZip(m_archive, entries);

        resetFolder();
        m_old = folderState(m_folder);
        const Run reference =
            run(QStringLiteral(BACKUP_TEST_HELPER), {"restore", m_folder, m_archive, "-"});
        QVERIFY2(reference.exitCode == 0 && reference.out == "done", qPrintable(reference.err));
        m_new = folderState(m_folder);
        QCOMPARE(m_new.value("ex.old/1.jpg"), QByteArray("exame atual 1"));
        QCOMPARE(m_new.value("med.old"), m_old.value("med.mdb"));
        QVERIFY(!m_new.contains("ex.old/7.jpg"));
        QCOMPARE(m_new.value("ex/5.jpg").left(17), QByteArray("exame do backup 5"));
    }

    void killedBeforeEachCall_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *call : {"rename", "renameat2", "link", "linkat", "unlink", "unlinkat",
                                 "rmdir", "mkdir", "fsync", "fdatasync"})
            QTest::newRow(call) << QString(call);
    }
    void killedBeforeEachCall()
    {
        QFETCH(QString, call);
        bool restoredSeen = false;
        const int calls = callCount(call);
        for (int n = 1; n <= calls; ++n) {
            resetFolder();
            const Run killed =
                restoreUnder({"-e", "trace=" + call, "-e",
                              QString("inject=%1:signal=KILL:when=%2").arg(call).arg(n)});
            // Killed, perhaps after it said it was done (in its clean-up).
            QVERIFY2(killed.crashed || killed.exitCode != 0, qPrintable(killed.out));
            const Run next = recover();
            QVERIFY2(next.exitCode == 0, qPrintable(next.err));
            const FolderState state = folderState(m_folder);
            const bool restored = state == m_new;
            QVERIFY2(
                restored || state == m_old,
                qPrintable(QString("morto na chamada %1 de %2: difere em %3")
                               .arg(n)
                               .arg(call)
                               .arg(differences(state, restoredSeen ? m_new : m_old).join(", "))));
            // Once the restore has passed its commit point it is never undone.
            QVERIFY2(restored || !restoredSeen,
                     qPrintable(
                         QString("desfeita depois de morta na chamada %1 de %2").arg(n).arg(call)));
            restoredSeen = restored;
            QVERIFY(recover().out.isEmpty());
        }
        if (call != u"unlinkat")
            QVERIFY(calls > 0);
    }

    // A failing disk at each call in turn: a restore that fails before its commit point changes
    // nothing (or is undone at the next start), one that fails after it is finished at the next
    // start, and one that succeeds tells what it could not clean up. Success is never reported
    // over a failed sync of the program's own, but for the last one, of a staging folder about
    // to be removed.
    void callFailingAtEachCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("error");
        QTest::newRow("fsync ENOSPC") << "fsync"
                                      << "ENOSPC";
        for (const char *call :
             {"fsync", "fdatasync", "rename", "renameat2", "linkat", "unlink", "rmdir"})
            QTest::addRow("%s EIO", call) << QString(call) << QString("EIO");
    }
    void callFailingAtEachCall()
    {
        QFETCH(QString, call);
        QFETCH(QString, error);
        const int calls = callCount(call);
        QVERIFY(calls > 0);
        int successes = 0;
        for (int n = 1; n <= calls; ++n) {
            resetFolder();
            const Run failed =
                restoreUnder({"-e", "trace=" + call, "-e",
                              QString("inject=%1:error=%2:when=%3").arg(call, error).arg(n)});
            QVERIFY(!failed.crashed);
            const Run next = recover();
            QVERIFY2(next.exitCode == 0, qPrintable(next.err));
            const FolderState state = folderState(m_folder);
            const QString told = failed.exitCode == 0 ? failed.out : failed.err;
            bool restored = true;
            if (failed.exitCode == 0) {
                ++successes;
                // A clean-up cut short is told, and finished at the next start.
                if (failed.out != "done")
                    QVERIFY2(told.contains("não puderam ser removidos") &&
                                 next.out.contains("removidos"),
                             qPrintable(told + " / " + next.out));
            } else if (told.contains("Nada foi alterado")) {
                QVERIFY2(next.out.isEmpty(), qPrintable(next.out));
                restored = false;
            } else if (told.contains("tentado de novo")) {
                restored = false;
            } else {
                QVERIFY2(told.contains("será concluída"), qPrintable(told));
            }
            QVERIFY2(state == (restored ? m_new : m_old),
                     qPrintable(
                         QString("%1 falhando na chamada %2 (%3): difere em %4")
                             .arg(call)
                             .arg(n)
                             .arg(told, differences(state, restored ? m_new : m_old).join(", "))));
            QVERIFY(recover().out.isEmpty());
        }
        // Qt's own sync of a file it saved comes after the program's, through the same handle.
        if (call == u"fsync")
            QVERIFY2(successes <= 1, qPrintable(QString("%1 sucessos").arg(successes)));
    }
};

QTEST_GUILESS_MAIN(TestRestoreKills)
#include "test_restore_kills.moc"
