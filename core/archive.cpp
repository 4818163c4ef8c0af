/*
 * Lists, creates, extends and unpacks ZIP files through libzip. The object keeps only the
 * archive's path and a copy of its entry names; Add and Extract each open the file again by that
 * path and let go of it before returning. One list, m_fSpecArgs, carries paths for Add and name
 * patterns for Extract, and either call uses it up. Errors from libzip are turned into Portuguese
 * text and pass through fail, which records and may show them; a cancelled Add is the exception
 * and stays silent.
 */
#include "archive.h"

#include "dialogs.h"
#include "durable_files.h"
#include "file_problem.h"
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <zip.h>

namespace clinora {

namespace {
constexpr zip_uint32_t DeflateLevel = 9;
// How often Add reports its progress: every thousandth of the archive.
constexpr double ProgressPrecision = 0.001;
// The file type bits of a Unix mode, in octal. A plain file such as 0100644 gives 0100000 under
// this mask, which is neither of the two types below.
constexpr zip_uint32_t UnixTypeMask = 0170000;
constexpr zip_uint32_t UnixLink = 0120000;
constexpr zip_uint32_t UnixFolder = 0040000;
constexpr zip_uint32_t DosFolder = 0x10;

// For paths on disk only; entry names inside the archive are UTF-8 on every platform. The callers
// pass constData() of the temporary, which is valid only until the end of that call.
QByteArray nativeName(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8(); // libzip takes UTF-8 names on Windows
#else
    return QFile::encodeName(path);
#endif
}

// Covers the codes worth a Portuguese wording. The default case returns at once because libzip's
// own text already brings any system detail with it.
QString zipErrorText(zip_error_t *error)
{
    QString text;
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        text = QStringLiteral("não é um arquivo ZIP");
        break;
    case ZIP_ER_NOENT:
        text = QStringLiteral("arquivo não encontrado");
        break;
    case ZIP_ER_OPEN:
        text = QStringLiteral("não foi possível abrir o arquivo");
        break;
    case ZIP_ER_READ:
        text = QStringLiteral("erro de leitura");
        break;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
        text = QStringLiteral("erro de gravação");
        break;
    case ZIP_ER_TMPOPEN:
        text = QStringLiteral("não foi possível criar o arquivo temporário");
        break;
    case ZIP_ER_RENAME:
        text = QStringLiteral("não foi possível renomear o arquivo temporário");
        break;
    case ZIP_ER_CRC:
        text = QStringLiteral("os dados não conferem com o CRC (arquivo danificado)");
        break;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        text = QStringLiteral("dados compactados inválidos (arquivo danificado)");
        break;
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
        text = QStringLiteral("arquivo ZIP inconsistente ou incompleto");
        break;
    case ZIP_ER_COMPNOTSUPP:
        text = QStringLiteral("método de compactação não suportado");
        break;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        text = QStringLiteral("arquivo criptografado");
        break;
    default:
        return QString::fromUtf8(zip_error_strerror(error));
    }
    // Only errors of the system type carry an errno. For a zlib error the second code is a zlib
    // number, and strerror would give it an unrelated text.
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        text += QStringLiteral(" (%1)").arg(
            QString::fromLocal8Bit(std::strerror(zip_error_code_system(error))));
    return text;
}

// For zip_open and zip_fclose, which report a bare code instead of an error object. The system
// part is taken from errno at this moment, so call it right after the failure.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

// An entry whose attributes cannot be read counts as a plain file and is extracted.
bool isFolderOrLink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) < 0)
        return false;
    if (system == ZIP_OPSYS_UNIX) {
        // Archives made on Unix keep the file mode in the upper 16 bits: a link of mode 0120777
        // gives 0120000 here.
        const zip_uint32_t type = (attributes >> 16) & UnixTypeMask;
        return type == UnixLink || type == UnixFolder;
    }
    return (attributes & DosFolder) != 0;
}

