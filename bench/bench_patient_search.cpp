// The patient list's search on a register of 100,000 patients: the time from a change of the
// search text to the filtered row count, and the time to draw one screen of the grid with the
// matches marked. Runs on the offscreen platform unless another one is set.

#include "bench_patients.h"
#include "bench_support.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "data_module.h"
#include "dataset.h"
#include "db_grid.h"
#include "folders.h"
#include "patient_list_window.h"
#include "patient_search.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace clinora;

namespace {
/// One keystroke: the text before it is set untimed, then the change to the text is timed until
/// the number of rows passing is known.
double keystrokeMs(TForm8 &form, const QString &text, int &rows)
{
    return bench::medianMs(15, [&] {
        form.Edit1->blockSignals(true);
        form.Edit1->setText(text.chopped(1));
        form.Edit1->blockSignals(false);
        form.Edit1->setText(text);
        rows = form.ADODataSet1->recordCount();
    });
}

/// One pass of the filter alone, on a dataset that no grid shows: the values compared as stored,
/// and, for comparison, through the text of each cell.
void reportFilterPass(const QString &text)
{
    Dataset patients(Dm2->ADOConnection1, "patients");
    patients.sql() << "select inscricao, nome, tel, plano from Pacientes"
                   << " order by nome";
    patients.open();
    PatientSearch search;
    search.setText(text);
    patients.setOnFilterRecord(
        [&](const Dataset &dataset, int row) { return search.rowPasses(dataset, row); });
    const double stored = bench::medianMs(15, [&] { patients.setFiltered(true); });
    patients.setOnFilterRecord([&](const Dataset &dataset, int row) {
        for (int column = 0; column < dataset.fieldCount(); ++column) {
            if (search.matches(dataset.storedText(row, column)))
                return true;
        }
        return false;
    });
    const double texts = bench::medianMs(15, [&] { patients.setFiltered(true); });
    bench::report(QStringLiteral("filter pass for '%1', values as stored").arg(text), stored, "ms",
                  "< 15 ms");
    bench::report(QStringLiteral("filter pass for '%1', through each cell's text").arg(text), texts,
                  "ms", "none, for comparison");
}

double screenMs(TForm8 &form)
{
    QImage screen(form.DBGrid1->size(), QImage::Format_ARGB32_Premultiplied);
    return bench::medianMs(15, [&] { form.DBGrid1->render(&screen); });
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    createDataFolder(dir.path());
    setDataFolder(dir.path());
    bench::generatePatients(databasePath(dir.path()), 100000);

    TDm2 dm;
    Dm2 = &dm;
    TForm8 form;
    form.show();
    QApplication::processEvents();

    for (const QString text : {"m", "ma", "maria", "3", "31"}) {
        int rows = 0;
        const double ms = keystrokeMs(form, text, rows);
        bench::report(QStringLiteral("keystroke to '%1' (%2 rows pass)").arg(text).arg(rows), ms,
                      "ms", "< 15 ms");
    }
    reportFilterPass("maria");
    int rows = 0;
    const double clearMs = bench::medianMs(15, [&] {
        form.Edit1->setText("ma");
        form.Edit1->setText("");
        rows = form.ADODataSet1->recordCount();
    });
    bench::report(QStringLiteral("type 'ma' then clear it (%1 rows)").arg(rows), clearMs, "ms",
                  "< 30 ms");

    form.Edit1->setText("");
    bench::report("draw one screen of the grid, no search", screenMs(form), "ms", "< 16 ms");
    for (const QString text : {"m", "maria", "3"}) {
        form.Edit1->setText(text);
        bench::report(QStringLiteral("draw one screen of the grid marking '%1'").arg(text),
                      screenMs(form), "ms", "< 16 ms");
    }
    return 0;
}
