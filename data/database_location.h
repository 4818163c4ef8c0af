#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace clinora {

/// Where the clinic's database lies: the file med.mdb of the data folder (the default), or a
/// PostgreSQL database that the data folder's servidor.cfg names, which several workstations
/// share.
struct DatabaseLocation {
    QString file;   ///< the database file; empty on a server
    QString server; ///< a libpq connection string; empty for the file

    bool onServer() const { return !server.isEmpty(); }
    /// How messages name it: the file's path, or the server's host and database.
    QString shown() const;
};

/// The data folder's server configuration file.
QString serverConfigPath(const QString &dataFolder);

/// Whether a data folder works on a server (it holds servidor.cfg).
bool worksOnServer(const QString &dataFolder);

/// The database of a data folder: the server that servidor.cfg names when the folder holds one,
/// med.mdb otherwise. Raises InOutError for a servidor.cfg that cannot be read and DatabaseError
/// for one that is not a usable connection string.
DatabaseLocation databaseLocation(const QString &dataFolder);

/// A connection string as servidor.cfg may hold it: libpq's "key=value" form or its URI form.
/// Raises DatabaseError naming what is wrong, and refuses a password, which belongs in libpq's
/// password file, never in a file that every workstation's user reads.
QString checkedServerConnection(const QString &text);

/// The same connection string with another database, for the installer and the tests.
QString withDatabase(const QString &connection, const QString &database);

/// The same connection string with each of settings (key, value) added where it sets no value
/// of its own.
QString withSettings(const QString &connection, const QList<QPair<QString, QString>> &settings);

/// One setting of a connection string ("host", "dbname"), as libpq reads it; empty when unset.
QString connectionSetting(const QString &connection, const QString &key);

} // namespace clinora
