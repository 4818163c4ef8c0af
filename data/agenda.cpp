/*
 * Keeps the appointment book in the database: working hours, blocked periods, appointments and the
 * history of their statuses. Changes to an appointment run in a transaction together with their
 * history row, so the two cannot drift apart. Ordinary bookings are checked here against holidays,
 * working hours and blocks, while overlaps are left to a rule in the database, whose refusal comes
 * back as AppointmentOverlap. nextFreeSlot applies similar tests to propose a time but reserves
 * nothing, so a later booking of that time can still be refused.
 */
#include "agenda.h"

#include "agenda_schema.h"
#include "brazilian_holidays.h"
#include "clock.h"
#include "connection.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace clinora {

namespace {
// Dates and times are stored as text with the largest unit first and zeros in front, so comparing
// or sorting the text in SQL follows time order.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString TimeFormat = QStringLiteral("HH:mm");
const QString MomentFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
const QString BlockFormat = QStringLiteral("yyyy-MM-dd HH:mm");
constexpr int DaysAhead = 366;

// The order is a contract with appointmentOf, which reads by position: a column added in the
// middle shifts the rest. The registered patient's name and telephone win over those typed in the
// appointment; for the plan, the appointment's own wins.
const QString AppointmentColumns = QStringLiteral(
    "a.cod, a.cod_med, a.cod_pac, coalesce(p.nome, a.nome), coalesce(p.tel, a.telefone), a.data, "
    "a.hora, a.hora_fim, a.horarios, a.tipo, coalesce(a.plano, p.plano), a.observacao, "
    "a.situacao, a.encaixe, a.chegada, a.cod_consulta");
// The left join keeps appointments whose patient is not registered yet; they show the typed name
// and telephone.
const QString AppointmentFrom =
    QStringLiteral("FROM Agendamentos a LEFT JOIN Pacientes p ON p.inscricao = a.cod_pac");

QString dateText(const QDate &date)
{
    return date.toString(DateFormat);
}

QString timeText(const QTime &time)
{
    return time.toString(TimeFormat);
}

// Empty text is stored as NULL so that coalesce can fall through to the other source: an
// appointment without a plan then shows the patient's plan.
QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Code 0 means "none" in the program and NULL in the tables; reading a NULL back with toInt gives
// 0 again.
QVariant orNull(int code)
{
    return code == 0 ? QVariant() : QVariant(code);
}

// The query must stand on a row selected with AppointmentColumns. NULL columns become 0, empty
// text or an invalid time, so an appointment without an arrival has an invalid arrival.
Appointment appointmentOf(const QSqlQuery &query)
{
    Appointment row;
    row.code = query.value(0).toInt();
    row.professional = query.value(1).toInt();
    row.patient = query.value(2).toInt();
    row.name = query.value(3).toString();
    row.telephone = query.value(4).toString();
    row.date = QDate::fromString(query.value(5).toString(), DateFormat);
    row.start = QTime::fromString(query.value(6).toString(), TimeFormat);
    row.end = QTime::fromString(query.value(7).toString(), TimeFormat);
    row.slotCount = query.value(8).toInt();
    row.kind = query.value(9).toString();
    row.plan = query.value(10).toString();
    row.note = query.value(11).toString();
    row.status = query.value(12).toString();
    row.fitIn = query.value(13).toInt() != 0;
    row.arrival = QTime::fromString(query.value(14).toString(), TimeFormat);
    row.consultation = query.value(15).toInt();
    return row;
}

// The condition and the order become part of the SQL text, so they must be fixed texts; anything
// variable goes in the values, one for each question mark, in the same order.
QList<Appointment> appointmentsWhere(Connection &connection, const QString &where,
                                     const QString &order, const QVariantList &values)
{
    QSqlQuery query(connection.database());
    execute(query,
            QStringLiteral("SELECT %1 %2 WHERE %3 ORDER BY %4")
                .arg(AppointmentColumns, AppointmentFrom, where, order),
            values);
    QList<Appointment> rows;
    while (query.next())
        rows.append(appointmentOf(query));
    return rows;
}

// Runs on the caller's query inside the caller's transaction. Reusing the query discards its
// earlier result, so callers must first take what they need from it, such as a new row's code.
void keepStatusChange(QSqlQuery &query, int code, const QVariant &from, const QString &to, int user,
                      const QString &reason)
{
    execute(
        query,
        QStringLiteral("INSERT INTO Agendamentos_historico (cod_agendamento, cod_usuario, "
                       "momento, situacao_anterior, situacao_nova, motivo) VALUES (?, ?, ?, "
                       "?, ?, ?)"),
        {code, orNull(user), currentDateTime().toString(MomentFormat), from, to, orNull(reason)});
}

std::optional<WorkingDay> workingDayOn(const QList<WorkingDay> &week, const QDate &day)
{
    // Qt counts Monday as 1 to Sunday as 7, and the table uses 0 to 6: the remainder turns Sunday
    // into 0 and leaves the other days alone.
    const int weekday = day.dayOfWeek() % 7;
    for (const WorkingDay &working : week) {
        if (working.weekday == weekday)
            return working;
    }
    return std::nullopt;
}

bool blocks(const BlockedPeriod &period, int professional, const QDateTime &start,
            const QDateTime &end)
{
    // Professional 0 blocks everyone. The ends are exclusive: a block from 09:00 to 10:00 clashes
    // with 09:30 to 10:30, but not with an appointment that starts at 10:00.
    return (period.professional == 0 || period.professional == professional) &&
           period.start < end && start < period.end;
}

/// Why a time cannot be booked as an ordinary appointment; empty when it can.
QString outsideBookText(const QList<WorkingDay> &week, const QList<BlockedPeriod> &blocked,
                        int professional, const QDate &date, const QTime &start, const QTime &end)
{
    // Optional holidays do not close the book; the others are refused before the working hours are
    // looked at, so the user reads the more telling reason.
    const Holiday holiday = holidayOn(date);
    if (!holiday.name.isEmpty() && !holiday.optional)
        return QStringLiteral("%1 é feriado (%2).")
            .arg(date.toString(QStringLiteral("dd/MM/yyyy")), holiday.name);
    const std::optional<WorkingDay> day = workingDayOn(week, date);
    // The appointment must fit entirely: with a day that ends at 18:00, one from 17:30 to 18:30 is
    // refused, while one that ends exactly at 18:00 is accepted.
    if (!day || start < day->start || end > day->end || !end.isValid() || end <= start)
        return QStringLiteral("O horário está fora do horário de atendimento do profissional.");
    for (const BlockedPeriod &period : blocked) {
        if (blocks(period, professional, QDateTime(date, start), QDateTime(date, end)))
            return QStringLiteral("O horário está bloqueado na agenda (%1).").arg(period.reason);
    }
    return {};
}

/// Rethrows a refusal of the database's overlap rule as what it is.
template <typename Work> auto refusingOverlap(Work work)
{
    try {
        return work();
    } catch (const AppointmentOverlap &) {
        throw;
    } catch (const DatabaseError &error) {
        // The database's rule can be told from other failures by its message alone, so the text
        // from agendaOverlapText must appear in what the database reports. Other errors go on
        // unchanged.
        if (error.message().contains(agendaOverlapText()))
            throw AppointmentOverlap(agendaOverlapText());
        throw;
    }
}
} // namespace

