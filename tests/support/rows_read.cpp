/*
 * Counts the rows of one table that a connection reads, by listening to the engine instead of
 * asking the program. The constructor tells the engine from the type of the driver's native
 * handle. On SQLite a callback raises m_sqliteRows as rows arrive; on a server libpq writes its
 * protocol trace to a temporary file, which count() parses. Both ways judge a statement by the
 * same pattern, through readsTable. The connection must stay open until the destructor has
 * detached the trace.
 */
#include "rows_read.h"

#include <QSqlDriver>
#include <QStringList>
#include <QVariant>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>

namespace clinora {

namespace {
template <typename Handle> Handle *handleOf(const QSqlDatabase &db, const char *typeName)
{
    // The variant holds the pointer itself, so constData() points to a pointer. The cast is valid
    // only once the type name matches exactly.
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle *const *>(handle.constData());
}

/// The first two texts in double quotes after a message's name in libpq's trace.
QStringList quotedTexts(const QString &line)
{
    // Splitting at the quotes leaves the quoted texts at odd places: ' "a" "b"' gives a at 1 and b
    // at 3. value() yields an empty text where one is missing.
    const QStringList parts = line.split(u'"');
    return {parts.value(1), parts.value(3)};
}
} // namespace

// The closing word boundary keeps a table from matching a longer name that begins with it. Only a
// table right after "from" counts, not one reached by a join.
RowsRead::RowsRead(const QSqlDatabase &db, const QString &table)
    : m_readsTable(QStringLiteral("\\bfrom\\s+\"?%1\\b").arg(table),
                   QRegularExpression::CaseInsensitiveOption),
      m_sqlite(handleOf<sqlite3>(db, "sqlite3*")), m_server(handleOf<pg_conn>(db, "pg_conn*"))
{
    if (m_sqlite) {
        sqlite3_trace_v2(m_sqlite, SQLITE_TRACE_ROW, &RowsRead::onSqliteTrace, this);
    } else if (m_server) {
        m_trace = std::tmpfile();
        if (!m_trace)
            throw std::runtime_error("no temporary file for the trace");
        PQtrace(m_server, m_trace);
        // Without timestamps each message starts with F or B, which messageStart in serverRowsRead
        // relies on.
        PQsetTraceFlags(m_server, PQTRACE_SUPPRESS_TIMESTAMPS);
    } else {
        throw std::runtime_error("neither a file nor a server connection");
    }
}

// Tracing stops before the file closes, since libpq would otherwise go on writing to a closed
// file.
RowsRead::~RowsRead()
{
    if (m_sqlite)
        sqlite3_trace_v2(m_sqlite, 0, nullptr, nullptr);
    if (m_server)
        PQuntrace(m_server);
    if (m_trace)
        std::fclose(m_trace);
}

int RowsRead::onSqliteTrace(unsigned type, void *context, void *statement, void *)
{
    auto *self = static_cast<RowsRead *>(context);
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
    if (type == SQLITE_TRACE_ROW && sql && self->readsTable(QString::fromUtf8(sql)))
        ++self->m_sqliteRows;
    return 0;
}

bool RowsRead::readsTable(const QString &statement) const
{
    return m_readsTable.match(statement).hasMatch();
}

int RowsRead::count()
{
    return m_sqlite ? m_sqliteRows : serverRowsRead();
}

// Parses the whole trace anew on each call, so the result is the total since construction, not
// since the last count.
int RowsRead::serverRowsRead()
{
    std::fflush(m_trace);
    std::rewind(m_trace);
    QByteArray trace;
    char buffer[65536];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, m_trace)) > 0;)
        trace.append(buffer, qsizetype(got));
    // libpq goes on writing to this same stream, so its position returns to the end.
    std::fseek(m_trace, 0, SEEK_END);
    // A message's text may span lines: a line that does not start a message goes on the last.
    static const QRegularExpression messageStart(QStringLiteral("^[FB]\\t\\d+\\t"));
    QStringList messages;
    for (const QByteArray &bytes : trace.split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        if (messageStart.match(line).hasMatch() || messages.isEmpty())
            messages.append(line);
        else
            messages.last() += u'\n' + line;
    }
    // Each statement prepared, by name, and whether it reads the table; the rows that come back
    // belong to the statement last run. The driver prepares and runs statements in SQL
    // (PREPARE, EXECUTE), libpq in the protocol's own messages (Parse, Bind).
    static const QRegularExpression prepare(QStringLiteral("^ \"PREPARE (\\w+) AS "));
    static const QRegularExpression executePrepared(QStringLiteral("^ \"EXECUTE (\\w+)"));
    QHash<QString, bool> naming;
    bool current = false;
    int rows = 0;
    for (const QString &line : std::as_const(messages)) {
        const QStringList fields = line.split(u'\t');
        const QString from = fields.value(0);
        const QString message = fields.value(2);
        // A statement may itself contain tabs, so the fields after the message name are joined
        // again.
        const QString text = fields.mid(3).join(u'\t');
        if (from == u"F" && message == u"Query") {
            const QRegularExpressionMatch prepared = prepare.match(text);
            const QRegularExpressionMatch executed = executePrepared.match(text);
            if (prepared.hasMatch())
                naming.insert(prepared.captured(1), readsTable(text));
            // EXECUTE does not name the table, so the answer comes from its PREPARE: "PREPARE p1
            // AS SELECT nome FROM Exames" stores p1 as true, and a later "EXECUTE p1" makes its
            // data rows count. An unknown name gives false.
            current = executed.hasMatch() ? naming.value(executed.captured(1)) : readsTable(text);
        } else if (from == u"F" && message == u"Parse") {
            naming.insert(quotedTexts(line).at(0), readsTable(text));
        } else if (from == u"F" && message == u"Bind") {
            // Bind quotes the portal first and the statement second, hence the text at 1.
            current = naming.value(quotedTexts(line).at(1));
        } else if (from == u"B" && message == u"DataRow" && current) {
            ++rows;
        }
    }
    return rows;
}

} // namespace clinora
