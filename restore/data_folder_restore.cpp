#include "data_folder_restore.h"

#include "archive.h"
#include "data_folder_lock.h"
#include "durable_files.h"
#include "errors.h"
#include "folders.h"
#include "snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace clinora::restore {

namespace {
using Step = DataFolderRestore::Step;

const QString DatabaseName = QStringLiteral("med.mdb");
const QString OldDatabaseName = QStringLiteral("med.old");
const QString NewFolder = QStringLiteral("new");
const QString ReplacedFolder = QStringLiteral("replaced");
const QString PlanName = QStringLiteral("plano.json");
const QString ExamFolder = QStringLiteral("ex");
const QString StagingPrefix = QStringLiteral(".restaura-");

/// The database file itself and the journals SQLite may keep beside it.
const QStringList DatabaseSuffixes = {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

/// Names an archive may not bring in: they would overwrite the kept database, pair a stray
/// journal with the new one, or replace the lock that keeps the main program out.
QStringList reservedNames(const QString &dataFolder)
{
    QStringList names;
    for (const QString &suffix : DatabaseSuffixes) {
        names.append(OldDatabaseName + suffix);
        if (!suffix.isEmpty())
            names.append(DatabaseName + suffix);
    }
    names.append(QFileInfo(DataFolderLock::lockFilePath(dataFolder)).fileName());
    return names;
}

/// A copy of a file under a new name, written whole before the name appears: for file systems
/// without hard links.
bool copyWhole(const QString &from, const QString &to)
{
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 read = 0;
    while ((read = in.read(buffer.data(), buffer.size())) > 0) {
        if (out.write(buffer.constData(), read) != read)
            return false;
    }
    return read == 0 && out.commit() && syncToDisk(to);
}

/// Makes one step of a plan, unless it is made already: every step can be run again after a
/// restore was cut short at any point. Raises Error.
void perform(const QString &folder, const Step &step)
{
    const QString from = joinPath(folder, step.from);
    const QString to = joinPath(folder, step.to);
    bool done = true;
    switch (step.kind) {
    case Step::Move:
        if (present(from) && !present(to))
            done = QDir().rename(from, to);
        break;
    case Step::Keep:
        if (present(from) && !present(to))
            done = addHardLink(from, to) || copyWhole(from, to);
        break;
    case Step::Replace:
        if (present(from))
            done = renameOver(from, to);
        break;
    }
    if (!done)
        throw Error(QStringLiteral("não foi possível mover \"%1\" para \"%2\"").arg(from, to));
}

/// Takes one step back, if it was made. False when that fails.
bool undo(const QString &folder, const Step &step)
{
    const QString from = joinPath(folder, step.from);
    const QString to = joinPath(folder, step.to);
    switch (step.kind) {
    case Step::Move:
        return !present(to) || present(from) || QDir().rename(to, from);
    case Step::Keep:
        // The name was free before the plan began: whatever holds it now is the kept copy, to
        // be dropped only while the original is still in its place.
        if (!present(to))
            return true;
        return QFileInfo(from).isFile() ? QFile::remove(to) : QDir().rename(to, from);
    case Step::Replace:
        if (present(from) || !present(to))
            return true;
        if (!step.backup.isEmpty() && present(joinPath(folder, step.backup)))
            return renameOver(joinPath(folder, step.backup), to);
        return QDir().rename(to, from);
    }
    return false;
}

/// Undoes a plan from its last step, stopping at the first step that cannot be undone (the
/// steps before it may hold the only copy of a file). False when it stopped.
bool undoAll(const QString &folder, const QList<Step> &steps)
{
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        if (!undo(folder, *step))
            return false;
    }
    syncToDisk(folder);
    return true;
}

void performAll(const QString &folder, const QList<Step> &steps,
                const DataFolderRestore::OnStep &onStep = {})
{
    for (int i = 0; i < steps.size(); ++i) {
        if (onStep)
            onStep(i, int(steps.size()));
        perform(folder, steps[i]);
    }
    if (onStep)
        onStep(int(steps.size()), int(steps.size()));
    if (!syncToDisk(folder))
        throw Error(QStringLiteral("não foi possível gravar a pasta \"%1\" no disco").arg(folder));
}

QString kindName(Step::Kind kind)
{
    switch (kind) {
    case Step::Move:
        return QStringLiteral("mover");
    case Step::Keep:
        return QStringLiteral("manter");
    case Step::Replace:
        return QStringLiteral("substituir");
    }
    return {};
}

/// The plan of a staging folder; empty when it has none (the restore never began to move
/// anything) or it cannot be read.
QList<Step> readPlan(const QString &staging)
{
    QFile file(joinPath(staging, PlanName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Step> steps;
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue value : array) {
        const QJsonObject object = value.toObject();
        Step step;
        const QString kind = object.value(u"tipo").toString();
        for (Step::Kind known : {Step::Move, Step::Keep, Step::Replace}) {
            if (kind == kindName(known))
                step.kind = known;
        }
        step.from = object.value(u"de").toString();
        step.to = object.value(u"para").toString();
        step.backup = object.value(u"guardado").toString();
        steps.append(step);
    }
    return steps;
}

bool removeStaging(const QString &staging)
{
    return QDir(staging).removeRecursively();
}
} // namespace

DataFolderRestore::DataFolderRestore(const QString &dataFolder)
    : m_folder(dataFolder),
      m_staging(joinPath(dataFolder, StagingPrefix + QStringLiteral("XXXXXX")))
{
    // Staged inside the data folder, so that putting a file in place is a rename.
    if (!m_staging.isValid() || !QDir(m_staging.path()).mkdir(NewFolder) ||
        !QDir(m_staging.path()).mkpath(joinPath(ReplacedFolder, ExamFolder)))
        throw InOutError(
            QStringLiteral("Não foi possível criar uma pasta temporária em \"%1\". Nada foi "
                           "alterado.")
                .arg(dataFolder));
    // Any user of the data folder may have to finish this restore at the next start.
    QFile::setPermissions(m_staging.path(), QFileInfo(dataFolder).permissions());
}

QString DataFolderRestore::inFolder(const QString &name) const
{
    return joinPath(m_folder, name);
}

QString DataFolderRestore::staged(const QString &name) const
{
    return joinPath(joinPath(m_staging.path(), NewFolder), name);
}

QString DataFolderRestore::replaced(const QString &name) const
{
    return joinPath(joinPath(m_staging.path(), ReplacedFolder), name);
}

bool DataFolderRestore::stage(ZipArchive &archive)
{
    archive.setExtrBaseDir(joinPath(m_staging.path(), NewFolder));
    archive.setExtrSubfolder(ExamFolder);
    return archive.Extract() == ZipOk;
}

QStringList DataFolderRestore::stagedExamNames() const
{
    return QDir(staged(ExamFolder))
        .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString DataFolderRestore::stagedDatabase() const
{
    return staged(DatabaseName);
}

QStringList DataFolderRestore::stagedExamFiles() const
{
    QStringList files;
    for (const QString &name : stagedExamNames())
        files.append(staged(ExamFolder + u'/' + name));
    return files;
}

QStringList DataFolderRestore::stagedNames() const
{
    QStringList names = QDir(joinPath(m_staging.path(), NewFolder))
                            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (names.removeOne(DatabaseName))
        names.prepend(DatabaseName);
    return names;
}

void DataFolderRestore::check() const
{
    const QStringList names = stagedNames();
    const QStringList reserved = reservedNames(m_folder);
    for (const QString &name : names) {
        if (reserved.contains(name, Qt::CaseInsensitive))
            throw Error(QStringLiteral("O arquivo de backup contém \"%1\", que a restauração não "
                                       "pode gravar na pasta de dados. Nada foi alterado.")
                            .arg(name));
    }
    if (!names.contains(DatabaseName))
        throw Error(QStringLiteral("O arquivo de backup não contém o banco de dados med.mdb. "
                                   "Nada foi alterado."));
    try {
        checkClinoraDatabaseFile(staged(DatabaseName));
    } catch (const DatabaseError &) {
        throw Error(QStringLiteral("O med.mdb do arquivo de backup não é um banco de dados do "
                                   "Clinora válido. Nada foi alterado."));
    }
}

QList<Step> DataFolderRestore::plan() const
{
    const QString staging = QFileInfo(m_staging.path()).fileName();
    const auto newName = [&](const QString &name) {
        return staging + u'/' + NewFolder + u'/' + name;
    };
    const auto replacedName = [&](const QString &name) {
        return staging + u'/' + ReplacedFolder + u'/' + name;
    };
    const auto moveAside = [&](QList<Step> &steps, const QString &name) {
        const QFileInfo info(inFolder(name));
        if (!info.exists() && !info.isSymLink())
            return;
        if (info.isDir() && !info.isSymLink())
            throw Error(QStringLiteral("\"%1\" é uma pasta da pasta de dados e não pode ser "
                                       "substituída por um arquivo")
                            .arg(name));
        steps.append({Step::Move, name, replacedName(name), {}});
    };

    QList<Step> steps;
    const QStringList names = stagedNames();
    const bool database = present(inFolder(DatabaseName));
    if (database) {
        for (const QString &suffix : DatabaseSuffixes)
            moveAside(steps, OldDatabaseName + suffix);
        // What recovery could not clear stays paired with its database under the old name.
        for (const QString &suffix : DatabaseSuffixes.mid(1)) {
            if (present(inFolder(DatabaseName + suffix)))
                steps.append({Step::Move, DatabaseName + suffix, OldDatabaseName + suffix, {}});
        }
        steps.append({Step::Keep, DatabaseName, OldDatabaseName, {}});
    }
    steps.append({Step::Replace, newName(DatabaseName), DatabaseName,
                  database ? OldDatabaseName : QString()});
    for (const QString &name : names.mid(1)) {
        moveAside(steps, name);
        steps.append({Step::Move, newName(name), name, {}});
    }
    for (const QString &name : stagedExamNames()) {
        const QString exam = ExamFolder + u'/' + name;
        moveAside(steps, exam);
        steps.append({Step::Move, newName(exam), exam, {}});
    }
    return steps;
}

void DataFolderRestore::writePlan(const QList<Step> &steps) const
{
    QJsonArray array;
    for (const Step &step : steps)
        array.append(QJsonObject{{QStringLiteral("tipo"), kindName(step.kind)},
                                 {QStringLiteral("de"), step.from},
                                 {QStringLiteral("para"), step.to},
                                 {QStringLiteral("guardado"), step.backup}});
    // Everything the plan moves is on the disk before the plan is: a plan found after a power
    // cut always refers to whole files.
    for (const QString &name : stagedNames())
        syncToDisk(staged(name));
    syncToDisk(joinPath(m_staging.path(), NewFolder));
    QSaveFile file(joinPath(m_staging.path(), PlanName));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(array).toJson()) < 0 ||
        !file.commit() || !syncToDisk(file.fileName()) || !syncToDisk(m_staging.path()))
        throw Error(QStringLiteral("não foi possível gravar o plano da restauração em \"%1\"")
                        .arg(m_staging.path()));
}