QStringList appointmentStatuses()
{
    using namespace AppointmentStatus;
    // changeAppointmentStatus accepts just these as a new status, so one left out here could not
    // be set through it.
    return {Scheduled, Confirmed, Arrived, InService, Attended, Missed, Cancelled};
}

QStringList appointmentKinds()
{
    return {QStringLiteral("consulta"), QStringLiteral("retorno"), QStringLiteral("exame"),
            QStringLiteral("procedimento")};
}

bool holdsTime(const QString &status)
{
    // A cancelled or missed appointment frees its time for another; any other status, even an
    // unknown one, keeps it.
    return status != AppointmentStatus::Cancelled && status != AppointmentStatus::Missed;
}

QList<Professional> professionals(Connection &connection)
{
    QSqlQuery query(connection.database());
    // A user is a professional when the medico column holds text; coalesce makes NULL count as
    // empty. The order also decides ties in nextFreeSlot.
    execute(query, QStringLiteral("SELECT cod, medico FROM Usuarios WHERE coalesce(medico, '') "
                                  "<> '' ORDER BY medico, cod"));
    QList<Professional> rows;
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1).toString()});
    return rows;
}

QList<WorkingDay> workingHours(Connection &connection, int professional)
{
    QSqlQuery query(connection.database());
    execute(query,
            QStringLiteral("SELECT dia_semana, inicio, fim, intervalo FROM Horarios_atendimento "
                           "WHERE cod_med = ? ORDER BY dia_semana, inicio"),
            {professional});
    QList<WorkingDay> week;
    while (query.next())
        week.append(
            {query.value(0).toInt(), QTime::fromString(query.value(1).toString(), TimeFormat),
             QTime::fromString(query.value(2).toString(), TimeFormat), query.value(3).toInt()});
    // A professional without stored hours works Monday to Friday, 08:00 to 18:00, in slots of 30
    // minutes. Saving an empty week therefore brings these hours back rather than closing every
    // day.
    if (week.isEmpty()) {
        for (int weekday = 1; weekday <= 5; ++weekday)
            week.append({weekday, QTime(8, 0), QTime(18, 0), 30});
    }
    return week;
}