/// Whether a file's name says that its content is compressed already, so that deflating it
/// again would only cost time.
bool alreadyCompressed(const QString &name)
{
    static const QStringList suffixes = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"), QStringLiteral("pdf"),  QStringLiteral("zip"),
        QStringLiteral("gz"),  QStringLiteral("7z"),   QStringLiteral("rar"),
        QStringLiteral("mp4"), QStringLiteral("webp"), QStringLiteral("docx"),
        QStringLiteral("xlsx")};
    // Looks at the last suffix alone, in any case: "a.tar.gz" counts as gz and "FOTO.JPG" as jpg.
    return suffixes.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive);
}

/// Why one entry could not be extracted; result ZipOk when it was.
struct EntryFailure {
    int result = ZipOk;
    // Tells Extract how to use the reason: a read reason is a fragment to be put into a sentence
    // with the entry's name, a write reason is a whole message already.
    bool readError = false;
    QString reason;
};

EntryFailure readFailure(const QString &reason)
{
    return {ZipCannotRead, true, reason};
}

EntryFailure writeFailure(const QString &reason)
{
    return {ZipCannotWrite, false, reason};
}

/// The size of an entry once extracted; 0 when the archive does not say.
qint64 entrySize(zip_t *archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size serves the progress total only, so an unknown one does not stop the extraction.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return qint64(stat.size);
}

/// Writes one entry under a temporary name beside the target and renames it into place only
/// when the entry was read whole and its checksum matched; `written` hears of every block.
EntryFailure writeEntry(zip_t *archive, zip_uint64_t index, const QString &target,
                        QByteArray &buffer, const std::function<void(qint64)> &written)
{
    zip_file_t *entry = zip_fopen_index(archive, index, 0);
    if (!entry)
        return readFailure(zipErrorText(zip_get_error(archive)));
    // Closes the entry on the early returns. It captures the pointer by reference, so that setting
    // it to null after the explicit close below prevents a second close.
    const auto closeEntry = qScopeGuard([&entry] {
        if (entry)
            zip_fclose(entry);
    });
    QSaveFile out(target);
    // Told while the partial file is still there: a disk that filled up is seen as full.
    const auto cannotWrite = [&] {
        return writeFailure(
            cannotWriteText(target, QStringLiteral("o arquivo"), out.errorString()));
    };
    // Every return before commit destroys the QSaveFile uncommitted, which removes the partial
    // file and leaves an existing target as it was.
    if (!out.open(QIODevice::WriteOnly))
        return cannotWrite();
    zip_int64_t read = 0;
    while ((read = zip_fread(entry, buffer.data(), static_cast<zip_uint64_t>(buffer.size()))) > 0) {
        if (out.write(buffer.constData(), read) != read)
            return cannotWrite();
        written(read);
    }
    // The loop ends on 0 at the end of the data and on a negative value for an error; that error
    // is kept in the entry, not in the archive.
    if (read < 0)
        return readFailure(zipErrorText(zip_file_get_error(entry)));
    // Closed by hand before the commit, because closing can still report an error and the file
    // must not take its final name then.
    const int closed = zip_fclose(entry);
    entry = nullptr;
    if (closed != 0)
        return readFailure(zipErrorText(closed));
    // A sync that failed is a file that may not be on the disk: the entry fails.
    if (!syncToDisk(out) || !out.commit())
        return cannotWrite();
    return {};
}
} // namespace

QString bareEntryName(const QString &entryName)
{
    if (entryName.endsWith(u'/') || entryName.endsWith(u'\\'))
        return {};
    // Both separators count, whatever the platform. With neither present the index is -1 and the
    // whole name is kept; "ex\a/12.pdf" gives 4 and so "12.pdf".
    const qsizetype separator = std::max(entryName.lastIndexOf(u'/'), entryName.lastIndexOf(u'\\'));
    QString name = entryName.mid(separator + 1);
    // A colon names a drive or a stream on Windows: such a name could land elsewhere.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u':'))
        return {};
    return name;
}

void ZipArchive::setZipFileName(const QString &path)
{
    // Absolute, so that a later change of the current folder does not make Add or Extract open
    // another file.
    m_zipFileName = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    readDirectory();
}

// Fails silently with an empty list; Add and Extract report the reason when they open the file
// themselves.
void ZipArchive::readDirectory()
{
    m_entries.clear();
    if (m_zipFileName.isEmpty() || !QFileInfo(m_zipFileName).isFile())
        return;
    int code = 0;
    zip_t *archive = zip_open(nativeName(m_zipFileName).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // A missing name still takes a place, so that positions in the list equal the archive's
        // indexes.
        m_entries.append(name ? QString::fromUtf8(name) : QString());
    }
    zip_discard(archive);
}

