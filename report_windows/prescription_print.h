#pragma once

class QWidget;

namespace clinora {

/// Prints the prescription of a saved consultation: re-queries the consultation with its patient
/// into the shared prescription query, reads what the page prints (composeDocument()), keeps it
/// with the consultation, creates a prescription report owned by owner and opens the preview;
/// returns when the preview is closed.
///
/// Raises the error of the query, of logo.cfg or of the logo picture; the preview is then not
/// opened. The caller makes sure first that the consultation was saved.
void printPrescription(QWidget *owner, int consultationNumber);

} // namespace clinora
