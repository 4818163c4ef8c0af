// The large-register figures on both engines, side by side: the patient list (F7) opened and
// painted on 100,000 patients, its first opening in a fresh process included; search keystrokes
// with the grid drawn again; and the consultations by date of 10,000 consultations written to
// PDF. The same register goes into a database file and into a PostgreSQL database that the
// benchmark creates on the server it is given (copied there row for row, keys included) and drops
// at the end. Each scenario runs on each engine in a process of its own, so that each peak memory
// is its own; the load average is printed before and after.
//
// Usage: bench_engines [--server CONNECTION] [--patients N] [--consultations N]
//   CONNECTION is a libpq connection string naming a database from which others can be created
//   ("host=/tmp/pg user=clinora dbname=postgres"); CLINORA_BENCH_SERVER may give it instead.
//   Without one, only the file's figures are printed.
// Runs on the offscreen platform unless another one is set.

#include "bench_patients.h"
#include "bench_support.h"
#include "connection.h"
#include "consultations_by_date_report.h"
#include "data_folder_setup.h"
#include "data_module.h"
#include "data_module_reports.h"
#include "dataset.h"
#include "db_grid.h"
#include "errors.h"
#include "folders.h"
#include "heap_tuning.h"
#include "patient_list_window.h"
#include "report_painter.h"
#include "report_template.h"
#include "server_setup.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

using namespace clinora;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// ---- In the child: one scenario on one data folder, each run printed as "run KEY WALL CPU". ----

void printRun(const QString &key, double wallMs, double cpuMs)
{
    out() << "run " << key << ' ' << wallMs << ' ' << cpuMs << Qt::endl;
}

void printNote(const QString &key, const QString &text)
{
    out() << "note " << key << ' ' << text << Qt::endl;
}

template <typename Action> void timedRun(const QString &key, Action action)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = bench::processCpuMs();
    action();
    printRun(key, double(timer.nsecsElapsed()) / 1e6, bench::processCpuMs() - cpu);
}

void paint(TForm8 &form)
{
    QImage screen(form.DBGrid1->size(), QImage::Format_ARGB32_Premultiplied);
    form.DBGrid1->render(&screen);
}

/// F7 as the user sees it: the window shown (which opens the list) and the grid painted. The
/// first showing in this process, then the window hidden and shown again.
void listScenario()
{
    TDm2 dm;
    Dm2 = &dm;
    TForm8 form;
    for (int i = 0; i < 8; ++i) {
        timedRun(QStringLiteral("list"), [&] {
            form.show();
            paint(form);
        });
        form.hide();
    }
    printNote(QStringLiteral("list"), QString::number(form.ADODataSet1->recordCount()));
}

/// A keystroke: the text before it typed untimed, then the change timed until the rows passing
/// are known and the grid is painted again; 15 times.
void keystroke(TForm8 &form, const QString &before, const QString &text)
{
    const QString key = QStringLiteral("key:%1>%2").arg(before, text);
    for (int i = 0; i < 15; ++i) {
        form.Edit1->setText(QString());
        form.Edit1->setText(before);
        timedRun(key, [&] {
            form.Edit1->setText(text);
            form.ADODataSet1->recordCount();
            paint(form);
        });
    }
    printNote(key, QString::number(form.ADODataSet1->recordCount()));
}

void searchScenario()
{
    TDm2 dm;
    Dm2 = &dm;
    TForm8 form;
    form.show();
    paint(form);
    keystroke(form, QStringLiteral("ma"), QStringLiteral("mar"));
    keystroke(form, QStringLiteral("3"), QStringLiteral("31"));
    keystroke(form, QString(), QStringLiteral("m"));
    keystroke(form, QStringLiteral("maria"), QStringLiteral("mari"));
}

/// The consultations by date over the whole register, as "Gerar" reads them, then written to
/// PDF as "Salvar como PDF" does: from the query opened to the file written.
void reportScenario()
{
    keepFreedHeapForReuse(); // as the programs do at start
    TDm2 dm;
    Dm2 = &dm;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("consultas.pdf"));
    for (int i = 0; i < 5; ++i) {
        QObject owner;
        timedRun(QStringLiteral("report"), [&] {
            Dm2->openConsultationsByDate(QDate(2000, 1, 1), QDate(2100, 1, 1));
            writePdf(*newConsultationsByDateReport(&owner)->QuickRep1, pdf);
        });
    }
    printNote(QStringLiteral("report"), QString::number(Dm2->ADORelatData->recordCount()));
}

