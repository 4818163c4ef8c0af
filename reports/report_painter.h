#pragma once

#include "report_document.h"

class QPagedPaintDevice;

namespace clinora {

/// Gives a device the document's page: its size, no margins, so that positions count from the
/// sheet's top-left corner.
void setUpDevice(QPagedPaintDevice &device, const ReportDocument &document);

/// Paints the document on a device set up by setUpDevice(): a printer (preview or printing) or a
/// PDF writer. A printer whose user chose a page range gets only those pages. Throws InOutError
/// when the device cannot be painted on.
void paintDocument(const ReportDocument &document, QPagedPaintDevice &device);

/// Writes the document as a PDF file, through a temporary file renamed at the end so that a
/// failure leaves any existing file as it was; throws InOutError when it cannot be written.
void writePdf(const ReportDocument &document, const QString &path);

} // namespace clinora
