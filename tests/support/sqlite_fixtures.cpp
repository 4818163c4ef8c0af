/*
 * Reads, changes and damages database files directly, mostly through the sqlite3 API and apart
 * from Qt's SQL connections. The SQL helpers open a connection for the one call and share the same
 * opening and error handling, while the page damage goes through plain file access. Failures
 * surface as std::runtime_error.
 */
#include "sqlite_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <sqlite3.h>
#include <stdexcept>

namespace clinora {

namespace {
sqlite3 *open(const QString &path, bool raw)
{
    QUrl uri = QUrl::fromLocalFile(path);
    // An immutable file is read without locks and without looking at a journal, so a pending
    // rollback is neither applied nor noticed.
    if (raw)
        uri.setQuery(QStringLiteral("immutable=1"));
    sqlite3 *db = nullptr;
    const int flags =
        (raw ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_URI;
    // Full encoding keeps characters such as # or ? in a path from being read as parts of the URI.
    if (sqlite3_open_v2(uri.toString(QUrl::FullyEncoded).toUtf8().constData(), &db, flags,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    sqlite3_busy_timeout(db, 10000);
    return db;
}

void exec(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(text + " in " + sql.toStdString());
    }
}

void copyOver(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite, so the target has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString());
}
} // namespace

QString sqliteScalar(const QString &path, const QString &sql, bool raw)
{
    sqlite3 *db = open(path, raw);
    sqlite3_stmt *statement = nullptr;
    QString value;
    int result = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    if (result == SQLITE_OK) {
        // One step is enough for the first row. No row and a NULL column both give a null QString.
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW)
            value = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    }
    // Copied now because the message belongs to the connection closed below.
    const std::string error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        throw std::runtime_error(error + " in " + sql.toStdString());
    return value;
}

void sqliteExec(const QString &path, const QString &sql)
{
    sqlite3 *db = open(path, false);
    try {
        exec(db, sql);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

void leaveHotJournal(const QString &path)
{
    const QString journal = path + QStringLiteral("-journal");
    QTemporaryDir crash;
    sqlite3 *db = open(path, false);
    // A tiny cache makes the transaction spill its changes into the file before it commits.
    exec(db, QStringLiteral("PRAGMA cache_size = 5; BEGIN; UPDATE Pacientes SET nome = 'sujo';"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 2000) INSERT INTO Consultas (Anamnese) "
                            "SELECT printf('%.1000c', 'x') FROM n;"));
    // Both files are copied while the transaction is open, because the rollback undoes the changes
    // and ends the journal. They go back only after the connection is closed, so it cannot tidy
    // them away.
    copyOver(path, crash.filePath(QStringLiteral("db")));
    copyOver(journal, crash.filePath(QStringLiteral("journal")));
    exec(db, QStringLiteral("ROLLBACK"));
    sqlite3_close(db);
    copyOver(crash.filePath(QStringLiteral("db")), path);
    copyOver(crash.filePath(QStringLiteral("journal")), journal);
}

void damagePagesAfterTheSecond(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open " + path.toStdString());
    const QByteArray header = file.read(100);
    // The page size is stored high byte first: 0x10 0x00 gives 4096. The value 1 stands for 65536,
    // which does not fit in two bytes.
    int pageSize = (quint8(header[16]) << 8) | quint8(header[17]);
    if (pageSize == 1)
        pageSize = 65536;
    const qint64 from = 2 * qint64(pageSize);
    if (file.size() <= from)
        throw std::runtime_error("too few pages in " + path.toStdString());
    file.seek(from);
    // The file keeps its length: with five pages of 4096 bytes, the 12288 bytes from offset 8192
    // on are replaced.
    file.write(QByteArray(file.size() - from, '\x5a'));
}

} // namespace clinora
