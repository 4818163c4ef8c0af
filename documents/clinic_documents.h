#pragma once

#include <QString>

class QWidget;

namespace clinora {

/// Prints a certificate, an attendance statement or an exam request for a saved consultation:
/// the document window, filled in from the consultation, asks for what the document says; then
/// the document is kept with the consultation and previewed. Cancelling prints nothing. The
/// special-control prescription prints the consultation's prescription text at once.
/// Raises the errors of composeDocument().
void printClinicDocument(QWidget *owner, const QString &kind, int consultationNumber);

} // namespace clinora
