#pragma once

#include <QString>
#include <QStringList>

namespace clinora::restore {

/// The register of a server database replaced with a backup's. Every running clinodesk holds the
/// server's lock shared; the restore holds it exclusively from the start, so that the register is
/// never replaced under a workstation, and no workstation starts until the restore is over.
class ServerRestore {
public:
    /// Opens the server database and takes its lock. Raises Error naming how many workstations
    /// have the program open, or why the server cannot be used; nothing is changed then.
    explicit ServerRestore(const QString &server);
    ~ServerRestore();
    ServerRestore(const ServerRestore &) = delete;
    ServerRestore &operator=(const ServerRestore &) = delete;

    /// Replaces the register with that of a database file of this system and its exam files, in
    /// one transaction, and keeps the replaced register as a database file at oldDatabase and its
    /// exam files in the folder "ex.old" beside it, as a data folder keeps its replaced med.mdb
    /// and ex. Raises Error, leaving the server, oldDatabase and "ex.old" as they were.
    void load(const QString &databaseFile, const QStringList &examFiles,
              const QString &oldDatabase);

private:
    void replaceRegister(const QString &databaseFile, const QStringList &examFiles);

    QString m_server;
    QString m_name;
};

/// Why a restore cannot take the server's lock: the workstations that hold it, or another
/// restore when none does.
QString serverInUseText(int workstations);

} // namespace clinora::restore
