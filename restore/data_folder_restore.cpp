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
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <utility>

namespace clinora::restore {

namespace {
using Step = DataFolderRestore::Step;

const QString DatabaseName = QStringLiteral("med.mdb");
const QString OldDatabaseName = QStringLiteral("med.old");
const QString ExamFolder = QStringLiteral("ex");
const QString OldExamFolder = QStringLiteral("ex.old");
const QString NewFolder = QStringLiteral("new");
const QString ReplacedFolder = QStringLiteral("replaced");
const QString PlanName = QStringLiteral("plano.json");
const QString FinishedName = QStringLiteral("concluida");
const QString StagingPrefix = QStringLiteral(".restaura-");

/// The database file itself and the journals SQLite may keep beside it.
const QStringList DatabaseSuffixes = {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};

/// Where a plan stands. Prepared: its first `done` steps before the commit point are made, and
/// maybe the next one. Undoing: only its first `done` steps may still be made. Confirmed: the
/// commit point is passed, every step before it is made, and the rest are to be made.
enum class Phase { Prepared, Undoing, Confirmed };

struct Plan {
    Phase phase = Phase::Prepared;
    int done = 0;
    QList<Step> before;
    QList<Step> after;
};

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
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

Error stepError(const QString &from, const QString &to)
{
    return Error(QStringLiteral("não foi possível mover \"%1\" para \"%2\"")
                     .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

/// Makes one step, unless it is made already: a step may run again after a restore was cut
/// short right after making it. Raises Error.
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
        throw stepError(from, to);
}

/// Takes one step back, if it was made; running it twice does what running it once does. False
/// when that fails.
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
        return false; // only after the commit point, which is never undone
    }
    return false;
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

QString phaseName(Phase phase)
{
    switch (phase) {
    case Phase::Prepared:
        return QStringLiteral("preparada");
    case Phase::Undoing:
        return QStringLiteral("desfazendo");
    case Phase::Confirmed:
        return QStringLiteral("confirmada");
    }
    return {};
}

QJsonArray stepsToJson(const QList<Step> &steps)
{
    QJsonArray array;
    for (const Step &step : steps)
        array.append(QJsonObject{{QStringLiteral("tipo"), kindName(step.kind)},
                                 {QStringLiteral("de"), step.from},
                                 {QStringLiteral("para"), step.to}});
    return array;
}

QList<Step> stepsFromJson(const QJsonArray &array)
{
    QList<Step> steps;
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
        steps.append(step);
    }
    return steps;
}

/// Writes the plan whole beside its name, renames it into place and puts both on the disk:
/// whoever finds it after a power cut reads the last state written. Raises Error.
void writePlan(const QString &staging, const Plan &plan)
{
    const QJsonObject object{{QStringLiteral("fase"), phaseName(plan.phase)},
                             {QStringLiteral("feitos"), plan.done},
                             {QStringLiteral("antes"), stepsToJson(plan.before)},
                             {QStringLiteral("depois"), stepsToJson(plan.after)}};
    QSaveFile file(joinPath(staging, PlanName));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 ||
        !syncToDisk(file) || !file.commit() || !syncToDisk(staging))
        throw Error(QStringLiteral("não foi possível gravar o plano da restauração em \"%1\"")
                        .arg(QDir::toNativeSeparators(staging)));
}

/// The plan of a staging folder; nothing when it has none (the restore never began to move
/// anything, or it is finished). A plan that cannot be read is taken as one being undone from
/// its end, which leaves alone what it cannot know of.
std::optional<Plan> readPlan(const QString &staging)
{
    QFile file(joinPath(staging, PlanName));
    if (!file.exists())
        return std::nullopt;
    Plan plan;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("não foi possível ler o plano da restauração em \"%1\"")
                        .arg(QDir::toNativeSeparators(staging)));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    const QString phase = object.value(u"fase").toString();
    for (Phase known : {Phase::Prepared, Phase::Undoing, Phase::Confirmed}) {
        if (phase == phaseName(known))
            plan.phase = known;
    }
    plan.before = stepsFromJson(object.value(u"antes").toArray());
    plan.after = stepsFromJson(object.value(u"depois").toArray());
    plan.done = std::clamp(object.value(u"feitos").toInt(), 0, int(plan.before.size()));
    return plan;
}

/// The folders whose lists of names the plan changes.
QStringList changedFolders(const QString &folder, const QString &staging)
{
    return {folder, joinPath(folder, ExamFolder), joinPath(folder, OldExamFolder),
            joinPath(staging, NewFolder), joinPath(staging, ReplacedFolder)};
}

