#pragma once

#include <QString>

namespace clinora {

/// The first column of the first row of a query on a database file, read through the sqlite3
/// API; raw reads the file as it lies, without rolling back a journal beside it. Raises
/// std::runtime_error when the query fails.
QString sqliteScalar(const QString &path, const QString &sql, bool raw = false);

/// Runs statements on a database file; raises std::runtime_error on failure.
void sqliteExec(const QString &path, const QString &sql);

/// Leaves the database as a writer that died in the middle of a transaction leaves it: some of
/// the transaction's changes (every patient renamed "sujo", and new rows) written into the file
/// and the journal that undoes them beside it.
void leaveHotJournal(const QString &path);

/// Overwrites every page after the first two with garbage, as a failing disk might: the schema on
/// the first page still reads, the tables do not.
void damagePagesAfterTheSecond(const QString &path);

} // namespace clinora
