#include "picture.h"

#include "errors.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace clinora {

namespace {
QByteArray formatForExtension(const QString &lower)
{
    if (lower == u".jpg" || lower == u".jpeg")
        return "jpeg";
    if (lower == u".bmp")
        return "bmp";
    if (lower == u".ico")
        return "ico";
    if (lower == u".png")
        return "png";
    return {};
}

[[noreturn]] void raiseCannotOpen(const QString &path, const QString &reason)
{
    throw PictureError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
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
    return QStringLiteral("O arquivo é grande demais para ser mostrado (%1 MB; o limite é %2 MB).")
        .arg(double(size) / double(1 << 20), 0, 'f', 1)
        .arg(limit >> 20);
}

/// Why a picture file cannot be read, or "" when it can be opened and holds something.
QString unreadableReason(QFile &file, bool metafile)
{
    const QFileInfo info(file);
    if (!file.exists())
        return QStringLiteral("O arquivo não existe.");
    if (info.isDir())
        return QStringLiteral("O nome se refere a uma pasta, e não a um arquivo.");
    // Opening a pipe would wait for a writer, and a device may never end.
    if (!info.isFile())
        return QStringLiteral("O nome não se refere a um arquivo comum.");
    if (QString reason = tooLargeReason(info.size(), metafile); !reason.isEmpty())
        return reason;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Não é permitido ler o arquivo.");
    if (file.size() == 0)
        return QStringLiteral("O arquivo está vazio.");
    return {};
}

QString formatName(const QByteArray &format)
{
    if (format == "jpeg")
        return QStringLiteral("JPEG");
    if (format == "bmp")
        return QStringLiteral("bitmap");
    if (format == "ico")
        return QStringLiteral("ícone");
    return QString::fromLatin1(format.toUpper());
}

QImage decodeRaster(QIODevice *device, const QString &name, const QByteArray &format,
                    const QSize &shownSize)
{
    QImageReader reader(device, format);
    const QSize size = reader.size();
    if (!shownSize.isEmpty() &&
        (size.width() > shownSize.width() || size.height() > shownSize.height()))
        reader.setScaledSize(shownSize);
    QImage image = reader.read();
    if (image.isNull())
        raiseCannotOpen(
            name, QStringLiteral("O arquivo não contém uma imagem %1 válida ou está danificado.")
                      .arg(formatName(format)));
    return image;
}

QImage loadRaster(const QString &path, const QByteArray &format, const QSize &shownSize)
{
    QFile file(path);
    if (const QString reason = unreadableReason(file, false); !reason.isEmpty())
        raiseCannotOpen(path, reason);
    return decodeRaster(&file, path, format, shownSize);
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

/// Draws the SVG of a metafile at the metafile's own size, or at shownSize when one is given:
/// drawing is as cheap at any size and stays sharp.
QImage drawMetafile(const QByteArray &contents, const QString &name, SvgReader toSvg,
                    const QSize &shownSize)
{
    const QByteArray svg = toSvg(contents);
    QSvgRenderer renderer;
    if (svg.isEmpty() || !renderer.load(svg) || renderer.defaultSize().isEmpty())
        raiseCannotOpen(name, QStringLiteral("O metarquivo está danificado."));
    const QSize size = shownSize.isEmpty() ? renderer.defaultSize() : shownSize;
    // A damaged header may claim any size: keep to the limit Qt sets for pictures it decodes.
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    const int limitInMegabytes = QImageReader::allocationLimit();
    if (limitInMegabytes > 0 && bytes > qint64(limitInMegabytes) * 1024 * 1024)
        raiseCannotOpen(name, QStringLiteral("A imagem é grande demais para ser aberta."));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        raiseCannotOpen(name, QStringLiteral("A imagem é grande demais para ser aberta."));
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage loadMetafile(const QString &path, SvgReader toSvg, const QSize &shownSize)
{
    QFile file(path);
    if (const QString reason = unreadableReason(file, true); !reason.isEmpty())
        raiseCannotOpen(path, reason);
    return drawMetafile(file.readAll(), path, toSvg, shownSize);
}

/// The metafile reader of an extension in small letters; null for any other.
SvgReader metafileReader(const QString &lower)
{
    if (lower == u".emf")
        return svgFromEmf;
    if (lower == u".wmf")
        return svgFromWmf;
    return nullptr;
}

/// The raster format of a picture's name; raises the unknown-extension error for a name that is
/// no picture's.
QByteArray rasterFormat(const QString &name)
{
    const QString extension = fileExtension(name);
    QByteArray format = formatForExtension(extension.toLower());
    if (format.isEmpty())
        throw PictureError(
            QStringLiteral("Unknown picture file extension (.%1)").arg(extension.mid(1)));
    return format;
}
} // namespace

QString fileExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

bool isPictureFile(const QString &path)
{
    const QString lower = fileExtension(path).toLower();
    return lower == u".emf" || lower == u".wmf" || !formatForExtension(lower).isEmpty();
}

QImage loadPicture(const QString &path)
{
    return loadPicture(path, QSize());
}

QImage loadPicture(const QString &path, const QSize &shownSize)
{
    if (const SvgReader toSvg = metafileReader(fileExtension(path).toLower()))
        return loadMetafile(path, toSvg, shownSize);
    return loadRaster(path, rasterFormat(path), shownSize);
}

QImage loadPicture(const QByteArray &contents, const QString &name, const QSize &shownSize)
{
    const SvgReader toSvg = metafileReader(fileExtension(name).toLower());
    const QByteArray format = toSvg ? QByteArray() : rasterFormat(name);
    if (contents.isEmpty())
        raiseCannotOpen(name, QStringLiteral("O arquivo está vazio."));
    if (const QString reason = tooLargeReason(contents.size(), toSvg != nullptr); !reason.isEmpty())
        raiseCannotOpen(name, reason);
    if (toSvg)
        return drawMetafile(contents, name, toSvg, shownSize);
    QBuffer buffer;
    buffer.setData(contents);
    buffer.open(QIODevice::ReadOnly);
    return decodeRaster(&buffer, name, format, shownSize);
}

} // namespace clinora
