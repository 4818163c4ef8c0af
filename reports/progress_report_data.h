#pragma once

#include "report_data.h"
#include "report_document.h"

namespace clinora {

class Progress;
class TQuickRep;

/// Passes a report's rows through unchanged and tells a progress window how many of them have
/// been laid out.
class ProgressReportData : public ReportData {
public:
    ProgressReportData(ReportData &rows, Progress &progress);

    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    QVariant value(const QString &field) const override;
    QString displayText(const QString &field) const override;

private:
    ReportData &m_rows;
    Progress &m_progress;
    qint64 m_done = 0;
};

/// Lays a report out as layoutReport() does, with a progress window over its records.
ReportDocument layoutReportShowingProgress(TQuickRep &report);

} // namespace clinora