// Returns the result it was given, so that callers can fail and return in one statement. The text
// stays after a later success: the result code, not lastError, tells whether a call worked.
int ZipArchive::fail(int result, const QString &text)
{
    m_lastError = text;
    if (m_showErrors)
        dialogs().error(text);
    return result;
}

// libzip's progress callback cannot stop the writing, so a refusal is noted in m_cancelRequested
// and handed over by the cancel callback. Both run inside zip_close and use this object, which
// must live until then. The flag is reset first, or one cancelled Add would cancel the next.
void ZipArchive::watchProgress(zip_t *archive)
{
    m_cancelRequested = false;
    if (!m_onProgress)
        return;
    zip_register_progress_callback_with_state(
        archive, ProgressPrecision,
        [](zip_t *, double done, void *self) {
            auto *zip = static_cast<ZipArchive *>(self);
            if (!zip->m_onProgress(done))
                zip->m_cancelRequested = true;
        },
        nullptr, this);
    zip_register_cancel_callback_with_state(
        archive,
        [](zip_t *, void *self) {
            return static_cast<ZipArchive *>(self)->m_cancelRequested ? 1 : 0;
        },
        nullptr, this);
}

void ZipArchive::addAs(const QString &path, const QString &entryName)
{
    m_named.append({path, entryName});
}

// Builds the whole change in memory and writes it in zip_close. Both lists are taken at the start,
// so they are empty after a failure too and must be filled again before another try.
int ZipArchive::Add()
{
    QList<NamedFile> files;
    for (const QString &file : std::exchange(m_fSpecArgs, {}))
        files.append({file, QFileInfo(file).fileName()});
    files += std::exchange(m_named, {});
    if (files.isEmpty())
        return fail(ZipNothingToDo, QStringLiteral("Nenhum arquivo indicado para incluir no "
                                                   "arquivo ZIP \"%1\".")
                                        .arg(m_zipFileName));
    int code = 0;
    zip_t *archive = zip_open(nativeName(m_zipFileName).constData(), ZIP_CREATE, &code);
    if (!archive)
        return fail(ZipCannotOpen,
                    QStringLiteral("Não foi possível abrir o arquivo ZIP \"%1\": %2.")
                        .arg(m_zipFileName, zipErrorText(code)));
    for (const auto &[file, name] : std::as_const(files)) {
        // The source reads its file only during zip_close: the files must stay in place until Add
        // returns. Length -1 means up to the end of the file.
        zip_source_t *source = QFileInfo(file).isFile()
                                   ? zip_source_file(archive, nativeName(file).constData(), 0, -1)
                                   : nullptr;
        if (!source) {
            zip_discard(archive);
            return fail(ZipCannotAdd,
                        QStringLiteral("Não foi possível incluir \"%1\" no arquivo ZIP: arquivo "
                                       "não encontrado ou ilegível.")
                            .arg(file));
        }
        // The overwrite flag also applies among the files of one Add: of two with the same name
        // the later stays, and those of addAs come last.
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source,
                                               ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        const bool store = alreadyCompressed(name);
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                  store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                                  store ? 0 : DeflateLevel) < 0) {
            // A successful zip_file_add hands the source to the archive, which frees it when
            // discarded; only a refused source is still ours to free.
            if (index < 0)
                zip_source_free(source);
            // Read before zip_discard, which destroys the error along with the archive.
            const QString reason = zipErrorText(zip_get_error(archive));
            zip_discard(archive);
            return fail(ZipCannotAdd,
                        QStringLiteral("Não foi possível incluir \"%1\" no arquivo ZIP \"%2\": %3.")
                            .arg(file, m_zipFileName, reason));
        }
    }
    // libzip writes the whole archive beside its name and renames it over the old one only
    // when complete; on a failure or a cancel the temporary file is removed and the old archive
    // stays.
    watchProgress(archive);
    // A failed zip_close leaves the archive open, so it must still be discarded once its error has
    // been read.
    if (zip_close(archive) < 0) {
        const QString reason = zipErrorText(zip_get_error(archive));
        const bool cancelled = zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_CANCELLED;
        zip_discard(archive);
        if (cancelled) {
            m_lastError.clear();
            return ZipCancelled;
        }
        return fail(ZipCannotWrite, QStringLiteral("Não foi possível gravar o arquivo ZIP \"%1\": "
                                                   "%2. Um arquivo anterior com esse nome não "
                                                   "foi alterado.")
                                        .arg(m_zipFileName, reason));
    }
    // Not reached on a failure, when the old list still matches the untouched archive.
    readDirectory();
    return ZipOk;
}

