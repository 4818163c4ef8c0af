#include "bench_patients.h"

#include "connection.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>

namespace clinora::bench {

namespace {
const QStringList FirstNames = {"Ana",       "João",    "Maria", "José",    "Antônio",
                                "Francisca", "Carlos",  "Paulo", "Pedro",   "Lucas",
                                "Luiz",      "Marcos",  "Luís",  "Gabriel", "Rafael",
                                "Daniel",    "Marcelo", "Bruno", "Eduardo", "Felipe"};
const QStringList LastNames = {"Silva",    "Santos",  "Oliveira",  "Souza",    "Rodrigues",
                               "Ferreira", "Alves",   "Pereira",   "Lima",     "Gomes",
                               "Costa",    "Ribeiro", "Martins",   "Carvalho", "Almeida",
                               "Lopes",    "Soares",  "Fernandes", "Vieira"};
const QStringList Plans = {"Unimed", "Amil", "Bradesco Saúde", "SulAmérica", "Particular", ""};
} // namespace

void generatePatients(const QString &databasePath, int count)
{
    {
        QSqlDatabase db = openConnection(databasePath, "generator");
        QSqlQuery query(db);
        db.transaction();
        query.prepare(
            "INSERT INTO Pacientes (nome, tel, plano, rua, cidade) VALUES (?, ?, ?, ?, ?)");
        QRandomGenerator random(2026);
        for (int i = 0; i < count; ++i) {
            query.addBindValue(FirstNames[random.bounded(FirstNames.size())] + ' ' +
                               LastNames[random.bounded(LastNames.size())] + ' ' +
                               LastNames[random.bounded(LastNames.size())]);
            query.addBindValue(QString::number(30000000 + random.bounded(70000000)));
            query.addBindValue(Plans[random.bounded(Plans.size())]);
            query.addBindValue("Rua das Flores, " + QString::number(i));
            query.addBindValue("São Paulo");
            query.exec();
        }
        db.commit();
    }
    closeConnection("generator");
}

} // namespace clinora::bench
