#pragma once

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QSpinBox;
class QToolBar;
class QIcon;

namespace clinora {

class ReportPages;
class ReportPageView;
class TQuickRep;

/// The report preview: the pages one under the other, page navigation, zoom, printing and a
/// command that saves the report as a PDF file. It opens large, at the page's width, or as the
/// user last left it. Pages are laid out as they come into sight, so a long report opens as
/// fast as a short one.
class ReportPreviewDialog : public QDialog {
    Q_OBJECT

public:
    /// The report and the printer must outlive the dialog; pages are the report's, counted.
    /// The printer is set up for the report's page.
    ReportPreviewDialog(TQuickRep &report, std::unique_ptr<ReportPages> pages, QPrinter *printer,
                        QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    ReportPageView *pageView() const { return m_view; }
    QAction *savePdfAction() const { return m_savePdfAction; }
    /// "Salvar como PDF": asks for a file name and writes the report there; nothing when the
    /// user cancels.
    void savePdfClick();
    /// "Imprimir": the printer dialog, then the report on the printer chosen (the pages chosen).
    void printClick();

    /// Closing remembers the window's size and zoom for the next preview.
    void done(int result) override;

private:
    QAction *addAction(const QString &name, const QString &text, const QIcon &icon);
    void buildToolBar();
    void showPageNumber();
    void restoreView();
    void saveView() const;

    TQuickRep &m_report;
    std::unique_ptr<ReportPages> m_pages;
    QPrinter *m_printer;
    ReportPageView *m_view = nullptr;
    QSpinBox *m_pageNumber = nullptr;
    QLabel *m_pageCount = nullptr;
    QAction *m_savePdfAction = nullptr;
    QAction *m_printAction = nullptr;
    QToolBar *m_toolBar = nullptr;
};

} // namespace clinora
