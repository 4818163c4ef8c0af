#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace clinora {

/// The statements that create the tables of med.mdb: the register's, the appointment book's
/// (agenda_schema.h) and the documents' (and the index of the models' names).
QStringList schemaStatements();

/// A table's CREATE statement of schemaStatements() as a PostgreSQL server takes it.
QString serverTableStatement(QString table);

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

/// Whether opening a database of an earlier version adds this whole table (the appointment
/// book's): a database or an archive without it is still one of this system's.
bool tableAddedByUpgrade(const QString &table);

/// The first of schemaTables() that a database holding these tables lacks, names compared
/// without regard to case, tables added by the upgrade aside; empty when it lacks none.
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

/// The indexes that find rows by what they refer to: a patient's consultations (the records
/// viewer, the saved-records check), a consultation's exams and a patient's exams. Without them
/// each of these lookups reads the whole table. Both engines take the statements, and running
/// them again changes nothing.
QStringList lookupIndexStatements();

/// Every statement that makes a new database file: the tables, the name order's triggers and
/// index, the lookup indexes and the unique login index. The restore check takes what they
/// create as the program's own.
QStringList fileSchemaStatements();

/// Whether opening a database adds this column when an earlier version's database lacks it.
bool addedByUpgrade(const QString &table, const QString &column);

/// Brings a database written by an earlier version up to date (the name order column, its
/// triggers and its index; the lookup indexes; the documents' columns and table), each step in
/// a transaction of its own; does nothing on a current one. Raises DatabaseError.
void upgradeSchema(QSqlDatabase &db);

/// The same for a server database: adds the lookup indexes that an earlier version's server
/// database lacks. Raises DatabaseError.
void upgradeServerSchema(QSqlDatabase &db);

} // namespace clinora
