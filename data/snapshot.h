#pragma once

#include <QString>
#include <QTemporaryDir>

namespace clinora {

/// A consistent copy of a live database, taken through SQLite's online backup: other
/// workstations go on reading and writing, and the copy holds exactly the transactions that were
/// committed when it was taken. The copy lies in a temporary folder under the database's own file
/// name and is removed with the object.
class DatabaseSnapshot {
public:
    /// Raises DatabaseError when the database cannot be read or the copy cannot be written.
    explicit DatabaseSnapshot(const QString &databasePath);

    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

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

/// The name of a file without its folder, whichever separator the path was written with.
QString bareFileName(const QString &path);

/// Points the exam rows of a database at a folder: a row whose file has one of the given bare
/// names gets that name in the folder. Raises DatabaseError.
void pointExamsAt(const QString &databasePath, const QString &folder, const QStringList &names);

/// Opens a database and reads from it, which rolls back what a writer that stopped in the middle
/// of a transaction left behind, and removes its journal. False when the database cannot be
/// opened or read.
bool recoverDatabase(const QString &path);

} // namespace clinora
