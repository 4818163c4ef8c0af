#pragma once

#include <QSqlDatabase>
#include <QString>

namespace clinora {

/// The first right on the register's tables and sequences that the connection's role lacks,
/// told in words with the GRANT that gives it; empty when it has them all. A workstation needs
/// SELECT, INSERT, UPDATE and DELETE on the tables and USAGE on the sequences; a restore needs
/// UPDATE on the sequences too, to move the numbering past the keys it restores.
/// Raises DatabaseError.
QString missingServerRight(const QSqlDatabase &db);

} // namespace clinora
