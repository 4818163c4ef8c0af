#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace clinora {

class ZipArchive;

namespace restore {

/// Puts the register of a backup archive into a data folder, all or nothing: its med.mdb, and its
/// exam files ("ex/<name>") as the folder "ex"; nothing else of the archive is taken. The
/// replaced register is kept beside it: the database as med.old and its exam folder as ex.old
/// (an older med.old and ex.old are discarded). The entries are first extracted into a staging
/// folder inside the data folder and checked; then a plan of every move is written to the
/// staging folder, and the moves are made. The plan has one commit point, as a database
/// transaction has: before it, a failure or a restore cut short is undone and nothing has
/// changed; once it is passed (the plan marked confirmed on the disk, before the new database
/// is renamed over med.mdb), the restore can only be finished, by this object or by
/// finishInterruptedRestore at the next start. Every step checks what it finds first, so that
/// running it twice gives what running it once gives; the plan is removed before the staging
/// folder is cleaned up. The caller holds the data folder's lock exclusively throughout. For a
/// data folder that works on a server only the staging and its checks are used: ServerRestore
/// loads the staged files into the server.
class DataFolderRestore {
public:
    /// Raises InOutError when no staging folder can be created in the data folder.
    explicit DataFolderRestore(const QString &dataFolder);
    /// Removes the staging folder unless a plan that is not finished lies in it.
    ~DataFolderRestore();
    DataFolderRestore(const DataFolderRestore &) = delete;
    DataFolderRestore &operator=(const DataFolderRestore &) = delete;

    /// Extracts the archive's med.mdb and exam files into the staging folder. False when the
    /// archive component failed (its lastError() tells why); the data folder is untouched.
    bool stage(ZipArchive &archive);

    /// Raises Error unless the staged med.mdb is a database of this system with nothing the
    /// program does not create (a trigger, a view, a table), and every exam row names a file of
    /// an "ex" folder.
    void check() const;

    /// How many exam rows of the staged database name a file that the archive did not bring.
    int examRowsWithoutFile() const;

    /// Keeps the current register as med.old and ex.old and puts the staged one in place. Raises
    /// Error, with nothing changed, when that fails before the commit point; raises Error telling
    /// that the restore will be finished at the next start when a step after it fails. Returns
    /// what the user is told besides the success (a staging folder that could not be removed),
    /// or an empty text.
    QString commit();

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
    };

private:
    QString inFolder(const QString &name) const;
    QString staged(const QString &name) const;

    QString m_folder;
    QString m_staging;
    OnStep m_onStep;
};

/// Finishes a restore of this data folder that was cut short after its commit point, or else
/// undoes it, and removes what it left behind. Returns what the user is told, or an empty text
/// when there was nothing to do. Raises Error when a confirmed restore could not be finished, or
/// one not confirmed could not be undone. Works under the data folder's lock, taken
/// exclusively; does nothing while another program holds it (a restore still running, or a
/// program using the database).
QString finishInterruptedRestore(const QString &dataFolder);

} // namespace restore
} // namespace clinora
