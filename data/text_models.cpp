/*
 * Reads, saves and deletes rows of the table named by TextModelsTable, each statement restricted
 * to one professional through cod_med and the two that change data run inside a Transaction.
 */
#include "text_models.h"

#include "connection.h"
#include "document_schema.h"

#include <QSqlQuery>

namespace clinora {

QList<TextModel> textModels(Connection *connection, int professional)
{
    QSqlQuery query(connection->database());
    // Ordering by cod after nome keeps models whose names compare equal in a fixed order.
    execute(query,
            QStringLiteral("SELECT cod, nome, texto FROM %1 WHERE cod_med = ? ORDER BY nome, cod")
                .arg(TextModelsTable),
            {professional});
    QList<TextModel> models;
    while (query.next())
        models.append(
            {query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()});
    return models;
}

void saveTextModel(Connection *connection, int professional, const QString &name,
                   const QString &text)
{
    Transaction transaction(connection);
    QSqlQuery query(connection->database());
    // The name is trimmed here and in the INSERT alike, so " Atestado " updates the row kept as
    // "Atestado"; the text keeps its spaces.
    execute(query,
            QStringLiteral("UPDATE %1 SET texto = ? WHERE cod_med = ? AND nome = ?")
                .arg(TextModelsTable),
            {text, professional, name.trimmed()});
    // Rows matched are counted even when the text is unchanged, so zero means that no such name
    // exists; read before the query is reused.
    if (query.numRowsAffected() == 0)
        execute(query,
                QStringLiteral("INSERT INTO %1 (cod_med, nome, texto) VALUES (?, ?, ?)")
                    .arg(TextModelsTable),
                {professional, name.trimmed(), text});
    transaction.commit();
}

void removeTextModel(Connection *connection, int professional, int code)
{
    Transaction transaction(connection);
    QSqlQuery query(connection->database());
    // A code that belongs to another professional matches no row, and the call ends as if it had
    // removed one.
    execute(query,
            QStringLiteral("DELETE FROM %1 WHERE cod = ? AND cod_med = ?").arg(TextModelsTable),
            {code, professional});
    transaction.commit();
}

} // namespace clinora
