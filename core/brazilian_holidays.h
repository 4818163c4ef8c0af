#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace clinora {

/// A day that Brazilian calendars mark: a national holiday, or an optional day off (ponto
/// facultativo: Carnaval, Corpus Christi) that clinics often keep.
struct Holiday {
    QDate date;
    QString name;
    bool optional = false;
};

/// Easter Sunday of a year of the Gregorian calendar.
QDate easterSunday(int year);
/// The national holidays and optional days off of a year, in date order.
QList<Holiday> brazilianHolidays(int year);
/// The day's holiday or optional day off; an empty name when it is neither.
Holiday holidayOn(const QDate &day);

} // namespace clinora
