// The consultation windows on realistic registers (bench/register_generator.h): the first
// consultation opened and ended, with the resident memory before and after; the records viewer
// of a patient with 200 consultations; the patient picker opened beside the patient list and its
// first keystroke. Each scenario runs in a process of its own, so that its peak memory is its
// own; in each, the first run comes first, then min / median / max of the warm runs. Times are
// wall times from the command (construction, show, key) until the event loop has painted the
// result and has nothing left to do.
//   bench_consultations [consultations...] [--patients N] [--folder DIR]
// Defaults: 50000 500000 consultations, 100000 patients. The registers are written once into DIR
// (default /tmp/clinora-bench-registers) and reused. Runs on the display it is given (xvfb-run
// for X11), on the offscreen platform when there is none.

#include "bench_support.h"
#include "connection.h"
#include "consultation_window.h"
#include "current_patient.h"
#include "data_folder_setup.h"
#include "data_module.h"
#include "dataset.h"
#include "db_grid.h"
#include "db_memo.h"
#include "db_navigator.h"
#include "folders.h"
#include "heap_tuning.h"
#include "patient_list_window.h"
#include "patient_picker.h"
#include "records_viewer.h"
#include "register_generator.h"
#include "scripted_dialogs.h"
#include "session.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <cstdio>

using namespace clinora;

