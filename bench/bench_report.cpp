// Writes to PDF the consultations by date of many consultations, as the program does (laid out and
// painted a page at a time), and prints the time of the first run and the min/median/max of the
// runs after it, and the peak memory.
//
// Usage: bench_report [records] [output.pdf] [--glibc-defaults] [--whole-document]
//   defaults: 10000, a temporary file; the heap set up as the programs set it at start, or left
//   as the C library starts it with --glibc-defaults (for comparison); --whole-document lays
//   the whole report out first and then writes it (for comparison).

#include "consultations_by_date_report.h"
#include "heap_tuning.h"
#include "memory_report_data.h"
#include "report_layout.h"
#include "report_painter.h"
#include "report_template.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

using namespace clinora;

namespace {

/// Processor time of the process in milliseconds: steadier than wall time on a shared machine.
qint64 cpuMilliseconds()
{
    return qint64(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

QString peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).simplified());
    }
    return QStringLiteral("unknown");
}

std::unique_ptr<MemoryReportData> consultations(int count)
{
    auto data = std::make_unique<MemoryReportData>(
        QStringList{QStringLiteral("Data"), QStringLiteral("Hora"), QStringLiteral("medico"),
                    QStringLiteral("nome")});
    const QDate start(2015, 1, 1);
    for (int i = 0; i < count; ++i) {
        data->appendRow({start.addDays(i / 20),
                         QStringLiteral("%1:%2:00")
                             .arg(8 + i % 10, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0')),
                         QStringLiteral("Dra. Profissional %1").arg(i % 7),
                         QStringLiteral("Paciente de Nome Comprido Número %1").arg(i)});
    }
    return data;
}

struct Timing {
    qint64 wallMs = 0;
    qint64 cpuMs = 0;
};

Timing timed(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = cpuMilliseconds();
    action();
    return {timer.elapsed(), cpuMilliseconds() - cpu};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = QGuiApplication::arguments();
    const bool glibcDefaults = arguments.removeAll(QStringLiteral("--glibc-defaults")) > 0;
    const bool wholeDocument = arguments.removeAll(QStringLiteral("--whole-document")) > 0;
    if (!glibcDefaults)
        keepFreedHeapForReuse();
    const int records = arguments.size() > 1 ? arguments.at(1).toInt() : 10000;
    QTemporaryDir dir;
    const QString output =
        arguments.size() > 2 ? arguments.at(2) : dir.filePath(QStringLiteral("consultas.pdf"));

    auto data = consultations(records);
    TForm23 consultationsByDate(*data);
    const TQuickRep &report = *consultationsByDate.QuickRep1;

    const auto write = [&] {
        if (wholeDocument)
            writePdf(layoutReport(report), output);
        else
            writePdf(report, output);
    };
    constexpr int Runs = 5;
    std::vector<Timing> runs;
    runs.reserve(Runs);
    for (int i = 0; i < Runs; ++i)
        runs.push_back(timed(write));
    const Timing first = runs.front();
    std::vector<Timing> warm(runs.begin() + 1, runs.end());
    std::sort(warm.begin(), warm.end(),
              [](const Timing &a, const Timing &b) { return a.wallMs < b.wallMs; });

    QTextStream out(stdout);
    out << "heap:         " << (glibcDefaults ? "C library defaults" : "as the programs set it")
        << '\n'
        << "pages:        "
        << (wholeDocument ? "whole document laid out, then written"
                          : "laid out and written one at a time")
        << '\n'
        << "records:      " << records << '\n'
        << "first run:    " << first.wallMs << " ms (processor " << first.cpuMs << " ms)\n"
        << "next " << warm.size() << " runs:  min/median/max " << warm.front().wallMs << '/'
        << warm[warm.size() / 2].wallMs << '/' << warm.back().wallMs << " ms (processor, median "
        << warm[warm.size() / 2].cpuMs << " ms)\n"
        << "PDF size:     " << QFileInfo(output).size() / 1024 << " KiB\n"
        << "peak memory:  " << peakMemory() << '\n';
    return 0;
}
