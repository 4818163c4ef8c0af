// Opening and filtering the patient list on a register of 100,000 patients.

#include "bench_patients.h"
#include "bench_support.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "dataset.h"
#include "patient_search.h"

#include <QCoreApplication>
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
                   << " order by nome";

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

    bench::report("open 100,000 patients ordered by name", openMs, "ms", "< 300 ms");
    bench::report("one filter pass, prefix on four columns", filterMs, "ms", "< 10 ms");
    bench::report("memory held by the open dataset", (after - before) / 1024.0, "MB", "< 60 MB");
    QTextStream(stdout) << "rows passing 'MA': " << patients.recordCount() << Qt::endl;
    return 0;
}
