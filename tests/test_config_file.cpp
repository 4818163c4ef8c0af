/*
 * Checks reading and writing of one-line configuration files against files in a test data folder.
 * Each test runs between init() and cleanup(), which build and drop a fresh TestGlobals, and makes
 * its own TestDataFolder, so a file written by one test does not reach the next. The _data slots
 * feed rows of content and expected result to the slot of the same name.
 */
#include "config_file.h"
#include "errors.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QTest>
#include <optional>

using namespace clinora;

class TestConfigFile : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void firstLineOnly_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        // The result stops before the first line end, CRLF or bare LF: "7\nx" gives "7". An empty
        // file gives an empty string, not an error.
        QTest::newRow("two lines") << QByteArray("1\r\n0\r\n") << QStringLiteral("1");
        QTest::newRow("no line end") << QByteArray("41") << QStringLiteral("41");
        QTest::newRow("bare LF") << QByteArray("7\nx") << QStringLiteral("7");
        QTest::newRow("empty") << QByteArray() << QString();
        // Byte 0xED is outside ASCII, so the expected path is whatever the local 8-bit decoding
        // makes of it.
        QTest::newRow("latin-1 path") << QByteArray("C:\\Cl\xednica\\logo.jpg\r\n")
                                      << QString::fromLocal8Bit("C:\\Cl\xednica\\logo.jpg");
    }
    void firstLineOnly()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        TestDataFolder folder;
        folder.writeFile(QStringLiteral("x.cfg"), content);
        QCOMPARE(readConfigLine(folder.file(QStringLiteral("x.cfg"))), line);
    }

    void writesExactlyOneLineWithCrLf()
    {
        TestDataFolder folder;
        writeConfigLine(folder.file(QStringLiteral("setup.cfg")), QStringLiteral("0"));
        QCOMPARE(folder.readFile(QStringLiteral("setup.cfg")), QByteArray("0\r\n"));
        // Writing a null string over "0\r\n" must leave just the line end, which shows that the
        // old line is replaced and not appended to.
        writeConfigLine(folder.file(QStringLiteral("setup.cfg")), QString());
        QCOMPARE(folder.readFile(QStringLiteral("setup.cfg")), QByteArray("\r\n"));
    }

    void installedCountersReadBack()
    {
        TestDataFolder folder;
        // These files are not written here: a new TestDataFolder already holds 1 in setup.cfg and
        // 0 in cont.cfg.
        QCOMPARE(readConfigInteger(folder.file(QStringLiteral("setup.cfg"))), 1);
        QCOMPARE(readConfigInteger(folder.file(QStringLiteral("cont.cfg"))), 0);
        writeConfigLine(folder.file(QStringLiteral("cont.cfg")), QString::number(42));
        QCOMPARE(folder.readFile(QStringLiteral("cont.cfg")), QByteArray("42\r\n"));
    }

    void missingFileRaisesFileNotFound()
    {
        TestDataFolder folder;
        try {
            readConfigLine(folder.file(QStringLiteral("logo.cfg")));
            // Reached if nothing is thrown; without it the test would pass with no check made.
            QFAIL("no error raised");
        } catch (const InOutError &error) {
            QCOMPARE(error.message(), QStringLiteral("File not found"));
        }
    }

    void notAnIntegerRaisesConversionError_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray("\r\n")
                               << QStringLiteral("'' is not a valid integer value");
        QTest::newRow("word") << QByteArray("sim\r\n")
                              << QStringLiteral("'sim' is not a valid integer value");
    }
    void notAnIntegerRaisesConversionError()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TestDataFolder folder;
        folder.writeFile(QStringLiteral("setup.cfg"), content);
        try {
            readConfigInteger(folder.file(QStringLiteral("setup.cfg")));
            QFAIL("no error raised");
        } catch (const ConvertError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void unwritableFileRaises()
    {
        TestDataFolder folder;
        // The test creates no "nada" folder, so the write has to throw.
        QVERIFY_THROWS_EXCEPTION(
            InOutError,
            writeConfigLine(folder.file(QStringLiteral("nada/setup.cfg")), QStringLiteral("0")));
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "test_config_file.moc"
