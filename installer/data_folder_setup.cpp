/*
 * Prepares the folder that holds the database and configuration. createDataFolder() makes the
 * directories, then the database with its schema and admin user, then the configuration files, and
 * finally closes the permissions to the owner. Sharing is a separate, later step: groupId() turns
 * a group name into a number, and shareDataFolder() applies it, replacing the private permissions.
 * On Windows the permission step does nothing and the two group functions always throw. Failures
 * are raised as exceptions, DatabaseError for SQL and InOutError for folders and groups.
 */
#include "data_folder_setup.h"

#include "agenda_schema.h"
#include "config_file.h"
#include "connection.h"
#include "errors.h"
#include "folders.h"
#include "password.h"
#include "schema.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace clinora {

namespace {
// A named connection leaves the default one of the process untouched. The same name must be used
// to add it and to remove it.
const QString SetupConnection = QStringLiteral("clinora-setup");

void execute(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        throw DatabaseError(query.lastError().text());
}

void createDatabase(const QString &path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), SetupConnection);
        db.setDatabaseName(path);
        if (!db.open())
            throw DatabaseError(db.lastError().text());
        QSqlQuery query(db);
        // The schema and the admin user go in as one transaction, so a statement that fails leaves
        // neither of them committed.
        db.transaction();
        for (const QString &statement : fileSchemaStatements())
            execute(query, statement);
        addLockedAdmin(query);
        if (!db.commit())
            throw DatabaseError(db.lastError().text());
        db.close();
    }
    // The inner block has ended by now, so db and query are destroyed. Qt requires this: a
    // connection removed while such objects still exist leaves them unusable and prints a warning.
    QSqlDatabase::removeDatabase(SetupConnection);
}

/// The patients' records are the owner's alone until the folder is given to a group
/// (shareDataFolder): folders rwx------, files rw-------. Nothing on Windows, where the folder
/// takes the permissions of the application-data folder.
void keepPrivate(const QString &folder)
{
    const QFile::Permissions file = QFile::ReadOwner | QFile::WriteOwner;
    // A directory needs the execute bit to be entered; with read and write alone, the owner could
    // not open the files inside.
    const QFile::Permissions dir = file | QFile::ExeOwner;
#ifdef Q_OS_WIN
    Q_UNUSED(file);
    Q_UNUSED(dir);
    Q_UNUSED(folder);
#else
    // The iterator below returns only what is inside the folder, so the folder itself is set here.
    bool kept = QFile::setPermissions(folder, dir);
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        // The call stands before "&& kept" on purpose: the other way round, one failure would
        // short-circuit the rest and leave later entries unprotected. Links are skipped because
        // setting permissions follows them and would change a target that may lie outside the
        // folder.
        if (!entries.fileInfo().isSymLink())
            kept = QFile::setPermissions(path, entries.fileInfo().isDir() ? dir : file) && kept;
    }
    if (!kept)
        throw InOutError(QStringLiteral("Não foi possível tornar a pasta %1 privada.").arg(folder));
#endif
}

#ifndef Q_OS_WIN
void giveToGroup(const QString &path, gid_t group, mode_t mode)
{
    // A user id of -1 tells lchown to leave the owner as it is, so only the group changes. lchown
    // acts on a link itself but chmod follows it, which is why shareDataFolder() passes over the
    // links it finds.
    const QByteArray name = QFile::encodeName(path);
    // The mode after the owner: changing the owner clears the set-group-id bit.
    if (::lchown(name.constData(), static_cast<uid_t>(-1), group) != 0 ||
        ::chmod(name.constData(), mode) != 0)
        throw InOutError(QStringLiteral("Não foi possível dar %1 ao grupo: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}
#endif
} // namespace

// Runs on the caller's query, so in createDatabase() the row belongs to the same transaction as
// the schema.
void addLockedAdmin(QSqlQuery &query)
{
    query.prepare(QStringLiteral("INSERT INTO Usuarios (nome, senha, nivel, medico) "
                                 "VALUES ('admin', :senha, 1, 'Administrador')"));
    query.bindValue(QStringLiteral(":senha"), lockedPassword());
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
}

void writeMissingConfigFiles(const QString &folder)
{
    for (const auto &[name, value] : {std::pair{QStringLiteral("setup.cfg"), QStringLiteral("1")},
                                      std::pair{QStringLiteral("cont.cfg"), QStringLiteral("0")}}) {
        const QString path = joinPath(folder, name);
        // A file that is already there keeps its value, so calling this again on a folder in use
        // resets nothing.
        if (!QFileInfo::exists(path))
            writeConfigLine(path, value);
    }
}

void createDataFolder(const QString &folder)
{
    const QString database = databasePath(folder);
    // Tested before anything is created or changed, so a refused folder is left exactly as it was.
    if (QFileInfo::exists(database))
        throw InOutError(QStringLiteral("O banco de dados já existe: %1").arg(database));
    // mkpath also creates the missing parents, so this one call makes both the data folder and
    // "ex". It must come before the database, because SQLite creates a file but not its directory.
    if (!QDir().mkpath(joinPath(folder, QStringLiteral("ex"))))
        throw InOutError(QStringLiteral("Não foi possível criar a pasta %1").arg(folder));
    createDatabase(database);
    writeMissingConfigFiles(folder);
    // Last, so that the database, "ex" and the configuration files all exist and are covered.
    keepPrivate(folder);
}

#ifdef Q_OS_WIN

unsigned groupId(const QString &)
{
    throw InOutError(QStringLiteral("Grupos de usuários não estão disponíveis neste sistema."));
}

void shareDataFolder(const QString &, unsigned)
{
    throw InOutError(QStringLiteral("Grupos de usuários não estão disponíveis neste sistema."));
}

#else

unsigned groupId(const QString &group)
{
    const struct group *entry = ::getgrnam(group.toLocal8Bit().constData());
    if (!entry)
        throw InOutError(QStringLiteral("O grupo %1 não existe.").arg(group));
    // getgrnam returns a pointer to storage that a later call may overwrite, so the number is
    // copied out at once and the pointer is not kept.
    return entry->gr_gid;
}

void shareDataFolder(const QString &folder, unsigned group)
{
    // In octal, folders get 2770 and files 0660. Files receive neither the execute nor the
    // set-group-id bit, which is why the two modes are kept apart.
    const mode_t folderMode = S_ISGID | S_IRWXU | S_IRWXG;
    const mode_t fileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    giveToGroup(folder, group, folderMode);
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo info = entries.fileInfo();
        // giveToGroup() throws at the first entry it cannot change, so the walk stops there, with
        // the earlier entries already given to the group.
        if (!info.isSymLink())
            giveToGroup(path, group, info.isDir() ? folderMode : fileMode);
    }
}

#endif

} // namespace clinora
