#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace clinora {

/// The statements that create the tables of med.mdb (and the index of the models' names).
QStringList schemaStatements();

/// The statements that create the same tables in an empty PostgreSQL database: its text columns
/// compare without regard to case as the file's do, through an ICU collation; nome_ordem is kept
/// by a trigger and read in byte order, so that lists come out in the file's order.
QStringList serverSchemaStatements();

/// The server's table of exam files: "arquivo" is the name the exam's row gives (the bare file
/// name, "12.pdf"), "conteudo" the file's bytes.
inline constexpr QLatin1StringView ServerExamFiles("arquivos_exames");
/// The server's sequence of exam numbers, in place of a workstation's cont.cfg.
inline constexpr QLatin1StringView ServerExamNumbers("numeracao_exames");

/// A column's type as the file's schema declares it ("VARCHAR(100)"); empty for a column that is
/// not one of this system's.
QString declaredType(const QString &table, const QString &column);

/// The tables of this system, in the order they are copied; the connection checks for them,
/// except those that opening an earlier version's database adds (addedWithDocuments()).
QStringList schemaTables();

/// The first of schemaTables() that a database holding these tables lacks, names compared
/// without regard to case; empty when it lacks none.
QString missingSchemaTable(const QStringList &present);

/// Patients are listed in Portuguese alphabetical order through Pacientes.nome_ordem: the name in
/// small letters with its accents taken off, kept by triggers written in plain SQL, so that any
/// writer (the stock sqlite3 tool included) keeps it right. Lists order by
/// "nome_ordem, nome, inscricao": accents and case aside first, then the name, then the code.
/// The index Pacientes_lista holds that order and the other columns the lists show (tel, plano),
/// so a list reads the index alone, in order, and nothing is sorted: on a register of a million
/// patients, sorting took two thirds of opening the list. Having those columns, it is also what
/// SQLite reads for a query of them with no order of its own, so the patient picker, which
/// lists patients in the order they were registered, asks for that order.
///
/// The statements that fill nome_ordem from nome, in order, each ending with where (a WHERE
/// clause, or empty for every row).
QStringList nameOrderUpdates(const QString &where);

/// The triggers that keep Pacientes.nome_ordem, and the index the lists read in its order.
QStringList nameOrderStatements();

/// Whether opening a database adds this column when an earlier version's database lacks it.
bool addedByUpgrade(const QString &table, const QString &column);

/// Brings a database written by an earlier version up to date (the name order column, its
/// triggers and its index; the documents' columns and table), each step in a transaction of its
/// own; does nothing on a current one. Raises DatabaseError.
void upgradeSchema(QSqlDatabase &db);

} // namespace clinora
