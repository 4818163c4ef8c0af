#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace clinora {

class ZipArchive;

namespace restore {

/// Puts the files of a backup archive into a data folder, all or nothing. The entries are first
/// extracted into a staging folder inside the data folder and checked; only then is med.mdb moved
/// aside as med.old and each new file renamed into place. Every move is recorded, and a failure
/// undoes them in reverse order. The caller holds the data folder's lock exclusively throughout.
class DataFolderRestore {
public:
    /// Raises InOutError when no staging folder can be created in the data folder.
    explicit DataFolderRestore(const QString &dataFolder);

    /// Extracts the entries the archive's file patterns select into the staging folder. False
    /// when the archive component failed; it has shown why, and the data folder is untouched.
    bool stage(ZipArchive &archive);

    /// Raises Error unless the staged files hold a med.mdb that is a database of this system and
    /// none of the names the restore keeps for itself.
    void check() const;

    /// Moves the current database aside as med.old (an older med.old is discarded) and puts the
    /// staged files in place, replacing files of the same name. The old database is recovered
    /// first, so that none of its journals stays beside the new one; journals it still has go
    /// with it to med.old. Raises Error when that fails, after putting everything back.
    void commit();

    /// The bare names staged, med.mdb first.
    QStringList stagedNames() const;

private:
    struct Move {
        QString from;
        QString to;
    };

    QString inFolder(const QString &name) const;
    QString staged(const QString &name) const;
    QString replaced(const QString &name) const;
    void move(const QString &from, const QString &to);
    void moveAside(const QString &name);
    void placeDatabaseAside();
    bool undo();

    QString m_folder;
    QTemporaryDir m_staging;
    QList<Move> m_moves;
};

} // namespace restore
} // namespace clinora
