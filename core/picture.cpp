#include "picture.h"

#include "errors.h"
#include "file_kind.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <libheif/heif.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace clinora {

namespace {
/// A fax or scan of more pages than this shows its first ones: the rest would only fill memory.
constexpr int MostPages = 100;

[[noreturn]] void raiseCannotOpen(const QString &path, const QString &reason)
{
    throw PictureError(
        QStringLiteral("Não foi possível abrir a imagem \"%1\": %2").arg(path, reason));
}

/// The largest picture files read, before anything is decoded: a photograph or a scan stays
/// far below; a metafile's drawing time grows with its records, and a logo's are few.
constexpr qint64 MaxRasterBytes = qint64(64) << 20;
constexpr qint64 MaxMetafileBytes = qint64(1) << 20;

/// Why a picture's bytes are too many to be shown, or "" when they are not.
QString tooLargeReason(qint64 size, bool metafile)
{
    const qint64 limit = metafile ? MaxMetafileBytes : MaxRasterBytes;
    if (size <= limit)
        return {};
    return QStringLiteral("o arquivo é grande demais para ser mostrado (%1 MB; o limite é %2 MB).")
        .arg(double(size) / double(1 << 20), 0, 'f', 1)
        .arg(limit >> 20);
}

/// Why a picture file cannot be read, or "" when it can be opened and holds something.
QString unreadableReason(QFile &file)
{
    const QFileInfo info(file);
    if (!file.exists())
        return QStringLiteral("o arquivo não existe.");
    if (info.isDir())
        return QStringLiteral("o nome se refere a uma pasta, e não a um arquivo.");
    // Opening a pipe would wait for a writer, and a device may never end.
    if (!info.isFile())
        return QStringLiteral("o nome não se refere a um arquivo comum.");
    if (QString reason = tooLargeReason(info.size(), false); !reason.isEmpty())
        return reason;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("não é permitido ler o arquivo.");
    if (file.size() == 0)
        return QStringLiteral("o arquivo está vazio.");
    return {};
}

QString damagedText(const QString &name, FileKind kind, bool nothingRead)
{
    return QStringLiteral("O arquivo \"%1\" parece danificado: a imagem %2 que ele contém %3.")
        .arg(name, fileKindName(kind),
             nothingRead ? QStringLiteral("não pôde ser lida")
                         : QStringLiteral("não pôde ser lida por inteiro"));
}

/// The size a picture of this size is decoded at to be shown in the box: smaller when it does
/// not fit, its proportions kept; its own size when no box is given or it fits.
QSize decodedSize(const QSize &own, const QSize &box)
{
    if (box.isEmpty() || !own.isValid() ||
        (own.width() <= box.width() && own.height() <= box.height()))
        return own;
    return own.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

/// Reads one picture of a reader, turned as its orientation tag says, decoded no larger than
/// the box needs.
QImage readPage(QImageReader &reader, const QSize &box)
{
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? stored.transposed() : stored;
    const QSize decoded = decodedSize(shown, box);
    // The decoder scales the picture as stored, before turning it.
    if (decoded != shown)
        reader.setScaledSize(turned ? decoded.transposed() : decoded);
    return reader.read();
}

QByteArray qtFormat(FileKind kind)
{
    switch (kind) {
    case FileKind::Jpeg:
        return "jpeg";
    case FileKind::Png:
        return "png";
    case FileKind::Bitmap:
        return "bmp";
    case FileKind::Icon:
        return "ico";
    case FileKind::Gif:
        return "gif";
    case FileKind::Tiff:
        return "tiff";
    case FileKind::WebP:
        return "webp";
    default:
        return {};
    }
}

Picture decodeRaster(const QByteArray &contents, const QString &name, FileKind kind,
                     const QSize &box)
{
    QBuffer buffer;
    buffer.setData(contents);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormat(kind));
    reader.setAutoTransform(true);
    // Only a TIFF's pages are all shown: a GIF's further pictures are its animation.
    const int count = kind == FileKind::Tiff ? std::max(1, reader.imageCount()) : 1;
    Picture picture;
    for (int page = 0; page < std::min(count, MostPages); ++page) {
        if (page > 0 && !reader.jumpToImage(page))
            break;
        QImage image = readPage(reader, box);
        if (image.isNull())
            break;
        picture.pages.append(std::move(image));
    }
    if (picture.pages.size() < std::min(count, MostPages))
        picture.problem = damagedText(name, kind, picture.pages.isEmpty());
    else if (kind == FileKind::Jpeg && jpegLooksCut(contents))
        picture.problem = damagedText(name, kind, false);
    else if (count > MostPages)
        picture.problem =
            QStringLiteral("O arquivo \"%1\" tem %2 páginas; são mostradas as primeiras %3.")
                .arg(name)
                .arg(count)
                .arg(MostPages);
    return picture;
}

/// A JPEG of 12 bits a sample is sound, but no decoder at hand reads it.
bool isTwelveBitJpeg(const QByteArray &contents, FileKind kind)
{
    return kind == FileKind::Jpeg && jpegSamplePrecision(contents) > 8;
}

template <typename T, void (*Free)(T *)> struct HeifFree {
    void operator()(T *object) const { Free(object); }
};
template <typename T, void (*Free)(T *)> using HeifOwned = std::unique_ptr<T, HeifFree<T, Free>>;

/// A HEIC or HEIF picture (as phones take them) through libheif, turned and mirrored as the
/// file says; null when it cannot be decoded.
QImage decodeHeif(const QByteArray &contents, const QSize &box)
{
    const HeifOwned<heif_context, heif_context_free> context(heif_context_alloc());
    if (!context || heif_context_read_from_memory_without_copy(context.get(), contents.constData(),
                                                               size_t(contents.size()), nullptr)
                            .code != heif_error_Ok)
        return {};
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
        return {};
    const HeifOwned<const heif_image_handle, heif_image_handle_release> ownedHandle(handle);
    heif_image *image = nullptr;
    if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
            .code != heif_error_Ok)
        return {};
    const HeifOwned<const heif_image, heif_image_release> ownedImage(image);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return {};
    const QImage decoded(pixels, width, height, stride, QImage::Format_RGBA8888);
    const QSize size = decodedSize(decoded.size(), box);
    // The pixels belong to libheif's image: a copy outlives it.
    return size == decoded.size()
               ? decoded.copy()
               : decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

/// The SVG text of an enhanced metafile, or "" when the metafile is damaged.
QByteArray svgFromEmf(QByteArray contents)
{
    generatorOptions options{};
    options.svgDelimiter = true;
    options.emfplus = true;
    char *out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(contents.data(), size_t(contents.size()), &out, &length, &options);
    std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
    if (!ok || !out)
        return {};
    return QByteArray(out, qsizetype(length));
}

void appendWords(QByteArray &bytes, std::initializer_list<quint16> words)
{
    for (const quint16 word : words)
        bytes.append(char(word & 0xff)).append(char(word >> 8));
}

/// A placeable metafile is meant to be played as Windows plays one: with its header's box mapped
/// onto the picture, unless the metafile sets a window of its own. libwmf would instead stretch
/// whatever was drawn over the whole picture, so these bytes set that mapping first. The
/// mapping sends the window onto libwmf's device square, PlaceableSquare wide.
constexpr double PlaceableSquare = 1024;
bool setPlaceableMapping(QByteArray &contents)
{
    constexpr qsizetype placeableSize = 22;
    constexpr qsizetype recordsStart = placeableSize + 18;
    if (contents.size() < recordsStart || !contents.startsWith("\xD7\xCD\xC6\x9A"))
        return false;
    const auto word = [&](qsizetype at) {
        return quint16(uchar(contents[at]) | uchar(contents[at + 1]) << 8);
    };
    const quint16 left = word(6), top = word(8), right = word(10), bottom = word(12);
    QByteArray mapping;
    appendWords(mapping, {4, 0, 0x0103, 8});         // MM_ANISOTROPIC
    appendWords(mapping, {5, 0, 0x020B, top, left}); // window origin
    appendWords(mapping, {5, 0, 0x020C, quint16(bottom - top), quint16(right - left)}); // extent
    contents.insert(recordsStart, mapping);
    // The metafile's size in words, after its header's type, size and version.
    const quint32 size = (word(placeableSize + 6) | quint32(word(placeableSize + 8)) << 16) +
                         quint32(mapping.size() / 2);
    for (int i = 0; i < 4; ++i)
        contents[placeableSize + 6 + i] = char((size >> (8 * i)) & 0xff);
    return true;
}

/// The SVG text of a Windows metafile, or "" when the metafile is damaged.
QByteArray svgFromWmf(QByteArray contents)
{
    const bool placeable = setPlaceableMapping(contents);
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    wmfAPI *api = nullptr;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return {};
    }
    // Everything libwmf hands out belongs to the api and goes with it.
    std::unique_ptr<wmfAPI, decltype(&wmf_api_destroy)> owned(api, &wmf_api_destroy);
    wmfD_Rect box{};
    if (wmf_mem_open(api, reinterpret_cast<unsigned char *>(contents.data()), contents.size()) !=
            wmf_E_None ||
        wmf_scan(api, 0, &box) != wmf_E_None)
        return {};
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_display_size(api, &width, &height, 96, 96) != wmf_E_None || width == 0 || height == 0)
        return {};
    if (placeable)
        box = {{0, 0}, {PlaceableSquare, PlaceableSquare}};
    wmf_svg_t *device = WMF_SVG_GetData(api);
    device->bbox = box;
    device->width = width;
    device->height = height;
    device->flags |= WMF_SVG_INLINE_IMAGES;
    device->out = wmf_stream_create(api, nullptr);
    if (!device->out || wmf_play(api, 0, &box) != wmf_E_None)
        return {};
    char *svg = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(api, device->out, &svg, &length);
    return svg ? QByteArray(svg, qsizetype(length)) : QByteArray();
}

