#include "report_printer.h"

#include <QPrinter>

namespace clinora {

void setUpPrinter(QPrinter &printer, const QString &title, const QSizeF &pageSize)
{
    printer.setDocName(title);
    setUpDevice(printer, pageSize);
    // After the layout, which carries a mode of its own and would otherwise put the printer back
    // within its margins.
    printer.setFullPage(true);
}

PageRange chosenPages(const QPrinter &printer)
{
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        return {printer.fromPage(), printer.toPage()};
    return {};
}

} // namespace clinora
