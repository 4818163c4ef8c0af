#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

namespace clinora {

class Connection;

/// One login name per user: the unique index that holds it, on the login without its
/// surrounding spaces and without regard to case, as login compares it.
QString loginIndexStatement(bool server);
QString loginIndexStatement(const QSqlDatabase &db);

/// The logins that several users share, each once as the first user who has it spells it.
/// Raises DatabaseError.
QStringList sharedLogins(QSqlDatabase &db);

/// Gives an earlier version's database the unique index of login names. A database whose users
/// already share a login cannot take it; it is left as it is and keeps working, and the logins
/// shared are returned (each once), so that the user is told which to change. Empty when the
/// index is there. Raises DatabaseError.
QStringList makeLoginsUnique(QSqlDatabase &db);

/// Drops the unique index of login names, before rows that may break it are loaded; the
/// loading then calls makeLoginsUnique(). Raises DatabaseError.
void dropLoginIndex(QSqlDatabase &db);

/// What the user is told of logins that several users share.
QString sharedLoginsNotice(const QStringList &logins);

/// Whether a user other than the one of this code (0 for none) has this login, surrounding
/// spaces and case aside. Raises DatabaseError.
bool loginTaken(Connection *connection, const QString &login, int userCode);

/// Whether a statement failed for writing a login another user has.
bool breaksUniqueLogins(const QSqlError &error);

/// What the user is told when a login is taken.
QString loginTakenText();

} // namespace clinora
