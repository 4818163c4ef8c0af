#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace clinora {

/// The path of the database file in a data folder.
QString databasePath(const QString &dataFolder);

/// Opens med.mdb as the program's one connection (shared with other processes, no password, no
/// prompt; waits on a busy database instead of failing). Never creates a missing file; a file
/// that is not a database of this system fails with a clear message. Raises DatabaseError.
QSqlDatabase openConnection(const QString &path, const QString &connectionName);

/// What went wrong with the database file at `path`, in words the user can act on: busy with
/// another workstation, protected against writing, missing, damaged or not a database of this
/// system. A statement's own fault keeps the engine's words.
QString databaseErrorText(const QSqlError &error, const QString &path);
/// The same for the last failure of a query, naming the file of the connection it ran on.
QString databaseErrorText(const QSqlQuery &query);

/// How long a statement waits for another process's lock before it fails (10 s unless set).
void setBusyTimeout(int milliseconds);

/// Closes and removes a connection opened by openConnection.
void closeConnection(const QString &connectionName);

/// The program's one connection to med.mdb; every dataset runs on it.
class Connection {
public:
    explicit Connection(const QString &name);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setDatabasePath(const QString &path) { m_path = path; }
    const QString &databasePath() const { return m_path; }

    void connect();
    void disconnect();
    bool connected() const { return m_connected; }
    /// The open database; connects first when it is not connected yet (raises DatabaseError).
    QSqlDatabase database();

private:
    QString m_name;
    QString m_path;
    bool m_connected = false;
};

} // namespace clinora
