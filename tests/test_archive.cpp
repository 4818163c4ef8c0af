/*
 * Tests ZipArchive in both directions: archives it writes are read back with the libzip fixtures
 * and with unzip, and archives the fixtures write, with odd names or damage, are unpacked by it. A
 * typical test sets the archive path, fills FSpecArgs, calls Add or Extract, and then checks the
 * result code, the files left on disk and the boxes that ScriptedDialogs recorded. Files live in a
 * QTemporaryDir of each test, so tests share nothing on disk. Failure tests also compare the
 * archive byte for byte with its earlier content.
 */
#include "archive.h"
#include "test_globals.h"
#include "zip_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

class TestArchive : public QObject {
    Q_OBJECT

private:
    // A failed QVERIFY here returns from this helper only: the test is marked as failed but its
    // next lines still run. The file is closed, and so fully written, when the helper returns.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // A file that cannot be opened reads as empty, so a comparison proves something only where the
    // expected content is not empty.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Optional so that init can build it and cleanup destroy it around each test function and each
    // data row.
    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    // The bare name is what follows the last slash of either kind. It is empty when nothing
    // follows, when it is "." or "..", or when it still holds a colon: "C:\dados\med.mdb" gives
    // "med.mdb" because the colon goes with the folders, while "C:w" gives nothing.
    void bareNames_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("bare");
        QTest::newRow("plain") << "med.mdb"
                               << "med.mdb";
        QTest::newRow("folder") << "dir/z"
                                << "z";
        QTest::newRow("parent") << "../x"
                                << "x";
        QTest::newRow("deep parent") << "a/../../b.txt"
                                     << "b.txt";
        QTest::newRow("absolute") << "/abs/y"
                                  << "y";
        QTest::newRow("backslashes") << "C:\\dados\\med.mdb"
                                     << "med.mdb";
        QTest::newRow("folder entry") << "dir/"
                                      << "";
        QTest::newRow("backslash folder") << "dir\\"
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("trailing dot dot") << "a/.."
                                          << "";
        QTest::newRow("drive relative") << "C:w"
                                        << "";
        QTest::newRow("stream") << "med.mdb:x"
                                << "";
        QTest::newRow("hidden") << ".config"
                                << ".config";
    }
    void bareNames()
    {
        QFETCH(QString, entry);
        QFETCH(QString, bare);
        QCOMPARE(bareEntryName(entry), bare);
    }

    void countOfWhatIsNoArchive_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("text") << QByteArray("isto não é um zip\n") << true;
        // An archive with no entries is just its end record: 4 signature bytes and 18 zero bytes,
        // 22 in all. Its count of 0 is a true count, unlike the rows above.
        QTest::newRow("empty archive")
            << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << true;
    }
    void countOfWhatIsNoArchive()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath("backup.zip");
        if (exists)
            writeFile(path, content);
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(path);
        QCOMPARE(archive.ZipFileName(), path);
        QCOMPARE(archive.Count(), 0);
        // Clearing the name after a real path must bring the count to 0 as well, not leave an
        // earlier one.
        archive.setZipFileName(QString());
        QCOMPARE(archive.Count(), 0);
        // Count answers 0 for whatever it cannot read and shows no box; only Add and Extract are
        // expected to report.
        QVERIFY(dialogs.shown().isEmpty());
    }

    void nameIsMadeAbsolute()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ZipArchive archive;
        archive.setZipFileName("relativo.zip");
        // The old folder is restored before the name is read, so the test passes only if the path
        // was made absolute when it was set. Restoring it also keeps the temporary folder from
        // being the current one when it is removed.
        QDir::setCurrent(previous);
        QCOMPARE(archive.ZipFileName(), QDir(dir.path()).absoluteFilePath("relativo.zip"));
    }

    void addWritesStandardArchiveUnderBareName()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("dados");
        // Half noise and half one repeated letter, so deflate meets data it shrinks little and
        // data it shrinks a lot; 600000 bytes also take readZipEntry several reads of 65536.
        const QByteArray content = noisyData(300000, 1) + QByteArray(300000, 'x');
        writeFile(dir.filePath("dados/med.mdb"), content);
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(dir.filePath("b.zip"));
        archive.FSpecArgs().append(dir.filePath("dados/med.mdb"));
        QCOMPARE(archive.Add(), int(ZipOk));
        // Add consumes the list, so the next call starts with no leftover files.
        QVERIFY(archive.FSpecArgs().isEmpty());
        QCOMPARE(archive.Count(), 1);
        QCOMPARE(archive.entryNames(), QStringList{"med.mdb"});
        const QList<ZipEntryInfo> entries = listZip(dir.filePath("b.zip"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].name, QString("med.mdb"));
        // Method 8 is deflate in the zip format.
        QCOMPARE(entries[0].method, 8);
        QCOMPARE(readZipEntry(dir.filePath("b.zip"), "med.mdb"), content);
        // A reader independent of libzip: unzip -t unpacks each entry in memory and checks its
        // CRC, and exits with 0 only if no error was found. The program must be installed, or
        // waitForFinished fails.
        QProcess unzip;
        unzip.start("unzip", {"-t", dir.filePath("b.zip")});
        QVERIFY(unzip.waitForFinished());
        QCOMPARE(unzip.exitCode(), 0);
        QVERIFY(dialogs.shown().isEmpty());
    }

    void addReplacesEntryOfSameName()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("a");
        QDir(dir.path()).mkpath("b");
        writeFile(dir.filePath("a/med.mdb"), "primeiro");
        writeFile(dir.filePath("b/med.mdb"), "segundo");
        writeFile(dir.filePath("b/outro.txt"), "outro");
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(dir.filePath("b.zip"));
        archive.FSpecArgs().append(dir.filePath("a/med.mdb"));
        QCOMPARE(archive.Add(), int(ZipOk));
        archive.setZipFileName(dir.filePath("b.zip"));
        archive.FSpecArgs() << dir.filePath("b/med.mdb") << dir.filePath("b/outro.txt");
        QCOMPARE(archive.Add(), int(ZipOk));
        // Both source files are called med.mdb in different folders and share one bare name, so
        // the second Add replaces the entry: two names remain, not three.
        QCOMPARE(archive.entryNames(), (QStringList{"med.mdb", "outro.txt"}));
        QCOMPARE(readZipEntry(dir.filePath("b.zip"), "med.mdb"), QByteArray("segundo"));
        QVERIFY(dialogs.shown().isEmpty());
    }

    void addFailureKeepsExistingArchive_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("result");
        QTest::newRow("missing file") << "faltando.mdb" << int(ZipCannotAdd);
        QTest::newRow("folder") << "pasta" << int(ZipCannotAdd);
        // An empty source adds nothing to FSpecArgs, which Add answers with a code of its own
        // rather than success.
        QTest::newRow("nothing listed") << "" << int(ZipNothingToDo);
    }
    void addFailureKeepsExistingArchive()
    {
        QFETCH(QString, source);
        QFETCH(int, result);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("pasta");
        const QString path = dir.filePath("b.zip");
        writeZip(path, {{"med.mdb", "antigo"}});
        const QByteArray before = readFile(path);
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(path);
        if (!source.isEmpty())
            archive.FSpecArgs().append(dir.filePath(source));
        QCOMPARE(archive.Add(), result);
        QVERIFY(archive.FSpecArgs().isEmpty());
        // The archive must come through a failed Add unchanged to the byte, not merely readable.
        QCOMPARE(readFile(path), before);
        QCOMPARE(dialogs.texts(Kind::Error).size(), 1);
        // QDir::Files leaves out the folder "pasta", so another name here would be a work file
        // that Add left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"b.zip"});
    }

    void addIntoMissingFolderReports()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("med.mdb"), "dados");
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(dir.filePath("sumiu/b.zip"));
        archive.FSpecArgs().append(dir.filePath("med.mdb"));
        QCOMPARE(archive.Add(), int(ZipCannotWrite));
        const QStringList errors = dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].startsWith("Não foi possível gravar o arquivo ZIP"));
        // Add must not create the missing folder in order to write the archive.
        QVERIFY(!QFile::exists(dir.filePath("sumiu")));
    }

