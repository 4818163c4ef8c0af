/*
 * Runs a report's layout under a cancellable progress window by standing a counting cursor in for
 * the report's dataset. showingProgress() swaps the cursor in, runs the work and puts the dataset
 * back. Each next() moves the bar, and a cancel noticed there throws through the layout code to
 * showingProgress(), which returns false.
 */
#include "progress_report_data.h"

#include "dialogs.h"
#include "report_template.h"

#include <exception>

namespace clinora {

ProgressReportData::ProgressReportData(ReportData &rows, Progress &progress)
    : m_rows(rows), m_progress(progress)
{
}

void ProgressReportData::first()
{
    m_rows.first();
    // Counting pages and then laying them out reads the rows twice, so the bar starts over with
    // each pass.
    m_done = 0;
    m_progress.setValue(m_done);
}

namespace {
/// Unwinds the layout from the row where the user cancelled it.
class ReportCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "report cancelled"; }
};
} // namespace

void ProgressReportData::next()
{
    m_rows.next();
    m_progress.setValue(++m_done);
    if (m_progress.cancelled())
        throw ReportCancelled();
}

bool ProgressReportData::eof() const
{
    return m_rows.eof();
}

int ProgressReportData::recordCount() const
{
    return m_rows.recordCount();
}

QVariant ProgressReportData::value(const QString &field) const
{
    return m_rows.value(field);
}

QString ProgressReportData::displayText(const QString &field) const
{
    return m_rows.displayText(field);
}

bool showingProgress(TQuickRep &report, const std::function<void()> &work)
{
    if (!report.DataSet) {
        work();
        return true;
    }
    const auto progress = dialogs().progress(QStringLiteral("Preparando o relatório..."),
                                             report.DataSet->recordCount(), true);
    ProgressReportData counted(*report.DataSet, *progress);
    // The report reads its rows through the counter while it is laid out, and only then.
    struct Restore {
        TQuickRep &report;
        ReportData *rows;
        // Runs on return, cancel or any other exception, before counted is destroyed, so the
        // report keeps no dangling pointer.
        ~Restore() { report.DataSet = rows; }
    } restore{report, report.DataSet};
    report.DataSet = &counted;
    try {
        work();
    } catch (const ReportCancelled &) {
        return false;
    }
    return true;
}

} // namespace clinora