/// Turns a metafile's bytes into SVG text, or "" when the metafile is damaged.
using SvgReader = QByteArray (*)(QByteArray);

/// Windows draws a pen of width 0 or 1 (a "cosmetic" pen: most lines and outlines of a drawing)
/// one pixel wide at any scale; libwmf's SVG gives it its width in the metafile's units, a
/// fraction of a pixel that paints pale or not at all. Every stroke is kept at least one pixel
/// wide at the scale the drawing is shown.
QByteArray withVisibleStrokes(const QByteArray &svg, double pixelsPerUnit)
{
    static const QRegularExpression width(QStringLiteral("stroke-width:\\s*([0-9.eE+-]+)"));
    const double least = 1.0 / pixelsPerUnit;
    const QString text = QString::fromUtf8(svg);
    QString widened;
    widened.reserve(text.size());
    qsizetype copied = 0;
    auto matches = width.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        bool isNumber = false;
        const double value = match.captured(1).toDouble(&isNumber);
        if (!isNumber || value >= least)
            continue;
        widened += QStringView(text).mid(copied, match.capturedStart(1) - copied);
        widened += QString::number(least, 'f', 6);
        copied = match.capturedEnd(1);
    }
    widened += QStringView(text).mid(copied);
    return widened.toUtf8();
}

