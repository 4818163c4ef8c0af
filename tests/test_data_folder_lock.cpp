/*
 * Checks the shared and exclusive lock that DataFolderLock takes on a data folder, both between
 * objects in one process and between processes. A helper program acts as the other process: it
 * tries the lock, prints the outcome and keeps running until its input is closed or it is killed.
 * The tests wait for that printed answer before trying the lock themselves, so the order of events
 * is fixed. They cover who excludes whom, how a lock ends, and what the lock file must withstand.
 */
#include "data_folder_lock.h"
#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

using namespace clinora;

// A try that meets a conflicting holder returns false, while a folder that cannot be used throws.
// The tests depend on telling these two outcomes apart.
class TestDataFolderLock : public QObject {
    Q_OBJECT

private:
    /// Starts the helper holding the folder's lock shared; it keeps it until closed.
    static bool startHolder(QProcess &holder, const QString &folder)
    {
        // The macro must be a string literal, since QStringLiteral accepts nothing else.
        holder.start(QStringLiteral(BACKUP_TEST_HELPER), {"lock", folder});
        // Having started is not enough: only the word "locked" proves that the helper holds the
        // lock by the time this returns true.
        return holder.waitForStarted() && holder.waitForReadyRead(10000) &&
               holder.readAllStandardOutput().trimmed() == "locked";
    }

    // A failing QVERIFY returns only from this function. The test is marked as failed, but the
    // calling slot carries on.
    static void stopHolder(QProcess &holder)
    {
        // Closing the helper's standard input is the signal for it to end.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
    }

private slots:
    void sharedHoldersExcludeExclusive_data()
    {
        QTest::addColumn<bool>("firstExclusive");
        QTest::addColumn<bool>("secondExclusive");
        QTest::addColumn<bool>("secondTakes");
        // Only this pair can hold the lock together; one exclusive side is enough to refuse the
        // second.
        QTest::newRow("shared, shared") << false << false << true;
        QTest::newRow("shared, exclusive") << false << true << false;
        QTest::newRow("exclusive, shared") << true << false << false;
        QTest::newRow("exclusive, exclusive") << true << true << false;
    }
    void sharedHoldersExcludeExclusive()
    {
        QFETCH(bool, firstExclusive);
        QFETCH(bool, secondExclusive);
        QFETCH(bool, secondTakes);
        QTemporaryDir dir;
        // Both objects live in one process and must still conflict. POSIX fcntl locks belong to
        // the whole process and would not make them do so.
        DataFolderLock first(dir.path());
        QVERIFY(firstExclusive ? first.tryLockExclusive() : first.tryLockShared());
        QVERIFY(first.isLocked());
        DataFolderLock second(dir.path());
        QCOMPARE(secondExclusive ? second.tryLockExclusive() : second.tryLockShared(), secondTakes);
        QCOMPARE(second.isLocked(), secondTakes);
        first.unlock();
        // In three of the four rows second holds nothing here, so unlock() must accept an object
        // without a lock.
        second.unlock();
        // The object that may just have been refused is used again, so a failed try must leave it
        // usable.
        QVERIFY(second.tryLockExclusive());
        QVERIFY(QFileInfo(dir.filePath("clinodesk.lock")).isFile());
    }

    void lockEndsWithItsObject()
    {
        QTemporaryDir dir;
        {
            // There is no unlock() on purpose: the end of the block must release the lock.
            DataFolderLock holder(dir.path());
            QVERIFY(holder.tryLockShared());
        }
        DataFolderLock restore(dir.path());
        QVERIFY(restore.tryLockExclusive());
    }

    void otherProcessHoldingItSharedKeepsExclusiveOut()
    {
        QTemporaryDir dir;
        QProcess holder;
        QVERIFY(startHolder(holder, dir.path()));
        DataFolderLock shared(dir.path());
        QVERIFY(shared.tryLockShared());
        // The test's own shared lock has to go first, or the refusal below could come from it
        // instead of from the helper.
        shared.unlock();
        DataFolderLock exclusive(dir.path());
        QVERIFY(!exclusive.tryLockExclusive());
        stopHolder(holder);
        QVERIFY(exclusive.tryLockExclusive());
    }

