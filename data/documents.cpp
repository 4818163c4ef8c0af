/*
 * Gathers what a printed page says of its consultation, and stores and lists the pages printed for
 * it. documentConsultation() reads the current rows of the consultation, its professional and its
 * patient. keepDocument() writes a page's own copy of the professional's name and content, and
 * keptDocuments() reads those copies back without joining Usuarios, so later changes there do not
 * reach them.
 */
#include "documents.h"

#include "connection.h"
#include "document_schema.h"
#include "sql_dialect.h"

#include <QSqlQuery>
#include <QStringList>

namespace clinora {

// The joins are LEFT so that a consultation whose user or patient is gone is still found: the code
// is then 0 and the texts are empty.
DocumentConsultation documentConsultation(Connection *connection, int consultation)
{
    QSqlQuery query(connection->database());
    execute(query,
            QStringLiteral("SELECT c.Data, c.Hora, u.cod, u.medico, u.crm, u.conselho, u.uf, "
                           "p.rua, p.bairro, p.cidade FROM Consultas c LEFT JOIN Usuarios u ON "
                           "u.cod = c.Cod_med LEFT JOIN Pacientes p ON p.inscricao = c.Cod_pac "
                           "WHERE c.Numero = ?"),
            {consultation});
    if (!query.next())
        return {};
    const auto text = [&query](int column) { return query.value(column).toString().trimmed(); };
    QStringList address;
    // Blank parts are skipped so that no stray comma is left: "Rua A", "" and "Santos" give "Rua
    // A, Santos".
    for (int column : {7, 8, 9}) {
        if (!text(column).isEmpty())
            address.append(text(column));
    }
    // Either column may hold a full date and time: "2024-03-05 14:30:00" gives its first ten
    // characters as the date and its last eight as the time.
    return {QDate::fromString(datasetValue(query.value(0)).toString().left(10), Qt::ISODate),
            QTime::fromString(datasetValue(query.value(1)).toString().right(8), Qt::ISODate),
            {query.value(2).toInt(), text(3), text(4), text(5), text(6)},
            address.join(QStringLiteral(", "))};
}

int keepDocument(Connection *connection, const KeptDocument &document)
{
    Transaction transaction(connection);
    QSqlQuery query(connection->database());
    execute(query,
            QStringLiteral("INSERT INTO %1 (cod_consulta, tipo, data, cod_med, medico, conteudo) "
                           "VALUES (?, ?, ?, ?, ?, ?)")
                .arg(DocumentsTable),
            {document.consultation, document.kind, bindable(document.date), document.professional,
             document.professionalName, document.content});
    // The code set in the document passed in is not used; the database gives the key.
    const int code = query.lastInsertId().toInt();
    transaction.commit();
    return code;
}

QList<KeptDocument> keptDocuments(Connection *connection, int consultation)
{
    QSqlQuery query(connection->database());
    execute(query,
            QStringLiteral("SELECT cod, cod_consulta, tipo, data, cod_med, medico, conteudo FROM "
                           "%1 WHERE cod_consulta = ? ORDER BY cod")
                .arg(DocumentsTable),
            {consultation});
    QList<KeptDocument> documents;
    while (query.next()) {
        documents.append({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toString(),
                          QDate::fromString(datasetValue(query.value(3)).toString(), Qt::ISODate),
                          query.value(4).toInt(), query.value(5).toString(),
                          query.value(6).toString()});
    }
    return documents;
}

} // namespace clinora
