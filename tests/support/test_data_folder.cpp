/*
 * Builds a data folder, points the program at it and gives the test its own way into the database
 * and files. The connection opens on first use and is then shared by exec and scalar, which throw
 * when a statement fails.
 */
#include "test_data_folder.h"

#include "connection.h"
#include "data_folder_setup.h"
#include "folders.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

namespace clinora {

// Qt connection names are shared by the whole process, so a fresh UUID keeps two folders from
// meeting on one connection.
TestDataFolder::TestDataFolder()
    : m_connectionName(QStringLiteral("test-") + QUuid::createUuid().toString())
{
    createDataFolder(m_dir.path());
    setDataFolder(m_dir.path());
}

TestDataFolder::~TestDataFolder()
{
    // Closed here, if it was ever opened, because m_dir removes the directory right after this
    // body.
    if (QSqlDatabase::contains(m_connectionName))
        closeConnection(m_connectionName);
}

QString TestDataFolder::file(const QString &name) const
{
    return joinPath(m_dir.path(), name);
}

QSqlDatabase TestDataFolder::database()
{
    if (QSqlDatabase::contains(m_connectionName))
        return QSqlDatabase::database(m_connectionName);
    return openConnection(databasePath(m_dir.path()), m_connectionName);
}

void TestDataFolder::exec(const QString &statement)
{
    QSqlQuery query(database());
    if (!query.exec(statement))
        throw std::runtime_error(query.lastError().text().toStdString());
}

QString TestDataFolder::scalar(const QString &statement)
{
    QSqlQuery query(database());
    if (!query.exec(statement))
        throw std::runtime_error(query.lastError().text().toStdString());
    return query.next() ? query.value(0).toString() : QString();
}

QByteArray TestDataFolder::readFile(const QString &name) const
{
    QFile f(file(name));
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestDataFolder::writeFile(const QString &name, const QByteArray &content) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    f.write(content);
}

} // namespace clinora
