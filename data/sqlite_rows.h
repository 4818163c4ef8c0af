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

/// The table column a result column reads; both empty for a computed column.
struct ColumnOrigin {
    QString table;
    QString column;
};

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
    /// The table column behind a result column.
    ColumnOrigin columnOrigin(int column) const;
    /// Appends every row, the value of result column source[i] as the store's column i; false
    /// when a step fails (the store then holds the rows read so far).
    bool readInto(RowStore &rows, const std::vector<int> &source);

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace clinora
