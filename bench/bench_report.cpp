// Writes to PDF the consultations by date of many consultations (or, with --listing, the patient
// list of many patients), as the program does (laid out and painted a page at a time), on
// realistic Brazilian names that hardly ever repeat (Qt shapes each text it paints, so repeated
// strings would hide that cost); prints the time of the first run and the min/median/max of the
// runs after it, the file's size and the peak memory.
//
// Usage: bench_report [records] [output.pdf] [--listing] [--glibc-defaults] [--whole-document]
//   defaults: 10000, a temporary file; the heap set up as the programs set it at start, or left
//   as the C library starts it with --glibc-defaults (for comparison); --whole-document lays
//   the whole report out first and then writes it (for comparison).

#include "consultations_by_date_report.h"
#include "heap_tuning.h"
#include "memory_report_data.h"
#include "patient_list_report.h"
#include "report_layout.h"
#include "report_painter.h"
#include "report_template.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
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

const QStringList FirstNames = {
    "Ana",     "João",    "Maria",    "José",     "Antônio",  "Francisca", "Carlos",    "Paulo",
    "Pedro",   "Lucas",   "Luiz",     "Marcos",   "Luís",     "Gabriel",   "Rafael",    "Daniel",
    "Marcelo", "Bruno",   "Eduardo",  "Felipe",   "Raimunda", "Conceição", "Sebastião", "Vitória",
    "Letícia", "Júlia",   "Márcia",   "Cláudio",  "Fábio",    "Otávio",    "Íris",      "Ângela",
    "Thiago",  "Rodrigo", "Fernanda", "Patrícia", "Aline",    "Juliana",   "Luciana",   "Camila",
    "Amanda",  "Bruna",   "Jéssica",  "Leonardo", "Gustavo",  "Matheus",   "Vinícius",  "Caio",
    "Heloísa", "Lívia",   "Giovanna", "Benedito", "Severino", "Zuleica",   "Irene",     "Sônia"};
const QStringList MiddleNames = {"",          "",          "Aparecida", "Cristina",  "Henrique",
                                 "Augusto",   "Luíza",     "Eduarda",   "Vitor",     "Beatriz",
                                 "de Fátima", "das Dores", "do Carmo",  "Gonçalves", "Inês"};
const QStringList LastNames = {
    "Silva",      "Santos",     "Oliveira",  "Souza",     "Rodrigues", "Ferreira",   "Alves",
    "Pereira",    "Lima",       "Gomes",     "Costa",     "Ribeiro",   "Martins",    "Carvalho",
    "Almeida",    "Lopes",      "Soares",    "Fernandes", "Vieira",    "Barbosa",    "Rocha",
    "Dias",       "Nascimento", "Andrade",   "Moreira",   "Nunes",     "Marques",    "Machado",
    "Mendes",     "Freitas",    "Cardoso",   "Ramos",     "Gonçalves", "Santana",    "Teixeira",
    "Araújo",     "Conceição",  "Magalhães", "Brandão",   "Assunção",  "Cavalcanti", "Bezerra",
    "Figueiredo", "Damasceno",  "Falcão",    "Guimarães", "Sampaio",   "Quintão",    "Peçanha"};

QString pick(QRandomGenerator &random, const QStringList &words)
{
    return words.at(random.bounded(int(words.size())));
}

/// A full Brazilian name: a given name, perhaps a second one, and two surnames.
QString personName(QRandomGenerator &random)
{
    QStringList words{pick(random, FirstNames)};
    const QString middle = pick(random, MiddleNames);
    if (!middle.isEmpty())
        words.append(middle);
    words.append(pick(random, LastNames));
    words.append(pick(random, LastNames));
    return words.join(' ');
}

std::unique_ptr<MemoryReportData> consultations(int count)
{
    auto data = std::make_unique<MemoryReportData>(
        QStringList{QStringLiteral("Data"), QStringLiteral("Hora"), QStringLiteral("medico"),
                    QStringLiteral("nome")});
    QRandomGenerator random(33);
    QStringList professionals;
    for (int i = 0; i < 40; ++i)
        professionals.append((i % 2 ? "Dra. " : "Dr. ") + personName(random));
    const QDate start(2015, 1, 1);
    for (int i = 0; i < count; ++i) {
        data->appendRow({start.addDays(i / 20),
                         QStringLiteral("%1:%2:00")
                             .arg(8 + i % 10, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0')),
                         pick(random, professionals), personName(random)});
    }
    return data;
}

std::unique_ptr<MemoryReportData> patients(int count)
{
    auto data = std::make_unique<MemoryReportData>(
        QStringList{QStringLiteral("inscricao"), QStringLiteral("nome"), QStringLiteral("tel")});
    QRandomGenerator random(33);
    for (int i = 0; i < count; ++i)
        data->appendRow({i + 1, personName(random),
                         QStringLiteral("(%1) 9%2-%3")
                             .arg(11 + random.bounded(89))
                             .arg(random.bounded(10000), 4, 10, QLatin1Char('0'))
                             .arg(random.bounded(10000), 4, 10, QLatin1Char('0'))});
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
    const bool listing = arguments.removeAll(QStringLiteral("--listing")) > 0;
    if (!glibcDefaults)
        keepFreedHeapForReuse();
    const int records = arguments.size() > 1 ? arguments.at(1).toInt() : 10000;
    QTemporaryDir dir;
    const QString output =
        arguments.size() > 2 ? arguments.at(2) : dir.filePath(QStringLiteral("consultas.pdf"));

    auto data = listing ? patients(records) : consultations(records);
    TForm23 consultationsByDate(*data);
    TForm17 patientList(*data);
    const TQuickRep &report = listing ? *patientList.QuickRep1 : *consultationsByDate.QuickRep1;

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
        << "report:       " << (listing ? "patient list" : "consultations by date") << '\n'
        << "records:      " << records << '\n'
        << "first run:    " << first.wallMs << " ms (processor " << first.cpuMs << " ms)\n"
        << "next " << warm.size() << " runs:  min/median/max " << warm.front().wallMs << '/'
        << warm[warm.size() / 2].wallMs << '/' << warm.back().wallMs << " ms (processor, median "
        << warm[warm.size() / 2].cpuMs << " ms)\n"
        << "PDF size:     " << QFileInfo(output).size() / 1024 << " KiB\n"
        << "peak memory:  " << peakMemory() << '\n';
    return 0;
}
