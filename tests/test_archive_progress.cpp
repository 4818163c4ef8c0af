// Unpacking an archive shows how many of its bytes have been written.
#include "archive.h"
#include "test_globals.h"
#include "zip_fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>

using namespace clinora;

class TestArchiveProgress : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void extractCountsTheBytesWritten()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("medbackup.zip");
        // The sizes add up to 300000 + 70000 + 1 = 370001, the total expected below: it counts
        // unpacked bytes, not the far smaller compressed ones.
        writeZip(zip, {{"med.mdb", QByteArray(300000, 'm')},
                       {"ex/1.pdf", QByteArray(70000, 'p')},
                       {"ex/2.jpg", "j"}});
        QVERIFY(QDir(dir.path()).mkdir("base"));
        ScriptedDialogs dialogs;
        ZipArchive archive;
        archive.setZipFileName(zip);
        archive.setExtrBaseDir(dir.filePath("base"));
        QCOMPARE(archive.Extract(), int(ZipOk));

        // One progress display covers the whole archive, not one for each file.
        QCOMPARE(dialogs.progressShown().size(), 1);
        const ScriptedDialogs::ProgressShown &shown = dialogs.progressShown().first();
        QCOMPARE(shown.label, QString("Descompactando o arquivo de backup..."));
        QCOMPARE(shown.total, 370001);
        QVERIFY(shown.values.size() > 3); // block by block, not one jump per file
        // Values that never fall show a single running sum over the three files; restarting at 0
        // for the second file would break the order.
        QVERIFY(std::is_sorted(shown.values.cbegin(), shown.values.cend()));
        // The last value must equal the total, so the final one-byte file is counted too.
        QCOMPARE(shown.values.last(), 370001);
    }
};

QTEST_MAIN(TestArchiveProgress)
#include "test_archive_progress.moc"
