/*
 * Works out the days off of a year and answers what a given day is. Fixed dates are listed
 * directly, the movable ones are counted from Easter Sunday, and holidayOn searches the year's
 * list, built anew on each call.
 */
#include "brazilian_holidays.h"

#include <algorithm>

namespace clinora {

QDate easterSunday(int year)
{
    // The anonymous Gregorian computus (Meeus/Jones/Butcher).
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // For 2024, h is 4, l is 5 and m is 0, so the sum is 123: 123 / 31 gives month 3 and 123 % 31
    // + 1 gives day 31.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = ((h + l - 7 * m + 114) % 31) + 1;
    return {year, month, day};
}

QList<Holiday> brazilianHolidays(int year)
{
    QList<Holiday> days{
        {QDate(year, 1, 1), QStringLiteral("Confraternização Universal")},
        {QDate(year, 4, 21), QStringLiteral("Tiradentes")},
        {QDate(year, 5, 1), QStringLiteral("Dia do Trabalho")},
        {QDate(year, 9, 7), QStringLiteral("Independência do Brasil")},
        {QDate(year, 10, 12), QStringLiteral("Nossa Senhora Aparecida")},
        {QDate(year, 11, 2), QStringLiteral("Finados")},
        {QDate(year, 11, 15), QStringLiteral("Proclamação da República")},
        {QDate(year, 12, 25), QStringLiteral("Natal")},
    };
    // A national holiday by the law of 2023.
    if (year >= 2024)
        days.append(
            {QDate(year, 11, 20), QStringLiteral("Dia Nacional de Zumbi e da Consciência Negra")});
    const QDate easter = easterSunday(year);
    // With Easter on 31 March 2024 these fall on 12 and 13 February, 29 March and 30 May.
    days.append({easter.addDays(-48), QStringLiteral("Carnaval"), true});
    days.append({easter.addDays(-47), QStringLiteral("Carnaval"), true});
    days.append({easter.addDays(-2), QStringLiteral("Paixão de Cristo")});
    days.append({easter.addDays(60), QStringLiteral("Corpus Christi"), true});
    // Stable, so that days sharing a date keep the order above and holidayOn joins them as
    // "Tiradentes / Paixão de Cristo".
    std::stable_sort(days.begin(), days.end(),
              [](const Holiday &a, const Holiday &b) { return a.date < b.date; });
    return days;
}

Holiday holidayOn(const QDate &day)
{
    // Two may fall on one day (Good Friday on Tiradentes in 2000): both are named, and the day
    // is off if either is.
    Holiday found{day, {}, true};
    for (const Holiday &holiday : brazilianHolidays(day.year())) {
        if (holiday.date != day)
            continue;
        found.name += (found.name.isEmpty() ? QString() : QStringLiteral(" / ")) + holiday.name;
        found.optional = found.optional && holiday.optional;
    }
    // The search starts from true so that the "and" works; without a match that start value must
    // not remain.
    if (found.name.isEmpty())
        found.optional = false;
    return found;
}

} // namespace clinora