void setWorkingHours(Connection &connection, int professional, const QList<WorkingDay> &days)
{
    // Every day is checked before anything is deleted, so an invalid week leaves the stored one as
    // it was.
    for (const WorkingDay &day : days) {
        if (day.weekday < 0 || day.weekday > 6 || !day.start.isValid() || !day.end.isValid() ||
            day.end <= day.start || day.slotMinutes < 5 || day.slotMinutes > 240)
            throw DatabaseError(QStringLiteral("Horário de atendimento inválido: o início deve "
                                               "ser antes do fim e cada horário ter de 5 a 240 "
                                               "minutos."));
    }
    // The old week is replaced as a whole: the deletion and the new rows take effect together at
    // the commit.
    Transaction transaction(&connection);
    QSqlQuery query(connection.database());
    execute(query, QStringLiteral("DELETE FROM Horarios_atendimento WHERE cod_med = ?"),
            {professional});
    for (const WorkingDay &day : days) {
        execute(
            query,
            QStringLiteral("INSERT INTO Horarios_atendimento (cod_med, dia_semana, inicio, "
                           "fim, intervalo) VALUES (?, ?, ?, ?, ?)"),
            {professional, day.weekday, timeText(day.start), timeText(day.end), day.slotMinutes});
    }
    transaction.commit();
}

QList<BlockedPeriod> blockedPeriods(Connection &connection, const QDate &from, const QDate &to)
{
    QSqlQuery query(connection.database());
    // Both days are included, and any period that touches them is found. For 10 May alone, a block
    // from 9 May 14:00 to 10 May 09:00 matches, as it starts before "05-11" and ends after
    // "05-10". A block that ends on 10 May at 00:00 also matches, because the longer text sorts
    // after the bare date; the exact test is left to blocks.
    execute(query,
            QStringLiteral("SELECT cod, cod_med, inicio, fim, motivo FROM Bloqueios_agenda WHERE "
                           "inicio < ? AND fim > ? ORDER BY inicio, cod"),
            {dateText(to.addDays(1)), dateText(from)});
    QList<BlockedPeriod> rows;
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1).toInt(),
                     QDateTime::fromString(query.value(2).toString(), BlockFormat),
                     QDateTime::fromString(query.value(3).toString(), BlockFormat),
                     query.value(4).toString()});
    return rows;
}

int addBlockedPeriod(Connection &connection, const BlockedPeriod &period)
{
    // Equal ends are refused too, since an empty period would block nothing sensible. Professional
    // 0 is accepted and stored as NULL, for a block that applies to everyone.
    if (!period.start.isValid() || !period.end.isValid() || period.end <= period.start)
        throw DatabaseError(
            QStringLiteral("Período de bloqueio inválido: o início deve ser antes do fim."));
    QSqlQuery query(connection.database());
    execute(query,
            QStringLiteral("INSERT INTO Bloqueios_agenda (cod_med, inicio, fim, motivo) VALUES "
                           "(?, ?, ?, ?)"),
            {orNull(period.professional), period.start.toString(BlockFormat),
             period.end.toString(BlockFormat), orNull(period.reason)});
    return query.lastInsertId().toInt();
}

void removeBlockedPeriod(Connection &connection, int code)
{
    QSqlQuery query(connection.database());
    // A code that is no longer there deletes nothing and raises no error.
    execute(query, QStringLiteral("DELETE FROM Bloqueios_agenda WHERE cod = ?"), {code});
}

