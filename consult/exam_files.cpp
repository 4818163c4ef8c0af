#include "exam_files.h"

#include "connection.h"
#include "errors.h"
#include "schema.h"
#include "snapshot.h"

#include <QFile>
#include <QSqlQuery>
#include <QVariantList>

namespace clinora {

namespace {
/// Runs a statement with its values bound in order; raises DatabaseError.
QSqlQuery run(Connection *connection, const QString &statement, const QVariantList &values)
{
    QSqlQuery query(connection->database());
    query.setForwardOnly(true);
    execute(query, statement, values);
    return query;
}

bool anyRow(Connection *connection, const QString &statement, const QVariantList &values)
{
    return run(connection, statement, values).next();
}
} // namespace

bool examFilesOnServer(Connection *connection)
{
    return onServer(connection->database());
}

bool examRowNames(Connection *connection, const QString &name)
{
    // The bare name itself, or a path ending in it after either separator. Both engines fold
    // the letters of lower() as their collation of names does.
    const QString tail = QStringLiteral("lower(substr(arquivo, length(arquivo) - ?)) = lower(?)");
    return anyRow(connection,
                  QStringLiteral("SELECT 1 FROM Exames WHERE arquivo = ? OR %1 OR %1").arg(tail),
                  {name, name.size(), u'/' + name, name.size(), u'\\' + name});
}

bool serverHoldsExamFile(Connection *connection, const QString &name)
{
    return anyRow(connection,
                  QStringLiteral("SELECT 1 FROM %1 WHERE arquivo = ?").arg(ServerExamFiles),
                  {name});
}

std::optional<QByteArray> serverExamFile(Connection *connection, const QString &stored)
{
    QSqlQuery query =
        run(connection,
            QStringLiteral("SELECT conteudo FROM %1 WHERE arquivo = ?").arg(ServerExamFiles),
            {bareFileName(stored)});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toByteArray();
}

void storeServerExamFile(Connection *connection, const QString &name, const QByteArray &contents)
{
    run(connection,
        QStringLiteral("INSERT INTO %1 (arquivo, conteudo) VALUES (?, ?)").arg(ServerExamFiles),
        {name, contents});
}

void removeExamFile(Connection *connection, const QString &stored, const QString &dataFolder)
{
    const QString name = bareFileName(stored);
    if (name.isEmpty())
        return;
    if (examFilesOnServer(connection)) {
        if (!examRowNames(connection, name))
            run(connection, QStringLiteral("DELETE FROM %1 WHERE arquivo = ?").arg(ServerExamFiles),
                {name});
        return;
    }
    try {
        if (examRowNames(connection, name))
            return;
    } catch (const Error &) {
        // The exam is gone already; whether another one names its file is not known, so the
        // file stays.
        return;
    }
    QFile::remove(locatedExamFile(stored, dataFolder));
}

} // namespace clinora
