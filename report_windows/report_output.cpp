#include "report_output.h"

#include "dialogs.h"
#include "progress_report_data.h"
#include "report_layout.h"
#include "report_preview_dialog.h"
#include "report_template.h"

#include <QPrinter>
#include <QWidget>
#include <memory>

namespace clinora {

void previewReport(TQuickRep &report, QWidget *parent)
{
    // Counting the pages reads every record: that is when the progress window shows. The
    // preview then lays out only the pages it shows.
    std::unique_ptr<ReportPages> pages;
    if (!showingProgress(report, [&] { pages = std::make_unique<ReportPages>(report); }))
        return;
    QPrinter printer(QPrinter::HighResolution);
    ReportPreviewDialog dialog(report, std::move(pages), &printer,
                               parent ? parent->window() : nullptr);
    dialogs().showModal(&dialog);
}

} // namespace clinora
