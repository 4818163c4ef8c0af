#include "errors.h"
#include "file_kind.h"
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
    // Both calls return the object itself, so a record reads as one chain in file order. When the
    // chain starts from a temporary, its data must be taken within the same expression.
    Bytes &u16(quint16 value) { return put(value, 2); }
    Bytes &u32(quint32 value) { return put(value, 4); }
    QByteArray data;

private:
    // Appends the low bytes of the value, least significant first: u16(0x0103) gives 03 01. Bits
    // above the given count are dropped.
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
    // Each record opens with its type and its size in bytes, and the size includes those eight
    // bytes.
    b.u32(1).u32(88);                                     // EMR_HEADER
    b.u32(0).u32(0).u32(99).u32(49);                      // bounds, inclusive pixels
    b.u32(0).u32(0).u32(2500).u32(1250);                  // frame in 0.01 mm: 0.25 mm a pixel
    b.u32(0x464D4520).u32(0x10000);                       // " EMF", version
    // The byte count is the sum of the record sizes, 88 + 24 + 12 + 12 + 24 + 20 = 180, over six
    // records. Adding or resizing a record means changing these numbers too.
    b.u32(180).u32(6).u16(2).u16(0);                      // bytes, records, handles, reserved
    b.u32(0).u32(0).u32(0);                               // no description, no palette
    // 1000 pixels over 250 mm is again 0.25 mm a pixel. It has to agree with the frame above, or
    // bounds and frame would describe pictures of different sizes.
    b.u32(1000).u32(1000).u32(250).u32(250);              // reference device: pixels, millimetres
    b.u32(39).u32(24).u32(1).u32(0).u32(0x0000ff).u32(0); // EMR_CREATEBRUSHINDIRECT solid red
    // The brush was created under index 1, since index 0 belongs to the metafile itself. This is
    // why the header declares two handles.
    b.u32(37).u32(12).u32(1);                             // EMR_SELECTOBJECT the brush
    b.u32(37).u32(12).u32(0x80000008);                    // EMR_SELECTOBJECT NULL_PEN
    b.u32(43).u32(24).u32(20).u32(10).u32(80).u32(40);    // EMR_RECTANGLE
    // The record ends by repeating its own size, 20, as its last field.
    b.u32(14).u32(20).u32(0).u32(16).u32(20);             // EMR_EOF
    return b.data;
}

// The same picture as a placeable Windows metafile of 100 x 50 pixels at 96 pixels an inch, in
// units of 1/scale pixel. A scale other than 1 sets its own window, as metafiles mostly do.
QByteArray windowsMetafile(quint16 scale = 1)
{
    Bytes placeable;
    // Box and units per inch grow together: at scale 2 the box is 200 x 100 units at 192 an inch,
    // which is still 100 x 50 pixels at 96. Values are stored in 16 bits, so a scale above 655
    // would overflow the width.
    placeable.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(100 * scale).u16(50 * scale);
    placeable.u16(96 * scale).u32(0);
    // The checksum is the XOR of the ten 16-bit words before it, so it is worked out before it is
    // appended. The casts to uchar keep bytes of 0x80 and above from turning negative.
    quint16 checksum = 0;
    for (int i = 0; i < placeable.data.size(); i += 2)
        checksum ^= quint16(uchar(placeable.data[i]) | uchar(placeable.data[i + 1]) << 8);
    placeable.u16(checksum);
    Bytes records;
    if (scale != 1) {
        // Sizes here count 16-bit words and include the size field: two words for it, one for the
        // function and one for the mode make 4.
        records.u32(4).u16(0x0103).u16(8);                           // META_SETMAPMODE anisotropic
        records.u32(5).u16(0x020B).u16(0).u16(0);                    // META_SETWINDOWORG y, x
        records.u32(5).u16(0x020C).u16(50 * scale).u16(100 * scale); // META_SETWINDOWEXT y, x
    }
    // Objects get their numbers in the order of creation, the brush 0 and the pen 1. The two
    // selections below rely on that order.
    records.u32(7).u16(0x02FC).u16(0).u32(0x0000ff).u16(0); // META_CREATEBRUSHINDIRECT red
    records.u32(8).u16(0x02FA).u16(5).u16(0).u16(0).u32(0); // META_CREATEPENINDIRECT PS_NULL
    records.u32(4).u16(0x012D).u16(0);                      // META_SELECTOBJECT the brush
    records.u32(4).u16(0x012D).u16(1);                      // META_SELECTOBJECT the pen
    records.u32(7).u16(0x041B).u16(40 * scale).u16(80 * scale).u16(10 * scale).u16(20 * scale);
    records.u32(3).u16(0); // META_EOF; above, META_RECTANGLE bottom, right, top, left
    Bytes b;
    b.data = placeable.data;
    // The header's own 9 words plus the records. At scale 1 the records take 7 + 8 + 4 + 4 + 7 + 3
    // = 33 words, so the file declares 42.
    const quint32 words = 9 + quint32(records.data.size() / 2);
    // After the total come the number of objects, 2, and the size of the largest record, the 8
    // words of the pen.
    b.u16(1).u16(9).u16(0x0300).u32(words).u16(2).u32(8).u16(0); // META_HEADER, sizes in words
    b.data += records.data;
    return b.data;
}

