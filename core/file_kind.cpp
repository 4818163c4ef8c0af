/*
 * Tells a file's kind from its leading bytes, and looks for signs that a PDF or JPEG is
 * incomplete. fileKindOf tries the PDF, metafile and HEIF tests in turn and leaves the rest to
 * Qt's image plugins; the extension and name functions work from the kind it returns. The JPEG
 * checks share one segment walker, while the PDF check follows the document's own offsets from its
 * tail to the cross-reference table and on to one object. No picture is decoded here.
 */
#include "file_kind.h"

#include "picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringList>

#include <libheif/heif.h>

namespace clinora {

namespace {
// Must cover the furthest byte a test looks at: the PDF search alone takes in the first 1024.
constexpr qsizetype HeadSize = 4096;

// Starts at the highest byte and shifts it up, so 01 00 00 00 gives 1. The caller makes sure that
// four bytes exist at the position.
quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uchar(bytes[at + i]);
    return value;
}

quint16 littleEndian16(const QByteArray &bytes, qsizetype at)
{
    return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8);
}

bool isEnhancedMetafile(const QByteArray &head)
{
    // The size test comes first because the reads go up to byte 43.
    return head.size() >= 44 && littleEndian32(head, 0) == 1 && head.mid(40, 4) == " EMF";
}

bool isWindowsMetafile(const QByteArray &head)
{
    // Some metafiles carry this prefix before the standard header; those without it are judged by
    // the header's fields below.
    if (head.startsWith("\xD7\xCD\xC6\x9A"))
        return true;
    if (head.size() < 18)
        return false;
    const quint16 type = littleEndian16(head, 0);
    const quint16 headerWords = littleEndian16(head, 2);
    const quint16 version = littleEndian16(head, 4);
    // The plain header has no signature, so three fields must agree. Bytes 01 00 09 00 00 03 give
    // type 1, 9 header words (the 18 bytes required above) and version 0x0300.
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool isHeif(const QByteArray &head)
{
    const heif_filetype_result result =
        heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
    // A HEIF file that the library cannot decode still counts: the question is what the file is,
    // not whether it can be shown.
    return result == heif_filetype_yes_supported || result == heif_filetype_yes_unsupported;
}

/// The kinds Qt's image plugins tell by their content.
FileKind qtImageKind(const QByteArray &head)
{
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    // Only formats with an installed plugin are recognised; with a plugin missing, its pictures
    // come out as Unknown.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "jpeg")
        return FileKind::Jpeg;
    if (format == "png")
        return FileKind::Png;
    if (format == "bmp")
        return FileKind::Bitmap;
    if (format == "ico")
        return FileKind::Icon;
    if (format == "gif")
        return FileKind::Gif;
    if (format == "tiff")
        return FileKind::Tiff;
    if (format == "webp")
        return FileKind::WebP;
    return FileKind::Unknown;
}

// Extensions are in lower case with the dot, as keptExtension compares them. The first of each
// list is the one it gives to a misnamed file, so the order matters.
QStringList kindExtensions(FileKind kind)
{
    switch (kind) {
    case FileKind::Pdf:
        return {QStringLiteral(".pdf")};
    case FileKind::Jpeg:
        return {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".jpe"),
                QStringLiteral(".jfif")};
    case FileKind::Png:
        return {QStringLiteral(".png")};
    case FileKind::Bitmap:
        return {QStringLiteral(".bmp"), QStringLiteral(".dib")};
    case FileKind::Icon:
        return {QStringLiteral(".ico")};
    case FileKind::Gif:
        return {QStringLiteral(".gif")};
    case FileKind::Tiff:
        return {QStringLiteral(".tif"), QStringLiteral(".tiff")};
    case FileKind::WebP:
        return {QStringLiteral(".webp")};
    case FileKind::Heif:
        return {QStringLiteral(".heic"), QStringLiteral(".heif"), QStringLiteral(".hif"),
                QStringLiteral(".avif")};
    case FileKind::Emf:
        return {QStringLiteral(".emf")};
    case FileKind::Wmf:
        return {QStringLiteral(".wmf")};
    case FileKind::Unknown:
        break;
    }
    return {};
}

