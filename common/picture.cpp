/*
 * Loads a picture from disk, choosing the decoder by the file's extension, not its content. An
 * unknown extension, a file that cannot be opened and a failed decode all end in PictureError, so
 * callers never get a null image.
 */
#include "picture.h"

#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace clinora {

namespace {
QByteArray formatForExtension(const QString &extension)
{
    const QString lower = extension.toLower();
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
} // namespace

QString fileExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot stays in the result: "a.b.JPG" gives ".JPG", and a name without a dot gives an empty
    // string.
    return dot < 0 ? QString() : name.mid(dot);
}

QImage loadPicture(const QString &path)
{
    return loadPicture(path, QSize());
}

QImage loadPicture(const QString &path, const QSize &shownSize)
{
    const QString extension = fileExtension(path);
    const QByteArray format = formatForExtension(extension);
    if (format.isEmpty()) {
        throw PictureError(
            QStringLiteral("Unknown picture file extension (.%1)").arg(extension.mid(1)));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PictureError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    }
    QImageReader reader(&file, format);
    const QSize size = reader.size();
    // Only shrinks: 4000x3000 shown at 400x300 is decoded at 400x300, while a 200x100 picture
    // keeps its size. The scaled size is taken exactly, so the caller must pass one with the
    // picture's proportions.
    if (!shownSize.isEmpty() &&
        (size.width() > shownSize.width() || size.height() > shownSize.height()))
        reader.setScaledSize(shownSize);
    QImage image = reader.read();
    if (image.isNull()) {
        throw PictureError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, reader.errorString()));
    }
    return image;
}

} // namespace clinora
