#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace clinora {

class RowStore;

/// A SELECT run straight on the connection's SQLite handle, its rows read into a RowStore
/// without the SQL driver's QVariant per value: on a large register most of the time of
/// reading the rows went there. Each value arrives with the type, value and null-ness the
/// driver gives it (a NULL as a null text, whole numbers as qlonglong), so a dataset cannot tell
/// which way its rows came.
///
/// Anything it does not handle the way the driver does (another database engine, a parameter of
/// another kind, an error) makes it give up; the caller then reads through QSqlQuery, which
/// reports the error as it always did.
class SqliteRows {
public:
    /// Prepares the text; ready() says whether it worked.
    SqliteRows(const QSqlDatabase &db, const QString &text);
    ~SqliteRows();
    SqliteRows(const SqliteRows &) = delete;
    SqliteRows &operator=(const SqliteRows &) = delete;

    bool ready() const { return m_statement != nullptr; }
    /// Binds a named parameter (":name"); false when its kind is not one this reader binds.
    bool bind(const QString &name, const QVariant &value);
    /// The result's column names, as the driver names them.
    QStringList columnNames() const;
    /// Appends every row, the value of result column source[i] as the store's column i; false
    /// when a step fails (the store then holds the rows read so far).
    bool readInto(RowStore &rows, const std::vector<int> &source);

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace clinora