void DataFolderRestore::commit()
{
    // A writer that stopped halfway leaves a journal that belongs to the old database only;
    // recovering it now removes the journal. A database too damaged to recover is replaced all
    // the same, and keeps its journals as med.old's.
    recoverDatabase(inFolder(DatabaseName));
    QList<Step> steps;
    try {
        // The restored exam rows name the restored files, wherever this data folder lies.
        const QString exams = inFolder(ExamFolder);
        pointExamsAt(staged(DatabaseName), exams, stagedExamNames());
        // Whoever could write the database before can write the restored one.
        if (present(inFolder(DatabaseName)))
            QFile::setPermissions(staged(DatabaseName),
                                  QFileInfo(inFolder(DatabaseName)).permissions());
        if (!QDir().mkpath(exams))
            throw Error(QStringLiteral("não foi possível criar a pasta \"%1\"").arg(exams));
        steps = plan();
        writePlan(steps);
        performAll(m_folder, steps, m_onStep);
    } catch (const Error &error) {
        if (!undoAll(m_folder, steps)) {
            m_staging.setAutoRemove(false);
            throw Error(QStringLiteral("Não foi possível restaurar o backup: %1.\nTambém não foi "
                                       "possível desfazer todas as alterações: os arquivos "
                                       "substituídos estão em \"%2\".")
                            .arg(error.message(), m_staging.path()));
        }
        throw Error(QStringLiteral("Não foi possível restaurar o backup: %1.\nNada foi alterado: "
                                   "o banco de dados atual foi mantido.")
                        .arg(error.message()));
    }
}

