// The report templates on generated registers: the mailing labels of 20,000 patients and the
// consultations by date of 50,000 consultations written to PDF, the consultations from "Gerar"
// until the preview's first page is painted, and the time from the prescription print command
// to its preview being shown; and ten patient listing
// previews on 20,000 patients opened and closed in a row through the main window's command,
// with the resident memory after each.
//
// Usage: bench_templates [output folder]
//   Each scenario runs in a process of its own, so that each peak memory is its own; the PDF
//   files are kept in the output folder when one is given.
//   bench_templates labels|consultations|prescription|previews [output folder] runs one
//   scenario.

#include "bench_support.h"
#include "config_file.h"
#include "connection.h"
#include "consultation_report_window.h"
#include "consultations_by_date_report.h"
#include "data_folder_setup.h"
#include "data_module.h"
#include "data_module_reports.h"
#include "dataset.h"
#include "date_field.h"
#include "folders.h"
#include "heap_tuning.h"
#include "mailing_labels_report.h"
#include "main_window.h"
#include "prescription_print.h"
#include "prescription_report.h"
#include "report_layout.h"
#include "report_page_view.h"
#include "report_painter.h"
#include "report_template.h"
#include "scripted_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>
#include <malloc.h>

using namespace clinora;

namespace {

constexpr int LabelPatients = 20000;
constexpr int Consultations = 50000;
constexpr int Professionals = 6;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double elapsedMs(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return double(timer.nsecsElapsed()) / 1e6;
}

void line(const QString &what, double ms)
{
    out() << "  " << what.leftJustified(34, u'.') << ' ' << QString::number(ms, 'f', 1) << " ms"
          << Qt::endl;
}

void peak()
{
    out() << "  " << QString("peak memory (VmHWM)").leftJustified(34, u'.') << ' '
          << bench::statusKb("VmHWM") / 1024 << " MiB" << Qt::endl;
}

/// Fills the database: patients with addresses, professionals, consultations over five years.
void seed(int patients, int consultations)
{
    {
        QSqlDatabase db = openConnection(databasePath(DataFolder()), "seed");
        QSqlQuery query(db);
        db.transaction();
        query.exec("INSERT INTO clinica (nome, endereco, complemento, telefone, cidade) VALUES "
                   "('Clínica Bem Estar', 'Rua das Flores, 10', 'Sala 5', '(19) 3232-1010', "
                   "'Campinas - SP')");
        query.prepare("INSERT INTO Usuarios (nome, medico, senha, nivel) VALUES (?, ?, 'x', 2)");
        for (int i = 1; i < Professionals; ++i) {
            query.addBindValue(QString("prof%1").arg(i));
            query.addBindValue(QString("Dra. Profissional %1").arg(i));
            query.exec();
        }
        query.prepare("INSERT INTO Pacientes (nome, rua, bairro, cep, cidade, tel) "
                      "VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < patients; ++i) {
            query.addBindValue(QString("Paciente de Nome Comprido %1").arg(i, 6, 10, QChar('0')));
            query.addBindValue(QString("Rua das Palmeiras, %1").arg(i % 2000));
            query.addBindValue(QString("Bairro %1").arg(i % 97));
            query.addBindValue(QString("13%1-000").arg(i % 1000, 3, 10, QChar('0')));
            query.addBindValue("Campinas - SP");
            query.addBindValue(QString("(19) 3%1").arg(i, 7, 10, QChar('0')));
            query.exec();
        }
        query.prepare("INSERT INTO Consultas (Data, Hora, Cod_med, Cod_pac, Prontuario) "
                      "VALUES (?, ?, ?, ?, ?)");
        const QDate start(2015, 1, 1);
        for (int i = 0; i < consultations; ++i) {
            query.addBindValue(
                start.addDays(i * 1826 / std::max(1, consultations)).toString("yyyy-MM-dd"));
            query.addBindValue(QTime(8 + i % 10, i % 60).toString("HH:mm:ss"));
            query.addBindValue(1 + i % Professionals);
            query.addBindValue(1 + i % std::max(1, patients));
            query.addBindValue("Uso INT:\r\nDipirona 500 mg\r\n\r\nTomar de 6 em 6 horas");
            query.exec();
        }
        db.commit();
    }
    closeConnection("seed");
}

/// First run, then min/median/max of the runs after it, in milliseconds of wall time, with the
/// processor time of each (steadier on a shared machine).
void runs(const QString &what, int count, const std::function<void()> &action)
{
    struct Run {
        double wall;
        double cpu;
    };
    std::vector<Run> warm;
    const auto timed = [&] {
        const std::clock_t cpu = std::clock();
        const double wall = elapsedMs(action);
        return Run{wall, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC};
    };
    const Run first = timed();
    for (int i = 1; i < count; ++i)
        warm.push_back(timed());
    std::sort(warm.begin(), warm.end(), [](Run a, Run b) { return a.wall < b.wall; });
    const auto ms = [](double value) { return QString::number(value, 'f', 0); };
    out() << "  " << what.leftJustified(34, u'.') << " first " << ms(first.wall)
          << " ms (processor " << ms(first.cpu) << ")";
    if (!warm.empty()) {
        const Run median = warm[warm.size() / 2];
        out() << ", then min/median/max " << ms(warm.front().wall) << '/' << ms(median.wall) << '/'
              << ms(warm.back().wall) << " ms (processor, median " << ms(median.cpu) << ")";
    }
    out() << Qt::endl;
}

/// The report written to PDF as the "Salvar como PDF" command writes it (laid out and painted a
/// page at a time), a few times.
void writeAndReport(TQuickRep &report, const QString &pdf)
{
    runs("to PDF", 3, [&] { writePdf(report, pdf); });
    out() << "  PDF " << QFileInfo(pdf).size() / 1024 << " KiB" << Qt::endl;
}

/// As a preview shown on screen does before the user sees its pages: shown, and the pages in
/// sight painted (the page view grabbed to an image). Returns the page count.
int paintShownPreview(QDialog *preview)
{
    preview->show();
    QCoreApplication::processEvents(); // as the window's own event loop does once it is shown
    int pages = 0;
    if (auto *view = preview->findChild<ReportPageView *>()) {
        pages = view->pageCount();
        view->grab();
    }
    // A picture of the window, to look at: BENCH_PREVIEW_PNG=file.png
    if (const QString picture = qEnvironmentVariable("BENCH_PREVIEW_PNG"); !picture.isEmpty())
        preview->grab().save(picture);
    preview->hide();
    return pages;
}

void labels(const QString &folder)
{
    out() << "Mailing labels, " << LabelPatients << " patients" << Qt::endl;
    seed(LabelPatients, 0);
    TDm2 dm;
    Dm2 = &dm;
    QObject owner;
    TForm19 *report = nullptr;
    line("creation (dataset opened)", elapsedMs([&] { report = newMailingLabelsReport(&owner); }));
    writeAndReport(*report->QuickRep1, joinPath(folder, "etiquetas.pdf"));
    peak();
}

void consultations(const QString &folder)
{
    out() << "Consultations by date, " << Consultations << " consultations" << Qt::endl;
    seed(LabelPatients, Consultations);
    TDm2 dm;
    Dm2 = &dm;
    TForm21 window;
    window.RadioGroup1Items->button(0)->click();
    window.Data1->setDate(QDate(2015, 1, 1));
    window.Data2->setDate(QDate(2019, 12, 31));
    int pages = 0;
    static_cast<ScriptedDialogs &>(dialogs()).onModal([&](QDialog *preview) {
        pages = paintShownPreview(preview);
        return 0;
    });
    runs("\"Gerar\" to first page painted", 3, [&] {
        window.Button2Click();
        // Each "Gerar" makes a report of its own; only the last one is needed afterwards.
        const QList<TForm23 *> made = window.findChildren<TForm23 *>();
        for (qsizetype i = 0; i + 1 < made.size(); ++i)
            delete made.at(i);
    });
    out() << "  rows: " << Dm2->ADORelatData->recordCount() << ", pages: " << pages << Qt::endl;
    peak();
    auto *report = window.findChild<TForm23 *>();
    writeAndReport(*report->QuickRep1, joinPath(folder, "consultas.pdf"));
    peak();
}

void prescription(const QString &folder, ScriptedDialogs &dialogs)
{
    out() << "Prescription" << Qt::endl;
    seed(1000, 1000);
    const QString logo = joinPath(DataFolder(), "logo.jpg");
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    picture.save(logo, "JPEG");
    writeConfigLine(joinPath(DataFolder(), "logo.cfg"), logo);
    TDm2 dm;
    Dm2 = &dm;
    QWidget owner;
    printPrescription(&owner, 1); // fonts and the print engine load once per run
    const double median = bench::medianMs(21, [&] { printPrescription(&owner, 500); });
    line("print command to preview (median)", median);
    out() << "  (target under 300 ms; the scripted dialog layer returns from the preview at once)"
          << Qt::endl;
    dialogs.onModal([](QDialog *preview) {
        paintShownPreview(preview);
        return 0;
    });
    line("... with the page painted (median)",
         bench::medianMs(21, [&] { printPrescription(&owner, 500); }));
    exportPdf(*owner.findChildren<TForm18 *>().last()->QuickRep1, joinPath(folder, "receita.pdf"));
    peak();
}

void previews()
{
    out() << "Ten patient listing previews, " << LabelPatients << " patients" << Qt::endl;
    seed(LabelPatients, 0);
    TDm2 dm;
    Dm2 = &dm;
    TForm1 mainWindow(QCoreApplication::applicationDirPath(), DataFolder());
    ScriptedDialogs &dialogs = static_cast<ScriptedDialogs &>(clinora::dialogs());
    dialogs.onModal([](QDialog *preview) {
        paintShownPreview(preview);
        return 0;
    });
    const long before = bench::statusKb("VmRSS");
    out() << "  resident before the first preview: " << before / 1024 << " MiB" << Qt::endl;
    for (int i = 1; i <= 10; ++i) {
        const double ms = elapsedMs([&] { mainWindow.Clientes1->trigger(); });
        out() << "  after preview " << i << " closed: " << bench::statusKb("VmRSS") / 1024
              << " MiB resident (" << QString::number(ms, 'f', 0) << " ms)" << Qt::endl;
    }
    out() << "  growth over ten previews: " << (bench::statusKb("VmRSS") - before) / 1024
          << " MiB (target within 10 MiB)" << Qt::endl;
    // The programs keep up to 64 MB of freed heap for reuse; what is still in use is what
    // remains once that is handed back.
    malloc_trim(0);
    out() << "  growth with the freed heap handed back (malloc_trim): "
          << (bench::statusKb("VmRSS") - before) / 1024 << " MiB" << Qt::endl;
    peak();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    keepFreedHeapForReuse(); // as the programs do at start
    QStringList arguments = QApplication::arguments();
    const QStringList scenarios{"labels", "consultations", "prescription", "previews"};
    const QString scenario = arguments.value(1);

    if (!scenarios.contains(scenario)) {
        QTemporaryDir kept;
        bench::runEachInAChild(scenarios, {arguments.size() > 1 ? arguments.at(1) : kept.path()});
        return 0;
    }

    QTemporaryDir data;
    createDataFolder(data.path());
    setDataFolder(data.path());
    ScriptedDialogs dialogs;
    QTemporaryDir kept;
    const QString folder = arguments.size() > 2 ? arguments.at(2) : kept.path();
    if (scenario == "labels")
        labels(folder);
    else if (scenario == "consultations")
        consultations(folder);
    else if (scenario == "previews")
        previews();
    else
        prescription(folder, dialogs);
    return 0;
}