    void lockEndsWithTheProcessHoldingIt()
    {
        QTemporaryDir dir;
        QProcess holder;
        QVERIFY(startHolder(holder, dir.path()));
        // On Unix this sends SIGKILL, so the helper runs no cleanup and the system alone must free
        // the lock.
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        DataFolderLock exclusive(dir.path());
        QVERIFY(exclusive.tryLockExclusive());
    }

    void exclusiveHolderKeepsProcessesOut()
    {
        QTemporaryDir dir;
        DataFolderLock exclusive(dir.path());
        QVERIFY(exclusive.tryLockExclusive());
        QProcess holder;
        // startHolder() would report failure here, because it accepts only "locked" and this
        // helper has to answer "busy".
        holder.start(QStringLiteral(BACKUP_TEST_HELPER), {"lock", dir.path()});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("busy"));
        stopHolder(holder);
    }

    // The main program starts the restore program while holding its lock and then ends: the
    // started program must not keep the lock, even when the main program ends without releasing
    // it.
    void programStartedWhileHoldingItDoesNotKeepIt()
    {
        QTemporaryDir dir;
        QProcess holder;
        // The extra arguments are a command for the helper to start while it holds the lock. It
        // then answers with two words, such as "locked 4321", the second being the process id.
        holder.start(QStringLiteral(BACKUP_TEST_HELPER), {"lock", dir.path(), "sleep", "30"});
        QVERIFY(holder.waitForReadyRead(10000));
        const QList<QByteArray> answer = holder.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(answer.size(), 2);
        QCOMPARE(answer[0], QByteArray("locked"));
        const pid_t started = static_cast<pid_t>(answer[1].toLongLong());
        // Text that is no number converts to 0, and kill() with 0 would hit the test's own process
        // group.
        QVERIFY(started > 0);
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        DataFolderLock restore(dir.path());
        // The result is kept and checked only after the sleeping process is killed, as a failed
        // QVERIFY returns at once and would leave that process running.
        const bool taken = restore.tryLockExclusive();
        ::kill(started, SIGKILL);
        QVERIFY(taken);
    }

    // A user deletes the lock file while clinodesk runs: the restore must still be kept out.
    void deletedLockFileStillKeepsExclusiveOut()
    {
        QTemporaryDir dir;
        QProcess holder;
        QVERIFY(startHolder(holder, dir.path()));
        // On Unix the helper keeps its open file although the name is gone. A lock resting only on
        // a new file of that name would find no holder and let the restore in.
        QVERIFY(QFile::remove(dir.filePath("clinodesk.lock")));
        DataFolderLock restore(dir.path());
        QVERIFY(!restore.tryLockExclusive());
        QVERIFY(restore.tryLockShared());
        restore.unlock();
        stopHolder(holder);
        QVERIFY(restore.tryLockExclusive());
    }

    // Whoever creates the lock file, every other user must be able to take the lock.
    void lockFileIsCreatedForEveryUser()
    {
        QTemporaryDir dir;
        // This mask strips group and other rights from new files: a file created with mode 0666
        // would end up as 0600. The lock file must come out readable and writable for everyone
        // regardless.
        const mode_t previous = ::umask(077);
        {
            DataFolderLock lock(dir.path());
            QVERIFY(lock.tryLockShared());
        }
        ::umask(previous);
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner |
                                            QFile::ReadGroup | QFile::WriteGroup |
                                            QFile::ReadOther | QFile::WriteOther;
        // Masking with the six wanted bits leaves other bits, such as execute, out of the
        // comparison.
        QCOMPARE(QFileInfo(dir.filePath("clinodesk.lock")).permissions() & everyone, everyone);
    }

    void missingFolderIsReported()
    {
        QTemporaryDir dir;
        // Neither nao nor existe is there, so the lock file has no folder to be created in.
        DataFolderLock lock(dir.filePath("nao/existe"));
        QVERIFY_THROWS_EXCEPTION(InOutError, lock.tryLockShared());
        QVERIFY(!lock.isLocked());
    }
};

// No widget is used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestDataFolderLock)
#include "test_data_folder_lock.moc"
