// Opening and filtering the patient list on a register of 100,000 patients.

#include "bench_support.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "dataset.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace clinora;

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

void generatePatients(const QString &path, int count)
{
    {
        QSqlDatabase db = openConnection(path, "generator");
        QSqlQuery query(db);
        db.transaction();
        query.prepare(
            "INSERT INTO Pacientes (nome, tel, plano, rua, cidade) VALUES (?, ?, ?, ?, ?)");
        auto *random = QRandomGenerator::global();
        for (int i = 0; i < count; ++i) {
            query.addBindValue(FirstNames[random->bounded(FirstNames.size())] + ' ' +
                               LastNames[random->bounded(LastNames.size())] + ' ' +
                               LastNames[random->bounded(LastNames.size())]);
            query.addBindValue(QString::number(30000000 + random->bounded(70000000)));
            query.addBindValue(Plans[random->bounded(Plans.size())]);
            query.addBindValue("Rua das Flores, " + QString::number(i));
            query.addBindValue("São Paulo");
            query.exec();
        }
        db.commit();
    }
    closeConnection("generator");
}

bool matchesPrefix(const QString &value, const QString &upperPrefix)
{
    if (value.size() < upperPrefix.size())
        return false;
    for (qsizetype i = 0; i < upperPrefix.size(); ++i) {
        QChar c = value[i];
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        if (c != upperPrefix[i])
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    createDataFolder(dir.path());
    const QString path = databasePath(dir.path());
    generatePatients(path, 100000);

    Connection connection("bench");
    connection.setDatabasePath(path);
    connection.connect();
    Dataset patients(&connection, "ADODataSet1");
    patients.sql() << "select inscricao, nome, tel, plano from Pacientes"
                   << " order by nome";

    const long before = bench::statusKb("VmRSS");
    const double openMs = bench::medianMs(5, [&] {
        patients.close();
        patients.open();
    });
    const long after = bench::statusKb("VmRSS");

    QString prefix = "MA";
    patients.setOnFilterRecord([&](const Dataset &data, int row) {
        for (int column = 0; column < 4; ++column) {
            if (matchesPrefix(data.storedText(row, column), prefix))
                return true;
        }
        return false;
    });
    const double filterMs = bench::medianMs(9, [&] {
        patients.setFiltered(false);
        patients.setFiltered(true);
    });

    bench::report("open 100,000 patients ordered by name", openMs, "ms", "< 300 ms");
    bench::report("one filter pass, prefix on four columns", filterMs, "ms", "< 10 ms");
    bench::report("memory held by the open dataset", (after - before) / 1024.0, "MB", "< 60 MB");
    QTextStream(stdout) << "rows passing 'MA': " << patients.recordCount() << Qt::endl;
    return 0;
}
