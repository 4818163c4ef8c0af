#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace clinora {

class ZipArchive;

namespace restore {

/// Puts the files of a backup archive into a data folder, all or nothing: its entries under their
/// bare names, and its exam files ("ex/<name>") into the folder "ex", with the restored exam rows
/// pointing at them. The entries are first
/// extracted into a staging folder inside the data folder and checked; then a plan of every move
/// is written to the staging folder, and the moves are made: med.mdb is kept as med.old under a
/// second name before the new database is renamed over it, so that med.mdb never goes missing.
/// A failure undoes the moves in reverse order; a restore cut short (the program killed, the
/// power lost) is finished or undone from its plan by finishInterruptedRestore. The caller holds
/// the data folder's lock exclusively throughout. For a data folder that works on a server only
/// the staging and its checks are used: ServerRestore loads the staged files into the server.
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

    /// Keeps the current database as med.old (an older med.old is discarded) and puts the staged
    /// files in place, replacing files of the same name. The old database is recovered first, so
    /// that none of its journals stays beside the new one; journals it still has go with it to
    /// med.old. Raises Error when that fails, after putting everything back.
    void commit();

    /// The bare names staged, med.mdb first.
    QStringList stagedNames() const;
    /// The exam files staged (the archive's entries "ex/<name>"), by name.
    QStringList stagedExamNames() const;
    /// Where the staged database and exam files lie, for a restore into a server.
    QString stagedDatabase() const;
    QStringList stagedExamFiles() const;

    /// Called with a step's position and the number of steps before each step of the commit is
    /// made, and once more (position = number) when all are made.
    using OnStep = std::function<void(int step, int count)>;
    void setOnStep(OnStep onStep) { m_onStep = std::move(onStep); }

    /// One step of the plan; names are relative to the data folder.
    struct Step {
        enum Kind { Move, Keep, Replace };
        Kind kind = Move;
        QString from;
        QString to;
        /// For Replace: the name that keeps the replaced file, to put it back when undoing.
        QString backup;
    };

private:
    QString inFolder(const QString &name) const;
    QString staged(const QString &name) const;
    QString replaced(const QString &name) const;
    QList<Step> plan() const;
    void writePlan(const QList<Step> &steps) const;

    QString m_folder;
    QTemporaryDir m_staging;
    OnStep m_onStep;
};

/// Finishes, or else undoes, a restore of this data folder that was cut short, and removes what
/// it left behind. Returns what the user is told, or an empty text when there was nothing to do.
/// Raises Error when the data folder could be neither restored nor put back. Works under the data
/// folder's lock, taken exclusively; does nothing while another program holds it (a restore
/// still running, or a program using the database).
QString finishInterruptedRestore(const QString &dataFolder);

} // namespace restore
} // namespace clinora
