#include "report_printer.h"

#include <QPrinter>

namespace clinora {

void setUpPrinter(QPrinter &printer, const QString &title, const QSizeF &pageSize)
{
    printer.setFullPage(true);
    printer.setDocName(title);
    setUpDevice(printer, pageSize);
}

PageRange chosenPages(const QPrinter &printer)
{
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        return {printer.fromPage(), printer.toPage()};
    return {};
}

} // namespace clinora
