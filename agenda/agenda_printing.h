#pragma once

#include "agenda.h"

#include <memory>

class QWidget;

namespace clinora {

class MemoryReportData;

/// One professional's appointments of a day, cancelled ones aside, as the day's printed list
/// reads them.
std::unique_ptr<MemoryReportData> dayListRows(Connection &connection, int professional,
                                              const QDate &day);
/// The appointments of a day still to confirm (booked, not yet confirmed), by time, with their
/// professionals and telephones.
std::unique_ptr<MemoryReportData> confirmationRows(Connection &connection, const QDate &day);

/// Previews the day's list of a professional.
void printDayList(QWidget *owner, Connection &connection, const Professional &professional,
                  const QDate &day);
/// Previews the list of a day's appointments to confirm by telephone.
void printConfirmationList(QWidget *owner, Connection &connection, const QDate &day);

} // namespace clinora