/// Puts the folders the plan changed on the disk; raises Error when one that exists cannot be.
void syncFolders(const QString &folder, const QString &staging)
{
    for (const QString &changed : changedFolders(folder, staging)) {
        if (QFileInfo(changed).isDir() && !syncToDisk(changed))
            throw Error(QStringLiteral("não foi possível gravar a pasta \"%1\" no disco")
                            .arg(QDir::toNativeSeparators(changed)));
    }
}

/// Takes back the steps before the commit point that may have been made, from the last one,
/// noting in the plan how far it got. False when a step could not be undone (the steps before
/// it may hold the only copy of a file): the plan is kept for the next start.
bool undoPlan(const QString &folder, const QString &staging, Plan &plan)
{
    try {
        if (plan.phase == Phase::Prepared) {
            plan.phase = Phase::Undoing;
            plan.done = std::min(plan.done + 1, int(plan.before.size()));
            writePlan(staging, plan);
        }
        while (plan.done > 0) {
            if (!undo(folder, plan.before[plan.done - 1]))
                return false;
            --plan.done;
            writePlan(staging, plan);
        }
        syncFolders(folder, staging);
    } catch (const Error &) {
        return false;
    }
    return true;
}

/// Makes the steps after the commit point and puts the result on the disk. Raises Error.
void finishPlan(const QString &folder, const QString &staging, const Plan &plan)
{
    for (const Step &step : plan.after)
        perform(folder, step);
    syncFolders(folder, staging);
}

/// Ends a plan that is finished or undone: the plan gives way to a mark that the staging folder
/// only waits to be removed, so that a clean-up cut short never runs a step again.
void closePlan(const QString &staging)
{
    const QString plan = joinPath(staging, PlanName);
    const QString finished = joinPath(staging, FinishedName);
    if (QFile::exists(plan) && !renameOver(plan, finished))
        throw Error(QStringLiteral("não foi possível encerrar o plano da restauração em \"%1\"")
                        .arg(QDir::toNativeSeparators(staging)));
    syncToDisk(staging);
}

/// Removes a staging folder, its mark last. False when something of it stays.
bool removeStaging(const QString &staging)
{
    if (!QFileInfo(staging).isDir())
        return true;
    QDir dir(staging);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == FinishedName)
            continue;
        const bool removed = entry.isDir() && !entry.isSymLink()
                                 ? QDir(entry.filePath()).removeRecursively()
                                 : QFile::remove(entry.filePath());
        if (!removed)
            return false;
    }
    if (QFile::exists(dir.filePath(FinishedName)) && !QFile::remove(dir.filePath(FinishedName)))
        return false;
    return QDir().rmdir(staging);
}

QString leftStagingText(const QString &staging)
{
    return QStringLiteral("Os arquivos temporários da restauração em \"%1\" não puderam ser "
                          "removidos (erro de leitura ou gravação no disco); eles serão removidos "
                          "quando o Clinora ou o Restaura for aberto novamente.")
        .arg(QDir::toNativeSeparators(staging));
}
} // namespace

DataFolderRestore::DataFolderRestore(const QString &dataFolder) : m_folder(dataFolder)
{
    // Staged inside the data folder, so that putting a file in place is a rename.
    QTemporaryDir staging(joinPath(dataFolder, StagingPrefix + QStringLiteral("XXXXXX")));
    staging.setAutoRemove(false);
    if (staging.isValid())
        m_staging = staging.path();
    if (!staging.isValid() || !QDir(m_staging).mkpath(joinPath(NewFolder, ExamFolder)) ||
        !QDir(m_staging).mkdir(ReplacedFolder)) {
        if (staging.isValid())
            QDir(m_staging).removeRecursively();
        throw InOutError(
            QStringLiteral("Não foi possível criar uma pasta temporária em \"%1\". Nada foi "
                           "alterado.")
                .arg(QDir::toNativeSeparators(dataFolder)));
    }
    // Any user of the data folder may have to finish this restore at the next start.
    QFile::setPermissions(m_staging, QFileInfo(dataFolder).permissions());
}

DataFolderRestore::~DataFolderRestore()
{
    if (!m_staging.isEmpty() && !QFile::exists(joinPath(m_staging, PlanName)))
        removeStaging(m_staging);
}

QString DataFolderRestore::inFolder(const QString &name) const
{
    return joinPath(m_folder, name);
}

QString DataFolderRestore::staged(const QString &name) const
{
    return joinPath(joinPath(m_staging, NewFolder), name);
}