int runChild(const QString &scenario, const QString &folder)
{
    setDataFolder(folder);
    try {
        if (scenario == u"list")
            listScenario();
        else if (scenario == u"search")
            searchScenario();
        else
            reportScenario();
    } catch (const Error &error) {
        out() << "error " << error.message() << Qt::endl;
        return 1;
    } catch (const std::exception &error) {
        out() << "error " << error.what() << Qt::endl;
        return 1;
    }
    out() << "peak " << bench::statusKb("VmHWM") << Qt::endl;
    return 0;
}

// ---- In the parent: the registers, the children, the table. ----

/// The register on the server, row for row as in the file, keys included; COPY in one
/// transaction, then VACUUM ANALYZE, as autovacuum would leave the tables after a while.
class ServerCopy {
public:
    explicit ServerCopy(const QString &server) : m_conn(PQconnectdb(server.toUtf8().constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    ~ServerCopy() { PQfinish(m_conn); }
    ServerCopy(const ServerCopy &) = delete;
    ServerCopy &operator=(const ServerCopy &) = delete;

    void exec(const QString &statement)
    {
        PGresult *result = PQexec(m_conn, statement.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }

    /// What the figures depend on: the server's version and its durability and memory settings.
    QString settings()
    {
        PGresult *result = PQexec(m_conn, "SELECT version(), current_setting('fsync'), "
                                          "current_setting('synchronous_commit'), "
                                          "current_setting('shared_buffers')");
        QString text;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
            text = QStringLiteral("%1; fsync %2, synchronous_commit %3, shared_buffers %4")
                       .arg(QString::fromUtf8(PQgetvalue(result, 0, 0)).section(u',', 0, 0),
                            QString::fromUtf8(PQgetvalue(result, 0, 1)),
                            QString::fromUtf8(PQgetvalue(result, 0, 2)),
                            QString::fromUtf8(PQgetvalue(result, 0, 3)));
        PQclear(result);
        return text;
    }

    /// Copies a table's rows from the file, leaving out the columns the server fills itself.
    void copyTable(QSqlDatabase &file, const QString &table, const QStringList &skipped)
    {
        QSqlQuery rows(file);
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
            throw std::runtime_error("cannot read " + table.toStdString());
        QStringList columns;
        QList<int> read;
        for (int i = 0; i < rows.record().count(); ++i) {
            if (!skipped.contains(rows.record().fieldName(i))) {
                columns.append(rows.record().fieldName(i));
                read.append(i);
            }
        }
        exec(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(u',')));
        QByteArray block;
        while (rows.next()) {
            for (qsizetype i = 0; i < read.size(); ++i) {
                if (i > 0)
                    block += '\t';
                block += copyText(rows.value(read[i]));
            }
            block += '\n';
            if (block.size() > (1 << 20))
                put(block);
        }
        put(block);
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            throw std::runtime_error(PQerrorMessage(m_conn));
        PGresult *result = PQgetResult(m_conn);
        const bool copied = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        while ((result = PQgetResult(m_conn)) != nullptr)
            PQclear(result);
        if (!copied)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }

private:
    static QByteArray copyText(const QVariant &value)
    {
        if (value.isNull())
            return "\\N";
        QByteArray text = value.toString().toUtf8();
        text.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
        return text;
    }

    void put(QByteArray &block)
    {
        if (!block.isEmpty() && PQputCopyData(m_conn, block.constData(), int(block.size())) != 1)
            throw std::runtime_error(PQerrorMessage(m_conn));
        block.clear();
    }

    PGconn *m_conn;
};

/// A database of its own on the server, dropped when the object goes.
class BenchDatabase {
public:
    explicit BenchDatabase(const QString &server)
        : m_server(server),
          m_name(QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        ServerCopy(m_server).exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    }
    ~BenchDatabase()
    {
        try {
            ServerCopy(m_server).exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_name));
        } catch (const std::exception &error) {
            qWarning("%s", error.what());
        }
    }
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    QString connection() const { return withDatabase(m_server, m_name); }

private:
    QString m_server;
    QString m_name;
};

