#pragma once

#include <QSqlDatabase>
#include <QString>

namespace clinora {

/// The path of the database file in a data folder.
QString databasePath(const QString &dataFolder);

/// Opens med.mdb as the program's one connection (shared with other processes, no password, no
/// prompt; waits on a busy database instead of failing). Never creates a missing file; a file
/// that is not a database of this system fails with a clear message. Raises DatabaseError.
QSqlDatabase openConnection(const QString &path, const QString &connectionName);

/// Closes and removes a connection opened by openConnection.
void closeConnection(const QString &connectionName);

} // namespace clinora
