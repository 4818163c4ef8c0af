#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace clinora {

/// A fresh data folder in a temporary directory, set up as the installer leaves it, and set as
/// the program's data folder while the object lives.
class TestDataFolder {
public:
    TestDataFolder();
    ~TestDataFolder();

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const;
    /// A connection of the test's own to the folder's med.mdb, for seeding and checking rows.
    QSqlDatabase database();
    /// Runs one statement on the test's connection; fails the test on an error.
    void exec(const QString &statement);
    /// The first column of the first row of a query, as text.
    QString scalar(const QString &statement);
    /// The whole content of a file.
    QByteArray readFile(const QString &name) const;
    void writeFile(const QString &name, const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
    QString m_connectionName;
};

} // namespace clinora