void fillServer(const QString &fileFolder, const QString &server)
{
    QSqlDatabase file = openConnection(databasePath(fileFolder), QStringLiteral("copy"));
    {
        ServerCopy copy(server);
        copy.exec(QStringLiteral("BEGIN"));
        copy.copyTable(file, QStringLiteral("Pacientes"), {QStringLiteral("nome_ordem")});
        copy.copyTable(file, QStringLiteral("Consultas"), {});
        copy.exec(QStringLiteral("COMMIT"));
        copy.exec(QStringLiteral("VACUUM ANALYZE"));
    }
    file = QSqlDatabase();
    closeConnection(QStringLiteral("copy"));
}

struct Run {
    double wall = 0;
    double cpu = 0;
};

/// What one child printed.
struct Figures {
    QMap<QString, std::vector<Run>> runs;
    QMap<QString, QString> notes;
    double peakMb = 0;
    QString error;
};

Figures runScenario(const QString &scenario, const QString &folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), scenario, folder});
    child.waitForFinished(-1);
    Figures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        const QString key = QString::fromUtf8(words.value(1));
        if (words[0] == "run" && words.size() == 4)
            figures.runs[key].push_back({words[2].toDouble(), words[3].toDouble()});
        else if (words[0] == "note" && words.size() >= 3)
            figures.notes[key] = QString::fromUtf8(words.mid(2).join(' '));
        else if (words[0] == "peak")
            figures.peakMb = key.toDouble() / 1024;
        else if (words[0] == "error")
            figures.error = QString::fromUtf8(line.mid(6));
    }
    if (figures.error.isEmpty() && child.exitCode() != 0)
        figures.error = QStringLiteral("exit code %1").arg(child.exitCode());
    return figures;
}

