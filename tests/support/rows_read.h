#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QString>
#include <cstdio>

struct sqlite3;
struct pg_conn;

namespace clinora {

/// Counts the rows a connection reads from the database by statements that read a table ("from
/// <table>"), as the engine hands them over: SQLite's statement steps on the file, the server's
/// data rows on the wire. From its construction to its end.
class RowsRead {
public:
    RowsRead(const QSqlDatabase &db, const QString &table);
    ~RowsRead();
    RowsRead(const RowsRead &) = delete;
    RowsRead &operator=(const RowsRead &) = delete;

    int count();

private:
    static int onSqliteTrace(unsigned type, void *context, void *statement, void *);
    int serverRowsRead();
    bool readsTable(const QString &statement) const;

    QRegularExpression m_readsTable;
    sqlite3 *m_sqlite = nullptr;
    pg_conn *m_server = nullptr;
    std::FILE *m_trace = nullptr;
    int m_sqliteRows = 0;
};

} // namespace clinora