namespace {
// The loops count from 0 to WarmRuns inclusive: eight passes, of which the first is reported apart
// and seven are warm.
constexpr int WarmRuns = 7;

double mb(long kb)
{
    return double(kb) / 1024.0;
}

/// Lets the event loop paint what is pending and run down what follows from it.
void settle()
{
    // The second pass handles events that the first one's handlers posted, such as repaints asked
    // for by a layout change. Neither call waits for events still to come.
    QApplication::processEvents();
    QApplication::processEvents();
}

// Flushed at once because parent and child write to the same output, and buffered text would come
// out in the wrong order.
void line(const QString &text)
{
    std::printf("    %s\n", qPrintable(text));
    std::fflush(stdout);
}

// Splits off the first value and summarises the rest: eight times give one first run and the
// spread of seven. An empty list gives a dash, which also keeps front() and begin() + 1 valid.
QString times(const std::vector<double> &ms)
{
    if (ms.empty())
        return QStringLiteral("-");
    const std::vector<double> warm(ms.begin() + 1, ms.end());
    return QStringLiteral("first %1 ms, warm %2 ms")
        .arg(ms.front(), 0, 'f', 1)
        .arg(bench::spread(warm, 1));
}

// Builds and destroys a new window in each pass, so construction and destruction are part of the
// times. Memory is read outside the timed stretches.
void consultation()
{
    std::vector<double> opened, ended;
    std::vector<long> before, afterOpen, afterEnd;
    // The cast holds only because runScenario creates a ScriptedDialogs before it calls the
    // scenario; with another implementation behind dialogs() it would be undefined behaviour.
    auto &scripted = static_cast<ScriptedDialogs &>(dialogs());
    for (int run = 0; run <= WarmRuns; ++run) {
        before.push_back(bench::statusKb("VmRSS"));
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<TForm11>(nullptr, 2);
        window->show();
        settle();
        opened.push_back(double(timer.nsecsElapsed()) / 1e6);
        afterOpen.push_back(bench::statusKb("VmRSS"));
        // The typing gives the consultation unsaved text before it is ended. It falls between the
        // two measurements: the opening time is already stored and the timer restarts below.
        QTest::keyClicks(window->DBMemo2, QStringLiteral("Febre ha dois dias"));
        settle();
        // The answer has to be ready before the click, since the question comes up while the click
        // is being handled and nobody is there to reply.
        scripted.answerQuestion(true);
        timer.restart();
        window->ToolButton5->click();
        // Destroying the window here, before the timer is read, counts its teardown in the ending
        // time.
        window.reset();
        settle();
        ended.push_back(double(timer.nsecsElapsed()) / 1e6);
        afterEnd.push_back(bench::statusKb("VmRSS"));
    }
    line(QStringLiteral("consultation window opened (constructed, shown, painted): %1")
             .arg(times(opened)));
    line(QStringLiteral("ended (without saving) and destroyed: %1").arg(times(ended)));
    // The first pass shows what one consultation costs; comparing its end with the last pass's end
    // shows whether memory keeps growing over eight windows.
    line(QStringLiteral("resident memory, first consultation: before %1 MB, opened %2 MB, "
                        "ended %3 MB; after the last: %4 MB")
             .arg(mb(before.front()), 0, 'f', 1)
             .arg(mb(afterOpen.front()), 0, 'f', 1)
             .arg(mb(afterEnd.front()), 0, 'f', 1)
             .arg(mb(afterEnd.back()), 0, 'f', 1));
}

// Uses one window for all passes, shown and hidden again, so its construction is not in the times,
// unlike in consultation().
void viewer()
{
    // The patient is shared state that must be set before the window is shown; the register's
    // patient 1 is the one with 200 consultations.
    CurrentPatient() = {1, QStringLiteral("Paciente com 200 consultas")};
    TForm13 window;
    std::vector<double> shown, moved;
    for (int run = 0; run <= WarmRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        window.show();
        settle();
        shown.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        window.DBNavigator1->btnClick(NavigateButton::Next);
        settle();
        moved.push_back(double(timer.nsecsElapsed()) / 1e6);
        window.hide();
        settle();
    }
    line(QStringLiteral("records viewer shown on %1 consultations, painted: %2")
             .arg(Dm2->ADOVerConsultas->recordCount())
             .arg(times(shown)));
    line(QStringLiteral("next consultation (navigator), painted: %1").arg(times(moved)));
}

// The list window stays open to the end of the function, so the picker is measured with the list's
// rows already in memory.
void picker()
{
    TForm8 list;
    QElapsedTimer timer;
    timer.start();
    list.show();
    settle();
    line(QStringLiteral("patient list (F7) shown and painted first: %1 ms")
             .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1));
    // Activation and focus come before the restart, so that the time covers only the key, the
    // filtering and the painting.
    list.activateWindow();
    list.Edit1->setFocus();
    timer.restart();
    QTest::keyClick(list.Edit1, Qt::Key_M);
    settle();
    line(QStringLiteral("its first keystroke ('m'), painted: %1 ms")
             .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1));
    // Empties the search so that the list is unfiltered again while the picker is measured.
    list.Edit1->clear();
    settle();
    TForm10 window;
    std::vector<double> opened, keystroke;
    int rows = 0;
    for (int run = 0; run <= WarmRuns; ++run) {
        timer.restart();
        window.show();
        settle();
        opened.push_back(double(timer.nsecsElapsed()) / 1e6);
        window.activateWindow();
        window.Edit1->setFocus();
        timer.restart();
        QTest::keyClick(window.Edit1, Qt::Key_M);
        settle();
        keystroke.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Read before the text is cleared, as clearing lifts the filter and would give the count
        // of the whole list.
        rows = window.ADODataSet1->recordCount();
        // Clearing before hiding lets the next pass start from an empty search, and the settle()
        // below keeps that work out of its time.
        window.Edit1->clear();
        window.hide();
        settle();
    }
    line(QStringLiteral("picker shown beside the list, painted: %1").arg(times(opened)));
    line(QStringLiteral("its first keystroke ('m', %1 rows pass), painted: %2")
             .arg(rows)
             .arg(times(keystroke)));
    line(QStringLiteral("resident with both lists open: %1 MB")
             .arg(mb(bench::statusKb("VmRSS")), 0, 'f', 1));
}

// The child's side: sets up the folder, dialogs, session and data module that the windows rely on,
// then runs one scenario. A name other than the first two runs the picker.
int runScenario(const QString &scenario, const QString &folder)
{
    setDataFolder(folder);
    ScriptedDialogs dialogs;
    Session() = {1, QStringLiteral("admin"), true};
    TDm2 dm;
    // The global points to a local object, which is sound because each scenario's windows are gone
    // before this function returns.
    Dm2 = &dm;
    if (scenario == u"consultation")
        consultation();
    else if (scenario == u"viewer")
        viewer();
    else
        picker();
    // This mark never falls during a process's life, so a second scenario in the same process
    // would inherit the first one's peak.
    line(QStringLiteral("peak memory of the process (VmHWM): %1 MB")
             .arg(mb(bench::statusKb("VmHWM")), 0, 'f', 1));
    return 0;
}

