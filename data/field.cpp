#include "field.h"

#include "dataset.h"
#include "errors.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace clinora {

namespace {
const QString IsoDate = QStringLiteral("yyyy-MM-dd");
const QString IsoTime = QStringLiteral("HH:mm:ss");
const QString IsoDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QDate parseDate(const QString &text)
{
    // Formats are tried in order and the first that parses wins. Slashed dates are day first, so
    // 03/04/2024 is 3 April, and the second format admits 3/4/2024.
    for (const QString &format :
         {QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy"), IsoDate}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return {};
}

QTime parseTime(const QString &text)
{
    for (const QString &format : {QStringLiteral("H:mm"), QStringLiteral("H:mm:ss"), IsoTime}) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    return {};
}

/// Dates and times are kept as written, without a time zone: none is consulted (once per value
/// shown, on a long list), and an hour that a daylight-saving change skipped in the local zone is
/// neither moved nor refused.
QDateTime unzoned(const QDate &date, const QTime &time)
{
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

QDateTime parseDateTime(const QString &text)
{
    const qsizetype space = text.indexOf(u' ');
    const QDate date = parseDate(space < 0 ? text : text.left(space));
    // A date alone means midnight; text after the first space must parse as a time, or the whole
    // value is invalid.
    const QTime time = space < 0 ? QTime(0, 0) : parseTime(text.mid(space + 1));
    return unzoned(date, time);
}

/// The number written in count digits from position from; -1 when one of them is no digit.
int digitsAt(const QString &text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Stored values are read by hand when they have the form the program writes:
// QDate::fromString() and QTime::fromString() with a format consult the local time zone for
// every value, most of a long report's time. Other forms go through them as before.

/// The date of a text that starts "yyyy-MM-dd"; invalid when it does not start so.
QDate leadingIsoDate(const QString &text)
{
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return {};
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    return year < 0 || month < 0 || day < 0 ? QDate() : QDate(year, month, day);
}

/// The time of a text that is "HH:mm:ss"; invalid when it is not.
QTime isoTime(const QString &text)
{
    if (text.size() != 8 || text.at(2) != u':' || text.at(5) != u':')
        return {};
    const int hour = digitsAt(text, 0, 2);
    const int minute = digitsAt(text, 3, 2);
    const int second = digitsAt(text, 6, 2);
    return hour < 0 || minute < 0 || second < 0 ? QTime() : QTime(hour, minute, second);
}

/// Stored dates and times are ISO text; older rows may hold a full date and time.
QDateTime storedDateTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString();
    QDate date = leadingIsoDate(text);
    if (!date.isValid() && text.left(10).contains(u'-'))
        date = QDate::fromString(text.left(10), IsoDate);
    if (date.isValid() && text.size() == 10)
        return unzoned(date, QTime(0, 0));
    if (date.isValid() && (text.at(10) == u'T' || text.at(10) == u' '))
        return unzoned(date, QTime::fromString(text.mid(11), Qt::ISODate));
    const QTime time = isoTime(text);
    return unzoned(QDate(1899, 12, 30), time.isValid() ? time : parseTime(text));
}

/// Turns a format in the "dd/mm/yyyy hh:nn:ss" notation (mm is minutes after an hour) into
/// Qt's notation.
QString qtFormat(const QString &format)
{
    // Works on runs of one letter: "dd/mm/yyyy hh:nn" becomes "dd'/'MM'/'yyyy' 'hh':'mm". Once an
    // hour has been seen, each later run of m is minutes.
    QString result;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i).toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == c)
            ++run;
        const QString token(run, c);
        if (c == u'd' || c == u'y' || c == u's') {
            result += token;
        } else if (c == u'h') {
            result += token;
            afterHour = true;
        } else if (c == u'n') {
            result += QString(run, u'm');
        } else if (c == u'm') {
            result += afterHour ? QString(run, u'm') : QString(run, u'M');
        } else {
            // Quoting keeps Qt from reading other letters as codes. No AM/PM marker can get
            // through either, so hh counts from 00 to 23.
            result += u'\'' + token + u'\'';
        }
        i += run;
    }
    return result;
}
} // namespace

