#pragma once

#include <QString>

class QSqlQuery;

namespace clinora {

/// Creates a data folder as a fresh installation leaves it: med.mdb with the whole schema, the
/// user "admin" of level 1 whose password is set at first run, an empty clinica table,
/// setup.cfg holding 1, cont.cfg holding 0 and the folder "ex". Refuses (InOutError) to touch a
/// folder that already holds a database.
void createDataFolder(const QString &folder);

/// Adds the user "admin" of level 1, its password locked until the first run sets it.
void addLockedAdmin(QSqlQuery &query);

/// Writes setup.cfg (1) and cont.cfg (0) into a data folder that lacks them.
void writeMissingConfigFiles(const QString &folder);

/// The number of a group of the system's users. Raises InOutError when there is no such group
/// (or, on Windows, where the data folder is not shared through a group).
unsigned groupId(const QString &group);

/// Gives a data folder and everything in it to a group whose members all use the programs, and to
/// nobody else: folders rwxrws--- (the set-group-id bit makes what is created in them belong to the
/// group), files rw-rw----. Raises InOutError when an entry cannot be changed.
void shareDataFolder(const QString &folder, unsigned group);

} // namespace clinora
