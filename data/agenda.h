#pragma once

#include "errors.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace clinora {

class Connection;

/// The statuses an appointment goes through, as the database keeps them.
namespace AppointmentStatus {
inline const QString Scheduled = QStringLiteral("agendado");
inline const QString Confirmed = QStringLiteral("confirmado");
inline const QString Arrived = QStringLiteral("chegou");
inline const QString InService = QStringLiteral("em atendimento");
inline const QString Attended = QStringLiteral("atendido");
inline const QString Missed = QStringLiteral("faltou");
inline const QString Cancelled = QStringLiteral("desmarcado");
} // namespace AppointmentStatus

/// Every status, in the order an appointment goes through them.
QStringList appointmentStatuses();
/// The kinds of appointment: consulta, retorno, exame, procedimento.
QStringList appointmentKinds();
/// Whether an appointment in this status still holds its time in the book.
bool holdsTime(const QString &status);

/// One row of the appointment book. A patient of the register has a code; someone who phoned
/// for the first time has code 0 and the name and telephone typed.
struct Appointment {
    int code = 0;
    int professional = 0;
    int patient = 0;
    QString name;
    QString telephone;
    QDate date;
    QTime start;
    QTime end;
    int slotCount = 1;
    QString kind;
    QString plan;
    QString note;
    QString status;
    /// Fitted in beside the book's times: it may overlap others and lie outside working hours.
    bool fitIn = false;
    QTime arrival;
    int consultation = 0;
};

/// One change of an appointment's status.
struct StatusChange {
    int user = 0;
    QString userName;
    QDateTime moment;
    QString from;
    QString to;
    QString reason;
};

/// A user who attends patients: one with a professional's name.
struct Professional {
    int code = 0;
    QString name;
};

/// The hours a professional attends on one day of the week (0 Sunday to 6 Saturday).
struct WorkingDay {
    int weekday = 0;
    QTime start;
    QTime end;
    int slotMinutes = 30;
};

/// A period in which a professional, or the whole clinic (professional 0), does not attend.
struct BlockedPeriod {
    int code = 0;
    int professional = 0;
    QDateTime start;
    QDateTime end;
    QString reason;
};

/// A free place in the book.
struct FreeSlot {
    int professional = 0;
    QDate date;
    QTime start;
};

/// The database refused an appointment because its time is taken.
class AppointmentOverlap : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

/// The users with a professional's name, in the order of that name.
QList<Professional> professionals(Connection &connection);

/// A professional's week: the days stored, or Monday to Friday, 08:00 to 18:00 in slots of
/// 30 minutes when none is.
QList<WorkingDay> workingHours(Connection &connection, int professional);
/// Replaces a professional's week, in one transaction.
void setWorkingHours(Connection &connection, int professional, const QList<WorkingDay> &days);

/// The blocked periods that touch the days from one date to another, both included.
QList<BlockedPeriod> blockedPeriods(Connection &connection, const QDate &from, const QDate &to);
int addBlockedPeriod(Connection &connection, const BlockedPeriod &period);
void removeBlockedPeriod(Connection &connection, int code);

/// Books an appointment and keeps its first status in the history, in one transaction; its end
/// is worked out from the professional's slot length on that day. Outside the working hours, in a
/// blocked period or on a holiday it is refused unless it is a fit-in; over another appointment
/// the database refuses it (AppointmentOverlap). Returns the new code.
int bookAppointment(Connection &connection, const Appointment &appointment, int user);

/// Moves an appointment from the status it was read in to another, keeping who, when and why in
/// its history, in one transaction. Refused when another workstation changed it meanwhile.
/// An arrival keeps the time of arrival.
void changeAppointmentStatus(Connection &connection, int code, const QString &from,
                             const QString &to, int user, const QString &reason = {});

/// The appointment now points at a patient of the register (someone who phoned for the first
/// time, registered on arrival).
void assignPatient(Connection &connection, int code, int patient, int user);

/// The appointment led to a saved consultation: it records the consultation's number and
/// becomes "atendido".
void recordConsultation(Connection &connection, int code, int consultation, int user);

/// One appointment; none when its code is unknown.
std::optional<Appointment> appointment(Connection &connection, int code);
/// The appointments of every professional on a day, by professional and time; cancelled ones
/// too, so that the book keeps their trace.
QList<Appointment> appointmentsOfDay(Connection &connection, const QDate &day);
/// A professional's appointments from one date to another, both included, by date and time.
QList<Appointment> appointmentsBetween(Connection &connection, int professional, const QDate &from,
                                       const QDate &to);
/// A patient's appointments, past and future, the latest first.
QList<Appointment> patientAppointments(Connection &connection, int patient);
/// An appointment's changes of status, the first first.
QList<StatusChange> statusHistory(Connection &connection, int code);

/// The first free place, from a moment on, of a professional (or of any, with 0), for an
/// appointment of a number of slots: within working hours, outside blocked periods and
/// holidays, over no appointment. Looks a year ahead; none when nothing is free.
std::optional<FreeSlot> nextFreeSlot(Connection &connection, int professional,
                                     const QDateTime &from, int slotCount = 1);

} // namespace clinora
