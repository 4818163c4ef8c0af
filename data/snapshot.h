#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace clinora {

class DataFolderLock;
struct DatabaseLocation;

/// A consistent copy of a live database, taken through SQLite's online backup: other
/// workstations go on reading and writing, and the copy holds exactly the transactions that were
/// committed when it was taken. The copy lies in a hidden folder beside the database, under the
/// database's own file name, and is removed with the object; the folder is locked while the
/// object lives, so that removeBackupLeftovers finds it again only when its program was cut
/// short.
class DatabaseSnapshot {
public:
    /// The archive the copy is taken for is noted beside it: a partial archive left by a backup
    /// cut short is removed with the copy. Raises DatabaseError when the database cannot be read
    /// or the copy cannot be written.
    DatabaseSnapshot(const QString &databasePath, const QString &archivePath);
    /// The same for the register of a server, in the data folder: a database file made by
    /// copyServerRegister, with the exam files in examFolder(). When keepGoing answers false the
    /// copy stops, and complete() is false. Raises DatabaseError or InOutError.
    DatabaseSnapshot(const QString &dataFolder, const DatabaseLocation &server,
                     const QString &archivePath, const std::function<bool()> &keepGoing);
    ~DatabaseSnapshot();

    const QString &path() const { return m_path; }
    /// The folder of the exam files copied from a server.
    QString examFolder() const;
    bool complete() const { return m_complete; }

private:
    void prepare(const QString &archivePath);

    QTemporaryDir m_folder;
    std::unique_ptr<DataFolderLock> m_lock;
    QString m_path;
    bool m_complete = true;
};

/// Removes what backups cut short left beside a database in its data folder: their snapshots,
/// and the partial archives they were writing. The work of a backup still running is left
/// alone.
void removeBackupLeftovers(const QString &dataFolder);

/// Copies a database into a new file through the online backup, waiting for a writer that holds
/// the database locked. Raises DatabaseError.
void copyDatabase(const QString &source, const QString &target);

/// Raises DatabaseError when the file is not a whole, readable database of this system: every
/// table and column the program reads, and every page intact. The file is read without being
/// locked or changed.
void checkClinoraDatabaseFile(const QString &path);

/// The files that the exam rows of a database name (Exames.arquivo), as stored; empty names
/// left out. Raises DatabaseError.
QStringList examFiles(const QString &databasePath);

/// The exam files a database's rows name, for a backup or an import: each row's file, found in the
/// data folder's "ex" when the row names a folder the data no longer lies in; each name once,
/// missing files left out.
QStringList examFilesToBackUp(const QString &database, const QString &dataFolder);

/// The name of a file without its folder, whichever separator the path was written with.
QString bareFileName(const QString &path);

/// The bare name under which the file an exam row names (Exames.arquivo) lies in the data
/// folder's "ex", whatever folder the row was written with; empty when it names none that can
/// lie there (an empty name, "." or "..", a drive or stream colon).
QString examFileName(const QString &stored);

/// Where the file an exam row names lies on this computer: its bare name in the data folder's
/// "ex", and nowhere else; empty when the row names no such file (see examFileName).
QString locatedExamFile(const QString &stored, const QString &dataFolder);

/// Whether a stored exam file is one this system writes: a bare name, or a name in a folder
/// called "ex" reached without "..".
bool isExamFolderPath(const QString &stored);

/// The exam rows of a database whose file is not one of an "ex" folder (isExamFolderPath), each
/// told with its code and its file. Raises DatabaseError.
QStringList examRowsOutsideExamFolder(const QString &databasePath);

/// How many exam rows of a database name a file that is not among the given bare names. Raises
/// DatabaseError.
int examRowsWithoutFile(const QString &databasePath, const QStringList &names);

/// The tables, indexes, triggers and views of a database that the program does not create, or
/// (triggers and views) creates otherwise, each told with its kind and name ("o gatilho
/// \"apaga\""). Raises DatabaseError.
QStringList foreignSchemaObjects(const QString &databasePath);

/// Points the exam rows of a database at a folder: a row whose file has one of the given bare
/// names gets that name in the folder. Raises DatabaseError.
void pointExamsAt(const QString &databasePath, const QString &folder, const QStringList &names);

/// Opens a database and reads from it, which rolls back what a writer that stopped in the middle
/// of a transaction left behind, and removes its journal. False when the database cannot be
/// opened or read.
bool recoverDatabase(const QString &path);

} // namespace clinora