bool isJpegRestart(uchar marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

/// The position of the next marker after the entropy-coded data that starts at `from`: the
/// first 0xFF followed by neither a stuffed zero nor a restart marker; -1 when the data ends
/// first.
qsizetype nextJpegMarker(const QByteArray &contents, qsizetype from)
{
    // Stops one byte early because each test looks at a pair. In 12 FF 00 FF D0 FF D9 the stuffed
    // zero and the restart marker are passed over, and the result is 5.
    for (qsizetype i = from; i + 1 < contents.size(); ++i) {
        const uchar next = uchar(contents[i + 1]);
        if (uchar(contents[i]) == 0xFF && next != 0 && !isJpegRestart(next))
            return i;
    }
    return -1;
}

/// Walks a JPEG picture's segments: calls `frame` with the position of each frame header's
/// marker, and returns whether the end marker was reached.
template <typename FrameSeen> bool walkJpeg(const QByteArray &contents, FrameSeen frame)
{
    if (!contents.startsWith("\xFF\xD8"))
        return false;
    qsizetype at = 2;
    while (at + 1 < contents.size()) {
        if (uchar(contents[at]) != 0xFF)
            return false;
        const uchar marker = uchar(contents[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return true;
        // These markers stand alone, with no length field after them.
        if (marker == 0x01 || isJpegRestart(marker)) {
            at += 2;
            continue;
        }
        if (at + 3 >= contents.size())
            return false;
        // The length counts its own two bytes but not the marker, so less than 2 is invalid. A
        // segment at 2 with length 16 puts the next marker at 20.
        const int length = uchar(contents[at + 2]) << 8 | uchar(contents[at + 3]);
        if (length < 2)
            return false;
        // C4, C8 and CC lie within the range of frame headers but mark other things, such as
        // Huffman tables.
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame)
            frame(at);
        // Jumping over whole segments keeps a thumbnail embedded in one from being taken for the
        // picture. A segment that is cut short moves the position past the end, which ends the
        // loop with false.
        at += 2 + length;
        if (marker == 0xDA) {
            // Coded data follows the scan header without a length, so the next marker has to be
            // searched for. A progressive picture has several scans and comes through here for
            // each.
            at = nextJpegMarker(contents, at);
            if (at < 0)
                return false;
        }
    }
    return false;
}

/// The offset that the last "startxref" of a PDF document names, or -1.
qint64 crossReferenceOffset(const QByteArray &tail)
{
    static const QRegularExpression pattern(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF"));
    // A PDF that was updated by appending has several of these; the last one is in force.
    QRegularExpressionMatch last;
    auto matches = pattern.globalMatch(QString::fromLatin1(tail));
    while (matches.hasNext())
        last = matches.next();
    return last.hasMatch() ? last.captured(1).toLongLong() : -1;
}

/// Whether the bytes begin an indirect object ("12 0 obj").
bool beginsObject(const QByteArray &bytes)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+obj"));
    return pattern.match(QString::fromLatin1(bytes)).hasMatch();
}

/// The offset of the first object in use that a classic cross-reference table lists, or -1.
qint64 firstListedObject(const QByteArray &table)
{
    // An entry "0000000017 00000 n" gives 17. Free entries end in "f" and do not match.
    static const QRegularExpression entry(QStringLiteral("(\\d{10}) \\d{5} n"));
    const QRegularExpressionMatch match = entry.match(QString::fromLatin1(table));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}
} // namespace

FileKind fileKindOf(const QByteArray &head)
{
    // Searched for, not expected at byte 0, since other bytes may come before the header.
    if (head.left(1024).contains("%PDF-"))
        return FileKind::Pdf;
    if (isEnhancedMetafile(head))
        return FileKind::Emf;
    if (isWindowsMetafile(head))
        return FileKind::Wmf;
    if (isHeif(head))
        return FileKind::Heif;
    return qtImageKind(head);
}

FileKind fileKindOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Unknown;
    return fileKindOf(file.read(HeadSize));
}

bool isPictureKind(FileKind kind)
{
    return kind != FileKind::Unknown && kind != FileKind::Pdf;
}

QString fileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Pdf:
        return QStringLiteral("PDF");
    case FileKind::Jpeg:
        return QStringLiteral("JPEG");
    case FileKind::Png:
        return QStringLiteral("PNG");
    case FileKind::Bitmap:
        return QStringLiteral("bitmap");
    case FileKind::Icon:
        return QStringLiteral("ícone");
    case FileKind::Gif:
        return QStringLiteral("GIF");
    case FileKind::Tiff:
        return QStringLiteral("TIFF");
    case FileKind::WebP:
        return QStringLiteral("WebP");
    case FileKind::Heif:
        return QStringLiteral("HEIC");
    case FileKind::Emf:
        return QStringLiteral("EMF");
    case FileKind::Wmf:
        return QStringLiteral("WMF");
    case FileKind::Unknown:
        break;
    }
    return {};
}

QString keptExtension(const QString &sourceName, FileKind kind)
{
    QString own = fileExtension(sourceName);
    const QStringList extensions = kindExtensions(kind);
    // An Unknown kind has no extensions, so the source's own is kept. A PNG named foto.jpg gets
    // ".png".
    if (extensions.isEmpty() || extensions.contains(own.toLower()))
        return own;
    return extensions.first();
}

// Needs an open device that can seek, and leaves its position moved: a caller that reads on must
// seek first.
bool pdfLooksDamaged(QIODevice &document)
{
    constexpr qint64 TailSize = 2048;
    const qint64 size = document.size();
    // Offsets count from the header, which may follow a few bytes of something else.
    if (!document.seek(0))
        return true;
    // With the header at byte 5, a stated offset of 1000 is looked for at 1005. Without a header
    // in these bytes, start is 0.
    const qint64 start = std::max<qint64>(0, document.read(1024).indexOf("%PDF-"));
    if (!document.seek(std::max<qint64>(0, size - TailSize)))
        return true;
    const qint64 offset = start + crossReferenceOffset(document.read(TailSize));
    // A missing "startxref" gives -1 and so start - 1, which the first comparison catches along
    // with an offset of 0.
    if (offset <= start || offset >= size || !document.seek(offset))
        return true;
    const QByteArray table = document.read(1024);
    if (beginsObject(table)) // a cross-reference stream
        return false;
    if (!table.startsWith("xref"))
        return true;
    qint64 first = firstListedObject(table);
    // No entry in use within the bytes read: there is nothing to test the offsets against, so the
    // table is accepted.
    if (first < 0)
        return false;
    first += start;
    // One object stands for the whole table: if bytes were added or lost before it, its offset no
    // longer lands on "n n obj".
    return first >= size || !document.seek(first) || !beginsObject(document.read(64));
}

bool jpegLooksCut(const QByteArray &contents)
{
    // Only reaching the end marker counts, so bytes after it do no harm.
    return !walkJpeg(contents, [](qsizetype) {});
}

int jpegSamplePrecision(const QByteArray &contents)
{
    int precision = 0;
    walkJpeg(contents, [&](qsizetype at) {
        // The precision byte follows the two-byte marker and the two-byte length. The first frame
        // header that yields a value wins, and a picture cut later on still gives its precision,
        // since the walk's result is not used.
        if (precision == 0 && at + 4 < contents.size())
            precision = uchar(contents[at + 4]);
    });
    return precision;
}

} // namespace clinora
