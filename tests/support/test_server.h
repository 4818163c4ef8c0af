#pragma once

#include <QString>

namespace clinora {

/// The PostgreSQL cluster that CTest starts for the runs of a suite on a server: the connection
/// string of its maintenance database, from CLINORA_TEST_SERVER; empty for the runs on the file.
QString testServer();

/// A fresh, empty database in the test cluster, dropped (with whatever is still connected to it)
/// when the object goes.
class TestServerDatabase {
public:
    TestServerDatabase();
    ~TestServerDatabase();
    TestServerDatabase(const TestServerDatabase &) = delete;
    TestServerDatabase &operator=(const TestServerDatabase &) = delete;

    /// The connection string of the new database.
    const QString &connection() const { return m_connection; }

private:
    QString m_name;
    QString m_connection;
};

} // namespace clinora
