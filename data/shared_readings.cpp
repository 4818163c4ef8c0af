/*
 * Lets datasets of one connection share rows already in memory, keyed by the query text without
 * its order clause and guarded by a mark of the database's state. splitOrder gives the key and
 * changeMark the mark; publish files a reading under them, and find hands it out only while the
 * mark is equal and some dataset still owns the rows. The stores are held weakly, so an entry here
 * does not keep rows alive.
 */
#include "shared_readings.h"

#include "connection.h"
#include "errors.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

namespace clinora {

namespace {
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The handle arrives as an untyped variant, so its type name is checked before the cast.
    // Another database's driver gives null, which sends changeMark to the server query.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}
} // namespace

ReadingText splitOrder(const QString &text)
{
    // "select * from t order by nome, cod" splits into "select * from t" and {nome, cod}. With
    // "order by nome desc" nothing matches, and the whole text stays as the key with an empty
    // order.
    static const QRegularExpression order(
        QStringLiteral("^(.*\\S)\\s+order\\s+by\\s+(\\w+(?:\\s*,\\s*\\w+)*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString rows = text.simplified();
    while (rows.endsWith(u';'))
        rows = rows.chopped(1).trimmed();
    const QRegularExpressionMatch match = order.match(rows);
    if (!match.hasMatch())
        return {rows, {}};
    QStringList columns = match.captured(2).split(u',');
    for (QString &column : columns)
        column = column.trimmed();
    return {match.captured(1), columns};
}

QString changeMark(const QSqlDatabase &db)
{
    if (sqlite3 *handle = sqliteHandle(db)) {
        // The version moves when another connection commits; this one's own writes are counted.
        sqlite3_stmt *statement = nullptr;
        qlonglong version = -1;
        if (sqlite3_prepare_v2(handle, "PRAGMA data_version", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        if (version < 0)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
        return QStringLiteral("%1:%2").arg(version).arg(sqlite3_total_changes64(handle));
    }
    // Two equal snapshots of the server, with nothing in progress finished and no transaction
    // begun between them, see the same rows.
    QSqlQuery query(db);
    execute(query, QStringLiteral("SELECT pg_current_snapshot()::text"));
    return query.next() ? query.value(0).toString() : QString();
}

void SharedReadings::publish(const QString &rows, const QString &mark, const Reading &reading)
{
    m_readings.insert(rows, {reading.rows, reading.defs, reading.order, mark});
}

std::optional<SharedReadings::Reading> SharedReadings::find(const QString &rows,
                                                            const QString &mark) const
{
    const auto kept = m_readings.constFind(rows);
    if (kept == m_readings.cend() || kept->mark != mark)
        return std::nullopt;
    // Locking tests and takes ownership in one step, so the rows cannot be freed between the check
    // and the return.
    std::shared_ptr<RowStore> stored = kept->rows.lock();
    if (!stored)
        return std::nullopt;
    return Reading{std::move(stored), kept->defs, kept->order};
}

} // namespace clinora
