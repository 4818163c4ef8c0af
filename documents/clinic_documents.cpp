/*
 * Takes a printed document from a saved consultation to the printer. The composed content goes
 * straight to keepAndPrintDocument for the special-control kind; for other kinds, a modal window
 * first supplies the text.
 */
#include "clinic_documents.h"

#include "clock.h"
#include "data_module.h"
#include "dialogs.h"
#include "document_print.h"
#include "document_window.h"
#include "documents.h"

namespace clinora {

void printClinicDocument(QWidget *owner, const QString &kind, int consultationNumber)
{
    DocumentContent content = composeDocument(kind, consultationNumber);
    // The special-control form prints the consultation's prescription as it stands.
    if (kind == SpecialControlKind) {
        keepAndPrintDocument(owner, consultationNumber, content);
        return;
    }
    const DocumentConsultation held = documentConsultation(Dm2->ADOConnection1, consultationNumber);
    TDocumentWindow window(owner, kind,
                           content.text(QStringLiteral("consulta"), QStringLiteral("nome")),
                           held.date, held.time, currentDateTime());
    if (dialogs().showModal(&window) != QDialog::Accepted)
        return;
    // Only the text field of "documento" is replaced, so whatever else was composed is kept and
    // printed unchanged. Cancelling returns before this point, with nothing kept.
    content.setText(QStringLiteral("documento"), QStringLiteral("texto"), window.documentText());
    keepAndPrintDocument(owner, consultationNumber, content);
}

} // namespace clinora
