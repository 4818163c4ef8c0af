/*
 * Shows a report's counted pages in a window from which they can be browsed, printed or saved as
 * PDF. The constructor prepares the printer, creates the page view, builds the toolbar around it
 * and restores the last size and zoom. Toolbar actions drive the view, and the view's viewChanged
 * signal brings the page box up to date, so the view holds the current page and the box follows
 * it. Printing and saving both run under the progress window and work from the report itself, not
 * from the view.
 */
#include "report_preview_dialog.h"

#include "dialogs.h"
#include "guarded.h"
#include "progress_report_data.h"
#include "report_layout.h"
#include "report_page_view.h"
#include "report_painter.h"
#include "report_printer.h"
#include "report_template.h"
#include "user_settings.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace clinora {

ReportPreviewDialog::ReportPreviewDialog(TQuickRep &report, std::unique_ptr<ReportPages> pages,
                                         QPrinter *printer, QWidget *parent)
    : QDialog(parent), m_report(report), m_pages(std::move(pages)), m_printer(printer)
{
    // Done before any print dialog opens, so that the dialog starts from the report's page size
    // and job name.
    setUpPrinter(*printer, m_report.ReportTitle, m_report.PageSize);
    setWindowTitle(m_report.ReportTitle.isEmpty() ? QStringLiteral("Visualizar impressão")
                                                  : m_report.ReportTitle);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // The view must exist before buildToolBar(), which copies its pointer into the actions, and
    // before restoreView(), which sets its zoom.
    m_view = new ReportPageView(*m_pages, this);
    m_toolBar = new QToolBar(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view);
    buildToolBar();
    restoreView();
    // Called once by hand because the signal is connected only on the next line, after
    // restoreView() has changed the zoom.
    showPageNumber();
    connectGuarded(m_view, &ReportPageView::viewChanged, this, [this] { showPageNumber(); });
}

// Defined here, where ReportPages is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
ReportPreviewDialog::~ReportPreviewDialog() = default;

// The dialog owns the action and the toolbar only shows it. The object name lets the action be
// found with findChild().
QAction *ReportPreviewDialog::addAction(const QString &name, const QString &text, const QIcon &icon)
{
    auto *action = new QAction(icon, text, this);
    action->setObjectName(name);
    m_toolBar->addAction(action);
    return action;
}

void ReportPreviewDialog::buildToolBar()
{
    const QStyle *look = style();
    QAction *fitWidth =
        addAction(QStringLiteral("fitWidthAction"), QStringLiteral("Ajustar à largura"),
                  QIcon::fromTheme(QStringLiteral("zoom-fit-width")));
    QAction *fitPage = addAction(QStringLiteral("fitPageAction"), QStringLiteral("Página inteira"),
                                 QIcon::fromTheme(QStringLiteral("zoom-fit-best")));
    QAction *zoomIn = addAction(QStringLiteral("zoomInAction"), QStringLiteral("Aumentar"),
                                QIcon::fromTheme(QStringLiteral("zoom-in")));
    QAction *zoomOut = addAction(QStringLiteral("zoomOutAction"), QStringLiteral("Diminuir"),
                                 QIcon::fromTheme(QStringLiteral("zoom-out")));
    m_toolBar->addSeparator();
    QAction *firstPage =
        addAction(QStringLiteral("firstPageAction"), QStringLiteral("Primeira página"),
                  look->standardIcon(QStyle::SP_MediaSkipBackward));
    QAction *previousPage =
        addAction(QStringLiteral("prevPageAction"), QStringLiteral("Página anterior"),
                  look->standardIcon(QStyle::SP_MediaSeekBackward));
    m_pageNumber = new QSpinBox(this);
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    // A report of 5 pages gives the range 1 to 5; one without pages gives 0 to 0 instead of a
    // minimum above the maximum.
    m_pageNumber->setRange(std::min(1, m_pages->count()), m_pages->count());
    // Without this, typing 12 would move the view to page 1 before the second digit is entered.
    m_pageNumber->setKeyboardTracking(false);
    m_toolBar->addWidget(m_pageNumber);
    m_pageCount = new QLabel(QStringLiteral(" de %1 ").arg(m_pages->count()), this);
    m_toolBar->addWidget(m_pageCount);
    QAction *nextPage =
        addAction(QStringLiteral("nextPageAction"), QStringLiteral("Próxima página"),
                  look->standardIcon(QStyle::SP_MediaSeekForward));
    QAction *lastPage = addAction(QStringLiteral("lastPageAction"), QStringLiteral("Última página"),
                                  look->standardIcon(QStyle::SP_MediaSkipForward));
    m_toolBar->addSeparator();
    m_printAction = addAction(QStringLiteral("printAction"), QStringLiteral("Imprimir"),
                              QIcon::fromTheme(QStringLiteral("document-print")));
    m_toolBar->addSeparator();
    m_savePdfAction = addAction(QStringLiteral("savePdfAction"), QStringLiteral("Salvar como PDF"),
                                look->standardIcon(QStyle::SP_DialogSaveButton));

    ReportPageView *view = m_view;
    connectGuarded(fitWidth, &QAction::triggered, this,
                   [view] { view->setZoomMode(ReportPageView::FitToWidth); });
    connectGuarded(fitPage, &QAction::triggered, this,
                   [view] { view->setZoomMode(ReportPageView::FitInView); });
    connectGuarded(zoomIn, &QAction::triggered, this, [view] { view->zoomIn(); });
    connectGuarded(zoomOut, &QAction::triggered, this, [view] { view->zoomOut(); });
    connectGuarded(firstPage, &QAction::triggered, this, [view] { view->setCurrentPage(1); });
    connectGuarded(previousPage, &QAction::triggered, this,
                   [view] { view->setCurrentPage(view->currentPage() - 1); });
    connectGuarded(nextPage, &QAction::triggered, this,
                   [view] { view->setCurrentPage(view->currentPage() + 1); });
    connectGuarded(lastPage, &QAction::triggered, this,
                   [view] { view->setCurrentPage(view->pageCount()); });
    // Runs for changes made by the user, since showPageNumber() blocks the box's signals. The
    // comparison keeps the view where it is when it already shows that page.
    connectGuarded(m_pageNumber, &QSpinBox::valueChanged, this, [view](int number) {
        if (number != view->currentPage())
            view->setCurrentPage(number);
    });
    connectGuarded(m_printAction, &QAction::triggered, this, [this] { printClick(); });
    connectGuarded(m_savePdfAction, &QAction::triggered, this, [this] { savePdfClick(); });
}

