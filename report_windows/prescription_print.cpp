/*
 * Composes the prescription before passing it on, so a failed read leaves nothing kept or
 * previewed.
 */
#include "prescription_print.h"

#include "document_print.h"

#include <QWidget>

namespace clinora {

void printPrescription(QWidget *owner, int consultationNumber)
{
    keepAndPrintDocument(owner, consultationNumber,
                         composeDocument(PrescriptionKind.toString(), consultationNumber));
}

} // namespace clinora