/// Draws the SVG of a metafile at the metafile's own size, or as large as fits in the box with
/// its proportions kept: drawing is as cheap at any size and stays sharp.
Picture drawMetafile(const QByteArray &contents, const QString &name, FileKind kind,
                     const QSize &box)
{
    const SvgReader toSvg = kind == FileKind::Emf ? svgFromEmf : svgFromWmf;
    const QByteArray svg = toSvg(contents);
    QSvgRenderer renderer;
    Picture picture;
    if (svg.isEmpty() || !renderer.load(svg) || renderer.defaultSize().isEmpty()) {
        picture.problem = damagedText(name, kind, true);
        return picture;
    }
    const QSize own = renderer.defaultSize();
    const QSize size =
        box.isEmpty() ? own : own.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (kind == FileKind::Wmf)
        renderer.load(withVisibleStrokes(svg, double(size.width()) / own.width()));
    // A damaged header may claim any size: keep to the limit Qt sets for pictures it decodes.
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    const int limitInMegabytes = QImageReader::allocationLimit();
    if (limitInMegabytes > 0 && bytes > qint64(limitInMegabytes) * 1024 * 1024)
        raiseCannotOpen(name, QStringLiteral("a imagem é grande demais para ser aberta."));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        raiseCannotOpen(name, QStringLiteral("a imagem é grande demais para ser aberta."));
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    picture.pages.append(std::move(image));
    return picture;
}
} // namespace

QString fileExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString notAPictureText(const QString &name)
{
    return QStringLiteral("O arquivo \"%1\" não contém uma imagem que o Clinora abra. Escolha um "
                          "arquivo JPEG, PNG, bitmap, ícone, GIF, TIFF, WebP, HEIC, EMF ou WMF.")
        .arg(name);
}

Picture readPicture(const QByteArray &contents, const QString &name, const QSize &box)
{
    if (contents.isEmpty())
        raiseCannotOpen(name, QStringLiteral("o arquivo está vazio."));
    const FileKind kind = fileKindOf(contents.left(4096));
    if (!isPictureKind(kind))
        throw PictureError(notAPictureText(name));
    const bool metafile = kind == FileKind::Emf || kind == FileKind::Wmf;
    if (const QString reason = tooLargeReason(contents.size(), metafile); !reason.isEmpty())
        raiseCannotOpen(name, reason);
    if (metafile)
        return drawMetafile(contents, name, kind, box);
    if (isTwelveBitJpeg(contents, kind)) {
        Picture picture;
        picture.problem =
            QStringLiteral("A imagem \"%1\" é um JPEG de 12 bits por cor, uma variante que o "
                           "Clinora não consegue mostrar; o arquivo em si está íntegro.")
                .arg(name);
        return picture;
    }
    if (kind == FileKind::Heif) {
        Picture picture;
        QImage image = decodeHeif(contents, box);
        if (image.isNull())
            picture.problem = damagedText(name, kind, true);
        else
            picture.pages.append(std::move(image));
        return picture;
    }
    return decodeRaster(contents, name, kind, box);
}

Picture readPicture(const QString &path, const QSize &box)
{
    if (path.isEmpty())
        throw PictureError(
            QStringLiteral("Nenhuma imagem foi indicada: o caminho do arquivo está vazio."));
    QFile file(path);
    if (const QString reason = unreadableReason(file); !reason.isEmpty())
        raiseCannotOpen(path, reason);
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raiseCannotOpen(path, QStringLiteral("não foi possível ler o arquivo."));
    return readPicture(contents, path, box);
}

QImage loadPicture(const QString &path)
{
    Picture picture = readPicture(path, QSize());
    if (picture.pages.isEmpty())
        throw PictureError(picture.problem);
    return picture.pages.first();
}

} // namespace clinora
