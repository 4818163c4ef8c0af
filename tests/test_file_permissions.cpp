/*
 * Checks the mode bits that new files, folders and archives get for a given data folder and umask.
 * A test makes a data folder with a set mode, passes it to useDataFolderPermissions(), then
 * creates things and reads their modes back through modeOf(). That call comes before the creation,
 * as the modes expected follow from the folder and not from the mask. The umask belongs to the
 * whole process, so init() and cleanup() bracket a test with a known one.
 */
#include "config_file.h"
#include "file_permissions.h"
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace clinora;

namespace {
// Keeps the permission, set-id and sticky bits and cuts off the file type: a regular file's
// 0100660 gives 0660. A failed stat() gives -1, which equals no mode.
int modeOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}
} // namespace

class TestFilePermissions : public QObject {
    Q_OBJECT

    mode_t m_mask = 0;
    // Lives as long as the test object, so names made in it must differ from one data row to the
    // next.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return joinPath(m_dir.path(), name); }

private slots:
    // umask() returns the mask it replaces, kept for cleanup() to put back.
    void init() { m_mask = ::umask(022); }
    void cleanup() { ::umask(m_mask); }

    // What the programs create in a data folder is the owner's alone, whatever the user's mask
    // gives away; in a folder shared with its group (set-group-id), the group's too.
    void newFilesAreForTheDataFoldersUsersOnly_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("dataMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        for (const int mask : {022, 077, 027, 002, 0}) {
            QTest::addRow("mask %03o, one user", mask) << mask << 0700 << 0600 << 0700;
            // The group may read this folder but not write to it, so it counts as one user's.
            QTest::addRow("mask %03o, readable by all", mask) << mask << 0755 << 0600 << 0700;
            QTest::addRow("mask %03o, the package's group", mask) << mask << 02770 << 0660 << 02770;
            QTest::addRow("mask %03o, a group by hand", mask) << mask << 0770 << 0660 << 0770;
        }
    }
    void newFilesAreForTheDataFoldersUsersOnly()
    {
        QFETCH(int, mask);
        QFETCH(int, dataMode);
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        // Read off the expected group bits: 0660 & 0060 is not zero, 0600 & 0060 is.
        const bool shared = (fileMode & 0060) != 0;
        const QString data = path(QString("dados-%1-%2").arg(mask).arg(dataMode));
        QVERIFY(QDir().mkdir(data));
        // mkdir() is subject to the umask, chmod() is not, so the folder gets exactly the row's
        // mode.
        QCOMPARE(::chmod(QFile::encodeName(data).constData(), mode_t(dataMode)), 0);
        QCOMPARE(dataFolderIsShared(data), shared);
        ::umask(static_cast<mode_t>(mask));
        useDataFolderPermissions(data);
        // A configuration file as the programs write it, and a folder.
        const QString file = joinPath(data, "logo.cfg");
        writeConfigLine(file, "/opt/clinora/medicina.jpg");
        QCOMPARE(modeOf(file), fileMode);
        const QString folder = joinPath(data, "ex");
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(modeOf(folder), folderMode);
        // An archive, wherever it is written: nobody but the owner (and the group) reads it.
        const QString archive = path(QString("medbackup-%1-%2.zip").arg(mask).arg(dataMode));
        QVERIFY(QFile(archive).open(QIODevice::WriteOnly));
        // Starts from 0664, so that there are bits to take away whatever the mask left at
        // creation.
        QVERIFY(QFile::setPermissions(archive, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::WriteGroup |
                                                   QFile::ReadOther));
        QVERIFY(giveArchivePermissions(archive, data));
        QCOMPARE(modeOf(archive), shared ? 0640 : 0600);
    }

    void aCopyTakesTheModeOfANewFile()
    {
        const QString copy = path("1.pdf");
        QVERIFY(QFile(copy).open(QIODevice::WriteOnly));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        const QString data = path("compartilhada");
        QVERIFY(QDir().mkdir(data));
        QCOMPARE(::chmod(QFile::encodeName(data).constData(), 02770), 0);
        useDataFolderPermissions(data);
        // The shared folder reaches this call only through useDataFolderPermissions() above. The
        // copy starts at 0600 and has to gain the group's bits.
        QVERIFY(giveNewFilePermissions(copy));
        QCOMPARE(modeOf(copy), 0660);
        QVERIFY(!giveNewFilePermissions(path("no-such-file.pdf")));
    }
};

QTEST_GUILESS_MAIN(TestFilePermissions)
#include "test_file_permissions.moc"
