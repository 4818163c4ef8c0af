/*
 * Shows a document that is already laid out in Qt's print preview and can save it as a PDF. The
 * dialog keeps the document for its whole life, since the preview's paint requests and the PDF
 * both draw from it without a new layout. Window size and zoom pass from one preview to the next
 * through the user settings, read on construction and written on closing.
 */
#include "report_preview_dialog.h"

#include "dialogs.h"
#include "guarded.h"
#include "report_painter.h"
#include "user_settings.h"

#include <QAction>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

namespace clinora {

ReportPreviewDialog::ReportPreviewDialog(ReportDocument document, QPrinter *printer,
                                         QWidget *parent)
    : QPrintPreviewDialog(printer, parent), m_document(std::move(document))
{
    // Reads m_document because the parameter has been moved from. The page is set before the
    // preview first asks for painting.
    setUpDevice(*printer, m_document);
    if (!m_document.title.isEmpty())
        setWindowTitle(m_document.title);
    connectGuarded(this, &QPrintPreviewDialog::paintRequested, this,
                   [this](QPrinter *target) { paintPages(target); });

    restoreView();

    m_savePdfAction = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                  QStringLiteral("Salvar como PDF"), this);
    m_savePdfAction->setObjectName(QStringLiteral("savePdfAction"));
    // The base class gives no access to its toolbar, so it is looked up among the children.
    // Without one, the action still exists and savePdfAction() returns it.
    if (auto *toolBar = findChild<QToolBar *>()) {
        toolBar->addSeparator();
        toolBar->addAction(m_savePdfAction);
    }
    connectGuarded(m_savePdfAction, &QAction::triggered, this, [this] { savePdfClick(); });
}

void ReportPreviewDialog::paintPages(QPrinter *printer)
{
    paintDocument(m_document, *printer);
}

void ReportPreviewDialog::savePdfClick()
{
    QString path = dialogs().saveFile(this, QStringLiteral("Arquivos PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // "laudo" becomes "laudo.pdf", while "laudo.v2" already has a suffix and stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
        // The save dialog checked the name typed, not this one.
        if (QFileInfo::exists(path) &&
            !dialogs().question(
                QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(path)))
            return;
    }
    writePdf(m_document, path);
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
    // The dialog is not shown yet, so the parent's screen is the better guide to where it will
    // open.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QSize available = screen->availableGeometry().size();
    const QSize saved = settings.value(SizeKey).toSize();
    // With no saved size, an available area of 1920 x 1040 gives 1728 x 936. A saved size is cut
    // to the area, in case it came from a larger screen.
    resize(saved.isValid() ? saved.boundedTo(available) : available * FirstShare);
    const double zoom = settings.value(ZoomKey).toDouble();
    auto *preview = findChild<QPrintPreviewWidget *>();
    if (zoom > 0.0 && preview) {
        preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        preview->setZoomFactor(zoom);
    } else if (auto *fitWidth = findChild<QAction *>(QStringLiteral("fitWidthAction"))) {
        // Triggering the dialog's own action, rather than calling the preview widget, keeps its
        // toolbar button in step with the zoom mode.
        fitWidth->trigger();
    }
}

void ReportPreviewDialog::saveView() const
{
    QSettings settings = userSettings();
    settings.setValue(SizeKey, size());
    const auto *preview = findChild<QPrintPreviewWidget *>();
    const bool custom = preview && preview->zoomMode() == QPrintPreviewWidget::CustomZoom;
    // Any mode other than a custom zoom is stored as 0, which restoreView() takes as the page's
    // width.
    settings.setValue(ZoomKey, custom ? preview->zoomFactor() : 0.0);
}

void ReportPreviewDialog::done(int result)
{
    // Must come before the base call, which hides the dialog. A dialog that is not visible has no
    // size or zoom chosen by the user to keep.
    if (isVisible())
        saveView();
    QPrintPreviewDialog::done(result);
}

} // namespace clinora
