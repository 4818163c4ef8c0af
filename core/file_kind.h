#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace clinora {

/// The kinds of file an exam may hold. A file's kind is told by its content, never by its
/// name: a PNG named foto.jpg is a PNG.
enum class FileKind { Unknown, Pdf, Jpeg, Png, Bitmap, Icon, Gif, Tiff, WebP, Heif, Emf, Wmf };

/// The kind of a file that begins with these bytes (its first few kilobytes are enough).
FileKind fileKindOf(const QByteArray &head);
/// The kind of a file, from its first bytes; Unknown when it cannot be read.
FileKind fileKindOfFile(const QString &path);
/// Whether the kind is a picture's.
bool isPictureKind(FileKind kind);
/// The kind's name, as a sentence names it ("JPEG", "bitmap", "ícone").
QString fileKindName(FileKind kind);

/// The extension, dot included, that a copy of a file of this kind is kept under: the source's
/// own, as spelled, when it is one of the kind's ("hemograma.JPG" keeps ".JPG"), else the
/// kind's usual one, so that a copy's name never says another kind than its content.
QString keptExtension(const QString &sourceName, FileKind kind);

/// Whether a PDF document looks cut short or has a broken cross-reference table: no end
/// marker near its end, or a table that is not where the document says it is. A viewer may
/// still show something of such a document, but not necessarily all of it.
bool pdfLooksDamaged(QIODevice &document);

/// Whether a JPEG picture lacks its end: the data stops before the marker that ends it, as in a
/// file whose copy or download was cut short. The decoder shows such a picture grey from
/// where the data stops, without a word.
bool jpegLooksCut(const QByteArray &contents);
/// The bits per colour sample of a JPEG picture (8 for nearly all; 12 from some cameras and
/// medical equipment); 0 when the picture has no frame header.
int jpegSamplePrecision(const QByteArray &contents);

} // namespace clinora
