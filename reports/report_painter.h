#pragma once

#include "report_document.h"

#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace clinora {

/// Gives a device the document's page: its size, no margins, so that positions count from the
/// sheet's top-left corner.
void setUpDevice(QPagedPaintDevice &device, const ReportDocument &document);
/// The same for a report's page size (millimetres), before it is laid out.
void setUpDevice(QPagedPaintDevice &device, const QSizeF &pageSize);

/// The pages to paint, by number, both included.
struct PageRange {
    int from = 1;
    int to = 0; ///< 0: to the last page
};

/// Paints the document's pages within the range on a device set up by setUpDevice(): a printer
/// (preview or printing) or a PDF writer. Throws InOutError when the device cannot be painted
/// on.
void paintDocument(const ReportDocument &document, QPagedPaintDevice &device, PageRange range = {});

/// Paints one page with the painter as it stands: a millimetre is the device's pixels per
/// millimetre under the painter's transformation, from the page's top-left corner.
void paintPage(const ReportPage &page, QPainter &painter);

/// Lays a report out and paints it as paintDocument() does, one page at a time: each page is
/// painted as soon as it is laid out and then dropped, so no more than a page is held. When the
/// painting stops midway (an error, the user's "Cancelar"), abandon is called while the device
/// is still open: a printer aborts its job there, so that no half report is printed.
void paintReport(const TQuickRep &report, QPagedPaintDevice &device, PageRange range = {},
                 const std::function<void()> &abandon = {});

/// Writes the document as a PDF file, through a temporary file renamed at the end so that a
/// failure leaves any existing file as it was; throws InOutError when it cannot be written.
void writePdf(const ReportDocument &document, const QString &path);
/// The same for a report, laid out and written one page at a time.
void writePdf(const TQuickRep &report, const QString &path);

/// Writes the report as writePdf() does, under the progress window over its records; false
/// when the user cancelled it there, which leaves any existing file as it was.
bool exportPdf(TQuickRep &report, const QString &path);

} // namespace clinora
