// The agenda's day view on a book of years: 10 professionals, 5 years of 30 appointments a day
// each (547,500 appointments, slots of 15 minutes from 08:00), in a data folder's med.mdb. Times
// the window's first opening on a full day until it is on screen, then moving to another day
// (warm), and finding the next free slot past the end of the book; and the peak memory.
//
// Usage: bench_agenda [runs]

#include "agenda.h"
#include "agenda_window.h"
#include "bench_support.h"
#include "clock.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "data_module.h"
#include "folders.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

using namespace clinora;

namespace {
constexpr int Professionals = 10;
constexpr int Years = 5;
// Thirty slots of 15 minutes fill 08:00 to 15:30, while fillBook sets hours up to 18:00, so the
// last ten slots of each day stay unbooked.
constexpr int PerDay = 30;
constexpr int SlotMinutes = 15;
const QDate FirstDay(2022, 1, 3);

// A failed statement aborts the program with the driver's message, so no figure is measured on a
// half-filled book.
void exec(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        qFatal("%s", qPrintable(query.lastError().text()));
}

qint64 fillBook(const QString &folder)
{
    QSqlDatabase db = openConnection(databasePath(folder), QStringLiteral("bench-fill"));
    qint64 rows = 0;
    {
        QSqlQuery query(db);
        // One transaction spans the whole filling; otherwise each INSERT would be committed by
        // itself, far slower over half a million rows.
        exec(query, QStringLiteral("BEGIN"));
        // The ten professionals alone, the installer's administrator aside.
        exec(query, QStringLiteral("UPDATE Usuarios SET medico = NULL"));
        for (int i = 1; i <= Professionals; ++i) {
            // arg() replaces both markers with the same number: i = 10 gives 'prof10' and
            // 'Profissional 10'. The SELECT below finds the new rows by that 'prof' prefix.
            exec(query, QStringLiteral("INSERT INTO Usuarios (nome, nivel, medico) VALUES "
                                       "('prof%1', 2, 'Profissional %1')")
                            .arg(i));
        }
        QSqlQuery codes(db);
        exec(codes, QStringLiteral("SELECT cod FROM Usuarios WHERE nome LIKE 'prof%'"));
        QList<int> staff;
        while (codes.next())
            staff << codes.value(0).toInt();
        for (int code : staff) {
            // All seven weekdays get hours, so the days shown later have slots even at weekends;
            // the middle day itself is a Saturday.
            for (int weekday = 0; weekday < 7; ++weekday) {
                exec(query, QStringLiteral("INSERT INTO Horarios_atendimento (cod_med, "
                                           "dia_semana, inicio, fim, intervalo) VALUES (%1, %2, "
                                           "'08:00', '18:00', %3)")
                                .arg(code)
                                .arg(weekday)
                                .arg(SlotMinutes));
            }
        }
        // Prepared once and run for each row. The seven values must be added in the order of the
        // question marks, as the type and plan are literals in between.
        query.prepare(QStringLiteral("INSERT INTO Agendamentos (cod_med, nome, telefone, data, "
                                     "hora, hora_fim, tipo, plano, situacao) VALUES (?, ?, ?, ?, "
                                     "?, ?, 'consulta', 'Particular', ?)"));
        const QStringList statuses = appointmentStatuses();
        const QDate last = FirstDay.addYears(Years);
        // The last day is excluded: five years with one leap day are 1,826 days, which at 10 x 30
        // a day makes 547,800 rows.
        for (QDate day = FirstDay; day < last; day = day.addDays(1)) {
            const QString date = day.toString(Qt::ISODate);
            for (int code : staff) {
                for (int slot = 0; slot < PerDay; ++slot) {
                    const QTime start = QTime(8, 0).addSecs(slot * SlotMinutes * 60);
                    query.addBindValue(code);
                    query.addBindValue(
                        QStringLiteral("Paciente %1 da Silva Albuquerque").arg(rows));
                    // The remainder keeps the number at eight digits after the 9, from 10000000 to
                    // 99999998.
                    query.addBindValue(QStringLiteral("(11) 9%1").arg(10000000 + rows % 89999999));
                    query.addBindValue(date);
                    query.addBindValue(start.toString(QStringLiteral("HH:mm")));
                    query.addBindValue(
                        start.addSecs(SlotMinutes * 60).toString(QStringLiteral("HH:mm")));
                    // Statuses rotate with the row number, leaving out the last of the list; the
                    // list needs at least two entries, or the divisor would be zero.
                    query.addBindValue(statuses[int(rows % (statuses.size() - 1))]);
                    if (!query.exec())
                        qFatal("%s", qPrintable(query.lastError().text()));
                    ++rows;
                }
            }
        }
        exec(query, QStringLiteral("COMMIT"));
    }
    // Qt wants no query or handle left on a connection when it is removed: the block above ends
    // the queries, this line drops the handle.
    db = QSqlDatabase();
    closeConnection(QStringLiteral("bench-fill"));
    return rows;
}

void line(const QString &what, double value, const QString &unit)
{
    QTextStream(stdout) << "  " << what.leftJustified(44, u'.') << ' '
                        << QString::number(value, 'f', 1) << ' ' << unit << Qt::endl;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    // Declared before the data module and the window, so it is destroyed after them and the folder
    // outlives their use of the database.
    QTemporaryDir dir;
    createDataFolder(dir.path());
    setDataFolder(dir.path());
    QElapsedTimer filling;
    filling.start();
    const qint64 rows = fillBook(dir.path());
    QTextStream(stdout) << "Agenda: " << rows << " appointments of " << Professionals
                        << " professionals over " << Years << " years, made in "
                        << filling.elapsed() / 1000.0 << " s" << Qt::endl;
    // Two whole years (5 / 2) and three days into the book, with booked days on both sides. The
    // fixed clock makes this day today, and the window gets no other date before its first
    // showing.
    const QDate middle = FirstDay.addYears(Years / 2).addDays(3);
    setClock([middle] { return QDateTime(middle, QTime(10, 0)); });
    ScriptedDialogs dialogs;
    TDm2 dm;
    Dm2 = &dm;
    AgendaWindow agenda;
    agenda.resize(1200, 800);

    QElapsedTimer first;
    first.start();
    agenda.show();
    QApplication::processEvents();
    // repaint() draws at once, where update() would only queue the drawing, so the painting falls
    // inside the measured time.
    agenda.Grade->viewport()->repaint();
    line(QStringLiteral("first opening on a full day, on screen"),
         double(first.nsecsElapsed()) / 1e6, QStringLiteral("ms"));
    if (agenda.Grade->item(0, 0)->text().isEmpty())
        qFatal("the day shown is empty");

    int offset = 0;
    // The offset grows before each use, so each run moves to a day not shown by an earlier one.
    const double warm = bench::medianMs(runs, [&] {
        agenda.showDay(middle.addDays(++offset));
        agenda.Grade->viewport()->repaint();
    });
    line(QStringLiteral("another day (median of %1), on screen").arg(runs), warm,
         QStringLiteral("ms"));
    const double reopen = bench::medianMs(runs, [&] {
        agenda.hide();
        agenda.show();
        QApplication::processEvents();
        agenda.Grade->viewport()->repaint();
    });
    line(QStringLiteral("closed and shown again (median of %1)").arg(runs), reopen,
         QStringLiteral("ms"));
    std::optional<FreeSlot> slot;
    // The slot keeps the last run's answer, so the check below can reject a time taken by a search
    // that found nothing.
    const double free = bench::medianMs(
        3, [&] { slot = nextFreeSlot(*dm.ADOConnection1, 0, QDateTime(middle, QTime(8, 0)), 2); });
    if (!slot)
        qFatal("no free slot");
    line(QStringLiteral("next free double slot of any professional"), free, QStringLiteral("ms"));
    // The peak covers the whole process, the filling of the book included.
    line(QStringLiteral("peak memory"), double(bench::statusKb("VmHWM")) / 1024.0,
         QStringLiteral("MiB"));
    return 0;
}