// Returns the new appointment's code. The end and the status passed in are ignored: the end is
// worked out from the number of slots, and the status starts as Scheduled. A fit-in skips the
// checks of holidays, hours and blocks.
int bookAppointment(Connection &connection, const Appointment &appointment, int user)
{
    if (appointment.patient == 0 && appointment.name.trimmed().isEmpty())
        throw DatabaseError(
            QStringLiteral("Informe o paciente: escolha-o no cadastro ou digite o nome."));
    if (!appointment.date.isValid() || !appointment.start.isValid() || appointment.slotCount < 1)
        throw DatabaseError(QStringLiteral("Informe a data e o horário do agendamento."));
    const QList<WorkingDay> week = workingHours(connection, appointment.professional);
    const std::optional<WorkingDay> day = workingDayOn(week, appointment.date);
    // A fit-in may fall on a day without working hours, which has no slot length of its own; 30
    // minutes is used then.
    const int slotMinutes = day ? day->slotMinutes : 30;
    // Counted in minutes since midnight, because QTime would wrap around: 08:00 with two slots of
    // 30 minutes is 480 + 60 = 540, which is 09:00.
    const int minutes =
        appointment.start.msecsSinceStartOfDay() / 60000 + appointment.slotCount * slotMinutes;
    if (minutes > 24 * 60)
        throw DatabaseError(QStringLiteral("O agendamento passaria da meia-noite."));
    // QTime cannot hold 24:00, so an appointment that ends exactly at midnight is stored as ending
    // at 23:59, which still sorts after its start.
    const QTime end = minutes == 24 * 60 ? QTime(23, 59) : QTime(0, 0).addSecs(minutes * 60);
    if (!appointment.fitIn) {
        // Asked for this single day, as the check above keeps the appointment from running into
        // the next one.
        const QString refusal =
            outsideBookText(week, blockedPeriods(connection, appointment.date, appointment.date),
                            appointment.professional, appointment.date, appointment.start, end);
        if (!refusal.isEmpty())
            throw DatabaseError(refusal + QStringLiteral(" Para marcar assim mesmo, marque-o "
                                                         "como encaixe."));
    }
    return refusingOverlap([&] {
        // The query outlives the transaction: a server frees its statement only once the
        // refused transaction is rolled back.
        QSqlQuery query(connection.database());
        Transaction transaction(&connection);
        // The row first: the overlap rule runs in it, under the database's lock.
        execute(query,
                QStringLiteral("INSERT INTO Agendamentos (cod_med, cod_pac, nome, telefone, "
                               "data, hora, hora_fim, horarios, tipo, plano, observacao, "
                               "situacao, encaixe) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?)"),
                {appointment.professional, orNull(appointment.patient),
                 orNull(appointment.name.trimmed()), orNull(appointment.telephone.trimmed()),
                 dateText(appointment.date), timeText(appointment.start), timeText(end),
                 appointment.slotCount, orNull(appointment.kind), orNull(appointment.plan),
                 orNull(appointment.note), AppointmentStatus::Scheduled,
                 appointment.fitIn ? 1 : 0});
        // Read before keepStatusChange reuses the query for its own insert, whose row has another
        // code.
        const int code = query.lastInsertId().toInt();
        // The first history row has no previous status, which marks the booking itself.
        keepStatusChange(query, code, QVariant(), AppointmentStatus::Scheduled, user, {});
        transaction.commit();
        return code;
    });
}