// Takes the name relative to the extraction folder, "12.pdf" or "ex/12.pdf". QDir::match ignores
// case.
bool ZipArchive::matchesFilePatterns(const QString &bareName) const
{
    if (m_fSpecArgs.isEmpty())
        return true;
    for (const QString &pattern : m_fSpecArgs) {
        // "*.*" means every file, names without a dot included.
        if (pattern == u"*.*" || QDir::match(pattern, bareName))
            return true;
    }
    return false;
}

// Goes through the entries twice, first to add up the sizes for the progress window, then to
// write. It stops at the first failure, and files already written stay.
int ZipArchive::Extract()
{
    const auto clearPatterns = qScopeGuard([this] { m_fSpecArgs.clear(); });
    int code = 0;
    zip_t *archive = zip_open(nativeName(m_zipFileName).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return fail(ZipCannotOpen, QStringLiteral("Não foi possível ler o arquivo ZIP \"%1\": %2.")
                                       .arg(m_zipFileName, zipErrorText(code)));
    const auto closeArchive = qScopeGuard([archive] { zip_discard(archive); });
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // One block of 64 KiB, shared by all entries; progress moves once per block.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i)
        total += entrySize(archive, i);
    auto progress =
        dialogs().progress(QStringLiteral("Descompactando o arquivo de backup..."), total);
    qint64 unpacked = 0;
    const auto written = [&](qint64 bytes) { progress->setValue(unpacked += bytes); };
    // The progress window goes before the error box opens, never to stay behind it.
    const auto failAfterProgress = [&](int result, const QString &text) {
        progress.reset();
        return fail(result, text);
    };
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char *rawName = zip_get_name(archive, i, ZIP_FL_ENC_GUESS);
        const QString entryName = rawName ? QString::fromUtf8(rawName) : QString();
        const QString name = bareEntryName(entryName);
        if (name.isEmpty() || isFolderOrLink(archive, i))
            continue;
        QString folder = m_extrBaseDir;
        QString matched = name;
        // Only entries directly inside the subfolder keep it. With "ex" set, "EX/12.pdf" goes to
        // "ex", while "ex/a/12.pdf" lands in the base folder as "12.pdf".
        if (!m_extrSubfolder.isEmpty() &&
            entryName.compare(m_extrSubfolder + u'/' + name, Qt::CaseInsensitive) == 0) {
            folder = joinPath(m_extrBaseDir, m_extrSubfolder);
            matched = m_extrSubfolder + u'/' + name;
        }
        if (!matchesFilePatterns(matched))
            continue;
        // Done per entry, after the pattern check, so that no folder is created when nothing goes
        // into it.
        if (!QDir().mkpath(folder))
            return failAfterProgress(
                ZipCannotWrite,
                QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
        const QString target = joinPath(folder, name);
        // Applies to files written by this same run as well: of "a/x.pdf" and "b/x.pdf" the first
        // is kept without overwriting, the last with it.
        if (!m_extrOverWrite && QFileInfo::exists(target))
            continue;

        const EntryFailure failure = writeEntry(archive, i, target, buffer, written);
        if (failure.result != ZipOk)
            return failAfterProgress(
                failure.result, failure.readError
                                    ? QStringLiteral("Não foi possível ler \"%1\" do arquivo ZIP "
                                                     "\"%2\": %3.")
                                          .arg(entryName, m_zipFileName, failure.reason)
                                    : failure.reason);
    }
    // Also the result when no entry matched or all were skipped; it does not prove that a file was
    // written.
    return ZipOk;
}

} // namespace clinora
