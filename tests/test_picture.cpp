#include "errors.h"
#include "picture.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace clinora;

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void loadsByExtensionInAnyCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpg") << QStringLiteral("a.jpg") << QByteArray("JPEG");
        QTest::newRow("JPG") << QStringLiteral("a.JPG") << QByteArray("JPEG");
        QTest::newRow("jpeg") << QStringLiteral("a.Jpeg") << QByteArray("JPEG");
        QTest::newRow("bmp") << QStringLiteral("a.BMP") << QByteArray("BMP");
        QTest::newRow("ico") << QStringLiteral("a.ico") << QByteArray("ICO");
        QTest::newRow("png") << QStringLiteral("a.png") << QByteArray("PNG");
    }
    void loadsByExtensionInAnyCase()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        QImage source(24, 16, QImage::Format_RGB32);
        source.fill(Qt::red);
        const QString path = dir.filePath(name);
        QVERIFY(source.save(path, format.constData()));
        const QImage loaded = loadPicture(path);
        QCOMPARE(loaded.size(), QSize(24, 16));
    }

    void largePictureIsDecodedAtTheShownSize()
    {
        QTemporaryDir dir;
        QImage source(400, 300, QImage::Format_RGB32);
        source.fill(Qt::blue);
        const QString path = dir.filePath("foto.jpg");
        QVERIFY(source.save(path));
        QCOMPARE(loadPicture(path, QSize(100, 50)).size(), QSize(100, 50));
        // A smaller picture keeps its own size: the box stretches it.
        QCOMPARE(loadPicture(path, QSize(800, 600)).size(), QSize(400, 300));
        QCOMPARE(loadPicture(path, QSize()).size(), QSize(400, 300));
    }

    void unknownExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("gif") << QStringLiteral("/tmp/x.gif")
                             << QStringLiteral("Unknown picture file extension (.gif)");
        QTest::newRow("empty path")
            << QString() << QStringLiteral("Unknown picture file extension (.)");
        QTest::newRow("pdf") << QStringLiteral("/tmp/laudo.PDF")
                             << QStringLiteral("Unknown picture file extension (.PDF)");
    }
    void unknownExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        try {
            loadPicture(path);
            QFAIL("no error raised");
        } catch (const PictureError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void missingOrDamagedFileCannotOpen()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("logo.jpg"));
        try {
            loadPicture(missing);
            QFAIL("no error raised");
        } catch (const PictureError &error) {
            QVERIFY(error.message().startsWith(
                QStringLiteral("Cannot open file \"%1\". ").arg(missing)));
        }
        const QString damaged = dir.filePath(QStringLiteral("foto.jpeg"));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        QVERIFY_THROWS_EXCEPTION(PictureError, loadPicture(damaged));
    }

    void extensionKeepsSpelling()
    {
        QCOMPARE(fileExtension(QStringLiteral("/x/hemograma.JPG")), QStringLiteral(".JPG"));
        QCOMPARE(fileExtension(QStringLiteral("/x.y/semponto")), QString());
        QCOMPARE(fileExtension(QStringLiteral("a.tar.gz")), QStringLiteral(".gz"));
    }
};

QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