/// The register's folder, written the first time.
QString registerFolder(const QString &parent, int patients, int consultations)
{
    // The name holds just the two counts, such as "100000-50000". After a change to the generator,
    // old folders must be deleted by hand to be written anew.
    QString folder =
        QDir(parent).filePath(QStringLiteral("%1-%2").arg(patients).arg(consultations));
    if (!QFileInfo::exists(databasePath(folder))) {
        // Written under another name and renamed when complete, so an interrupted run leaves no
        // folder that looks finished. The next run removes the leftover and starts again.
        const QString partial = folder + QStringLiteral(".partial");
        QDir(partial).removeRecursively();
        QDir().mkpath(parent);
        createDataFolder(partial);
        QElapsedTimer timer;
        timer.start();
        bench::generateRealisticRegister(databasePath(partial), patients, consultations);
        std::printf("  (register written in %.1f s)\n", double(timer.elapsed()) / 1e3);
        QDir().rename(partial, folder);
    }
    return folder;
}

void describe(const QString &folder)
{
    QSqlDatabase db = openConnection(databasePath(folder), QStringLiteral("describe"));
    {
        QSqlQuery query(db);
        // Aggregates without GROUP BY give exactly one row, so one next() is enough. A
        // consultation with NULL in either text has a NULL sum, which avg() leaves out.
        query.exec(QStringLiteral("SELECT count(*), avg(length(Prontuario) + length(Anamnese)), "
                                  "(SELECT count(*) FROM Pacientes), (SELECT count(DISTINCT nome) "
                                  "FROM Pacientes) FROM Consultas"));
        query.next();
        std::printf("%lld consultations (text %.0f characters on average), %lld patients (%lld "
                    "names), database %.0f MB\n",
                    query.value(0).toLongLong(), query.value(1).toDouble(),
                    query.value(2).toLongLong(), query.value(3).toLongLong(),
                    double(QFileInfo(databasePath(folder)).size()) / 1048576.0);
    }
    // The handle must go before the connection is closed by name; the query has already ended with
    // its block.
    db = QSqlDatabase();
    closeConnection(QStringLiteral("describe"));
}
} // namespace

int main(int argc, char *argv[])
{
    // Must run before QApplication, which picks its platform when constructed. The children
    // inherit the variable and so use the same platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    keepFreedHeapForReuse(); // as the programs do at start
    const QStringList arguments = QApplication::arguments();
    // value() returns an empty string past the end, so a start without arguments needs no size
    // check.
    if (arguments.value(1) == u"--child")
        return runScenario(arguments.value(2), arguments.value(3));

    int patients = 100000;
    QString parent = QStringLiteral("/tmp/clinora-bench-registers");
    QList<int> counts;
    // An option takes the next argument as its value by advancing i; anything else is a
    // consultation count. "50000 --patients 2000" gives one register of 50,000 consultations and
    // 2,000 patients.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--patients")
            patients = arguments.value(++i).toInt();
        else if (arguments[i] == u"--folder")
            parent = arguments.value(++i);
        else
            counts.append(arguments[i].toInt());
    }
    if (counts.isEmpty())
        counts = {50000, 500000};
    std::printf("display: %s\n", qPrintable(QGuiApplication::platformName()));
    for (const int consultations : std::as_const(counts)) {
        // The register is written here in the parent, so that generating it adds nothing to the
        // children's times or peak memory.
        const QString folder = registerFolder(parent, patients, consultations);
        describe(folder);
        for (const QString &scenario :
             {QStringLiteral("consultation"), QStringLiteral("viewer"), QStringLiteral("picker")}) {
            std::printf("  %s\n", qPrintable(scenario));
            // Without the flush the heading could appear after the child's lines, as the child
            // writes directly to the same output.
            std::fflush(stdout);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {"--child", scenario, folder});
            // Waits without the default 30-second limit, which a large register could exceed, and
            // keeps the scenarios from running side by side and disturbing each other's times.
            child.waitForFinished(-1);
        }
    }
    return 0;
}
