/*
 * Creates and drops PostgreSQL databases for tests, sending one statement at a time over a
 * short-lived connection to the server named in the environment. A database lives as long as the
 * object that made it, which also keeps the connection string for reaching it.
 */
#include "test_server.h"

#include "database_location.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

namespace clinora {

namespace {
/// Runs one statement on the cluster's maintenance database.
void onCluster(const QString &statement)
{
    const QString name = QStringLiteral("cluster-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(testServer());
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery query(db);
        if (!query.exec(statement))
            throw std::runtime_error(query.lastError().text().toStdString());
    }
    // Qt wants no handle of a connection left when it is removed, so db and query end with the
    // block above.
    QSqlDatabase::removeDatabase(name);
}
} // namespace

QString testServer()
{
    return qEnvironmentVariable("CLINORA_TEST_SERVER");
}

TestServerDatabase::TestServerDatabase()
    : m_name(QStringLiteral("teste_") + QUuid::createUuid().toString(QUuid::Id128))
{
    // Id128 writes the UUID as 32 hexadecimal digits without braces or hyphens, so the name needs
    // no quoting in SQL.
    onCluster(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    m_connection = withDatabase(testServer(), m_name);
}

TestServerDatabase::~TestServerDatabase()
{
    try {
        onCluster(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_name));
    } catch (const std::exception &error) {
        qWarning("%s", error.what());
    }
}

} // namespace clinora
