#pragma once

#include <QDate>
#include <QStringList>
#include <QTime>

namespace clinora {

/// A certificate's time off: whole days from a date, or hours of the same day.
struct TimeOff {
    int days = 0;
    int hours = 0;
    QDate from;
};

/// The certificate's text in the standard form, for the patient named. The CID-10 code is
/// written, with the patient's authorization stated, only when authorized is true and a code
/// is given.
QString certificateText(const QString &patient, const TimeOff &timeOff, const QString &cid,
                        bool authorized);

/// The attendance statement's text: the patient was at the clinic on a date from a time to a
/// time.
QString attendanceText(const QString &patient, const QDate &date, const QTime &from,
                       const QTime &to);

/// The exam request's text: the exams, one a line, and the clinical indication when there is
/// one. Blank lines and blanks around the names are left out.
QString examRequestText(const QStringList &exams, const QString &indication);

} // namespace clinora
