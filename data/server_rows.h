#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

struct pg_conn;
struct pg_result;

namespace clinora {

class RowStore;
struct ColumnOrigin;

/// Reads a query's rows from a PostgreSQL server straight into a RowStore through libpq, a row at
/// a time as the server sends them, each value converted as datasetValue() converts what the SQL
/// driver reads, without a value object of the driver in between.
class ServerRows {
public:
    /// Takes the text; ready() says whether this reader can run it on this connection.
    ServerRows(const QSqlDatabase &db, const QString &text);
    /// Cancels and drains a result not read to its end, so that the connection is free again.
    ~ServerRows();
    ServerRows(const ServerRows &) = delete;
    ServerRows &operator=(const ServerRows &) = delete;

    bool ready() const { return m_conn != nullptr; }
    /// Gives a named parameter (":name") its value; false when its kind is not one this reader
    /// sends as the driver would.
    bool bind(const QString &name, const QVariant &value);
    /// Sends the query and waits for its first row. False, with nothing read, when the result
    /// holds a kind of value this reader does not convert as the driver does, or the query could
    /// not be sent; raises DatabaseError on an error the server reports.
    bool start();
    /// The result's column names, as the driver names them (after start()).
    QStringList columnNames() const;
    /// The table column behind each result column, from the session's catalog (after start(),
    /// which reads the catalog first when the session has none yet); false when a column comes
    /// from a table the catalog does not know (created or changed since it was read).
    bool columnOrigins(std::vector<ColumnOrigin> &origins) const;
    /// Appends every row, the value of result column source[i] as the store's column i. Raises
    /// DatabaseError on an error the server reports (the store then holds the rows read so far).
    void readInto(RowStore &rows, const std::vector<int> &source);

    /// The columns of a query's result as describe() learnt them.
    struct Description {
        /// False: not learnt (a query this could not send, or a column the catalog does not
        /// know); the usual way is left to learn it.
        bool described = false;
        QStringList names;
        std::vector<ColumnOrigin> origins;
        /// The server's refusal, in the words serverErrorText() gives it; empty when it ran.
        QString error;
    };
    /// Sends several queries, bound and not started, together (libpq's pipeline, each with a
    /// synchronisation point of its own, so that one refused leaves the others as they are) and
    /// learns the columns of each result in one round trip for them all. Meant for queries
    /// limited to no rows. Raises DatabaseError on a lost connection.
    static std::vector<Description> describe(const std::vector<ServerRows *> &queries);

private:
    /// Appends the value of a row of the current result's field as the store's column.
    void appendValue(RowStore &rows, int row, int column, int field);
    void finish();
    [[noreturn]] void fail(pg_result *result);

    QSqlDatabase m_db;
    pg_conn *m_conn = nullptr;
    QByteArray m_text;
    /// The parameter's name at each place, in the order of the numbers.
    QStringList m_names;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_nulls;
    /// The server's type of each result column.
    std::vector<unsigned> m_types;
    pg_result *m_result = nullptr;
    bool m_running = false;
};

/// Runs an INSERT ... RETURNING with its values (in place of its '?', in order) through libpq in
/// one round trip, where the driver's prepared statement takes three, and gives the first column
/// of the row it returns. False, with nothing sent, when the connection is busy or a value's kind
/// is not one this sends as the driver would. Raises DatabaseError.
bool insertOnServer(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                    QVariant &returned);

} // namespace clinora
