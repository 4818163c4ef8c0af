#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace clinora {

/// An entry of an archive written by a test: a file, or a symbolic link whose data is its target.
struct ZipFixtureEntry {
    QString name;
    QByteArray data;
    bool symlink = false;
};

/// What a test reads back of an archive's entry.
struct ZipEntryInfo {
    QString name;
    int method = 0;
    qint64 size = 0;
};

/// Writes a new archive with libzip, each entry deflated; raises std::runtime_error on failure.
void writeZip(const QString &path, const QList<ZipFixtureEntry> &entries);
/// The entries of an archive in order; raises std::runtime_error when it cannot be opened.
QList<ZipEntryInfo> listZip(const QString &path);
/// The content of one entry; raises std::runtime_error when it cannot be read.
QByteArray readZipEntry(const QString &path, const QString &name);
/// Damages the compressed bytes of one entry (by position) in place.
void corruptZipEntry(const QString &path, int index);
/// Data that deflate shrinks little, so a test's archive has real compressed bytes.
QByteArray noisyData(int size, quint32 seed);

} // namespace clinora
