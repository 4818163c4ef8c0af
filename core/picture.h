#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace clinora {

/// A picture as read to be shown: its pages (one for most kinds, each page of a TIFF, none when
/// nothing of it could be read) and, when not all of it could be read, what the user is told.
struct Picture {
    QList<QImage> pages;
    QString problem;
};

/// Reads a picture of any kind the program shows (JPEG, PNG, bitmap, icon, GIF, TIFF, WebP,
/// HEIC, EMF, WMF), told by its content, whatever its name says. Each page is turned as its
/// orientation tag says, and decoded no larger than fits in the box with its proportions kept
/// (a metafile is drawn as large as fits); with no box, at its own size. A file that holds such
/// a picture but is cut short or damaged gives what could be read of it, and its problem.
/// Raises PictureError when the file cannot be read, is empty or holds no such picture.
Picture readPicture(const QString &path, const QSize &box);
/// The same, for a picture held in memory as a file of this name would hold it.
Picture readPicture(const QByteArray &contents, const QString &name, const QSize &box);

/// The first page of a picture at its own size; raises PictureError also when nothing of it
/// could be read.
QImage loadPicture(const QString &path);

/// The sentence for a file that holds no picture the program shows.
QString notAPictureText(const QString &name);

/// The extension of a file name with its dot, spelled as in the name ("" when it has none).
QString fileExtension(const QString &path);

} // namespace clinora
