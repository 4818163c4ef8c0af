#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace clinora {

/// Loads a picture by the type its file name's extension names, in any letter case (jpg, jpeg,
/// bmp, ico, png, and the metafiles emf and wmf, drawn at their own size). Raises PictureError
/// "Unknown picture file extension (.%s)" for any other extension and "Cannot open file "%s". %s"
/// when the file cannot be read.
QImage loadPicture(const QString &path);
/// The same, for a picture shown stretched over a box of this size: a larger picture is decoded
/// straight at the box's size, which shows the same and is much quicker for a photograph. A
/// metafile is drawn at the box's size whatever its own.
QImage loadPicture(const QString &path, const QSize &shownSize);

/// The same, for a picture held in memory as a file of this name would hold it: the name's
/// extension gives the type, and the messages name it.
QImage loadPicture(const QByteArray &contents, const QString &name, const QSize &shownSize);

/// Whether a file name has the extension of a picture type that loadPicture reads.
bool isPictureFile(const QString &path);

/// The extension of a file name with its dot, spelled as in the name ("" when it has none).
QString fileExtension(const QString &path);

} // namespace clinora
