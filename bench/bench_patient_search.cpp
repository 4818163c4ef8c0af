// The patient list's search on a generated register: the time from a keystroke in the search to
// the filtered row count and the result on screen (the window's repaint, and for comparison the
// whole grid drawn again), the time to draw one screen with the matches marked, the load average
// and the process's peak memory.
//   bench_patient_search [patients] [window.png]   (default 100000; 1000000 for a large register)
// With a file name, the window is also saved as a picture with 'ma' typed into the search, so that
// a change to the drawing can be looked at.
// Runs on the offscreen platform unless another one is set.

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
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

using namespace clinora;

namespace {
/// The load average over the last minute, as /proc/loadavg gives it: the machine is shared.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

/// How a keystroke's result reaches the screen: the window's own repaint, as the event loop does
/// it after the keystroke (only what changed is painted, into the window's backing store, which
/// is then flushed), or the whole grid drawn again into a picture (its frame, headers and scroll
/// bar included, whether they changed or not).
enum class Shown { Repainted, GridDrawn };

/// One keystroke typed into the search: the text before it is typed untimed (so the list shows
/// its rows, as it would for the user), then the change to the text is timed until the rows
/// passing are known and the result is on screen. The first of 15, then min / median / max of all
/// 15, in wall time and in the process's processor time. The grid keeps the layouts of the texts
/// it drew, so the first may draw texts never drawn before and the others draw the same rows
/// again.
QString keystrokeMs(TForm8 &form, const QString &before, const QString &text, Shown shown,
                    int &rows)
{
    QImage screen(form.DBGrid1->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times, cpu;
    for (int i = 0; i < 15; ++i) {
        form.Edit1->setText(QString());
        form.Edit1->setText(before);
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = bench::processCpuMs();
        form.Edit1->setText(text);
        rows = form.ADODataSet1->recordCount();
        if (shown == Shown::Repainted)
            QApplication::processEvents();
        else
            form.DBGrid1->render(&screen);
        cpu.push_back(bench::processCpuMs() - cpuStart);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QApplication::processEvents();
    return QStringLiteral("first %1 ms, then %2 ms, processor first %3 ms, then %4 ms")
        .arg(times.front(), 0, 'f', 2)
        .arg(bench::spread(times, 2))
        .arg(cpu.front(), 0, 'f', 2)
        .arg(bench::spread(cpu, 2));
}

/// A name typed letter by letter into the empty search, each keystroke timed once until it is on
/// screen: rows that were never on screen come into sight.
QString typingMs(TForm8 &form, const QString &name, Shown shown)
{
    QImage screen(form.DBGrid1->size(), QImage::Format_ARGB32_Premultiplied);
    form.Edit1->setText(QString());
    QApplication::processEvents();
    QStringList times;
    for (qsizetype length = 1; length <= name.size(); ++length) {
        QElapsedTimer timer;
        timer.start();
        form.Edit1->setText(name.left(length));
        form.ADODataSet1->recordCount();
        if (shown == Shown::Repainted)
            QApplication::processEvents();
        else
            form.DBGrid1->render(&screen);
        times.append(QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 2));
    }
    return times.join(QStringLiteral(" / "));
}

/// Names typed letter by letter into the empty search, each keystroke timed once until the window
/// is repainted, then all typed again: the keystrokes that extend the text (all but each name's
/// first letter), the first time on rows never drawn before and the second time on the same rows
/// again, min / median / max of each.
QString freshTypingMs(TForm8 &form, const QStringList &names)
{
    std::vector<double> fresh, again;
    for (std::vector<double> *times : {&fresh, &again}) {
        for (const QString &name : names) {
            form.Edit1->setText(QString());
            QApplication::processEvents();
            for (qsizetype length = 1; length <= name.size(); ++length) {
                QElapsedTimer timer;
                timer.start();
                form.Edit1->setText(name.left(length));
                form.ADODataSet1->recordCount();
                QApplication::processEvents();
                if (length > 1)
                    times->push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
    }
    return QStringLiteral("rows never drawn %1 ms, typed again %2 ms")
        .arg(bench::spread(fresh, 2), bench::spread(again, 2));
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
    const int patients = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    bench::generatePatients(databasePath(dir.path()), patients);
    QTextStream(stdout) << patients << " patients" << Qt::endl;

    TDm2 dm;
    Dm2 = &dm;
    TForm8 form;
    form.show();
    QApplication::processEvents();
    if (argc > 2) {
        form.Edit1->setText("ma");
        form.grab().save(QString::fromLocal8Bit(argv[2]));
    }

    // Two names, so that each shows rows never drawn before; the first keystroke of the first
    // also builds the search's keys.
    QTextStream(stdout) << "typing 'pedro' letter by letter, each keystroke once until the window "
                           "is repainted: "
                        << typingMs(form, "pedro", Shown::Repainted) << " ms" << Qt::endl;
    QTextStream(stdout) << "typing 'felipe' letter by letter, each keystroke once until the "
                           "whole grid is drawn again: "
                        << typingMs(form, "felipe", Shown::GridDrawn) << " ms" << Qt::endl;
    const QStringList names{"lucas", "rafael", "bruno", "daniel", "gabriel", "eduardo"};
    QTextStream(stdout) << "typing " << names.join(QStringLiteral(", "))
                        << " letter by letter, the keystrokes that extend the text until the "
                           "window is repainted (load average "
                        << loadAverage() << "): " << freshTypingMs(form, names)
                        << " (min / median / max)" << Qt::endl;
    const QList<QPair<QString, QString>> keystrokes{
        {"m", "ma"}, {"ma", "mar"}, {"mari", "maria"},
        {"3", "31"}, {"p", "pe"},                       // extending the text
        {"", "m"},   {"ma", "m"},   {"maria", "mari"}}; // any other keystroke
    for (const Shown shown : {Shown::Repainted, Shown::GridDrawn}) {
        QTextStream(stdout) << (shown == Shown::Repainted
                                    ? "until the window is repainted (load average "
                                    : "until the whole grid is drawn again (load average ")
                            << loadAverage() << "):" << Qt::endl;
        for (const auto &[before, text] : keystrokes) {
            int rows = 0;
            const QString times = keystrokeMs(form, before, text, shown, rows);
            QTextStream(stdout) << QStringLiteral("  keystroke '%1' -> '%2' (%3 rows pass): %4 "
                                                  "(min / median / max)")
                                       .arg(before, text)
                                       .arg(rows)
                                       .arg(times)
                                << Qt::endl;
        }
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
    QTextStream(stdout) << "load average " << loadAverage() << Qt::endl;
    QTextStream(stdout) << "peak memory of the process (VmHWM): " << bench::statusKb("VmHWM") / 1024
                        << " MB" << Qt::endl;
    return 0;
}
