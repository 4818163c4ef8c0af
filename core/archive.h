#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct zip;

namespace clinora {

/// Results of ZipArchive::Add and ZipArchive::Extract: 0 for success.
enum ZipResult : int {
    ZipOk = 0,
    ZipNothingToDo = 1,
    ZipCannotOpen = 2,
    ZipCannotAdd = 3,
    ZipCannotWrite = 4,
    ZipCannotRead = 5,
    ZipCancelled = 6,
};

/// The ZIP archive component of both programs: standard archives (deflate, no encryption, no
/// comment) whose entries are named by bare file name. Failures are shown in the component's own
/// error box and returned as a nonzero result; no exception reaches the caller. The list of file
/// patterns is emptied after each operation.
class ZipArchive {
public:
    /// Names the archive (made absolute) and reads its directory: a missing or unreadable file
    /// has no entries.
    void setZipFileName(const QString &path);
    const QString &ZipFileName() const { return m_zipFileName; }

    /// Files for Add (paths), or patterns of bare names for Extract ("*.*" or none: every entry).
    QStringList &FSpecArgs() { return m_fSpecArgs; }

    /// Whether failures are shown in the component's error box (the default); either way
    /// lastError() tells the last one.
    void setShowErrors(bool show) { m_showErrors = show; }
    const QString &lastError() const { return m_lastError; }

    /// Called now and then while Add writes the archive, with the part written (0 to 1);
    /// returning false cancels the Add, which then writes nothing and returns ZipCancelled.
    /// It runs on the thread that called Add.
    void setOnProgress(std::function<bool(double)> onProgress)
    {
        m_onProgress = std::move(onProgress);
    }

    /// The number of entries the archive's directory lists.
    int Count() const { return static_cast<int>(m_entries.size()); }
    /// The entries' names as the archive stores them.
    const QStringList &entryNames() const { return m_entries; }

    /// A file that the next Add puts into the archive under a name of its own ("ex/12.pdf"),
    /// besides the files of FSpecArgs.
    void addAs(const QString &path, const QString &entryName);

    /// Adds the listed files under their bare names, deflated at level 9, and the files given to
    /// addAs under their names; files already compressed (pictures, PDF, archives) are stored as
    /// they are. An entry of the same name is replaced. The archive is written beside its final
    /// name and renamed into place, so a failure leaves an existing archive as it was.
    int Add();

    /// Where Extract writes.
    void setExtrBaseDir(const QString &folder) { m_extrBaseDir = folder; }
    const QString &ExtrBaseDir() const { return m_extrBaseDir; }
    /// Whether Extract replaces files that exist (otherwise they are kept).
    void setExtrOverWrite(bool overwrite) { m_extrOverWrite = overwrite; }
    bool ExtrOverWrite() const { return m_extrOverWrite; }

    /// A folder of the archive whose entries ("ex/12.pdf") Extract writes into the same folder
    /// under ExtrBaseDir, created when missing, instead of under bare names; none by default.
    void setExtrSubfolder(const QString &folder) { m_extrSubfolder = folder; }

    /// Writes the entries that match the file patterns into ExtrBaseDir under their bare names
    /// (see bareEntryName); folders, links and unsafe names are skipped. Each file is written
    /// under a temporary name and renamed into place once complete and checked.
    int Extract();

private:
    void readDirectory();
    bool matchesFilePatterns(const QString &bareName) const;
    int fail(int result, const QString &text);
    void watchProgress(::zip *archive);

    struct NamedFile {
        QString path;
        QString entryName;
    };

    QString m_zipFileName;
    QStringList m_fSpecArgs;
    QList<NamedFile> m_named;
    QString m_extrSubfolder;
    bool m_showErrors = true;
    QString m_lastError;
    std::function<bool(double)> m_onProgress;
    bool m_cancelRequested = false;
    QStringList m_entries;
    QString m_extrBaseDir;
    bool m_extrOverWrite = false;
};

/// The name under which an entry is extracted: the part after the last '/' or '\', or an empty
/// text when the entry must be skipped (a folder, an empty, "." or ".." name, or a name with a
/// drive or stream colon), so that no entry can be written outside the extraction folder.
QString bareEntryName(const QString &entryName);

} // namespace clinora
