#include "report_preview_dialog.h"

#include "dialogs.h"
#include "guarded.h"
#include "report_painter.h"

#include <QAction>
#include <QFileInfo>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>

namespace clinora {

ReportPreviewDialog::ReportPreviewDialog(ReportDocument document, QPrinter *printer,
                                         QWidget *parent)
    : QPrintPreviewDialog(printer, parent), m_document(std::move(document))
{
    setUpDevice(*printer, m_document);
    if (!m_document.title.isEmpty())
        setWindowTitle(m_document.title);
    connectGuarded(this, &QPrintPreviewDialog::paintRequested, this,
                   [this](QPrinter *target) { paintPages(target); });

    if (auto *fitPage = findChild<QAction *>(QStringLiteral("fitPageAction")))
        fitPage->trigger();

    m_savePdfAction = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                  QStringLiteral("Salvar como PDF"), this);
    m_savePdfAction->setObjectName(QStringLiteral("savePdfAction"));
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

} // namespace clinora
