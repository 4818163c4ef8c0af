/*
 * Swaps the register of a server database for a backup's while one connection holds the server's
 * lock exclusively. The constructor opens that connection under a unique name and keeps it only if
 * the lock was taken and no workstation is connected. The load first copies the current register
 * and exam files under temporary names, then replaces the register in one transaction on the same
 * connection, and renames the copies only after the commit. A failure up to the commit therefore
 * leaves the earlier kept copies in place, and one after it is reported as a restore that did
 * happen.
 */
#include "server_restore.h"

#include "connection.h"
#include "durable_files.h"
#include "errors.h"
#include "server_snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QUuid>

namespace clinora::restore {

QString serverInUseText(int workstations)
{
    // Zero comes here only when the lock was refused, as the constructor goes on when the lock is
    // taken and nobody is connected.
    if (workstations == 0)
        return QStringLiteral("Outra restauração de dados está em andamento neste banco de dados. "
                              "Aguarde o término dela. Nada foi alterado.");
    if (workstations == 1)
        return QStringLiteral("Há 1 estação de trabalho com o Clinora aberto neste banco de "
                              "dados. Feche o Clinora nela e tente de novo. Nada foi alterado.");
    return QStringLiteral("Há %1 estações de trabalho com o Clinora aberto neste banco de dados. "
                          "Feche o Clinora em todas elas e tente de novo. Nada foi alterado.")
        .arg(workstations);
}

ServerRestore::ServerRestore(const QString &server)
    : m_server(server),
      m_name(QStringLiteral("clinora-restore-") + QUuid::createUuid().toString(QUuid::Id128))
{
    bool locked = false;
    int workstations = 0;
    try {
        // The handle lives only inside the try block, so none is left when the connection is
        // closed below.
        const QSqlDatabase db = openServerConnection(server, m_name);
        locked = tryLockServerExclusive(db);
        // Once the lock is held no workstation connects any more; one connected already but
        // without the lock (taking it again after a lost connection) still refuses the restore.
        workstations = serverWorkstations(db);
    } catch (const Error &) {
        // The destructor does not run for an object whose constructor throws, so each failing path
        // closes the connection itself.
        closeConnection(m_name);
        throw;
    }
    if (!locked || workstations > 0) {
        closeConnection(m_name);
        throw Error(serverInUseText(workstations));
    }
}

ServerRestore::~ServerRestore()
{
    // The lock goes with the connection.
    closeConnection(m_name);
}

void ServerRestore::load(const QString &databaseFile, const QStringList &examFiles,
                         const QString &oldDatabase)
{
    // A wrong archive must not cost the register it replaced. No workstation writes while the
    // lock is held, so the copy is the register the load replaces.
    const QString copy = oldDatabase + QStringLiteral(".novo");
    const QDir folder = QFileInfo(oldDatabase).dir();
    const QString oldExams = folder.filePath(QStringLiteral("ex.old"));
    const QString examsCopy = oldExams + QStringLiteral(".novo");
    // A run cut short can leave these names behind, and the copy has to start without them.
    QFile::remove(copy);
    QDir(examsCopy).removeRecursively();
    // Runs on success too, when the renames have already taken both names away and nothing is left
    // to remove.
    auto removeCopy = qScopeGuard([&copy, &examsCopy] {
        QFile::remove(copy);
        QDir(examsCopy).removeRecursively();
    });
    try {
        copyServerRegister(m_server, copy, examsCopy);
    } catch (const Error &error) {
        throw Error(QStringLiteral("Não foi possível guardar o banco de dados atual antes da "
                                   "restauração: %1\nNada foi alterado.")
                        .arg(error.message()));
    }
    replaceRegister(databaseFile, examFiles);
    if (!renameOver(copy, oldDatabase))
        throw Error(QStringLiteral("O backup foi restaurado, mas o banco de dados substituído não "
                                   "pôde ser guardado como \"%1\".")
                        .arg(oldDatabase));
    // The earlier ex.old went with the earlier med.old.
    if (!QDir(oldExams).removeRecursively() || !QDir().rename(examsCopy, oldExams)) {
        // The message sends the user to the exam copy, so the guard must not delete it; the
        // database copy has its final name by now.
        removeCopy.dismiss();
        throw Error(QStringLiteral("O backup foi restaurado, mas os arquivos de exame substituídos "
                                   "não puderam ser guardados em \"%1\"; eles estão em \"%2\".")
                        .arg(oldExams, examsCopy));
    }
}

void ServerRestore::replaceRegister(const QString &databaseFile, const QStringList &examFiles)
{
    // Fetches the connection that holds the lock, without reopening it if it is closed.
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    try {
        if (!db.transaction())
            throw DatabaseError(serverErrorText(db.lastError(), db));
        loadRegisterIntoServer(db, databaseFile, examFiles);
        if (!db.commit())
            throw DatabaseError(serverErrorText(db.lastError(), db));
    } catch (const Error &error) {
        db.rollback();
        throw Error(QStringLiteral("Não foi possível restaurar o backup: %1\nNada foi alterado: o "
                                   "banco de dados do servidor continua como estava.")
                        .arg(error.message()));
    }
}

} // namespace clinora::restore
