// The real clinodesk start-up on generated registers: the time from launching the process to the
// login window shown, the memory then, and the patient list (F7) opened for the first time
// after that. Each run is a fresh process; the first run of a register comes right after the
// register was written, the others are warm runs.
//   bench_startup [patients...]        default: 10000 100000 1000000
// Each register gets half as many consultations as patients (at most 100,000), about 1 KB of
// text each. Runs on the offscreen platform unless another one is set.

#include "bench_patients.h"
#include "bench_support.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "db_grid.h"
#include "login_window.h"
#include "patient_list_window.h"
#include "single_windows.h"
#include "startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

using namespace clinora;

namespace {
constexpr int Runs = 5;

/// Prints the figures of the running start-up as one line the parent reads.
void printLine(const char *what, double ms, double cpuMs)
{
    std::printf("%s %.1f %ld %ld %.1f\n", what, ms, bench::statusKb("VmRSS"),
                bench::statusKb("VmHWM"), cpuMs);
    std::fflush(stdout);
}

/// The patient list opened and painted, as F7 does it, timed from the command.
void openPatientList()
{
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = bench::processCpuMs();
    showSingleWindow(SingleWindow::PatientList);
    auto *list = static_cast<TForm8 *>(singleWindow(SingleWindow::PatientList));
    QImage screen(list->DBGrid1->size(), QImage::Format_ARGB32_Premultiplied);
    list->DBGrid1->render(&screen);
    printLine("list", double(timer.nsecsElapsed()) / 1e6, bench::processCpuMs() - cpuStart);
    std::_Exit(0);
}

/// Waits for the login window: the start-up is over when it shows.
class LoginShown : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TForm3 *>(watched) && !m_seen) {
            m_seen = true;
            printLine("login", 0.0, bench::processCpuMs());
            QTimer::singleShot(0, &openPatientList);
        }
        return false;
    }

private:
    bool m_seen = false;
};

int runChild(int argc, char *argv[], const QString &dataFolder)
{
    QApplication app(argc, argv);
    LoginShown filter;
    app.installEventFilter(&filter);
    return runClinodesk(app, QCoreApplication::applicationDirPath(), dataFolder);
}

struct Figures {
    std::vector<double> loginMs, listMs, listCpuMs;
    std::vector<double> loginRssMb, loginPeakMb, listPeakMb;
};

void add(Figures &figures, const QByteArray &line, double wallMs)
{
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() != 5)
        return;
    if (parts[0] == "login") {
        figures.loginMs.push_back(wallMs);
        figures.loginRssMb.push_back(parts[2].toDouble() / 1024);
        figures.loginPeakMb.push_back(parts[3].toDouble() / 1024);
    } else {
        figures.listMs.push_back(parts[1].toDouble());
        figures.listCpuMs.push_back(parts[4].toDouble());
        figures.listPeakMb.push_back(parts[3].toDouble() / 1024);
    }
}

/// One start of the program on the folder, read line by line as the child prints them.
void startOnce(const QString &folder, Figures &figures)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {"--child", folder});
    while (child.state() != QProcess::NotRunning || child.canReadLine()) {
        if (!child.canReadLine() && !child.waitForReadyRead(120000))
            break;
        while (child.canReadLine())
            add(figures, child.readLine(), double(timer.nsecsElapsed()) / 1e6);
    }
    child.waitForFinished(-1);
}

void benchRegister(int patients)
{
    const int consultations = std::min(patients / 2, 100000);
    QTemporaryDir dir;
    createDataFolder(dir.path());
    QFile setup(dir.filePath("setup.cfg"));
    setup.open(QIODevice::WriteOnly | QIODevice::Truncate);
    setup.write("0\r\n");
    setup.close();
    bench::generatePatients(databasePath(dir.path()), patients);
    bench::generateConsultations(databasePath(dir.path()), consultations, patients);

    Figures first, warm;
    startOnce(dir.path(), first);
    for (int i = 1; i < Runs; ++i)
        startOnce(dir.path(), warm);
    std::printf("%d patients + %d consultations (database %.0f MB)\n", patients, consultations,
                double(QFileInfo(databasePath(dir.path())).size()) / 1048576.0);
    std::printf("  start -> login window, first run: %s ms, RSS %s MB, peak %s MB\n",
                qPrintable(bench::spread(first.loginMs, 0)),
                qPrintable(bench::spread(first.loginRssMb, 0)),
                qPrintable(bench::spread(first.loginPeakMb, 0)));
    std::printf("  start -> login window, warm (min / median / max of %d): %s ms\n", Runs - 1,
                qPrintable(bench::spread(warm.loginMs, 0)));
    std::printf("      RSS at login %s MB, peak %s MB\n",
                qPrintable(bench::spread(warm.loginRssMb, 0)),
                qPrintable(bench::spread(warm.loginPeakMb, 0)));
    std::printf("  patient list (F7) first open and painted: first run %s ms, warm %s ms\n",
                qPrintable(bench::spread(first.listMs, 0)),
                qPrintable(bench::spread(warm.listMs, 0)));
    std::printf("      processor time of the list: first run %s ms, warm %s ms\n",
                qPrintable(bench::spread(first.listCpuMs, 0)),
                qPrintable(bench::spread(warm.listCpuMs, 0)));
    std::printf("      peak after the list: %s MB\n",
                qPrintable(bench::spread(warm.listPeakMb, 0)));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.append(QByteArray(argv[i]).toInt());
    if (counts.isEmpty())
        counts = {10000, 100000, 1000000};
    for (int patients : std::as_const(counts))
        benchRegister(patients);
    return 0;
}
