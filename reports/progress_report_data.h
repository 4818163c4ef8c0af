#pragma once

#include "report_data.h"

#include <functional>

namespace clinora {

class Progress;
class TQuickRep;

/// Passes a report's rows through unchanged and tells a progress window how many of them have
/// been laid out; the user's "Cancelar" there stops the layout at the next row.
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

/// Runs work (which lays the report out, once or more) with a progress window over the
/// report's records, which the user may cancel: the work then stops at the next record, and
/// this returns false.
bool showingProgress(TQuickRep &report, const std::function<void()> &work);

} // namespace clinora
