#include "data_folder_restore.h"

#include "archive.h"
#include "data_folder_lock.h"
#include "errors.h"
#include "folders.h"
#include "snapshot.h"

#include <QDir>
#include <QFileInfo>

namespace clinora::restore {

namespace {
const QString DatabaseName = QStringLiteral("med.mdb");
const QString OldDatabaseName = QStringLiteral("med.old");
const QString NewFolder = QStringLiteral("new");
const QString ReplacedFolder = QStringLiteral("replaced");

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
} // namespace

DataFolderRestore::DataFolderRestore(const QString &dataFolder)
    : m_folder(dataFolder), m_staging(joinPath(dataFolder, QStringLiteral(".restaura-XXXXXX")))
{
    // Staged inside the data folder, so that putting a file in place is a rename.
    if (!m_staging.isValid() || !QDir(m_staging.path()).mkdir(NewFolder) ||
        !QDir(m_staging.path()).mkdir(ReplacedFolder))
        throw InOutError(
            QStringLiteral("Não foi possível criar uma pasta temporária em \"%1\". Nada foi "
                           "alterado.")
                .arg(dataFolder));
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
    return archive.Extract() == ZipOk;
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

void DataFolderRestore::move(const QString &from, const QString &to)
{
    if (!QDir().rename(from, to))
        throw Error(QStringLiteral("não foi possível mover \"%1\" para \"%2\"").arg(from, to));
    m_moves.append({from, to});
}

void DataFolderRestore::moveAside(const QString &name)
{
    const QString path = inFolder(name);
    if (!present(path))
        return;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        throw Error(QStringLiteral("\"%1\" é uma pasta da pasta de dados e não pode ser "
                                   "substituída por um arquivo")
                        .arg(name));
    move(path, replaced(name));
}

void DataFolderRestore::placeDatabaseAside()
{
    if (!present(inFolder(DatabaseName)))
        return;
    for (const QString &suffix : DatabaseSuffixes)
        moveAside(OldDatabaseName + suffix);
    // What recovery could not clear stays paired with its database under the old name.
    for (const QString &suffix : DatabaseSuffixes) {
        if (present(inFolder(DatabaseName + suffix)))
            move(inFolder(DatabaseName + suffix), inFolder(OldDatabaseName + suffix));
    }
}

void DataFolderRestore::commit()
{
    // A writer that stopped halfway leaves a journal that belongs to the old database only;
    // recovering it now removes the journal. A database too damaged to recover is replaced all
    // the same, and keeps its journals as med.old's.
    recoverDatabase(inFolder(DatabaseName));
    try {
        placeDatabaseAside();
        for (const QString &name : stagedNames()) {
            moveAside(name);
            move(staged(name), inFolder(name));
        }
    } catch (const Error &error) {
        if (!undo()) {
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
    m_moves.clear();
}

bool DataFolderRestore::undo()
{
    bool complete = true;
    while (!m_moves.isEmpty()) {
        const Move done = m_moves.takeLast();
        if (!QDir().rename(done.to, done.from))
            complete = false;
    }
    return complete;
}

} // namespace clinora::restore
