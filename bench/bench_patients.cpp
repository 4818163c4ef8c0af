/*
 * Generates rows for the benchmarks: patients first, then consultations that point to them by
 * code. Both functions work alike: they open a connection of the same name, run one prepared
 * insert for each row inside a transaction, and close the connection again. The random generators
 * start from fixed seeds, so changing the order or number of draws changes the generated data.
 */
#include "bench_patients.h"

#include "connection.h"

#include <QDate>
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
        // The inner block destroys the query and the database handle before closeConnection, since
        // Qt wants neither left when a named connection is removed.
        QSqlDatabase db = openConnection(databasePath, "generator");
        QSqlQuery query(db);
        // One transaction for all rows; otherwise SQLite would commit each insert by itself, which
        // is far slower.
        db.transaction();
        query.prepare(
            "INSERT INTO Pacientes (nome, tel, plano, rua, cidade) VALUES (?, ?, ?, ?, ?)");
        QRandomGenerator random(2026);
        for (int i = 0; i < count; ++i) {
            // 20 first names and 19 last names drawn twice give at most 7,220 different names, so
            // a large register holds many namesakes.
            query.addBindValue(FirstNames[random.bounded(FirstNames.size())] + ' ' +
                               LastNames[random.bounded(LastNames.size())] + ' ' +
                               LastNames[random.bounded(LastNames.size())]);
            // 30000000 to 99999999, so the number has eight digits.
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

void generateConsultations(const QString &databasePath, int count, int patients)
{
    const QString prescription =
        QString("Uso interno:\r\n Dipirona 500 mg - 1 comprimido de 6 em 6 horas, se dor ou "
                "febre. ")
            .repeated(5);
    const QString anamnesis =
        QString("Queixa de cefaleia ha tres dias, sem febre, sono irregular. ").repeated(8);
    {
        QSqlDatabase db = openConnection(databasePath, "generator");
        QSqlQuery query(db);
        db.transaction();
        // The doctor comes from the select, as the lowest user code; with no users it yields no
        // row and nothing is inserted.
        query.prepare("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Prontuario, Anamnese, Hora, "
                      "Pagamento, Valor) SELECT ?, cod, ?, ?, ?, ?, 'Particular', 150 FROM "
                      "Usuarios ORDER BY cod LIMIT 1");
        QRandomGenerator random(2015);
        const QDate start(2015, 1, 1);
        for (int i = 0; i < count; ++i) {
            // Offsets run from 0 to 4379 days, so the last possible date is 2026-12-28.
            query.addBindValue(start.addDays(random.bounded(12 * 365)).toString("yyyy-MM-dd"));
            // Codes 1 to patients, which presumes that patients are numbered from 1; a count of 0
            // still gives code 1.
            query.addBindValue(1 + random.bounded(std::max(1, patients)));
            query.addBindValue(prescription);
            query.addBindValue(anamnesis);
            query.addBindValue(QString("%1:30:00").arg(8 + random.bounded(10), 2, 10, QChar('0')));
            query.exec();
        }
        db.commit();
    }
    closeConnection("generator");
}

} // namespace clinora::bench
