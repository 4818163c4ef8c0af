#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace clinora {

/// The statements that create the five tables of med.mdb.
QStringList schemaStatements();

/// The tables a database of this system must hold; the connection checks for them.
QStringList schemaTables();

/// Patients are listed in Portuguese alphabetical order through Pacientes.nome_ordem: the name in
/// small letters with its accents taken off, kept by triggers written in plain SQL, so that any
/// writer (the stock sqlite3 tool included) keeps it right. Lists order by
/// "nome_ordem, nome, inscricao": accents and case aside first, then the name, then the code.
/// There is no index on it: reading the whole list through one, a table visit per row, measured
/// twice as slow as sorting the key, and an index holding the list's columns would become the
/// table's own order for the patient picker, which lists patients as they are stored.
///
/// The statements that fill nome_ordem from nome, in order, each ending with where (a WHERE
/// clause, or empty for every row).
QStringList nameOrderUpdates(const QString &where);

/// The triggers that keep Pacientes.nome_ordem.
QStringList nameOrderStatements();

/// Whether opening a database adds this column when an earlier version's database lacks it.
bool addedByUpgrade(const QString &table, const QString &column);

/// Brings a database written by an earlier version up to date (the name order column and its
/// triggers); does nothing on a current one. Raises DatabaseError.
void upgradeSchema(QSqlDatabase &db);

} // namespace clinora
