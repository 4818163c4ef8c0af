/*
 * Checks on the real file system that new files and folders stay open to the group whatever umask
 * the process started with. Each test begins with mask 022, lets the code under test change it,
 * and compares the resulting mode bits; the former mask is put back afterwards because it belongs
 * to the whole process.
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
// Drops the file type bits and keeps the permissions. A failed stat gives -1, which matches no
// expected mode.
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
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return joinPath(m_dir.path(), name); }

private slots:
    void init() { m_mask = ::umask(022); }
    void cleanup() { ::umask(m_mask); }

    void newFilesKeepTheGroupsAccess_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::newRow("Debian's default") << 022 << 0664 << 0775;
        // The group's bits leave the mask, 077 becoming 007: 0666 less 007 is 0660 for files, and
        // 0777 less 007 is 0770 for folders.
        QTest::newRow("private to the user") << 077 << 0660 << 0770;
        QTest::newRow("nothing for others") << 027 << 0660 << 0770;
        QTest::newRow("already shared") << 002 << 0664 << 0775;
    }
    void newFilesKeepTheGroupsAccess()
    {
        QFETCH(int, mask);
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        ::umask(static_cast<mode_t>(mask));
        shareNewFilesWithGroup();
        // A configuration file as the programs write it, and a folder.
        const QString file = path(QString("logo-%1.cfg").arg(mask));
        writeConfigLine(file, "/opt/clinora/medicina.jpg");
        QCOMPARE(modeOf(file), fileMode);
        // The mask is printed in decimal, so 022 gives ex-18. Distinct names matter because the
        // rows share one directory and an existing file would keep its old mode.
        const QString folder = path(QString("ex-%1").arg(mask));
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(modeOf(folder), folderMode);
    }

    void aCopyTakesTheModeOfANewFile()
    {
        const QString copy = path("1.pdf");
        QVERIFY(QFile(copy).open(QIODevice::WriteOnly));
        // Narrowed to 0600 first, so that the 0664 below can only come from the call being tested.
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        shareNewFilesWithGroup();
        QVERIFY(giveNewFilePermissions(copy));
        QCOMPARE(modeOf(copy), 0664);
        QVERIFY(!giveNewFilePermissions(path("no-such-file.pdf")));
    }
};

QTEST_GUILESS_MAIN(TestFilePermissions)
#include "test_file_permissions.moc"
