/*
 * Composes the Portuguese phrases for dates and council registrations from a fixed month table,
 * whatever the system's locale, leaving out missing parts.
 */
#include "written_date.h"

namespace clinora {

namespace {
constexpr const char16_t *MonthNames[] = {
    u"janeiro", u"fevereiro", u"março",    u"abril",   u"maio",     u"junho",
    u"julho",   u"agosto",    u"setembro", u"outubro", u"novembro", u"dezembro",
};
} // namespace

QString writtenDate(const QDate &date)
{
    // An invalid date has month 0, which would index before the start of MonthNames.
    if (!date.isValid())
        return {};
    const QString day = date.day() == 1 ? QStringLiteral("1º") : QString::number(date.day());
    return QStringLiteral("%1 de %2 de %3")
        .arg(day, QString::fromUtf16(MonthNames[date.month() - 1]))
        .arg(date.year());
}

QString placeAndDate(const QString &city, const QDate &date)
{
    const QString place = city.trimmed();
    return place.isEmpty() ? writtenDate(date) : place + QStringLiteral(", ") + writtenDate(date);
}

QString councilRegistration(const QString &council, const QString &state, const QString &number)
{
    if (number.trimmed().isEmpty())
        return {};
    QString name = council.trimmed();
    // A state counts only beside a council: with "SP" and "123456" but no council, the result is
    // "123456".
    if (!name.isEmpty() && !state.trimmed().isEmpty())
        name += u'-' + state.trimmed();
    return name.isEmpty() ? number.trimmed() : name + u' ' + number.trimmed();
}

} // namespace clinora
