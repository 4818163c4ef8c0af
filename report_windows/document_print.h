#pragma once

#include "document_content.h"

#include <QList>

class QObject;
class QWidget;

namespace clinora {

class TQuickRep;

/// What a document of this kind prints for a saved consultation, read now: the patient and the
/// prescription text through the shared prescription query (which it leaves on that
/// consultation), the clinic's record, the place (the clinic's city) and the consultation's
/// date written out, the consultation's professional and council registration, and the logo
/// named in logo.cfg. text is the document's own text (the prescription's is the stored
/// one). Raises the error of the query, of logo.cfg or of the logo picture.
DocumentContent composeDocument(const QString &kind, int consultationNumber,
                                const QString &text = {});

/// The report that prints content: the prescription, the special-control form, or the clinic's
/// document report for the others. A child of owner, with the rows it reads.
TQuickRep *newDocumentReport(const DocumentContent &content, QObject *owner);

/// Keeps content with the consultation (unless the last document of its kind kept for it holds
/// the same) and opens its preview; returns when the preview is closed.
void keepAndPrintDocument(QWidget *owner, int consultationNumber, const DocumentContent &content);

/// Opens the preview of a kept document, as it was printed; says so when what was kept is not a
/// document.
void printKeptDocument(QWidget *owner, const QString &storedContent);

} // namespace clinora
