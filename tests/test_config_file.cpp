/*
 * Checks that the config readers take just the first line of a file, that the writer leaves a
 * single line ended by CR LF, and that unusable files and non-numeric text raise typed errors
 * whose messages are compared. Each test builds its own TestDataFolder and works on files inside
 * it, so nothing written in one is read by another. The table-driven tests pair a _data function,
 * which fills the rows, with the function of the same name that runs once for each row.
 */
#include "config_file.h"
#include "errors.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>
#include <sys/stat.h>

using namespace clinora;

class TestConfigFile : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    // Qt Test runs init and cleanup around every data row as well, so each row starts with fresh
    // globals.
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void firstLineOnly_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        QTest::newRow("two lines") << QByteArray("1\r\n0\r\n") << QStringLiteral("1");
        QTest::newRow("no line end") << QByteArray("41") << QStringLiteral("41");
        QTest::newRow("bare LF") << QByteArray("7\nx") << QStringLiteral("7");
        // An empty file is not an error: it reads as an empty line.
        QTest::newRow("empty") << QByteArray() << QString();
        // The escape ends at the n, which is no hex digit, so the byte is 0xED. The expected text
        // is decoded with the local 8-bit encoding, so the reader must decode the same way
        // whatever locale the test runs under.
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
        // An empty value still writes its line end, and the second write replaces the first: no
        // "0" may remain.
        writeConfigLine(folder.file(QStringLiteral("setup.cfg")), QString());
        QCOMPARE(folder.readFile(QStringLiteral("setup.cfg")), QByteArray("\r\n"));
    }

    void installedCountersReadBack()
    {
        TestDataFolder folder;
        // Nothing is written before these reads, so 1 and 0 come from the files a new
        // TestDataFolder already holds.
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
            QFAIL("no error raised");
        } catch (const InOutError &error) {
            QCOMPARE(error.message(), QStringLiteral("File not found"));
        }
    }

    // A first line of any length within the bound is read; beyond it, or from a file that is
    // no regular file, nothing is read and the reason is told, without waiting or filling the
    // memory.
    void boundedReading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // empty: read
        QTest::newRow("longest line") << "4096" << QString();
        QTest::newRow("longest line without its end") << "4096 sem fim" << QString();
        QTest::newRow("line too long") << "4097"
                                       << "tem mais de 4096 caracteres";
        QTest::newRow("200 MB without a line end") << "sparse"
                                                   << "tem mais de 4096 caracteres";
        QTest::newRow("a pipe") << "fifo"
                                << "não é um arquivo comum";
        QTest::newRow("a folder") << "folder"
                                  << "não é um arquivo comum";
    }
    void boundedReading()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TestDataFolder folder;
        const QString path = folder.file(QStringLiteral("setup.cfg"));
        // The folder comes with a setup.cfg of its own. It has to go first, because mkfifo and
        // mkdir fail when the name is taken.
        QFile::remove(path);
        if (kind == "fifo") {
            // Nobody opens the writing end, so a plain blocking open for reading would hang the
            // test here.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "sparse") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file grows to 209,715,200 bytes without any being written. It reads as zeros, so
            // no line end ever turns up.
            QVERIFY(file.resize(qint64(200) << 20));
        } else {
            // The first four characters of the kind are the length: "4096 sem fim" gives 4096
            // letters and no line end. The CR LF of the other rows does not count towards the
            // bound, as 4096 letters followed by it must still be read.
            const QByteArray line(kind.left(4).toInt(), 'a');
            folder.writeFile(QStringLiteral("setup.cfg"),
                             kind.endsWith("sem fim") ? line : line + "\r\n0\r\n");
        }
        try {
            const QString line = readConfigLine(path);
            // Rows with a message must not get this far, and rows without one must not reach the
            // handler below.
            QVERIFY2(message.isEmpty(), "no error raised");
            QCOMPARE(line, QString(kind.left(4).toInt(), u'a'));
        } catch (const InOutError &error) {
            QVERIFY2(!message.isEmpty() && error.message().contains(message),
                     qPrintable(error.message()));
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
        // Nothing here creates the folder nada, so the file cannot be opened for writing.
        QVERIFY_THROWS_EXCEPTION(
            InOutError,
            writeConfigLine(folder.file(QStringLiteral("nada/setup.cfg")), QStringLiteral("0")));
    }
};

// No widgets are used, so a core application is enough and no display is needed. The moc include
// below is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "test_config_file.moc"
