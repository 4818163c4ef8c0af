#pragma once

#include <QFileDevice>
#include <QString>

namespace clinora {

/// Writes what the system still holds of a file, or of a folder's list of names, to the disk.
/// False when it cannot be opened or flushed.
bool syncToDisk(const QString &path);

/// Writes what an open file holds to the disk through its own handle, which is the one that
/// hears of a write the disk failed (a sync through another handle may not). For a QSaveFile,
/// call it before commit, which does not report a failed sync. False on failure.
bool syncToDisk(QFileDevice &file);

/// Gives an existing file a second name in the same file system (a hard link). False when the
/// name exists or the file system has no such links.
bool addHardLink(const QString &file, const QString &link);

/// Renames a file, replacing a file of the new name in one step, so that the name never stands
/// empty. False on failure.
bool renameOver(const QString &from, const QString &to);

} // namespace clinora
