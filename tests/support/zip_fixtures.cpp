/*
 * Builds, lists, reads and damages zip archives for tests by calling libzip directly. The libzip
 * functions open their archive through openZip, and failWith turns failures into exceptions that
 * carry the path or entry name. No state is kept between calls: the file on disk is the only link,
 * so writeZip closes its archive before another function opens it. corruptZipEntry leaves libzip
 * out and edits the raw bytes of the file.
 */
#include "zip_fixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace clinora {

namespace {
[[noreturn]] void failWith(const char *what, const QString &path)
{
    throw std::runtime_error(std::string(what) + ": " + path.toStdString());
}

zip_t *openZip(const QString &path, int flags)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!archive)
        failWith("cannot open archive", path);
    return archive;
}
} // namespace

void writeZip(const QString &path, const QList<ZipFixtureEntry> &entries)
{
    // ZIP_EXCL makes zip_open fail when the file exists, so an older one has to go first.
    QFile::remove(path);
    zip_t *archive = openZip(path, ZIP_CREATE | ZIP_EXCL);
    for (const ZipFixtureEntry &entry : entries) {
        // The final 0 leaves the buffer with the caller, and libzip reads it only during
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, entry.data.constData(),
                                                 static_cast<zip_uint64_t>(entry.data.size()), 0);
        const zip_int64_t index =
            zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            failWith("cannot add entry", entry.name);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        // The Unix mode sits in the upper 16 bits: S_IFLNK | 0777 is 0xA1FF, stored as 0xA1FF0000.
        if (entry.symlink)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    if (zip_close(archive) < 0)
        failWith("cannot write archive", path);
}

QList<ZipEntryInfo> listZip(const QString &path)
{
    zip_t *archive = openZip(path, ZIP_RDONLY);
    QList<ZipEntryInfo> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        entries.append(
            {QString::fromUtf8(stat.name), stat.comp_method, static_cast<qint64>(stat.size)});
    }
    zip_discard(archive);
    return entries;
}

QByteArray readZipEntry(const QString &path, const QString &name)
{
    zip_t *archive = openZip(path, ZIP_RDONLY);
    zip_file_t *file = zip_fopen(archive, name.toUtf8().constData(), 0);
    if (!file) {
        zip_discard(archive);
        failWith("no such entry", name);
    }
    QByteArray data;
    char buffer[65536];
    zip_int64_t read = 0;
    while ((read = zip_fread(file, buffer, sizeof buffer)) > 0)
        data.append(buffer, read);
    const bool failed = read < 0 || zip_fclose(file) != 0;
    zip_discard(archive);
    if (failed)
        failWith("cannot read entry", name);
    return data;
}

void corruptZipEntry(const QString &path, int index)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        failWith("cannot open archive", path);
    QByteArray bytes = file.readAll();
    // Local headers in order: signature, fixed fields, then name and extra field lengths.
    qsizetype header = -1;
    // Searching from header + 1 steps past the signature just found; the first search starts at -1
    // + 1 = 0.
    for (int i = 0; i <= index; ++i) {
        header = bytes.indexOf(QByteArray("PK\x03\x04", 4), header + 1);
        if (header < 0)
            failWith("no such entry", path);
    }
    // Reads two bytes, the low one first: 0x34 0x12 gives 0x1234.
    const auto at = [&](qsizetype offset) {
        return static_cast<quint8>(bytes[header + offset]) |
               static_cast<quint8>(bytes[header + offset + 1]) << 8;
    };
    const qsizetype data = header + 30 + at(26) + at(28);
    const qsizetype compressed = static_cast<qsizetype>(at(18)) | static_cast<qsizetype>(at(20))
                                                                      << 16;
    // Flips up to 64 bytes a third of the way into the data: with 60000 compressed bytes, offsets
    // 20000 to 20063.
    for (qsizetype i = data + compressed / 3; i < data + compressed / 3 + 64 && i < bytes.size();
         ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    file.seek(0);
    file.write(bytes);
}

QByteArray noisyData(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray data(size, Qt::Uninitialized);
    // Sixteen equally likely letters, a to p, carry 4 bits a byte, so deflate cannot go much below
    // half the size.
    for (char &byte : data)
        byte = static_cast<char>('a' + random.bounded(16));
    return data;
}

} // namespace clinora
