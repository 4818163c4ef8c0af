#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace clinora {

class Connection;

/// Where exam files are kept. On the file, each is a file of the data folder's "ex" folder and
/// its exam row names it by its full path; on a server, which every workstation reaches and none
/// of their folders, each is a row of the server's table of exam files under its bare name
/// ("12.pdf"), which the exam row names too.

/// Whether the connection keeps exam files on a server rather than in the "ex" folder.
bool examFilesOnServer(Connection *connection);

/// Whether an exam row names a file of this bare name, in whatever folder, compared without
/// regard to case as the database compares names. Raises DatabaseError.
bool examRowNames(Connection *connection, const QString &name);

/// Whether the server keeps a file of this bare name. Raises DatabaseError.
bool serverHoldsExamFile(Connection *connection, const QString &name);

/// The bytes of the file an exam row names, kept on the server under its bare name; nothing
/// when the server keeps no such file. Raises DatabaseError.
std::optional<QByteArray> serverExamFile(Connection *connection, const QString &stored);

/// Keeps a file's bytes on the server under a bare name. Raises DatabaseError.
void storeServerExamFile(Connection *connection, const QString &name, const QByteArray &contents);

/// Removes the file of an exam whose row was just deleted, unless another exam's row still
/// names it: the server's row (within the caller's transaction; raises DatabaseError), or the
/// file on this computer (a file that cannot be removed, or not checked, stays).
void removeExamFile(Connection *connection, const QString &stored, const QString &dataFolder);

} // namespace clinora
