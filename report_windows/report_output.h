#pragma once

class QWidget;

namespace clinora {

class TQuickRep;

/// Counts the report's pages from the dataset's first record, under the progress window, and
/// shows them in the preview window over parent's window (which lays out the pages it shows),
/// from which the user prints or saves a PDF file; returns when the window is closed, or at once
/// when the user cancels the counting in the progress window. Throws
/// what the dataset throws (an unknown field) before anything is shown.
void previewReport(TQuickRep &report, QWidget *parent);

} // namespace clinora