#ifdef Q_OS_UNIX
    // The disk filling up while the archive is written: the file size limit makes writes fail
    // even for root, as a full disk would.
    void fullDiskKeepsExistingArchiveWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("b.zip");
        writeZip(path, {{"med.mdb", "a cópia anterior"}});
        const QByteArray before = readFile(path);
        // Sixteen letters need about 4 bits each, so 2000000 bytes compress to about 1000000, far
        // above the 200000 allowed below.
        writeFile(dir.filePath("med.mdb"), noisyData(2000000, 7));
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(path);
        archive.FSpecArgs().append(dir.filePath("med.mdb"));
        rlimit previous;
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        // Only the soft limit is lowered; the hard limit stays, which lets the process raise it
        // back afterwards.
        small.rlim_cur = 200000;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // Add can report, so this has to come before the limit.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const int result = archive.Add();
        // The limit and the handler go back before the first QCOMPARE, because a failing one
        // returns at once and would leave the limit on for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(result, int(ZipCannotWrite));
        QCOMPARE(dialogs.texts(Kind::Error).size(), 1);
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"b.zip", "med.mdb"}));
    }
#endif

    void extractWritesBareNamesInsideBaseFolderOnly()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("estranho.zip");
        // Of the nine entries, "../x", "/abs/y", "dir/z" and "win\w.txt" lose their folders, and
        // "nome sem ponto" is kept as it is. "sub/", ".." and "C:drive" have no bare name, and the
        // symbolic link is skipped, so five files come out and the result is still ZipOk.
        writeZip(zip, {{"../x", "x"},
                       {"/abs/y", "y"},
                       {"dir/z", "z"},
                       {"win\\w.txt", "w"},
                       {"sub/", ""},
                       {"..", "pai"},
                       {"C:drive", "drive"},
                       {"link", "/etc/passwd", true},
                       {"nome sem ponto", "n"}});
        QDir(dir.path()).mkdir("base");
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(zip);
        QCOMPARE(archive.Count(), 9);
        archive.setExtrBaseDir(dir.filePath("base"));
        // As in Windows, "*.*" selects names without a dot too, which "nome sem ponto" proves.
        archive.FSpecArgs().append("*.*");
        QCOMPARE(archive.Extract(), int(ZipOk));
        QVERIFY(archive.FSpecArgs().isEmpty());
        QCOMPARE(
            QDir(dir.filePath("base"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            (QStringList{"nome sem ponto", "w.txt", "x", "y", "z"}));
        QCOMPARE(readFile(dir.filePath("base/x")), QByteArray("x"));
        QCOMPARE(readFile(dir.filePath("base/z")), QByteArray("z"));
        // Had "../x" been followed as written, x would appear here, next to the archive.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"base", "estranho.zip"}));
        QVERIFY(dialogs.shown().isEmpty());
    }

    void extractOverwritesOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("overwrite") << true << QByteArray("novo");
        QTest::newRow("keep") << false << QByteArray("antigo");
    }
    void extractOverwritesOnlyWhenAsked()
    {
        QFETCH(bool, overwrite);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        writeZip(dir.filePath("b.zip"), {{"med.mdb", "novo"}, {"novo.txt", "n"}});
        QDir(dir.path()).mkdir("base");
        writeFile(dir.filePath("base/med.mdb"), "antigo");
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(dir.filePath("b.zip"));
        archive.setExtrBaseDir(dir.filePath("base"));
        archive.setExtrOverWrite(overwrite);
        // With FSpecArgs empty Extract takes every entry, whereas Add has nothing to do. Keeping
        // an existing file is no error: the result is ZipOk in both rows, and novo.txt is written
        // in both.
        QCOMPARE(archive.Extract(), int(ZipOk));
        QCOMPARE(readFile(dir.filePath("base/med.mdb")), expected);
        QCOMPARE(readFile(dir.filePath("base/novo.txt")), QByteArray("n"));
    }

    void extractSelectsByPattern()
    {
        QTemporaryDir dir;
        writeZip(dir.filePath("b.zip"), {{"a.txt", "a"}, {"b.mdb", "b"}, {"c", "c"}});
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(dir.filePath("b.zip"));
        archive.setExtrBaseDir(dir.path());
        // The upper-case pattern has to match "a.txt", so case does not count.
        archive.FSpecArgs().append("*.TXT");
        QCOMPARE(archive.Extract(), int(ZipOk));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.txt", "b.zip"}));
    }

    void damagedEntryStopsExtraction()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("b.zip");
        writeZip(zip, {{"um.txt", noisyData(100000, 2)},
                       {"dois.txt", noisyData(100000, 3)},
                       {"tres.txt", noisyData(100000, 4)}});
        // Position 1 is dois.txt, the middle entry, so the test sees both what happens before the
        // damage and what happens after it. The noise gives it some 50000 compressed bytes, enough
        // for the 64 flipped ones to fall inside them.
        corruptZipEntry(zip, 1);
        QDir(dir.path()).mkdir("base");
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(zip);
        // The count is still 3, since only compressed bytes were changed and not the list of
        // entries.
        QCOMPARE(archive.Count(), 3);
        archive.setExtrBaseDir(dir.filePath("base"));
        QCOMPARE(archive.Extract(), int(ZipCannotRead));
        const QStringList errors = dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("dois.txt"), qPrintable(errors[0]));
        // What was read whole is in place; the damaged file was never put in place, not even
        // under a temporary name.
        QCOMPARE(QDir(dir.filePath("base")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"um.txt"});
    }

    void extractOfUnreadableArchiveReports()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("b.zip"), "lixo");
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(dir.filePath("b.zip"));
        archive.setExtrBaseDir(dir.path());
        // The same kind of file gives a silent 0 from Count, but Extract has to report it.
        QCOMPARE(archive.Extract(), int(ZipCannotOpen));
        QCOMPARE(dialogs.texts(Kind::Error),
                 QStringList{QString("Não foi possível ler o arquivo ZIP \"%1\": não é um "
                                     "arquivo ZIP.")
                                 .arg(dir.filePath("b.zip"))});
    }
};

// Runs on a QCoreApplication, so nothing in this test may create a widget.
QTEST_GUILESS_MAIN(TestArchive)
#include "test_archive.moc"
