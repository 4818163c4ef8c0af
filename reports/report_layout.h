#pragma once

#include "report_document.h"

#include <QList>
#include <QPaintDevice>
#include <functional>
#include <vector>

namespace clinora {

/// Resolution at which text is measured, so that a report lays out the same on every device.
constexpr double LayoutDpi = 1200.0;

/// A device of the layout's resolution, to measure and shape text on.
const QPaintDevice &layoutDevice();

/// Runs a report from its dataset's first record and lays it out into pages.
///
/// Print order: page header on every page; title once, at the start; column header at the top of
/// each page and of each column; detail once per record, each followed by its sub-details;
/// summary once, at the end; page footer at the foot of every page. Columns fill downward, then
/// across, then a new page.
///
/// A band that does not fit in the room left moves to the next column or page. A band that does
/// not fit even at the top of an empty column (a long AutoStretch text) is split: what fits
/// prints there, down to the last whole line, and the rest continues at the top of the next
/// column or page, after its headers; nothing is cut off.
///
/// A text as wide as its value (AutoSize) never reaches past the next item on its line nor the
/// band's right edge: one that would wraps onto more lines where its band has room below it
/// (what stands under it moving down), or prints in a smaller size of its font down to 7 pt, and
/// only what does not fit even then is cut, with "…". A text with a width of its own wraps or
/// is clipped there. A character that no installed font draws is laid out as U+FFFD.
///
/// A report with expressions (TQRExpr) is laid out twice, the second time knowing its page count.
///
/// Throws what the dataset throws (an unknown field).
ReportDocument layoutReport(const TQuickRep &report);

/// Receives each page of a report as soon as it is laid out.
using PageSink = std::function<void(ReportPage &&page)>;

/// Lays a report out as layoutReport() does, but keeps no page: each one goes to sink when it
/// is complete, in order. Returns the number of pages. Memory stays that of one page however
/// long the report.
int layoutReportPages(const TQuickRep &report, const PageSink &sink);

struct PageStart;

/// A report's pages laid out one at a time, when asked for: first counted by a layout that
/// notes only where each page begins (a few bytes a page), then each page laid out alone from
/// there. The last few pages asked for are kept. A page is exactly that page of layoutReport().
///
/// The report and its data must stay as they are while this is in use.
class ReportPages {
public:
    /// Throws what the dataset throws (an unknown field).
    explicit ReportPages(const TQuickRep &report);
    ~ReportPages();
    ReportPages(const ReportPages &) = delete;
    ReportPages &operator=(const ReportPages &) = delete;

    int count() const;
    /// Millimetres.
    QSizeF pageSize() const;
    /// Page number (from 1 to count()).
    ReportPage page(int number);

private:
    static constexpr qsizetype RecentPages = 8;

    const TQuickRep &m_report;
    bool m_usesExpressions;
    std::vector<PageStart> m_starts;
    QList<ReportPage> m_recent; ///< most recently laid out last
};

} // namespace clinora