QVariant convertText(FieldKind kind, const QString &text)
{
    // Empty text is NULL for every kind, text and memo fields included.
    if (text.isEmpty())
        return {};
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::AutoIncrement:
        return qlonglong(toInteger(text));
    case FieldKind::Float: {
        bool ok = false;
        // The user's locale goes first and plain notation is only the fallback. Where the comma is
        // the decimal sign, "1,5" is 1.5 and "1.500" is read as 1500 with a thousands separator.
        double value = QLocale().toDouble(text, &ok);
        if (!ok)
            value = text.toDouble(&ok);
        if (!ok)
            throw ConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return value;
    }
    case FieldKind::Date: {
        const QDate date = parseDate(text.trimmed());
        if (!date.isValid())
            throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
        // Fixed-width ISO text sorts in date order: "5/3/2024" is stored as "2024-03-05".
        return date.toString(IsoDate);
    }
    case FieldKind::Time: {
        const QTime time = parseTime(text.trimmed());
        if (!time.isValid())
            throw ConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
        return time.toString(IsoTime);
    }
    case FieldKind::DateTime: {
        const QDateTime dateTime = parseDateTime(text.trimmed());
        if (!dateTime.isValid())
            throw ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
        return dateTime.toString(IsoDateTime);
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return text;
}

QString formatValue(const QVariant &value, FieldKind kind, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::AutoIncrement: {
        // A column may hold text the program never wrote; show it as it is.
        bool isNumber = false;
        const qlonglong number = value.toLongLong(&isNumber);
        return isNumber ? QString::number(number) : value.toString();
    }
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        const QDateTime dateTime = storedDateTime(value);
        // A stored text that cannot be parsed is shown unchanged, so the user still sees what the
        // column holds.
        if (!dateTime.isValid())
            return value.toString();
        if (!format.isEmpty())
            return dateTime.toString(qtFormat(format));
        if (kind == FieldKind::Date)
            return dateTime.toString(QStringLiteral("dd/MM/yyyy"));
        if (kind == FieldKind::Time)
            return dateTime.toString(QStringLiteral("HH:mm:ss"));
        return dateTime.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    // The display format applies to dates and times only; these kinds ignore it.
    case FieldKind::Float:
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return value.toString();
}

const FieldDef &Field::def() const
{
    return m_dataset->fieldDefs().at(m_index);
}

QVariant Field::value() const
{
    return m_dataset->currentValue(m_index);
}

QString Field::asString() const
{
    return formatValue(value(), def().kind, QString());
}

int Field::asInteger() const
{
    // The value is read through its text, so a number held as text converts too. NULL has no
    // digits to convert and counts as 0.
    return isNull() ? 0 : toInteger(asString());
}

QString Field::displayText() const
{
    return formatValue(value(), def().kind, def().displayFormat);
}

void Field::setValue(const QVariant &value)
{
    // Only strings are converted by the field's kind. QDate and QTime become ISO text, and any
    // other type, QDateTime included, is passed on as it is without a check against the kind.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        setAsString(value.toString());
        return;
    case QMetaType::QDate:
        m_dataset->setCurrentValue(m_index, value.toDate().toString(IsoDate));
        return;
    case QMetaType::QTime:
        m_dataset->setCurrentValue(m_index, value.toTime().toString(IsoTime));
        return;
    default:
        m_dataset->setCurrentValue(m_index, value);
    }
}

void Field::setAsString(const QString &text)
{
    // convertText runs first, as an argument, so when it throws setCurrentValue is never reached.
    m_dataset->setCurrentValue(m_index, convertText(def().kind, text));
}

} // namespace clinora
