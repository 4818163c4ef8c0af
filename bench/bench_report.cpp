// Writes to PDF a report of many consultations, shaped like the consultations by date, as the
// program does (laid out and painted a page at a time), and prints the time of the first run
// and the min/median/max of the runs after it, and the peak memory.
//
// Usage: bench_report [records] [output.pdf] [--glibc-defaults] [--whole-document]
//   defaults: 10000, a temporary file; the heap set up as the programs set it at start, or left
//   as the C library starts it with --glibc-defaults (for comparison); --whole-document lays
//   the whole report out first and then writes it (for comparison).

#include "heap_tuning.h"
#include "memory_report_data.h"
#include "report_fonts.h"
#include "report_layout.h"
#include "report_painter.h"
#include "report_template.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

void buildReport(TQuickRep &report, ReportData *data)
{
    report.DataSet = data;
    report.addBand(TQRBand::rbPageHeader, QStringLiteral("PageHeaderBand1"), 10.6);
    report.addBand(TQRBand::rbTitle, QStringLiteral("TitleBand1"), 10.6)
        ->addLabel(QStringLiteral("QRLabel1"),
                   QStringLiteral("Relatório de Consultas Realizadas - Por data"), 40.2, 2.9,
                   arialFont(14, true), 6.1);
    report.addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 10.6);
    auto *detail = report.addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 31.8);
    detail->addLabel(QStringLiteral("QRLabel2"), QStringLiteral("Data:"), 10.6, 6.3,
                     arialFont(10, true));
    detail->addDBText(QStringLiteral("QRDBText1"), data, QStringLiteral("Data"), 20.6, 6.3,
                      arialFont(10, true));
    detail->addLabel(QStringLiteral("QRLabel4"), QStringLiteral("Profissional:"), 93.1, 6.3);
    detail->addDBText(QStringLiteral("QRDBText3"), data, QStringLiteral("medico"), 113.8, 6.3);
    detail->addLabel(QStringLiteral("QRLabel6"), QStringLiteral("Hora:"), 10.6, 19.1);
    detail->addDBText(QStringLiteral("QRDBText4"), data, QStringLiteral("Hora"), 20.6, 19.1)->Mask =
        QStringLiteral("hh:nn");
    detail->addLabel(QStringLiteral("QRLabel3"), QStringLiteral("Paciente:"), 93.1, 21.2);
    detail->addDBText(QStringLiteral("QRDBText2"), data, QStringLiteral("nome"), 109.5, 21.2);
    auto *summary = report.addBand(TQRBand::rbSummary, QStringLiteral("SummaryBand1"), 10.6);
    summary->addLabel(QStringLiteral("QRLabel5"), QStringLiteral("Total de atendimentos:"), 10.6,
                      4.5, arialFont(10, true));
    summary->addSysData(QStringLiteral("QRSysData3"), TQRSysData::qrsDetailCount, 52.9, 4.5,
                        arialFont(10, true));
    auto *footer = report.addBand(TQRBand::rbPageFooter, QStringLiteral("PageFooterBand1"), 10.6);
    footer->addSysData(QStringLiteral("QRSysData2"), TQRSysData::qrsDate, 2.1, 4.2);
    footer->addSysData(QStringLiteral("QRSysData1"), TQRSysData::qrsPageNumber, 175.7, 4.2);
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
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    const bool glibcDefaults = arguments.removeAll(QStringLiteral("--glibc-defaults")) > 0;
    const bool wholeDocument = arguments.removeAll(QStringLiteral("--whole-document")) > 0;
    if (!glibcDefaults)
        keepFreedHeapForReuse();
    const int records = arguments.size() > 1 ? arguments.at(1).toInt() : 10000;
    QTemporaryDir dir;
    const QString output =
        arguments.size() > 2 ? arguments.at(2) : dir.filePath(QStringLiteral("consultas.pdf"));

    auto data = consultations(records);
    TQuickRep report;
    buildReport(report, data.get());

    const auto write = [&] {
        if (wholeDocument)
            writePdf(layoutReport(report), output);
        else
            writePdf(report, output);
    };
    constexpr int Runs = 5;
    std::vector<Timing> runs;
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
