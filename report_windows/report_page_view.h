#pragma once

#include "report_layout.h"

#include <QAbstractScrollArea>

namespace clinora {

/// The pages of a report one under the other, on a grey desk, as a print preview shows them.
///
/// Only the pages in sight are laid out and painted, when they come into sight (the last few are
/// kept), so a report of thousands of pages shows as fast as one of a few.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum ZoomMode { CustomZoom, FitToWidth, FitInView };

    /// The pages (and the report they come from) must outlive the view.
    explicit ReportPageView(ReportPages &pages, QWidget *parent = nullptr);

    /// Paints the pages in sight again.
    void updatePreview();
    int pageCount() const;

    /// The page whose top is nearest the top of the view, or the page last moved to while the
    /// view stays there.
    int currentPage() const;
    /// Scrolls the page's top into view.
    void setCurrentPage(int number);

    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoomMode(ZoomMode mode);
    /// 1 shows the page at its size on paper.
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double factor);
    void zoomIn();
    void zoomOut();

signals:
    /// The current page, the page count or the zoom changed.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF pageSizePixels() const;
    double pixelsPerMillimetre() const;
    int pageStep() const;
    void fitZoom();
    void updateScrollBars();
    void paintPageOrReport(int number, QPainter &painter);

    ReportPages &m_pages;
    bool m_errorShown = false;
    int m_chosenPage = 0; ///< the page last moved to, while the view is at m_chosenTop
    int m_chosenTop = 0;
    ZoomMode m_zoomMode = FitToWidth;
    double m_zoom = 1.0;
};

} // namespace clinora
