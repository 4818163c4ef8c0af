#pragma once

#include "database_location.h"
#include "shared_readings.h"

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
int busyTimeout();

/// Opens the PostgreSQL database of a connection string as the program's connection, and checks
/// that it is a database of this system. A server that cannot be reached, a password refused or
/// missing, and a database of another program each fail with a message that says so.
/// Raises DatabaseError.
QSqlDatabase openServerConnection(const QString &server, const QString &connectionName);

/// Opens the database as openServerConnection() does and takes the lock that every running
/// clinodesk holds (below) in the statement that opens its tables: false, with the connection
/// open, while a restore holds it. Raises DatabaseError.
bool openServerConnectionSharingLock(const QString &server, const QString &connectionName);

/// Opens a PostgreSQL database as openServerConnection() does, without looking at what it
/// holds: for the installer, which fills an empty one.
QSqlDatabase openServer(const QString &server, const QString &connectionName);

/// Opens the database wherever it lies.
QSqlDatabase openConnection(const DatabaseLocation &location, const QString &connectionName);

/// Whether a connection works on a PostgreSQL server rather than on the file.
bool onServer(const QSqlDatabase &db);

/// What went wrong on a server connection, in words the user can act on: the server gone, the
/// connection lost, busy rows, a full disk, no permission. A statement's own fault keeps the
/// engine's words.
QString serverErrorText(const QSqlError &error, const QSqlDatabase &db);

/// What went wrong on an open connection, whichever engine it runs on.
QString connectionErrorText(const QSqlError &error, const QSqlDatabase &db);

/// Whether a server connection has been lost (the server stopped, the network cut), or closed
/// after an attempt to connect again failed. Always false for the file.
bool serverConnectionLost(const QSqlDatabase &db);
/// What a command on a lost server connection is told: nothing was written, the typing stays.
QString serverLostText(const QSqlDatabase &db);
/// Why connecting to the server again failed (not answering, password refused...), saying that
/// nothing was written and the typing stays on screen.
QString serverUnreachableText(const QString &server);
/// The connection string of a workstation's sessions: named as the program's on the server, and
/// with a bounded time to connect, unless the string sets them.
QString workstationServer(const QString &server);

/// Sets up a server connection just opened: a statement waits for another workstation's lock
/// no longer than busyTimeout(), as on the file, instead of for ever. Raises DatabaseError.
void startServerSession(QSqlDatabase &db);

/// The lock on a server database that tells the programs apart, as the data folder's lock does
/// for the file: every running clinodesk holds it shared on its connection, and a restore takes
/// it exclusively. Both are taken without waiting: false when the other kind is held. A
/// session's lock goes with its connection, however the program ends.
bool tryLockServerShared(const QSqlDatabase &db);
bool tryLockServerExclusive(const QSqlDatabase &db);
/// How many sessions other than this one are workstations': those of clinodesk, and any that
/// holds the server's lock shared. Raises DatabaseError.
int serverWorkstations(const QSqlDatabase &db);

/// Runs a statement; raises DatabaseError with the database's message.
void execute(QSqlQuery &query, const QString &statement);
/// Prepares a statement and runs it with its values bound in order; raises DatabaseError.
void execute(QSqlQuery &query, const QString &statement, const QVariantList &values);

/// Closes and removes a connection opened by openConnection.
void closeConnection(const QString &connectionName);

/// The program's one connection to its database; every dataset runs on it.
class Connection {
public:
    explicit Connection(const QString &name);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setDatabasePath(const QString &path) { m_location = {path, {}}; }
    void setLocation(const DatabaseLocation &location) { m_location = location; }
    const DatabaseLocation &location() const { return m_location; }

    void connect();
    void disconnect();
    bool connected() const { return m_connected; }
    /// What the user should be told of the database found at the last connecting (users who
    /// share a login); empty when nothing.
    const QString &notice() const { return m_notice; }
    /// The open database; connects first when it is not connected yet, and connects again to a
    /// server whose connection was lost, except while a transaction is open (raises
    /// DatabaseError).
    QSqlDatabase database();
    /// The rows its datasets have read, for others that read the same; forgotten when it
    /// disconnects.
    SharedReadings &sharedReadings() { return m_readings; }

private:
    friend class Transaction;
    /// Opens a lost server connection again, with its session settings and the lock; on any
    /// failure the connection is left closed, so that the next command tries again.
    void reconnect(QSqlDatabase &db);

    QString m_name;
    DatabaseLocation m_location;
    QString m_notice;
    bool m_connected = false;
    bool m_inTransaction = false;
    SharedReadings m_readings;
};

/// A transaction on the program's connection, rolled back unless it is committed. While it is
/// open, a lost server connection is not opened again behind it: what the transaction wrote went
/// with the lost connection, and a statement on a new one would be written alone.
class Transaction {
public:
    /// Raises DatabaseError when the transaction cannot begin.
    explicit Transaction(Connection *connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// Raises DatabaseError when the database refuses it; then nothing of it was kept.
    void commit();

private:
    void end();

    Connection *m_connection;
    bool m_open = true;
};

} // namespace clinora
