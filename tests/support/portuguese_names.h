#pragma once

// A register of Brazilian names in the order a Brazilian reader files them: accents and case set
// aside, a shorter name before a longer one that begins with it, equal names by code.

#include <QList>
#include <QString>
#include <QStringList>

namespace clinora {

struct FiledName {
    int code;
    QString name;
};

/// The names in their expected order, each with the code it is stored under; the codes do not
/// follow the order, so a list ordered by code or by bytes shows them otherwise.
inline QList<FiledName> namesInPortugueseOrder()
{
    return {
        {21, "Abel Souza"},  {3, "Ágata Lima"},      {17, "Álvaro Dias"},     {26, "Ana"},
        {9, "ana Beatriz"},  {1, "Ana Luíza"},       {14, "Ângela Costa"},    {23, "Caio Prado"},
        {6, "Célia Rocha"},  {11, "Cláudio Reis"},   {27, "Conceição Alves"}, {2, "Érica Santos"},
        {13, "Fábio Nunes"}, {20, "Francisca Melo"}, {8, "Ícaro Gomes"},      {25, "Ivone Dias"},
        {16, "João Pedro"},  {5, "Jose Alves"},      {18, "José Alves"},      {12, "José Carlos"},
        {4, "Maria Silva"},  {19, "Maria Silva"},    {24, "Otávio Luz"},      {10, "Úrsula Campos"},
        {7, "zélia Prado"},  {15, "Zuleica Barros"}, {22, "ZULEICA BARROS"},
    };
}

/// Statements that store the names above in Pacientes.
inline QStringList storeNamesInPortugueseOrder()
{
    QStringList statements;
    for (const FiledName &filed : namesInPortugueseOrder())
        statements.append(
            QStringLiteral("INSERT INTO Pacientes (inscricao, nome) VALUES (%1, '%2')")
                .arg(filed.code)
                .arg(filed.name));
    return statements;
}

inline QStringList expectedNameOrder()
{
    QStringList names;
    for (const FiledName &filed : namesInPortugueseOrder())
        names.append(filed.name);
    return names;
}

} // namespace clinora