/// First run, then min / median / max of the others.
struct Summary {
    double first = 0;
    double firstCpu = 0;
    std::vector<double> warm;
    std::vector<double> warmCpu;
    double median() const
    {
        std::vector<double> sorted = warm;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double cpuMedian() const
    {
        std::vector<double> sorted = warmCpu;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
};

Summary summary(const std::vector<Run> &runs)
{
    Summary result;
    if (runs.empty())
        return result;
    result.first = runs.front().wall;
    result.firstCpu = runs.front().cpu;
    for (size_t i = 1; i < runs.size(); ++i) {
        result.warm.push_back(runs[i].wall);
        result.warmCpu.push_back(runs[i].cpu);
    }
    return result;
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

QString described(const Summary &s)
{
    return QStringLiteral("first %1 ms, then %2 ms (processor first %3, median %4)")
        .arg(ms(s.first), bench::spread(s.warm, s.median() < 10 ? 2 : 1), ms(s.firstCpu),
             ms(s.cpuMedian()));
}

QString ratio(double server, double file)
{
    return file > 0 ? QString::number(server / file, 'f', 2) : QStringLiteral("-");
}

QString ratios(const Summary &server, const Summary &file)
{
    std::vector<double> warmFile = file.warm, warmServer = server.warm;
    std::sort(warmFile.begin(), warmFile.end());
    std::sort(warmServer.begin(), warmServer.end());
    if (warmFile.empty() || warmServer.empty())
        return QStringLiteral("first %1").arg(ratio(server.first, file.first));
    return QStringLiteral("first %1, min %2, median %3, max %4")
        .arg(ratio(server.first, file.first), ratio(warmServer.front(), warmFile.front()),
             ratio(server.median(), file.median()), ratio(warmServer.back(), warmFile.back()));
}

const QList<QPair<QString, QString>> &figureNames()
{
    static const QList<QPair<QString, QString>> names{
        {"list", "patient list (F7) opened and painted"},
        {"key:ma>mar", "keystroke 'ma' -> 'mar' (extending)"},
        {"key:3>31", "keystroke '3' -> '31' (extending a number)"},
        {"key:>m", "keystroke '' -> 'm' (a full pass)"},
        {"key:maria>mari", "keystroke 'maria' -> 'mari' (backspace, a full pass)"},
        {"report", "consultations by date -> PDF"},
    };
    return names;
}

void printScenario(const QString &scenario, const QList<QPair<QString, Figures>> &engines)
{
    out() << "\n" << scenario << " (load average " << loadAverage() << ")\n";
    for (const auto &[engine, figures] : engines) {
        if (!figures.error.isEmpty())
            out() << "  " << engine << ": FAILED: " << figures.error << '\n';
    }
    for (const auto &[key, name] : figureNames()) {
        if (!engines.front().second.runs.contains(key))
            continue;
        out() << "  " << name << " (rows: ";
        QStringList rows;
        for (const auto &[engine, figures] : engines)
            rows.append(engine + u' ' + figures.notes.value(key));
        out() << rows.join(QStringLiteral(", ")) << ")\n";
        for (const auto &[engine, figures] : engines)
            out() << "    " << engine.leftJustified(12) << described(summary(figures.runs[key]))
                  << '\n';
        const Summary file = summary(engines.front().second.runs[key]);
        for (qsizetype i = 1; i < engines.size(); ++i)
            out() << "    " << QStringLiteral("ratio %1 / file: ").arg(engines[i].first)
                  << ratios(summary(engines[i].second.runs[key]), file) << '\n';
    }
    out() << "  peak memory (VmHWM):";
    for (const auto &[engine, figures] : engines)
        out() << ' ' << engine << ' ' << QString::number(figures.peakMb, 'f', 0) << " MB";
    if (engines.size() > 1 && engines.front().second.peakMb > 0)
        out() << ", ratio " << ratio(engines[1].second.peakMb, engines.front().second.peakMb);
    out() << Qt::endl;
}

int runParent(const QStringList &arguments)
{
    QString server = qEnvironmentVariable("CLINORA_BENCH_SERVER");
    int patients = 100000;
    int consultations = 10000;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--server")
            server = arguments[i + 1];
        else if (arguments[i] == u"--patients")
            patients = arguments[i + 1].toInt();
        else if (arguments[i] == u"--consultations")
            consultations = arguments[i + 1].toInt();
    }
    out() << "load average at start: " << loadAverage() << Qt::endl;
    QTemporaryDir fileFolder;
    createDataFolder(fileFolder.path());
    QElapsedTimer fill;
    fill.start();
    bench::generatePatients(databasePath(fileFolder.path()), patients);
    bench::generateConsultations(databasePath(fileFolder.path()), consultations, patients);
    out() << patients << " patients, " << consultations << " consultations; file written in "
          << fill.elapsed() << " ms" << Qt::endl;

    QList<QPair<QString, QString>> engines{{QStringLiteral("file"), fileFolder.path()}};
    QTemporaryDir serverFolder;
    std::unique_ptr<BenchDatabase> database;
    if (!server.isEmpty()) {
        database = std::make_unique<BenchDatabase>(server);
        fill.restart();
        createServerDataFolder(serverFolder.path(), database->connection());
        fillServer(fileFolder.path(), database->connection());
        out() << "server " << server << ": copied and analysed in " << fill.elapsed() << " ms"
              << Qt::endl
              << "  " << ServerCopy(database->connection()).settings() << Qt::endl;
        engines.append({QStringLiteral("server"), serverFolder.path()});
    } else {
        out() << "no server given (--server or CLINORA_BENCH_SERVER): the file only" << Qt::endl;
    }

    for (const QString scenario : {"list", "search", "report"}) {
        QList<QPair<QString, Figures>> figures;
        for (const auto &[engine, folder] : engines)
            figures.append({engine, runScenario(scenario, folder)});
        printScenario(scenario, figures);
    }
    out() << "\nload average at the end: " << loadAverage() << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == u"--child")
        return runChild(arguments[2], arguments[3]);
    try {
        return runParent(arguments);
    } catch (const Error &error) {
        out() << "failed: " << error.message() << Qt::endl;
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << Qt::endl;
    }
    return 1;
}
