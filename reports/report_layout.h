#pragma once

#include "report_document.h"

namespace clinora {

/// Resolution at which text is measured, so that a report lays out the same on every device.
constexpr double kLayoutDpi = 1200.0;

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
/// A text as wide as its value (AutoSize) is cut, with "…", where the next item on its line
/// begins or at the band's right edge; a text with a width of its own wraps or is clipped there.
///
/// A report with expressions (TQRExpr) is laid out twice, the second time knowing its page count.
///
/// Throws what the dataset throws (an unknown field).
ReportDocument layoutReport(const TQuickRep &report);

} // namespace clinora