// The caller passes the status it last saw, and the change is made just when the row still has it,
// so two workstations cannot overwrite each other's change unnoticed.
void changeAppointmentStatus(Connection &connection, int code, const QString &from,
                             const QString &to, int user, const QString &reason)
{
    if (!appointmentStatuses().contains(to))
        throw DatabaseError(QStringLiteral("Situação de agendamento desconhecida: %1").arg(to));
    // Setting the same status again succeeds without touching the row or adding history.
    if (from == to)
        return;
    // These two are final here. A missed appointment can still be changed, for instance when the
    // patient turns up late.
    if (from == AppointmentStatus::Attended || from == AppointmentStatus::Cancelled)
        throw DatabaseError(
            QStringLiteral("Um agendamento %1 não muda mais de situação.").arg(from));
    if (to == AppointmentStatus::Cancelled && reason.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Informe o motivo do desmarcado."));
    // Leaving Missed makes the appointment hold its time again, which may have been given to
    // someone else meanwhile; the database's refusal must then reach the caller as an overlap.
    refusingOverlap([&] {
        QSqlQuery query(connection.database());
        Transaction transaction(&connection);
        // The time is recorded on arrival; for other statuses the NULL lets coalesce keep the
        // arrival already stored.
        const QVariant arrival = to == AppointmentStatus::Arrived
                                     ? QVariant(timeText(currentDateTime().time()))
                                     : QVariant();
        execute(query,
                QStringLiteral("UPDATE Agendamentos SET situacao = ?, chegada = coalesce(?, "
                               "chegada) WHERE cod = ? AND situacao = ?"),
                {to, arrival, code, from});
        // No row matches when the status has changed or the code does not exist. The error leaves
        // before the commit, so no history is kept for a change that did not happen.
        if (query.numRowsAffected() != 1)
            throw DatabaseError(QStringLiteral("Este agendamento foi alterado em outra estação "
                                               "depois de aberto. Atualize a agenda e tente "
                                               "novamente."));
        keepStatusChange(query, code, from, to, user, reason.trimmed());
        transaction.commit();
    });
}

// Links an appointment made under a typed name to a registered patient. The typed name stays in
// the row, but readings then prefer the patient's own data.
void assignPatient(Connection &connection, int code, int patient, int user)
{
    Transaction transaction(&connection);
    QSqlQuery query(connection.database());
    execute(query, QStringLiteral("UPDATE Agendamentos SET cod_pac = ? WHERE cod = ?"),
            {patient, code});
    if (query.numRowsAffected() != 1)
        throw DatabaseError(QStringLiteral("Agendamento não encontrado."));
    execute(query, QStringLiteral("SELECT situacao FROM Agendamentos WHERE cod = ?"), {code});
    const QString status = query.next() ? query.value(0).toString() : QString();
    // The status does not change: the history gets a row with the same status on both sides, so
    // that who made the link and when can be traced.
    keepStatusChange(query, code, status, status, user,
                     QStringLiteral("Paciente cadastrado: código %1").arg(patient));
    transaction.commit();
}

void recordConsultation(Connection &connection, int code, int consultation, int user)
{
    Transaction transaction(&connection);
    QSqlQuery query(connection.database());
    execute(query, QStringLiteral("SELECT situacao FROM Agendamentos WHERE cod = ?"), {code});
    if (!query.next())
        throw DatabaseError(QStringLiteral("Agendamento não encontrado."));
    // Copied out before the query is reused, since the history needs the status from before the
    // update.
    const QString status = query.value(0).toString();
    execute(query,
            QStringLiteral("UPDATE Agendamentos SET cod_consulta = ?, situacao = ? WHERE cod = ?"),
            {consultation, AppointmentStatus::Attended, code});
    // Recording again for an attended appointment replaces the consultation's number without a
    // second history row.
    if (status != AppointmentStatus::Attended)
        keepStatusChange(query, code, status, AppointmentStatus::Attended, user,
                         QStringLiteral("Consulta %1").arg(consultation));
    transaction.commit();
}

std::optional<Appointment> appointment(Connection &connection, int code)
{
    // A code that is not found gives no appointment rather than an error.
    const QList<Appointment> rows =
        appointmentsWhere(connection, QStringLiteral("a.cod = ?"), QStringLiteral("a.cod"), {code});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QList<Appointment> appointmentsOfDay(Connection &connection, const QDate &day)
{
    // Includes all professionals and all statuses, cancelled ones too; callers that look for free
    // time must filter with holdsTime.
    return appointmentsWhere(connection, QStringLiteral("a.data = ?"),
                             QStringLiteral("a.cod_med, a.hora, a.cod"), {dateText(day)});
}

QList<Appointment> appointmentsBetween(Connection &connection, int professional, const QDate &from,
                                       const QDate &to)
{
    // Both the first and the last day are included.
    return appointmentsWhere(
        connection, QStringLiteral("a.cod_med = ? AND a.data >= ? AND a.data <= ?"),
        QStringLiteral("a.data, a.hora, a.cod"), {professional, dateText(from), dateText(to)});
}

QList<Appointment> patientAppointments(Connection &connection, int patient)
{
    return appointmentsWhere(connection, QStringLiteral("a.cod_pac = ?"),
                             QStringLiteral("a.data DESC, a.hora DESC, a.cod DESC"), {patient});
}

QList<StatusChange> statusHistory(Connection &connection, int code)
{
    QSqlQuery query(connection.database());
    // Ordered by the history's own code, not by the moment, because two changes can fall in the
    // same second. The left join keeps changes made without a user.
    execute(query,
            QStringLiteral("SELECT h.cod_usuario, u.nome, h.momento, h.situacao_anterior, "
                           "h.situacao_nova, h.motivo FROM Agendamentos_historico h LEFT JOIN "
                           "Usuarios u ON u.cod = h.cod_usuario WHERE h.cod_agendamento = ? "
                           "ORDER BY h.cod"),
            {code});
    QList<StatusChange> rows;
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1).toString(),
                     QDateTime::fromString(query.value(2).toString(), MomentFormat),
                     query.value(3).toString(), query.value(4).toString(),
                     query.value(5).toString()});
    return rows;
}

