#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace clinora {

/// The table of the documents handed to patients: what each printed page held, so that it is
/// printed again as it was, whatever changes later in the clinic's or the professional's data.
/// "tipo" is the document's kind ("Receituário"), "data" the day it was printed (ISO), "cod_med"
/// and "medico" the professional it names, "conteudo" everything the page printed, written by
/// the report templates.
inline constexpr QLatin1StringView DocumentsTable("Documentos");

/// The statement that creates it, in the file's dialect.
QString documentsTableStatement();

/// The texts each professional keeps to insert into a consultation ("Modelos"): "cod_med" the
/// user's code, "nome" the name it is chosen by (one of each name per professional), "texto".
inline constexpr QLatin1StringView TextModelsTable("Modelos");

/// The statements that create it and the index that keeps its names one per professional.
QStringList textModelsStatements();

/// Whether a database written before the documents lacks this table (the documents' or the
/// models') (the restore and connection
/// checks accept it without; opening the database adds it).
bool addedWithDocuments(const QString &table);
/// The same for a column: the professional's council ("CRM", "CRO", ...) and its state, kept
/// beside the council number of Usuarios.
bool addedWithDocuments(const QString &table, const QString &column);

/// Adds the council columns and the documents' and models' tables to a file written before them, in
/// one immediate transaction; does nothing on a current one. Raises DatabaseError.
void upgradeDocumentSchema(QSqlDatabase &db);

/// The same for a server database, in a transaction of its own under the lock that a second
/// workstation opening the server at the same moment waits on. Raises DatabaseError.
void upgradeServerDocumentSchema(QSqlDatabase &db);

} // namespace clinora
