/*
 * Prints date and time values through a mask of letter runs such as "dd/mm/yyyy hh:nn".
 * maskedText() first turns the variant into a QDateTime, parsing strings as ISO text, and
 * formatDateTimeMask() then walks the mask run by run. Whatever cannot be read as a date or time
 * falls back to the caller's display text, so the conversion helpers signal failure just by
 * returning an invalid QDateTime.
 */
#include "report_mask.h"

#include <QLocale>

namespace clinora {

namespace {

// The date a time-only value stands on, as the database engines of old counted days.
const QDate ZeroDate(1899, 12, 30);

// Case is ignored, so "Dd" is one run of 2. The position must lie inside the mask; the result is
// then at least 1, which keeps the formatting loop moving.
int runLength(const QString &mask, qsizetype at)
{
    const QChar c = mask.at(at).toLower();
    qsizetype end = at;
    while (end < mask.size() && mask.at(end).toLower() == c)
        ++end;
    return int(end - at);
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString dayText(const QDate &date, int length, const QLocale &locale)
{
    if (length == 1)
        return QString::number(date.day());
    if (length == 2)
        return twoDigits(date.day());
    if (length == 3)
        return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
    return locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
}

QString monthText(const QDate &date, int length, const QLocale &locale)
{
    if (length == 1)
        return QString::number(date.month());
    if (length == 2)
        return twoDigits(date.month());
    if (length == 3)
        return locale.monthName(date.month(), QLocale::ShortFormat);
    return locale.monthName(date.month(), QLocale::LongFormat);
}

QString yearText(const QDate &date, int length)
{
    // One or two letters give the year within its century, so 2005 prints as "05"; three or more
    // give "2005".
    if (length <= 2)
        return twoDigits(date.year() % 100);
    return QString::number(date.year());
}

QString numberText(int value, int length)
{
    return length == 1 ? QString::number(value) : twoDigits(value);
}

/// Stored dates and times print as they were written: they are built without a time zone, so
/// none is consulted (once per value, that was most of a long report's system calls) and an hour
/// that a daylight-saving change skipped in the local zone is not moved.
QDateTime unzoned(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime parseIso(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A bare time is tried first: "14:30" becomes 14:30 on ZeroDate.
    const QTime time = QTime::fromString(trimmed, Qt::ISODateWithMs);
    if (time.isValid())
        return unzoned(ZeroDate, time);
    const QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    // Ten characters count as a date alone. If they are not a valid date, the result is invalid
    // too.
    if (trimmed.size() == 10)
        return unzoned(date, QTime(0, 0));
    const QChar separator = trimmed.size() > 10 ? trimmed.at(10) : QChar();
    if (date.isValid() && (separator == u' ' || separator == u'T')) {
        const QTime timeOfDay = QTime::fromString(trimmed.mid(11), Qt::ISODateWithMs);
        if (timeOfDay.isValid())
            return unzoned(date, timeOfDay);
    }
    return QDateTime::fromString(trimmed, Qt::ISODateWithMs);
}

QDateTime toDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return unzoned(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return unzoned(ZeroDate, value.toTime());
    case QMetaType::QString:
        return parseIso(value.toString());
    default:
        // Numbers and other types end here as an invalid value.
        return {};
    }
}

} // namespace

QString formatDateTimeMask(const QString &mask, const QDateTime &value)
{
    // A fixed locale keeps day and month names the same whatever the machine's settings.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    const QDate date = value.date();
    const QTime time = value.time();
    QString result;
    bool afterHour = false;
    qsizetype i = 0;
    while (i < mask.size()) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = mask.indexOf(c, i + 1);
            // Without a closing quote the rest of the mask is literal, and i then passes the end,
            // which stops the loop.
            const qsizetype end = close < 0 ? mask.size() : close;
            result += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        const int length = runLength(mask, i);
        if (lower == QLatin1Char('d')) {
            result += dayText(date, std::min(length, 4), locale);
        } else if (lower == QLatin1Char('m')) {
            // After an hour, "m" or "mm" means minutes; "mmm" and longer remain month names.
            if (afterHour && length <= 2)
                result += numberText(time.minute(), length);
            else
                result += monthText(date, std::min(length, 4), locale);
        } else if (lower == QLatin1Char('y')) {
            result += yearText(date, length);
        } else if (lower == QLatin1Char('h')) {
            result += numberText(time.hour(), length);
        } else if (lower == QLatin1Char('n')) {
            result += numberText(time.minute(), length);
        } else if (lower == QLatin1Char('s')) {
            result += numberText(time.second(), length);
        } else if (lower == QLatin1Char('z')) {
            // 7 ms prints as "007" with three letters, but as "7" with one or two.
            result += length >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                                  : QString::number(time.msec());
        } else {
            result += mask.mid(i, length);
        }
        // Punctuation leaves the flag alone, so in "hh:mm" the colon does not hide the hour. Any
        // other letter clears it, including the minutes themselves: in "hh:mm dd/mm" the second
        // "mm" is the month.
        if (lower == QLatin1Char('h'))
            afterHour = true;
        else if (lower.isLetter())
            afterHour = false;
        i += length;
    }
    return result;
}

QString maskedText(const QVariant &value, const QString &mask, const QString &displayText)
{
    if (mask.isEmpty() || value.isNull())
        return displayText;
    const QDateTime dateTime = toDateTime(value);
    if (!dateTime.isValid())
        return displayText;
    return formatDateTimeMask(mask, dateTime);
}

} // namespace clinora