// Finds the earliest start with slotCount slots in a row, for one professional or, with 0, for
// whoever is free first. Days are tried in order, and the first day with a free time ends the
// search.
std::optional<FreeSlot> nextFreeSlot(Connection &connection, int professional,
                                     const QDateTime &from, int slotCount)
{
    QList<int> candidates;
    if (professional != 0) {
        candidates.append(professional);
    } else {
        for (const Professional &each : professionals(connection))
            candidates.append(each.code);
    }
    // Read once for the whole search; weeks[i] belongs to candidates[i], so both lists must keep
    // the same order.
    QList<QList<WorkingDay>> weeks;
    for (int candidate : candidates)
        weeks.append(workingHours(connection, candidate));
    const QDate first = from.date();
    for (int offset = 0; offset < DaysAhead; ++offset) {
        const QDate day = first.addDays(offset);
        const Holiday holiday = holidayOn(day);
        if (!holiday.name.isEmpty() && !holiday.optional)
            continue;
        // Read once for each day and shared by all candidates.
        const QList<BlockedPeriod> blocked = blockedPeriods(connection, day, day);
        const QList<Appointment> booked = appointmentsOfDay(connection, day);
        std::optional<FreeSlot> best;
        for (int i = 0; i < candidates.size(); ++i) {
            const std::optional<WorkingDay> working = workingDayOn(weeks[i], day);
            if (!working)
                continue;
            // Starts follow the professional's own grid: from 08:00 in slots of 20 minutes, 08:00,
            // 08:20, 08:40 and so on.
            for (QTime start = working->start; start.isValid() && start < working->end;
                 start = start.addSecs(working->slotMinutes * 60)) {
                const QTime end = start.addSecs(slotCount * working->slotMinutes * 60);
                // Later starts would end later still, so the candidate is finished for the day:
                // two slots of 30 minutes no longer fit at 17:30 when the day ends at 18:00. An
                // end that wraps past midnight comes out before its start and stops here too, as
                // does a slotCount of 0.
                if (end > working->end || end <= start)
                    break;
                // Times already gone matter on the first day alone; a slot that starts exactly at
                // the given time still counts.
                if (offset == 0 && start < from.time())
                    continue;
                const bool taken =
                    std::any_of(booked.begin(), booked.end(),
                                [&](const Appointment &a) {
                                    // Fit-ins do not take up a slot, nor do cancelled or missed
                                    // appointments. An appointment from 09:00 to 09:30 leaves
                                    // 09:30 free, as touching ends do not overlap.
                                    return a.professional == candidates[i] && !a.fitIn &&
                                           holdsTime(a.status) && a.start < end && start < a.end;
                                }) ||
                    std::any_of(blocked.begin(), blocked.end(), [&](const BlockedPeriod &b) {
                        return blocks(b, candidates[i], QDateTime(day, start), QDateTime(day, end));
                    });
                if (taken)
                    continue;
                // With equal starts the earlier candidate stays, which is the order of
                // professionals when all are searched.
                if (!best || start < best->start)
                    best = FreeSlot{candidates[i], day, start};
                // This candidate's later slots cannot beat the one just found, so the next
                // candidate is tried.
                break;
            }
        }
        if (best)
            return best;
    }
    // Nothing was free in the 366 days tried, counting the first.
    return std::nullopt;
}

} // namespace clinora
