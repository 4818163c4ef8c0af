#include "server_snapshot.h"

#include "agenda_schema.h"
#include "connection.h"
#include "errors.h"
#include "folders.h"
#include "schema.h"
#include "snapshot.h"
#include "sql_dialect.h"
#include "user_logins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace clinora {

namespace {
// How many rows go into one INSERT, and how many rows or files are copied between two
// questions to keepGoing (a multiple of the first).
constexpr int RowsPerInsert = 100;
constexpr int RowsPerQuestion = 500;

/// The name of a connection of the copy's own, closed with the object: declared before the
/// QSqlDatabase handles on it, so that they are gone by then.
class OwnConnection {
public:
    explicit OwnConnection(const QString &purpose)
        : m_name(purpose + QUuid::createUuid().toString(QUuid::Id128))
    {
    }
    ~OwnConnection()
    {
        if (QSqlDatabase::contains(m_name))
            closeConnection(m_name);
    }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;

    const QString &name() const { return m_name; }

private:
    QString m_name;
};

/// Runs a prepared statement with the values bound to it; raises DatabaseError.
void executePrepared(QSqlQuery &query)
{
    if (!query.exec())
        throw DatabaseError(databaseErrorText(query));
}

QSqlDatabase openFile(const QString &path, const QString &connectionName, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        throw DatabaseError(databaseErrorText(db.lastError(), path));
    return db;
}

/// The columns of a table that a copy takes from a database: those of this system it has,
/// except the name order, which the receiving database keeps itself.
QStringList copiedColumns(const QSqlDatabase &from, const QString &table)
{
    QStringList columns;
    for (const TableColumn &column : tableColumns(from, table)) {
        if (!declaredType(table, column.name).isEmpty() && !addedByUpgrade(table, column.name))
            columns.append(column.name);
    }
    return columns;
}

QString quotedList(const QSqlDatabase &db, const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(quotedName(db, name));
    return quoted.join(QStringLiteral(", "));
}

/// A value as the other database takes it: dates and times as ISO text, and an exam's file by
/// its bare name, which is how the server names it and how a data folder's "ex" holds it.
QVariant copiedValue(const QString &table, const QString &column, const QVariant &value)
{
    if (!value.isNull() && table == u"Exames" &&
        column.compare(u"arquivo", Qt::CaseInsensitive) == 0)
        return bareFileName(value.toString());
    return datasetValue(value);
}

/// An INSERT of a number of rows into the given columns of a table.
QString insertStatement(const QSqlDatabase &db, const QString &table, const QStringList &columns,
                        qsizetype rows)
{
    QStringList placeholders;
    placeholders.fill(QStringLiteral("?"), columns.size());
    QStringList values;
    values.fill(u'(' + placeholders.join(QStringLiteral(", ")) + u')', rows);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(quotedName(db, table), quotedList(db, columns), values.join(QStringLiteral(", ")));
}

/// Raises DatabaseError naming the table, whose rows the message alone would not name.
void insertRows(QSqlQuery &insert, const QString &table, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        insert.bindValue(i, values[i]);
    if (!insert.exec())
        throw DatabaseError(QStringLiteral("os registros da tabela %1 não puderam ser gravados "
                                           "(%2)")
                                .arg(table, databaseErrorText(insert)));
}

/// Copies every row of a table into the same table of another database, reading one row at a
/// time and writing them by the hundred: a server takes a statement per round trip. False when
/// keepGoing answered false.
bool copyRows(const QSqlDatabase &from, const QSqlDatabase &to, const QString &table,
              const std::function<bool()> &keepGoing)
{
    const QStringList columns = copiedColumns(from, table);
    if (columns.isEmpty())
        return true; // a table that a database of an earlier version does not have yet
    QSqlQuery rows(from);
    // Forward only: the server hands the rows over one at a time instead of all at once.
    rows.setForwardOnly(true);
    execute(rows, QStringLiteral("SELECT %1 FROM %2")
                      .arg(quotedList(from, columns), quotedName(from, table)));
    QSqlQuery insert(to);
    if (!insert.prepare(insertStatement(to, table, columns, RowsPerInsert)))
        throw DatabaseError(databaseErrorText(insert));
    QVariantList pending;
    for (int count = 1; rows.next(); ++count) {
        for (int i = 0; i < columns.size(); ++i)
            pending.append(copiedValue(table, columns[i], rows.value(i)));
        if (count % RowsPerInsert != 0)
            continue;
        insertRows(insert, table, pending);
        pending.clear();
        if (count % RowsPerQuestion == 0 && keepGoing && !keepGoing())
            return false;
    }
    if (rows.lastError().isValid())
        throw DatabaseError(databaseErrorText(rows));
    if (!pending.isEmpty()) {
        QSqlQuery last(to);
        if (!last.prepare(insertStatement(to, table, columns, pending.size() / columns.size())))
            throw DatabaseError(databaseErrorText(last));
        insertRows(last, table, pending);
    }
    return true;
}

bool usableFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u"..";
}

