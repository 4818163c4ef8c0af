#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace clinora {

/// Copies the register of a server database into a new database file as the program makes one
/// (the file's tables, the name order triggers and index) and writes each exam file the server
/// keeps into a folder, under its name (none when the folder is empty). Everything is read in one
/// transaction that sees a single committed state, so that a workstation saving meanwhile changes
/// nothing in the copy; rows and files are read one at a time. keepGoing is asked now and then;
/// when it answers false the copy stops and false is returned. Raises DatabaseError, or InOutError
/// for a file that cannot be written.
bool copyServerRegister(const QString &server, const QString &databaseFile,
                        const QString &examFolder, const std::function<bool()> &keepGoing = {});

/// Replaces the register of a server database with that of a database file of this system, on a
/// connection whose transaction the caller holds: every table is emptied and filled again, the
/// exam rows name their files by bare name, the given exam files' bytes go into the server's
/// table of exam files under their bare names, replacing files of those names (the others stay,
/// as the files of a data folder's "ex" do, for the rows of the replaced register), and the
/// numbering of every key and of the exam
/// numbers moves past the largest restored. Raises DatabaseError, or InOutError for an exam file
/// that cannot be read.
void loadRegisterIntoServer(QSqlDatabase &server, const QString &databaseFile,
                            const QStringList &examFiles);

} // namespace clinora
