#pragma once

#include "database_location.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace clinora {

class TestServerDatabase;

/// A fresh data folder in a temporary directory, set up as the installer leaves it, and set as
/// the program's data folder while the object lives. On the runs on a server, its database is a
/// fresh one in the test cluster, named by the folder's servidor.cfg.
class TestDataFolder {
public:
    TestDataFolder();
    ~TestDataFolder();

    QString path() const { return m_dir.path(); }
    /// Whether the folder's database lies on the test cluster.
    bool onServer() const { return m_server != nullptr; }
    QString file(const QString &name) const;
    /// The folder's database: med.mdb, or its database on the test cluster.
    DatabaseLocation location() const;
    /// A connection of the test's own to the folder's database, for seeding and checking rows.
    QSqlDatabase database();
    /// Runs one statement on the test's connection; fails the test on an error.
    void exec(const QString &statement);
    /// Makes the database refuse a kind of write with a message, as another program's rule
    /// would: event is "INSERT ON Exames" and the like; the refusal holds only while the table
    /// Recusa has a row when onlyWhileRefusing is set.
    void refuseWrites(const QString &event, const QString &message, bool onlyWhileRefusing = false);
    /// The first column of the first row of a query, as text.
    QString scalar(const QString &statement);
    /// The whole content of a file.
    QByteArray readFile(const QString &name) const;
    void writeFile(const QString &name, const QByteArray &content) const;
    /// Keeps an exam's file where the folder's engine keeps them: in the "ex" folder, or on the
    /// server. Returns what an exam's row names it by (the path, or the bare name on a server).
    QString keepExamFile(const QString &name, const QByteArray &content);
    /// Takes away an exam's file kept by keepExamFile.
    void removeExamFile(const QString &name);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestServerDatabase> m_server;
    QString m_connectionName;
};

} // namespace clinora
