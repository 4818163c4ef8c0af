#pragma once

#include <QDate>
#include <QString>

namespace clinora {

/// A date written out as a Brazilian document dates itself: "4 de janeiro de 2027", the first
/// of the month as "1º de março de 2027".
QString writtenDate(const QDate &date);

/// The place and date line of a document: "São Paulo, 4 de janeiro de 2027"; the date alone when
/// the city is empty.
QString placeAndDate(const QString &city, const QDate &date);

/// A professional's council registration as a document names it: "CRM-SP 123456"; without a
/// state "CRM 123456"; the number alone when the council is not known.
QString councilRegistration(const QString &council, const QString &state, const QString &number);

} // namespace clinora