/// Writes each exam file the server keeps into a folder. False when keepGoing answered false.
bool writeExamFiles(const QSqlDatabase &server, const QString &folder,
                    const std::function<bool()> &keepGoing)
{
    if (!QDir().mkpath(folder))
        throw InOutError(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
    QSqlQuery files(server);
    files.setForwardOnly(true);
    execute(files, QStringLiteral("SELECT arquivo, conteudo FROM %1").arg(ServerExamFiles));
    while (files.next()) {
        const QString name = bareFileName(files.value(0).toString());
        // No row can name a file by such a name.
        if (!usableFileName(name))
            continue;
        const QByteArray content = files.value(1).toByteArray();
        QFile file(joinPath(folder, name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
            !file.flush())
            throw InOutError(QStringLiteral("Não foi possível gravar o arquivo de exame \"%1\": %2")
                                 .arg(file.fileName(), file.errorString()));
        if (keepGoing && !keepGoing())
            return false;
    }
    if (files.lastError().isValid())
        throw DatabaseError(databaseErrorText(files));
    return true;
}

/// Moves the numbering of every key past the largest key the table holds, and the exam numbers
/// past the largest number an exam's file is named by ("12.pdf").
void moveNumberingPastRestored(const QSqlDatabase &server)
{
    QSqlQuery query(server);
    for (const QString &table : schemaTables()) {
        for (const TableColumn &column : tableColumns(server, table)) {
            if (!column.primaryKey)
                continue;
            execute(query, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                          "coalesce(max(%3), 0) + 1, false) FROM %1")
                               .arg(quotedName(server, table), column.name,
                                    quotedName(server, column.name)));
        }
    }
    execute(query,
            QStringLiteral("SELECT setval('%1', coalesce(max(substring(nome COLLATE "
                           "\"C\" FROM '^([0-9]{1,18})(\\.|$)')::bigint), 0) + 1, false) FROM "
                           "(SELECT arquivo AS nome FROM %2 UNION ALL SELECT arquivo FROM "
                           "exames) AS nomes")
                .arg(ServerExamNumbers, ServerExamFiles));
}

void storeExamFiles(const QSqlDatabase &server, const QStringList &examFiles)
{
    QSqlQuery insert(server);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (arquivo, conteudo) VALUES (?, ?) ON "
                                       "CONFLICT (arquivo) DO UPDATE SET conteudo = "
                                       "EXCLUDED.conteudo")
                            .arg(ServerExamFiles)))
        throw DatabaseError(databaseErrorText(insert));
    for (const QString &path : examFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw InOutError(QStringLiteral("Não foi possível ler o arquivo de exame \"%1\": %2")
                                 .arg(path, file.errorString()));
        QByteArray content = file.readAll();
        // An empty file is empty bytes, never NULL.
        if (content.isNull())
            content = QByteArray("");
        insert.bindValue(0, bareFileName(path));
        insert.bindValue(1, content);
        executePrepared(insert);
    }
}
} // namespace

bool copyServerRegister(const QString &server, const QString &databaseFile,
                        const QString &examFolder, const std::function<bool()> &keepGoing)
{
    if (QFileInfo::exists(databaseFile))
        throw InOutError(QStringLiteral("O arquivo \"%1\" já existe.").arg(databaseFile));
    const OwnConnection fileConnection(QStringLiteral("clinora-copy-file-"));
    const OwnConnection serverConnection(QStringLiteral("clinora-copy-server-"));
    QSqlDatabase from = openServerConnection(server, serverConnection.name());
    QSqlDatabase to = openFile(databaseFile, fileConnection.name(), false);
    QSqlQuery fromQuery(from);
    QSqlQuery toQuery(to);
    // One state of the register, whatever the workstations commit while it is read.
    execute(fromQuery,
            QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    for (const QString &statement : schemaStatements())
        execute(toQuery, statement);
    execute(toQuery, QStringLiteral("BEGIN"));
    for (const QString &table : schemaTables()) {
        if (!copyRows(from, to, table, keepGoing))
            return false;
    }
    if (!examFolder.isEmpty() && !writeExamFiles(from, examFolder, keepGoing))
        return false;
    execute(fromQuery, QStringLiteral("COMMIT"));
    // The name order is filled in once, and its triggers keep it from then on; the indexes are
    // built once over the rows copied.
    for (const QString &statement : nameOrderUpdates(QString()) + nameOrderStatements() +
                                        lookupIndexStatements() + agendaRuleStatements())
        execute(toQuery, statement);
    makeLoginsUnique(to);
    execute(toQuery, QStringLiteral("COMMIT"));
    return true;
}

void loadRegisterIntoServer(QSqlDatabase &server, const QString &databaseFile,
                            const QStringList &examFiles)
{
    const OwnConnection fileConnection(QStringLiteral("clinora-load-file-"));
    QSqlDatabase from = openFile(databaseFile, fileConnection.name(), true);
    QSqlQuery serverQuery(server);
    for (const QString &table : schemaTables())
        execute(serverQuery, QStringLiteral("DELETE FROM %1").arg(quotedName(server, table)));
    // A register of an earlier version may have users who share a login: it comes over as it
    // is, and each workstation says which logins to change until they differ. Only then is the
    // index dropped, which a role that does not own the tables may not do.
    if (!sharedLogins(from).isEmpty())
        dropLoginIndex(server);
    // The server keeps exactly the archive's exam files: one that no restored row names could
    // be neither opened nor deleted from the program.
    execute(serverQuery, QStringLiteral("DELETE FROM %1").arg(ServerExamFiles));
    QSqlQuery fromQuery(from);
    // One state of the file, should another program write to it meanwhile.
    execute(fromQuery, QStringLiteral("BEGIN"));
    const QStringList present = from.tables();
    for (const QString &table : schemaTables()) {
        // An archive made before the appointment book has none to bring.
        if (present.contains(table, Qt::CaseInsensitive) || !tableAddedByUpgrade(table))
            copyRows(from, server, table, {});
    }
    execute(fromQuery, QStringLiteral("COMMIT"));
    storeExamFiles(server, examFiles);
    moveNumberingPastRestored(server);
    makeLoginsUnique(server);
}

} // namespace clinora
