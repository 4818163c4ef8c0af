#pragma once

#include <QString>

namespace clinora {

/// Lets every file and folder that this process creates from now on keep its group's read and
/// write permissions, whatever the user's file-creation mask takes from the group (Linux; nothing
/// elsewhere). The data folder is shared by the members of one group: what one of them creates
/// there (a restored database, a configuration file, an exam) must stay usable by the others.
/// Nothing is widened for users outside the group.
void shareNewFilesWithGroup();

/// Gives a file the permissions of a file newly created by this process. A copy takes the
/// permissions of its source, which may be private to the user who copied it. False when they
/// cannot be changed.
bool giveNewFilePermissions(const QString &path);

} // namespace clinora