bool DataFolderRestore::stage(ZipArchive &archive)
{
    // The register alone: the database and its exam files. What else an archive holds
    // (configuration files, the reminder's date, the logo) belongs to this computer.
    archive.FSpecArgs() = {DatabaseName, ExamFolder + QStringLiteral("/*")};
    archive.setExtrOverWrite(true);
    archive.setExtrBaseDir(joinPath(m_staging, NewFolder));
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

void DataFolderRestore::check() const
{
    if (!QFileInfo(staged(DatabaseName)).isFile())
        throw Error(QStringLiteral("O arquivo de backup não contém o banco de dados med.mdb. "
                                   "Nada foi alterado."));
    try {
        checkClinoraDatabaseFile(staged(DatabaseName));
    } catch (const DatabaseError &) {
        throw Error(QStringLiteral("O med.mdb do arquivo de backup não é um banco de dados do "
                                   "Clinora válido. Nada foi alterado."));
    }
    const QStringList foreign = foreignSchemaObjects(staged(DatabaseName));
    if (!foreign.isEmpty())
        throw Error(QStringLiteral("O med.mdb do arquivo de backup contém %1, que o Clinora não "
                                   "cria; ele não pode ser restaurado. Nada foi alterado.")
                        .arg(foreign.join(QStringLiteral(", "))));
    const QStringList outside = examRowsOutsideExamFolder(staged(DatabaseName));
    if (!outside.isEmpty())
        throw Error(QStringLiteral("O med.mdb do arquivo de backup não pode ser restaurado: %1, "
                                   "que não é um arquivo da pasta de exames. Nada foi alterado.")
                        .arg(outside.first()));
}

int DataFolderRestore::examRowsWithoutFile() const
{
    return clinora::examRowsWithoutFile(staged(DatabaseName), stagedExamNames());
}

QString DataFolderRestore::commit()
{
    // A writer that stopped halfway leaves a journal that belongs to the old database only;
    // recovering it now removes the journal. A database too damaged to recover is replaced all
    // the same, and keeps its journals as med.old's.
    recoverDatabase(inFolder(DatabaseName));
    const QString staging = QFileInfo(m_staging).fileName();
    const auto replacedName = [&](const QString &name) {
        return staging + u'/' + ReplacedFolder + u'/' + name;
    };
    const auto newName = [&](const QString &name) {
        return staging + u'/' + NewFolder + u'/' + name;
    };
    Plan plan;
    try {
        // The restored exam rows name the restored files, wherever this data folder lies.
        pointExamsAt(staged(DatabaseName), inFolder(ExamFolder), stagedExamNames());
        // Whoever could write the database before can write the restored one.
        if (present(inFolder(DatabaseName)))
            QFile::setPermissions(staged(DatabaseName),
                                  QFileInfo(inFolder(DatabaseName)).permissions());
        if (present(inFolder(ExamFolder)))
            QFile::setPermissions(staged(ExamFolder),
                                  QFileInfo(inFolder(ExamFolder)).permissions());
        // Without a database in use, med.old and ex.old are what is left of a register: they
        // stay. Otherwise they give way to the register being replaced.
        const bool database = present(inFolder(DatabaseName));
        if (database) {
            for (const QString &suffix : DatabaseSuffixes) {
                if (present(inFolder(OldDatabaseName + suffix)))
                    plan.before.append({Step::Move, OldDatabaseName + suffix,
                                        replacedName(OldDatabaseName + suffix)});
            }
            if (present(inFolder(OldExamFolder)))
                plan.before.append({Step::Move, OldExamFolder, replacedName(OldExamFolder)});
            // What recovery could not clear stays paired with its database under the old name.
            for (const QString &suffix : DatabaseSuffixes.mid(1)) {
                if (present(inFolder(DatabaseName + suffix)))
                    plan.before.append(
                        {Step::Move, DatabaseName + suffix, OldDatabaseName + suffix});
            }
            plan.before.append({Step::Keep, DatabaseName, OldDatabaseName});
        }
        if (present(inFolder(ExamFolder)))
            plan.before.append({Step::Move, ExamFolder,
                                database || !present(inFolder(OldExamFolder))
                                    ? OldExamFolder
                                    : replacedName(ExamFolder)});
        plan.before.append({Step::Move, newName(ExamFolder), ExamFolder});
        plan.after.append({Step::Replace, newName(DatabaseName), DatabaseName});

        // Everything the plan moves is on the disk before the plan is (the archive component
        // syncs each file it writes, and the database was changed since): a plan found after a
        // power cut always refers to whole files.
        if (!syncToDisk(staged(DatabaseName)))
            throw Error(QStringLiteral("não foi possível gravar \"%1\" no disco")
                            .arg(QDir::toNativeSeparators(staged(DatabaseName))));
        syncFolders(m_folder, m_staging);
        writePlan(m_staging, plan);
        const int count = int(plan.before.size() + plan.after.size());
        for (; plan.done < plan.before.size(); ++plan.done) {
            if (m_onStep)
                m_onStep(plan.done, count);
            perform(m_folder, plan.before[plan.done]);
            if (plan.done + 1 < plan.before.size()) {
                Plan next = plan;
                ++next.done;
                writePlan(m_staging, next);
            }
        }
        syncFolders(m_folder, m_staging);
        // The commit point: from here on the restore is only ever finished.
        plan.phase = Phase::Confirmed;
        writePlan(m_staging, plan);
    } catch (const Error &error) {
        if (QFile::exists(joinPath(m_staging, PlanName)) && !undoPlan(m_folder, m_staging, plan))
            throw Error(QStringLiteral("Não foi possível restaurar o backup: %1.\nTambém não foi "
                                       "possível desfazer todas as alterações: os arquivos "
                                       "substituídos estão em \"%2\"; isso será tentado de novo "
                                       "quando o Clinora ou o Restaura for aberto.")
                            .arg(error.message(), QDir::toNativeSeparators(m_staging)));
        closePlan(m_staging);
        throw Error(QStringLiteral("Não foi possível restaurar o backup: %1.\nNada foi alterado: "
                                   "o banco de dados atual foi mantido.")
                        .arg(error.message()));
    }
    try {
        const int count = int(plan.before.size() + plan.after.size());
        if (m_onStep)
            m_onStep(int(plan.before.size()), count);
        finishPlan(m_folder, m_staging, plan);
        if (m_onStep)
            m_onStep(count, count);
        closePlan(m_staging);
    } catch (const Error &error) {
        throw Error(QStringLiteral("A restauração do backup já não pode ser desfeita, mas não "
                                   "pôde ser concluída agora: %1. Ela será concluída quando o "
                                   "Clinora ou o Restaura for aberto novamente.")
                        .arg(error.message()));
    }
    if (removeStaging(m_staging))
        return {};
    // Left for the next start, as the user is told.
    return leftStagingText(std::exchange(m_staging, QString()));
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
    QStringList messages;
    for (const QString &name : stagings) {
        const QString staging = joinPath(dataFolder, name);
        // One that cannot be read is not taken for one without a plan: it waits for its user.
        if (!QFileInfo(staging).isReadable() || !QFileInfo(staging).isExecutable())
            continue;
        std::optional<Plan> plan = readPlan(staging);
        QString message;
        if (!plan) {
            message = QFile::exists(joinPath(staging, FinishedName))
                          ? QStringLiteral("Os arquivos temporários de uma restauração de dados "
                                           "já concluída foram removidos.")
                          : QStringLiteral("Uma restauração de dados foi interrompida antes de "
                                           "alterar a pasta de dados. Os arquivos temporários "
                                           "dela foram removidos; nada foi alterado.");
        } else if (plan->phase == Phase::Confirmed) {
            try {
                finishPlan(dataFolder, staging, *plan);
            } catch (const Error &error) {
                throw Error(QStringLiteral("Uma restauração de dados interrompida não pôde ser "
                                           "concluída (%1). Os arquivos dela estão em \"%2\"; "
                                           "ela será concluída quando o Clinora ou o Restaura "
                                           "for aberto novamente.")
                                .arg(error.message(), QDir::toNativeSeparators(staging)));
            }
            message = QStringLiteral("Uma restauração de dados interrompida foi concluída agora: "
                                     "o banco de dados é o do backup, e o anterior foi guardado "
                                     "como med.old, com seus exames em ex.old.");
        } else {
            if (!undoPlan(dataFolder, staging, *plan))
                throw Error(QStringLiteral("Uma restauração de dados interrompida não pôde ser "
                                           "desfeita. Os arquivos dela estão em \"%1\"; isso será "
                                           "tentado de novo quando o Clinora ou o Restaura for "
                                           "aberto.")
                                .arg(QDir::toNativeSeparators(staging)));
            message = QStringLiteral("Uma restauração de dados foi interrompida antes de terminar "
                                     "e foi desfeita: o banco de dados anterior foi mantido; "
                                     "nada foi alterado.");
        }
        if (plan)
            closePlan(staging);
        if (!removeStaging(staging))
            message += u'\n' + leftStagingText(staging);
        messages.append(message);
    }
    return messages.join(u'\n');
}

} // namespace clinora::restore
