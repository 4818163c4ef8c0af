#pragma once

#include "report_document.h"

#include <QPrintPreviewDialog>

class QAction;
class QPrinter;

namespace clinora {

/// The report preview: Qt's print preview (page navigation, zoom, printer setup, printing), with
/// one more toolbar command that saves the report as a PDF file. It opens large, at the page's
/// width, or as the user last left it.
class ReportPreviewDialog : public QPrintPreviewDialog {
    Q_OBJECT

public:
    /// The printer must outlive the dialog; it is set up for the document's page.
    ReportPreviewDialog(ReportDocument document, QPrinter *printer, QWidget *parent = nullptr);

    QAction *savePdfAction() const { return m_savePdfAction; }
    /// "Salvar como PDF": asks for a file name and writes the report there; nothing when the
    /// user cancels.
    void savePdfClick();

    /// Closing remembers the window's size and zoom for the next preview.
    void done(int result) override;

private:
    void paintPages(QPrinter *printer);
    void restoreView();
    void saveView() const;

    ReportDocument m_document;
    QAction *m_savePdfAction = nullptr;
};

} // namespace clinora
