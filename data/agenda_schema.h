#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace clinora {

/// The appointment book's tables: appointments, the history of their statuses, the working hours
/// of each professional and the periods in which one (or the whole clinic) does not attend.
/// Dates are ISO text ("2027-01-04"), times "HH:MM", moments "2027-01-04T08:30:00".
QStringList agendaTableStatements();
/// The tables above, in the order they are created and copied.
QStringList agendaTables();

/// What the database itself keeps of the book, on the file: two appointments of one
/// professional never overlap on a day unless one of them is an encaixe (fit-in) or no longer
/// holds its time (desmarcado, faltou).
QStringList agendaRuleStatements();
/// The same rule on a server: a trigger that takes a lock per professional for the rest of the
/// transaction before it looks, so that two workstations booking at once are told apart, and
/// the key triggers of the server's other tables.
QStringList agendaServerRuleStatements();

/// The words the database refuses an overlapping appointment with.
QString agendaOverlapText();

/// Adds the book to a database of an earlier version, on either engine, in one transaction;
/// does nothing when it is there. Raises DatabaseError.
void upgradeAgendaSchema(QSqlDatabase &db);

} // namespace clinora
