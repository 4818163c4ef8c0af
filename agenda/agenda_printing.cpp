/*
 * Builds the rows of two printed agenda lists and opens each in a report preview. dayListRows and
 * confirmationRows read a day's appointments, filter them and pass each one kept through rowOf, so
 * both lists share the columns of Fields. The print functions own the rows, wrap them in a report
 * with a dated title and hand its page to previewReport.
 */
#include "agenda_printing.h"

#include "agenda_list_report.h"
#include "memory_report_data.h"
#include "report_output.h"
#include "report_template.h"

#include <QHash>
#include <QLocale>
#include <algorithm>

namespace clinora {

namespace {
// The order must match the values rowOf returns, because a row carries no names of its own: the
// fourth name, telefone, goes with the fourth value, the telephone.
const QStringList Fields{QStringLiteral("hora"),    QStringLiteral("profissional"),
                         QStringLiteral("nome"),    QStringLiteral("telefone"),
                         QStringLiteral("plano"),   QStringLiteral("tipo"),
                         QStringLiteral("situacao")};

QVariantList rowOf(const Appointment &appointment, const QString &professional)
{
    // Works on a copy, so the fit-in mark reaches the printed text but not the appointment's own
    // status.
    QString status = appointment.status;
    if (appointment.fitIn)
        status += QStringLiteral(" (encaixe)");
    return {appointment.start.toString(QStringLiteral("HH:mm")),
            professional,
            appointment.name,
            appointment.telephone,
            appointment.plan,
            appointment.kind,
            status};
}

QString dayText(const QDate &day)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .toString(day, QStringLiteral("dddd, dd/MM/yyyy"));
}
} // namespace

std::unique_ptr<MemoryReportData> dayListRows(Connection &connection, int professional,
                                              const QDate &day)
{
    auto rows = std::make_unique<MemoryReportData>(Fields);
    for (const Appointment &appointment : appointmentsOfDay(connection, day)) {
        // The professional is passed as an empty string because the title of this list already
        // names the one professional it covers.
        if (appointment.professional == professional &&
            appointment.status != AppointmentStatus::Cancelled)
            rows->appendRow(rowOf(appointment, {}));
    }
    return rows;
}

std::unique_ptr<MemoryReportData> confirmationRows(Connection &connection, const QDate &day)
{
    // Maps code to name once for the whole list. A code that is not in the map yields an empty
    // name, and the appointment is still listed.
    QHash<int, QString> names;
    for (const Professional &professional : professionals(connection))
        names.insert(professional.code, professional.name);
    QList<Appointment> waiting;
    for (const Appointment &appointment : appointmentsOfDay(connection, day)) {
        if (appointment.status == AppointmentStatus::Scheduled)
            waiting.append(appointment);
    }
    // Stable, so appointments starting at the same time keep the order in which they were read.
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const Appointment &a, const Appointment &b) { return a.start < b.start; });
    auto rows = std::make_unique<MemoryReportData>(Fields);
    for (const Appointment &appointment : waiting)
        rows->appendRow(rowOf(appointment, names.value(appointment.professional)));
    return rows;
}

void printDayList(QWidget *owner, Connection &connection, const Professional &professional,
                  const QDate &day)
{
    // Declared before the report, which takes the rows by reference, so that they are destroyed
    // after it.
    const std::unique_ptr<MemoryReportData> rows = dayListRows(connection, professional.code, day);
    AgendaListReport report(
        AgendaListReport::Kind::DayOfProfessional, *rows,
        QStringLiteral("Agenda de %1 — %2").arg(professional.name, dayText(day)));
    previewReport(*report.QuickRep1, owner);
}

void printConfirmationList(QWidget *owner, Connection &connection, const QDate &day)
{
    const std::unique_ptr<MemoryReportData> rows = confirmationRows(connection, day);
    AgendaListReport report(AgendaListReport::Kind::ToConfirm, *rows,
                            QStringLiteral("Agendamentos a confirmar — %1").arg(dayText(day)));
    previewReport(*report.QuickRep1, owner);
}

} // namespace clinora
