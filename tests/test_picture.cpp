#include "errors.h"
#include "picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace clinora;

namespace {
// Both metafile formats store little-endian integers.
class Bytes {
public:
    Bytes &u16(quint16 value) { return put(value, 2); }
    Bytes &u32(quint32 value) { return put(value, 4); }
    QByteArray data;

private:
    Bytes &put(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            data.append(char((value >> (8 * i)) & 0xff));
        return *this;
    }
};

// 100 x 50 pixels, transparent but for a pure red rectangle from (20, 10) to (80, 40), no outline.
QByteArray enhancedMetafile()
{
    Bytes b;
    b.u32(1).u32(88);                                     // EMR_HEADER
    b.u32(0).u32(0).u32(99).u32(49);                      // bounds, inclusive pixels
    b.u32(0).u32(0).u32(2500).u32(1250);                  // frame in 0.01 mm: 0.25 mm a pixel
    b.u32(0x464D4520).u32(0x10000);                       // " EMF", version
    b.u32(180).u32(6).u16(2).u16(0);                      // bytes, records, handles, reserved
    b.u32(0).u32(0).u32(0);                               // no description, no palette
    b.u32(1000).u32(1000).u32(250).u32(250);              // reference device: pixels, millimetres
    b.u32(39).u32(24).u32(1).u32(0).u32(0x0000ff).u32(0); // EMR_CREATEBRUSHINDIRECT solid red
    b.u32(37).u32(12).u32(1);                             // EMR_SELECTOBJECT the brush
    b.u32(37).u32(12).u32(0x80000008);                    // EMR_SELECTOBJECT NULL_PEN
    b.u32(43).u32(24).u32(20).u32(10).u32(80).u32(40);    // EMR_RECTANGLE
    b.u32(14).u32(20).u32(0).u32(16).u32(20);             // EMR_EOF
    return b.data;
}

// The same picture as a placeable Windows metafile of 100 x 50 pixels at 96 pixels an inch, in
// units of 1/scale pixel. A scale other than 1 sets its own window, as metafiles mostly do.
QByteArray windowsMetafile(quint16 scale = 1)
{
    Bytes placeable;
    placeable.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(100 * scale).u16(50 * scale);
    placeable.u16(96 * scale).u32(0);
    quint16 checksum = 0;
    for (int i = 0; i < placeable.data.size(); i += 2)
        checksum ^= quint16(uchar(placeable.data[i]) | uchar(placeable.data[i + 1]) << 8);
    placeable.u16(checksum);
    Bytes records;
    if (scale != 1) {
        records.u32(4).u16(0x0103).u16(8);                           // META_SETMAPMODE anisotropic
        records.u32(5).u16(0x020B).u16(0).u16(0);                    // META_SETWINDOWORG y, x
        records.u32(5).u16(0x020C).u16(50 * scale).u16(100 * scale); // META_SETWINDOWEXT y, x
    }
    records.u32(7).u16(0x02FC).u16(0).u32(0x0000ff).u16(0); // META_CREATEBRUSHINDIRECT red
    records.u32(8).u16(0x02FA).u16(5).u16(0).u16(0).u32(0); // META_CREATEPENINDIRECT PS_NULL
    records.u32(4).u16(0x012D).u16(0);                      // META_SELECTOBJECT the brush
    records.u32(4).u16(0x012D).u16(1);                      // META_SELECTOBJECT the pen
    records.u32(7).u16(0x041B).u16(40 * scale).u16(80 * scale).u16(10 * scale).u16(20 * scale);
    records.u32(3).u16(0); // META_EOF; above, META_RECTANGLE bottom, right, top, left
    Bytes b;
    b.data = placeable.data;
    const quint32 words = 9 + quint32(records.data.size() / 2);
    b.u16(1).u16(9).u16(0x0300).u32(words).u16(2).u32(8).u16(0); // META_HEADER, sizes in words
    b.data += records.data;
    return b.data;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
} // namespace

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

    void aFileThatCannotBeOpenedSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "logo.jpg" << QByteArray() << "O arquivo não existe.";
        QTest::newRow("empty") << "foto.jpeg" << QByteArray("") << "O arquivo está vazio.";
        QTest::newRow("text named jpeg")
            << "foto.jpeg" << QByteArray("not a picture")
            << "O arquivo não contém uma imagem JPEG válida ou está danificado.";
        QTest::newRow("text named bmp")
            << "foto.bmp" << QByteArray("not a picture")
            << "O arquivo não contém uma imagem bitmap válida ou está danificado.";
        QTest::newRow("a folder") << "pasta.png" << QByteArray("folder")
                                  << "O nome se refere a uma pasta, e não a um arquivo.";
        QTest::newRow("empty wmf") << "a.wmf" << QByteArray("") << "O arquivo está vazio.";
        QTest::newRow("damaged emf")
            << "a.emf" << QByteArray(200, 'x') << "O metarquivo está danificado.";
        QTest::newRow("a pipe named jpg")
            << "x.jpg" << QByteArray("fifo") << "O nome não se refere a um arquivo comum.";
        QTest::newRow("a huge jpg") << "scan.jpg" << QByteArray("sparse 100")
                                    << "O arquivo é grande demais para ser mostrado (100.0 MB; o "
                                       "limite é 64 MB).";
        QTest::newRow("a metafile of many records")
            << "logo.wmf" << QByteArray("sparse 4")
            << "O arquivo é grande demais para ser mostrado (4.0 MB; o limite é 1 MB).";
    }
    void aFileThatCannotBeOpenedSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (bytes == "folder") {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (bytes == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (bytes.startsWith("sparse ")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(bytes.mid(7).toLongLong() << 20));
        } else if (!bytes.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        try {
            loadPicture(path);
            QFAIL("no error raised");
        } catch (const PictureError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
        }
    }

    void metafiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("ownSize");
        // emf2svg measures the bounds without their right and bottom edges.
        const QSize emfSize(99, 49);
        QTest::newRow("emf") << QStringLiteral("logo.emf") << enhancedMetafile() << emfSize;
        QTest::newRow("EMF") << QStringLiteral("logo.EMF") << enhancedMetafile() << emfSize;
        QTest::newRow("wmf") << QStringLiteral("logo.wmf") << windowsMetafile() << QSize(100, 50);
        QTest::newRow("Wmf") << QStringLiteral("logo.Wmf") << windowsMetafile() << QSize(100, 50);
        QTest::newRow("wmf, own window")
            << QStringLiteral("logo.wmf") << windowsMetafile(2) << QSize(100, 50);
    }
    void metafiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, ownSize);
        QTemporaryDir dir;
        const QString path = writeFile(dir, name, bytes);
        const QImage own = loadPicture(path);
        QCOMPARE(own.size(), ownSize);
        QCOMPARE(own.pixelColor(50, 25), QColor(Qt::red));
        QCOMPARE(own.pixelColor(21, 11), QColor(Qt::red));
        QCOMPARE(own.pixelColor(10, 5).alpha(), 0);
        QCOMPARE(own.pixelColor(90, 45).alpha(), 0);
        // Drawn at the shown size, larger or smaller, the rectangle keeps its place.
        const QImage large = loadPicture(path, QSize(300, 150));
        QCOMPARE(large.size(), QSize(300, 150));
        QCOMPARE(large.pixelColor(150, 75), QColor(Qt::red));
        QCOMPARE(large.pixelColor(55, 25).alpha(), 0);
        QCOMPARE(large.pixelColor(65, 35), QColor(Qt::red));
        const QImage small = loadPicture(path, QSize(50, 25));
        QCOMPARE(small.size(), QSize(50, 25));
        QCOMPARE(small.pixelColor(25, 12), QColor(Qt::red));
        QCOMPARE(small.pixelColor(2, 2).alpha(), 0);
    }

    void damagedMetafileCannotOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("emf cut in the header")
            << QStringLiteral("a.emf") << enhancedMetafile().left(60);
        QTest::newRow("emf cut in a record")
            << QStringLiteral("a.emf") << enhancedMetafile().left(150);
        QTest::newRow("emf of text") << QStringLiteral("a.emf") << QByteArray(200, 'x');
        QTest::newRow("empty emf") << QStringLiteral("a.emf") << QByteArray();
        QByteArray huge = enhancedMetafile();
        huge.replace(16, 8, Bytes().u32(999999).u32(999999).data);
        QTest::newRow("emf claiming a huge size") << QStringLiteral("a.emf") << huge;
        QTest::newRow("wmf cut in the header")
            << QStringLiteral("a.wmf") << windowsMetafile().left(30);
        QTest::newRow("wmf cut in a record")
            << QStringLiteral("a.wmf") << windowsMetafile().left(90);
        QTest::newRow("wmf of text") << QStringLiteral("a.wmf") << QByteArray(200, 'x');
        QTest::newRow("empty wmf") << QStringLiteral("a.wmf") << QByteArray();
    }
    void damagedMetafileCannotOpen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = writeFile(dir, name, bytes);
        try {
            loadPicture(path);
            QFAIL("no error raised");
        } catch (const PictureError &error) {
            QVERIFY2(
                error.message().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path)),
                qPrintable(error.message()));
        }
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
