#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace clinora {

/// Formats a date and time by a mask of this kind: "dd/mm/yyyy", "hh:nn", "d/m/yy hh:nn:ss".
///
/// d dd ddd dddd: day, two-digit day, short and long weekday name; m mm mmm mmmm: month, two
/// digits, short and long month name (minutes when it follows an hour); yy yyyy: year; h hh: hour;
/// n nn: minutes; s ss: seconds; z zzz: milliseconds; text in single or double quotes is copied
/// as it is, and so is any other character. Names are in Brazilian Portuguese.
QString formatDateTimeMask(const QString &mask, const QDateTime &value);

/// The text a masked data field prints: a date or time value, or ISO date/time text, formatted by
/// the mask; anything else (and an empty mask) prints its display text.
QString maskedText(const QVariant &value, const QString &mask, const QString &displayText);

} // namespace clinora
