#pragma once

#include "report_painter.h"

#include <QSizeF>
#include <QString>

class QPrinter;

namespace clinora {

/// Sets a printer up for a report: its page size with no margins over the whole sheet (as
/// setUpDevice() does), and the report's title as the name of the print job.
void setUpPrinter(QPrinter &printer, const QString &title, const QSizeF &pageSize);

/// The pages the printer's user chose in the print dialog: all of them unless a range was.
PageRange chosenPages(const QPrinter &printer);

} // namespace clinora
