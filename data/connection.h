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
