/*
 * Builds a throwaway data folder and gives tests the same operations whether its database is a
 * local file or lies on the test server; testServer() decides which at construction. Seeding,
 * checking and exam files on the server go through one connection, opened at first use under a
 * name of the object's own. A failed SQL statement raises std::runtime_error, which stops the
 * test.
 */
#include "test_data_folder.h"

#include "connection.h"
#include "data_folder_setup.h"
#include "folders.h"
#include "server_setup.h"
#include "sql_dialect.h"
#include "test_server.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

namespace clinora {

// Qt keeps connections in a registry by name, so a random name keeps two folders alive at once
// from sharing one.
TestDataFolder::TestDataFolder()
    : m_connectionName(QStringLiteral("test-") + QUuid::createUuid().toString())
{
    if (testServer().isEmpty()) {
        createDataFolder(m_dir.path());
    } else {
        m_server = std::make_unique<TestServerDatabase>();
        createServerDataFolder(m_dir.path(), m_server->connection());
    }
    // Comes last, so the program is pointed at the folder only once it has been set up.
    setDataFolder(m_dir.path());
}

TestDataFolder::~TestDataFolder()
{
    // This runs before the members are destroyed, so the connection is closed before the server
    // database and the directory go. A test that never called database() has nothing to close.
    if (QSqlDatabase::contains(m_connectionName))
        closeConnection(m_connectionName);
}

QString TestDataFolder::file(const QString &name) const
{
    return joinPath(m_dir.path(), name);
}

DatabaseLocation TestDataFolder::location() const
{
    return databaseLocation(m_dir.path());
}

QSqlDatabase TestDataFolder::database()
{
    if (QSqlDatabase::contains(m_connectionName))
        return QSqlDatabase::database(m_connectionName);
    return openConnection(location(), m_connectionName);
}

void TestDataFolder::exec(const QString &statement)
{
    QSqlQuery query(database());
    if (!query.exec(statement))
        throw std::runtime_error(query.lastError().text().toStdString());
}

void TestDataFolder::refuseWrites(const QString &event, const QString &message,
                                  bool onlyWhileRefusing)
{
    // Id128 writes the UUID as 32 hex digits without braces or hyphens, so the name is valid
    // unquoted; being unique, it lets several refusals stand side by side.
    const QString name = QStringLiteral("recusa_") + QUuid::createUuid().toString(QUuid::Id128);
    const QString refusing = QStringLiteral("EXISTS (SELECT 1 FROM Recusa)");
    if (!onServer()) {
        // For "INSERT ON Exames" this reads CREATE TRIGGER recusa_... BEFORE INSERT ON Exames,
        // with a WHEN clause when the refusal is conditional. The message goes into the SQL
        // literal as it is, so it must hold no single quote.
        exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                 .arg(name, event,
                      onlyWhileRefusing ? QStringLiteral("WHEN ") + refusing : QString(), message));
        return;
    }
    // PostgreSQL triggers call a function, so the refusal takes two statements, the function
    // first; the condition moves into its body as an IF.
    const QString raise = QStringLiteral("RAISE EXCEPTION '%1';").arg(message);
    // A row trigger that returns NULL would skip the write it lets through.
    exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %2 "
                        "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$")
             .arg(name, onlyWhileRefusing
                            ? QStringLiteral("IF %1 THEN %2 END IF;").arg(refusing, raise)
                            : raise));
    // The trigger and its function share one name.
    exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 FOR EACH ROW EXECUTE FUNCTION %1()")
             .arg(name, event));
}

QString TestDataFolder::scalar(const QString &statement)
{
    QSqlQuery query(database());
    if (!query.exec(statement))
        throw std::runtime_error(query.lastError().text().toStdString());
    // Dates and times read as the file holds them, whichever engine the folder is on.
    return query.next() ? datasetValue(query.value(0)).toString() : QString();
}

QByteArray TestDataFolder::readFile(const QString &name) const
{
    QFile f(file(name));
    // A file that cannot be opened gives the same empty result as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestDataFolder::writeFile(const QString &name, const QByteArray &content) const
{
    QFile f(file(name));
    // Replaces earlier content. QFile creates the file but not its folder, which must already
    // exist.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    f.write(content);
}

QString TestDataFolder::keepExamFile(const QString &name, const QByteArray &content)
{
    if (!onServer()) {
        writeFile(QStringLiteral("ex/") + name, content);
        return file(QStringLiteral("ex/") + name);
    }
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT INTO arquivos_exames (arquivo, conteudo) VALUES (?, ?)"));
    query.addBindValue(name);
    // Bound as a value, so binary content needs no quoting.
    query.addBindValue(content);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    return name;
}

// Takes the bare name given to keepExamFile, not the path it returns for a local folder. Removing
// a file that is not there passes silently on either engine.
void TestDataFolder::removeExamFile(const QString &name)
{
    if (!onServer()) {
        QFile::remove(file(QStringLiteral("ex/") + name));
        return;
    }
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM arquivos_exames WHERE arquivo = ?"));
    query.addBindValue(name);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

} // namespace clinora