QString finishInterruptedRestore(const QString &dataFolder)
{
    const QStringList stagings =
        QDir(dataFolder)
            .entryList({StagingPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDir::Name);
    if (stagings.isEmpty())
        return {};
    // A restore still running holds the lock, and so does any program using the database.
    DataFolderLock lock(dataFolder);
    if (!lock.tryLockExclusive())
        return {};
    QString message;
    for (const QString &name : stagings) {
        const QString staging = joinPath(dataFolder, name);
        // One that cannot be read is not taken for one without a plan: it waits for its user.
        if (!QFileInfo(staging).isReadable() || !QFileInfo(staging).isExecutable())
            continue;
        const QList<Step> steps = readPlan(staging);
        if (steps.isEmpty()) {
            removeStaging(staging);
            message = QStringLiteral("Uma restauração de dados foi interrompida antes de alterar "
                                     "a pasta de dados. Os arquivos temporários dela foram "
                                     "removidos; nada foi alterado.");
            continue;
        }
        try {
            performAll(dataFolder, steps);
            message = QStringLiteral("Uma restauração de dados interrompida foi concluída agora: "
                                     "o banco de dados é o do backup, e o anterior foi guardado "
                                     "como med.old.");
        } catch (const Error &error) {
            if (!undoAll(dataFolder, steps))
                throw Error(QStringLiteral("Uma restauração de dados interrompida não pôde ser "
                                           "concluída (%1) nem desfeita. Os arquivos dela estão "
                                           "em \"%2\".")
                                .arg(error.message(), staging));
            message = QStringLiteral("Uma restauração de dados interrompida não pôde ser "
                                     "concluída (%1) e foi desfeita: o banco de dados anterior "
                                     "foi mantido.")
                          .arg(error.message());
        }
        removeStaging(staging);
    }
    return message;
}

} // namespace clinora::restore
