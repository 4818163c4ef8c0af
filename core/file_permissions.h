#pragma once

#include <QString>

namespace clinora {

/// Whether a data folder is shared by the members of its group: as the package makes it (the
/// set-group-id bit: what is created in it belongs to its group), or made writable by its group
/// by hand. Always false on Windows.
bool dataFolderIsShared(const QString &dataFolder);

/// Decides who may use the files and folders that this process creates from now on, whatever
/// the user's file-creation mask allows: the owner and the data folder's group when the folder is
/// shared (files rw-rw----), the owner alone otherwise (rw-------), so that a data folder made by
/// hand or for one user is never readable by every user of the machine (Linux; nothing
/// elsewhere).
void useDataFolderPermissions(const QString &dataFolder);

/// Gives a file the permissions of a file newly created by this process. A copy takes the
/// permissions of its source, which may be private to the user who copied it. False when they
/// cannot be changed.
bool giveNewFilePermissions(const QString &path);

/// Gives a backup archive its permissions: readable by the owner alone, or also by the data
/// folder's group when that is shared; nobody else reads the patients' records in it. False
/// when they cannot be changed (a file system without Unix permissions).
bool giveArchivePermissions(const QString &archive, const QString &dataFolder);

} // namespace clinora