// A drawing as office programs write one: 100 by 50 pixels in twips (15 to a pixel), with a
// window of its own, and one horizontal line across its middle drawn with a pen of width 0.
QByteArray lineDrawing()
{
    Bytes placeable;
    placeable.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(1500).u16(750).u16(1440).u32(0);
    quint16 checksum = 0;
    for (int i = 0; i < placeable.data.size(); i += 2)
        checksum ^= quint16(uchar(placeable.data[i]) | uchar(placeable.data[i + 1]) << 8);
    placeable.u16(checksum);
    Bytes records;
    records.u32(4).u16(0x0103).u16(8);                      // META_SETMAPMODE anisotropic
    records.u32(5).u16(0x020B).u16(0).u16(0);               // META_SETWINDOWORG y, x
    records.u32(5).u16(0x020C).u16(750).u16(1500);          // META_SETWINDOWEXT y, x
    records.u32(8).u16(0x02FA).u16(0).u16(0).u16(0).u32(0); // META_CREATEPENINDIRECT black
    records.u32(4).u16(0x012D).u16(0);                      // META_SELECTOBJECT the pen
    records.u32(5).u16(0x0214).u16(375).u16(150);           // META_MOVETO y, x
    records.u32(5).u16(0x0213).u16(375).u16(1350);          // META_LINETO y, x
    records.u32(3).u16(0);                                  // META_EOF
    Bytes b;
    b.data = placeable.data;
    const quint32 words = 9 + quint32(records.data.size() / 2);
    b.u16(1).u16(9).u16(0x0300).u32(words).u16(1).u32(8).u16(0);
    b.data += records.data;
    return b.data;
}

QString examFile(const QString &name)
{
    return QStringLiteral(EXAM_FILES "/") + name;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qBlue(pixel) < 60 && qGreen(pixel) < 60;
}

bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// A short write counts as a failure, and qFatal ends the run, since QVERIFY cannot be used in a
// function that returns a value. The file is closed on return, so its bytes are on disk before the
// path is used.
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
    void kindsAreToldByTheirContent_data()
    {
        // Left half red, right half blue, 60 by 30, as tools of the trade write them.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("kept"); // the extension a copy is kept under
        QTest::newRow("JPEG") << "metade.jpg" << int(FileKind::Jpeg) << ".jpg";
        QTest::newRow("PNG") << "metade.png" << int(FileKind::Png) << ".png";
        QTest::newRow("PNG named .jpg") << "png-chamado.jpg" << int(FileKind::Png) << ".png";
        QTest::newRow("GIF") << "metade.gif" << int(FileKind::Gif) << ".gif";
        QTest::newRow("WebP") << "metade.webp" << int(FileKind::WebP) << ".webp";
        QTest::newRow("bitmap") << "metade.bmp" << int(FileKind::Bitmap) << ".bmp";
        QTest::newRow("TIFF") << "paginas.tif" << int(FileKind::Tiff) << ".tif";
        QTest::newRow("HEIC") << "metade.heic" << int(FileKind::Heif) << ".heic";
    }
    void kindsAreToldByTheirContent()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QString, kept);
        const QString path = examFile(file);
        QCOMPARE(int(fileKindOfFile(path)), kind);
        QCOMPARE(keptExtension(path, FileKind(kind)), kept);
        const Picture picture = readPicture(path, QSize());
        QCOMPARE(picture.problem, QString());
        QVERIFY(!picture.pages.isEmpty());
        const QImage first = picture.pages.first();
        QCOMPARE(first.size(), QSize(60, 30));
        QVERIFY(isRed(first.pixel(5, 15)));
        QVERIFY(isBlue(first.pixel(55, 15)));
        // Loaded from memory, as the server keeps it, under any name.
        const QImage fromMemory = readPicture(contentOf(path), "sem-nome", QSize()).pages.first();
        QCOMPARE(fromMemory.size(), QSize(60, 30));
    }

    void aKeptExtensionKeepsItsSpelling()
    {
        QCOMPARE(keptExtension("/x/hemograma.JPG", FileKind::Jpeg), QString(".JPG"));
        QCOMPARE(keptExtension("/x/foto.jpeg", FileKind::Jpeg), QString(".jpeg"));
        QCOMPARE(keptExtension("/x/laudo.PDF", FileKind::Pdf), QString(".PDF"));
        QCOMPARE(keptExtension("/x/foto.jpg", FileKind::Png), QString(".png"));
        QCOMPARE(keptExtension("/x/semponto", FileKind::Tiff), QString(".tif"));
        QCOMPARE(keptExtension("/x/nota.txt", FileKind::Unknown), QString(".txt"));
    }

    void aCameraPortraitIsTurnedAsItsTagSays()
    {
        // Stored 60 by 30 with the left half red, tagged to be turned a quarter clockwise.
        const QImage turned = loadPicture(examFile("girada.jpg"));
        QCOMPARE(turned.size(), QSize(30, 60));
        QVERIFY(isRed(turned.pixel(15, 5)));
        QVERIFY(isBlue(turned.pixel(15, 55)));
        // Decoded smaller for a box, it is still turned, and keeps its proportions.
        const QImage small = readPicture(examFile("girada.jpg"), QSize(20, 20)).pages.first();
        QCOMPARE(small.size(), QSize(10, 20));
        QVERIFY(isRed(small.pixel(5, 2)));
    }

    void everyPageOfATiffIsRead()
    {
        const Picture fax = readPicture(examFile("paginas.tif"), QSize());
        QCOMPARE(fax.pages.size(), 2);
        QVERIFY(isRed(fax.pages[0].pixel(5, 15)));
        const QRgb green = fax.pages[1].pixel(30, 15);
        QVERIFY(qGreen(green) > 100 && qRed(green) < 60 && qBlue(green) < 60);
    }

    void largePictureIsDecodedAsLargeAsTheBoxNeeds()
    {
        QTemporaryDir dir;
        QImage source(400, 300, QImage::Format_RGB32);
        source.fill(Qt::blue);
        const QString path = dir.filePath("foto.jpg");
        QVERIFY(source.save(path));
        QCOMPARE(readPicture(path, QSize(100, 50)).pages.first().size(), QSize(66, 50));
        // A smaller picture keeps its own size: the box shows it larger.
        QCOMPARE(readPicture(path, QSize(800, 600)).pages.first().size(), QSize(400, 300));
        QCOMPARE(loadPicture(path).size(), QSize(400, 300));
    }

    void aDamagedPictureIsToldAndWhatCanBeReadIsKept_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("something"); // some of it can be shown
        QTest::addColumn<QString>("problem");
        QTest::newRow("JPEG cut short")
            << "foto-cortada.jpg" << true
            << "parece danificado: a imagem JPEG que ele contém não pôde ser lida por inteiro.";
        QTest::newRow("PNG cut short")
            << "cortada.png" << false
            << "parece danificado: a imagem PNG que ele contém não pôde ser lida.";
    }
    void aDamagedPictureIsToldAndWhatCanBeReadIsKept()
    {
        QFETCH(QString, file);
        QFETCH(bool, something);
        QFETCH(QString, problem);
        const QString path = examFile(file);
        const Picture picture = readPicture(path, QSize());
        QCOMPARE(picture.problem, QString("O arquivo \"%1\" %2").arg(path, problem));
        QCOMPARE(picture.pages.size(), something ? 1 : 0);
    }

    void aTwelveBitJpegIsNotCalledDamaged()
    {
        // The frame header of a JPEG of 12 bits a sample; no decoder at hand reads its data.
        QByteArray jpeg = contentOf(examFile("metade.jpg"));
        const qsizetype frame = jpeg.indexOf("\xFF\xC0");
        QVERIFY(frame > 0);
        jpeg[frame + 1] = char(0xC1);
        jpeg[frame + 4] = 12;
        QCOMPARE(jpegSamplePrecision(jpeg), 12);
        QCOMPARE(jpegSamplePrecision(contentOf(examFile("metade.jpg"))), 8);
        const Picture picture = readPicture(jpeg, "tomografia.jpg", QSize());
        QVERIFY(picture.pages.isEmpty());
        QVERIFY2(picture.problem.contains("JPEG de 12 bits") &&
                     !picture.problem.contains("danificado"),
                 qPrintable(picture.problem));
    }

    void aJpegIsCutWhenItsEndIsMissing()
    {
        const QByteArray whole = contentOf(examFile("metade.jpg"));
        QVERIFY(!jpegLooksCut(whole));
        // Bytes after the end (a phone's motion picture, a trailer) are no damage.
        QVERIFY(!jpegLooksCut(whole + QByteArray(500, 'x')));
        QVERIFY(jpegLooksCut(whole.left(whole.size() - 2)));
        QVERIFY(jpegLooksCut(whole.left(whole.size() / 2)));
        QVERIFY(jpegLooksCut(contentOf(examFile("foto-cortada.jpg"))));
    }

    void aFileThatCannotBeOpenedSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // %1 the path
        const QString cannot = "Não foi possível abrir a imagem \"%1\": ";
        const QString notAPicture =
            "O arquivo \"%1\" não contém uma imagem que o Clinora abra. Escolha um arquivo JPEG, "
            "PNG, bitmap, ícone, GIF, TIFF, WebP, HEIC, EMF ou WMF.";
        QTest::newRow("missing") << "logo.jpg" << QByteArray() << cannot + "o arquivo não existe.";
        QTest::newRow("empty") << "foto.jpeg" << QByteArray("") << cannot + "o arquivo está vazio.";
        QTest::newRow("text named jpeg")
            << "foto.jpeg" << QByteArray("not a picture") << notAPicture;
        QTest::newRow("a PDF named png") << "foto.png" << QByteArray("%PDF-1.4\n") << notAPicture;
        QTest::newRow("a folder") << "pasta.png" << QByteArray("folder")
                                  << cannot + "o nome se refere a uma pasta, e não a um arquivo.";
        QTest::newRow("empty wmf") << "a.wmf" << QByteArray("") << cannot + "o arquivo está vazio.";
        QTest::newRow("text named emf") << "a.emf" << QByteArray(200, 'x') << notAPicture;
        QTest::newRow("a pipe named jpg")
            << "x.jpg" << QByteArray("fifo") << cannot + "o nome não se refere a um arquivo comum.";
        QTest::newRow("a huge jpg") << "scan.jpg" << QByteArray("sparse 100")
                                    << cannot + "o arquivo é grande demais para ser mostrado "
                                                "(100.0 MB; o limite é 64 MB).";
        // A placeable metafile's key, then nothing: too many bytes to be a logo's records.
        QTest::newRow("a metafile of many records")
            << "logo.wmf" << QByteArray("sparse 4 \xD7\xCD\xC6\x9A")
            << cannot + "o arquivo é grande demais para ser mostrado (4.0 MB; o limite é 1 MB).";
    }
    void aFileThatCannotBeOpenedSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (bytes == "folder") {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (bytes == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (bytes.startsWith("sparse ")) {
            // "sparse MB [first bytes]": a file of that many megabytes, nearly all a hole.
            const QList<QByteArray> parts = bytes.split(' ');
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (parts.size() > 2)
                file.write(parts.at(2));
            QVERIFY(file.resize(parts.at(1).toLongLong() << 20));
        } else if (!bytes.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        try {
            loadPicture(path);
            QFAIL("no error raised");
        } catch (const PictureError &error) {
            QCOMPARE(error.message(), message.arg(path));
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
        // Drawn as large as fits, its proportions kept.
        const QImage large = readPicture(path, QSize(300, 300)).pages.first();
        QCOMPARE(large.size(), ownSize.scaled(QSize(300, 300), Qt::KeepAspectRatio));
        QCOMPARE(large.pixelColor(150, 75), QColor(Qt::red));
        QCOMPARE(large.pixelColor(55, 25).alpha(), 0);
        QCOMPARE(large.pixelColor(65, 35), QColor(Qt::red));
        const QImage small = readPicture(path, QSize(50, 50)).pages.first();
        QCOMPARE(small.size(), ownSize.scaled(QSize(50, 50), Qt::KeepAspectRatio));
        QCOMPARE(small.pixelColor(25, 12), QColor(Qt::red));
        QCOMPARE(small.pixelColor(2, 2).alpha(), 0);
    }

    void aMetafileLineIsDrawnAsWindowsDrawsIt_data()
    {
        QTest::addColumn<QSize>("box");
        QTest::newRow("own size") << QSize();
        QTest::newRow("shown larger") << QSize(300, 150);
        QTest::newRow("shown in the exam box") << QSize(697, 576);
    }
    void aMetafileLineIsDrawnAsWindowsDrawsIt()
    {
        // A pen of width 0 is one pixel wide at any scale: black, not a pale trace.
        QFETCH(QSize, box);
        QTemporaryDir dir;
        const QImage drawing =
            readPicture(writeFile(dir, "linha.wmf", lineDrawing()), box).pages.first();
        const QSize expected =
            box.isEmpty() ? QSize(100, 50) : QSize(100, 50).scaled(box, Qt::KeepAspectRatio);
        QCOMPARE(drawing.size(), expected);
        const int middle = drawing.height() / 2;
        for (const int x : {drawing.width() / 4, drawing.width() / 2, drawing.width() * 3 / 4}) {
            // The ink across the line, on white: a pixel's worth, however it is smoothed.
            double ink = 0;
            for (int y = middle - 3; y <= middle + 3; ++y) {
                const QColor pixel = drawing.pixelColor(x, y);
                ink += pixel.alphaF() * (1 - qGray(pixel.rgb()) / 255.0);
            }
            QVERIFY2(ink > 0.9, qPrintable(QString("x %1: %2").arg(x).arg(ink)));
        }
        // The whole drawing: the line runs from a tenth of the width to nine tenths.
        QCOMPARE(drawing.pixelColor(drawing.width() / 20, middle).alpha(), 0);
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
            // Said in Portuguese, naming the file.
            QVERIFY2(error.message().startsWith(QStringLiteral("O arquivo \"%1\" ").arg(path)) ||
                         error.message().startsWith(
                             QStringLiteral("Não foi possível abrir a imagem \"%1\": ").arg(path)),
                     qPrintable(error.message()));
        }
    }

    // The extension runs from the last dot and includes it, in its own spelling. A dot in a folder
    // name does not count, so "/x.y/semponto" has none.
    void extensionKeepsSpelling()
    {
        QCOMPARE(fileExtension(QStringLiteral("/x/hemograma.JPG")), QStringLiteral(".JPG"));
        QCOMPARE(fileExtension(QStringLiteral("/x.y/semponto")), QString());
        QCOMPARE(fileExtension(QStringLiteral("a.tar.gz")), QStringLiteral(".gz"));
    }
};

// Runs with a QCoreApplication only, so loading pictures and metafiles has to work without a GUI
// application.
QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
