// Opening and filtering the patient list on a register of 100,000 patients, and what its
// Portuguese name order costs: keeping the sort key on writes and bringing an older database up
// to date when it is first opened.

#include "bench_patients.h"
#include "bench_support.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "dataset.h"
#include "patient_search.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace clinora;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    createDataFolder(dir.path());
    const QString path = databasePath(dir.path());
    bench::generatePatients(path, 100000);

    Connection connection("bench");
    connection.setDatabasePath(path);
    connection.connect();
    Dataset patients(&connection, "ADODataSet1");
    patients.sql() << "select inscricao, nome, tel, plano from Pacientes"
                   << " order by nome_ordem, nome, inscricao";

    const long before = bench::statusKb("VmRSS");
    const double openMs = bench::medianMs(5, [&] {
        patients.close();
        patients.open();
    });
    const long after = bench::statusKb("VmRSS");

    PatientSearch search;
    search.setText("ma");
    patients.setOnFilterRecord(
        [&](const Dataset &data, int row) { return search.rowPasses(data, row); });
    const double filterMs = bench::medianMs(9, [&] {
        patients.setFiltered(false);
        patients.setFiltered(true);
    });

    // The same rows in the earlier order (the column's own collation), for comparison.
    Dataset byBytes(&connection, "byBytes");
    byBytes.sql() << "select inscricao, nome, tel, plano from Pacientes"
                  << " order by nome";
    const double sortedMs = bench::medianMs(5, [&] {
        byBytes.close();
        byBytes.open();
    });
    byBytes.close();

    // A patient added and renamed: the triggers refill the sort key of that row.
    QSqlDatabase db = connection.database();
    QSqlQuery write(db);
    const double writeMs = bench::medianMs(21, [&] {
        write.exec("INSERT INTO Pacientes (nome) VALUES ('Érica Conceição')");
        write.exec("UPDATE Pacientes SET nome = 'Érica da Conceição' WHERE inscricao = "
                   "last_insert_rowid()");
    });

    bench::report("open 100,000 patients in name order (sort key)", openMs, "ms", "< 300 ms");
    bench::report("open 100,000 patients sorted at opening (order by nome)", sortedMs, "ms",
                  "for comparison");
    bench::report("add and rename one patient, sort key kept", writeMs, "ms", "< 20 ms");
    bench::report("one filter pass, prefix on four columns", filterMs, "ms", "< 10 ms");
    bench::report("memory held by the open dataset", (after - before) / 1024.0, "MB", "< 60 MB");
    QTextStream(stdout) << "rows passing 'MA': " << patients.recordCount() << Qt::endl;
    patients.close();
    connection.disconnect();

    // The register as an earlier version left it: no sort key yet. Opening it fills the key.
    {
        QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "old");
        old.setDatabaseName(path);
        old.open();
        QSqlQuery query(old);
        for (const char *statement : {"DROP TRIGGER Pacientes_nome_ordem_insert",
                                      "DROP TRIGGER Pacientes_nome_ordem_update",
                                      "ALTER TABLE Pacientes DROP COLUMN nome_ordem"})
            query.exec(statement);
        old.close();
    }
    QSqlDatabase::removeDatabase("old");
    QElapsedTimer upgrade;
    upgrade.start();
    connection.connect();
    bench::report("first opening of an older database of 100,000 patients (upgrade)",
                  double(upgrade.nsecsElapsed()) / 1e6, "ms", "< 5 s, once");
    return 0;
}
