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
/// The day's holidays and optional days off, their names joined; an empty name when it is
/// neither. Optional only when every one of them is.
Holiday holidayOn(const QDate &day);

} // namespace clinora