void ReportPreviewDialog::showPageNumber()
{
    // Blocked so that following a scroll does not come back as a request to move: the view would
    // otherwise jump to the top of the page just reached. The blocker is lifted when the function
    // returns.
    const QSignalBlocker quiet(m_pageNumber);
    m_pageNumber->setValue(m_view->currentPage());
}

void ReportPreviewDialog::printClick()
{
    QPrintDialog choice(m_printer, this);
    // Limits the range the user can enter to the pages that exist.
    choice.setMinMax(1, m_pages->count());
    if (dialogs().showModal(&choice) != QDialog::Accepted)
        return;
    // A print cancelled in the progress window is taken back from the printer whole.
    showingProgress(m_report, [&] {
        // The dialog has written the user's choice into the printer, so chosenPages() is asked
        // only after it was accepted. Choosing pages 2 to 4 gives that range; without a range it
        // returns the default, which stands for all pages.
        paintReport(m_report, *m_printer, chosenPages(*m_printer), [this] { m_printer->abort(); });
    });
}

void ReportPreviewDialog::savePdfClick()
{
    QString path = dialogs().saveFile(this, QStringLiteral("Arquivos PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // A name typed as "lista" becomes "lista.pdf", while one that already has a suffix is used as
    // typed. Declining to replace an existing file ends the command with nothing written.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
        // The save dialog checked the name typed, not this one.
        if (QFileInfo::exists(path) &&
            !dialogs().question(
                QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(path)))
            return;
    }
    showingProgress(m_report, [&] { writePdf(m_report, path); });
}

namespace {
const QString SizeKey = QStringLiteral("visualizacao/tamanho");
// The zoom factor the user chose; none (or 0) for the page's width.
const QString ZoomKey = QStringLiteral("visualizacao/zoom");
// Share of the screen a first preview takes.
constexpr double FirstShare = 0.9;
} // namespace

void ReportPreviewDialog::restoreView()
{
    const QSettings settings = userSettings();
    // The dialog is not shown yet, so the parent's screen tells better where it will open.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QSize available = screen->availableGeometry().size();
    const QSize saved = settings.value(SizeKey).toSize();
    // A saved size is cut to the present screen: 1900 x 1000 on an available 1366 x 728 opens at
    // 1366 x 728. With none saved, an available 1920 x 1040 gives 1728 x 936.
    resize(saved.isValid() ? saved.boundedTo(available) : available * FirstShare);
    // A missing or unreadable setting converts to 0 and so falls to the page's width.
    const double zoom = settings.value(ZoomKey).toDouble();
    if (zoom > 0.0) {
        m_view->setZoomMode(ReportPageView::CustomZoom);
        m_view->setZoomFactor(zoom);
    } else {
        m_view->setZoomMode(ReportPageView::FitToWidth);
    }
}

void ReportPreviewDialog::saveView() const
{
    QSettings settings = userSettings();
    settings.setValue(SizeKey, size());
    const bool custom = m_view->zoomMode() == ReportPageView::CustomZoom;
    // Only a zoom chosen by the user is stored as a factor. Both fitting modes store 0, so a
    // preview left on the whole page opens next time at the page's width.
    settings.setValue(ZoomKey, custom ? m_view->zoomFactor() : 0.0);
}

void ReportPreviewDialog::done(int result)
{
    // Must come before QDialog::done(), which hides the window. The close button and Escape also
    // end up here through reject(), and a dialog that was not showing leaves the saved settings
    // alone.
    if (isVisible())
        saveView();
    QDialog::done(result);
}

} // namespace clinora
