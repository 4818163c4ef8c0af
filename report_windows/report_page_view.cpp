/*
 * Shows a report's pages as one vertical strip in a scroll area and converts between scroll
 * positions and page numbers. The conversion rests on pageStep(), a page's height plus its gap,
 * which changes with the zoom. Zoom changes end in setZoomFactor(), which resizes the scroll
 * ranges and returns to the page that was current. Painting asks ReportPages for the pages that
 * meet the area to repaint, and a failure there is reported later from the event loop.
 */
#include "report_page_view.h"

#include "guarded.h"
#include "report_painter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>

namespace clinora {

namespace {
// Room around and between the pages, in pixels.
constexpr int Gap = 10;
constexpr double ZoomStep = 1.25;
constexpr double SmallestZoom = 0.1;
constexpr double LargestZoom = 10.0;
} // namespace

ReportPageView::ReportPageView(ReportPages &pages, QWidget *parent)
    : QAbstractScrollArea(parent), m_pages(pages)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    // Always there, so that fitting the page's width never makes it appear and the page then
    // no longer fit.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
}

void ReportPageView::updatePreview()
{
    viewport()->update();
}

int ReportPageView::pageCount() const
{
    return m_pages.count();
}

double ReportPageView::pixelsPerMillimetre() const
{
    // There are 25.4 mm to an inch: at 96 dpi and zoom 1 this is about 3.78 pixels, so a 210 mm
    // page is about 794 pixels wide.
    return logicalDpiX() / 25.4 * m_zoom;
}

QSizeF ReportPageView::pageSizePixels() const
{
    return m_pages.pageSize() * pixelsPerMillimetre();
}

int ReportPageView::pageStep() const
{
    // Rounded up to whole pixels so that scrolling and painting share one integer step: a page
    // 1122.5 pixels high gives 1123 + 10 = 1133.
    return int(std::ceil(pageSizePixels().height())) + Gap;
}

int ReportPageView::currentPage() const
{
    if (pageCount() == 0)
        return 0;
    const int top = verticalScrollBar()->value();
    // A page moved to may not reach the top (the last ones, or all of them when they fit).
    if (m_chosenPage > 0 && top == m_chosenTop)
        return m_chosenPage;
    // With a step of 1133, scrolling to 600 gives 0.53, rounded to 1, hence page 2; at 500 it is
    // still page 1.
    const int nearest = int(std::lround(double(top) / pageStep())) + 1;
    return std::clamp(nearest, 1, pageCount());
}

void ReportPageView::setCurrentPage(int number)
{
    if (pageCount() == 0)
        return;
    number = std::clamp(number, 1, pageCount());
    verticalScrollBar()->setValue((number - 1) * pageStep());
    m_chosenPage = number;
    // Read back from the bar, which limits the value to its range, so currentPage() compares with
    // the position really reached.
    m_chosenTop = verticalScrollBar()->value();
    // The scroll may have signalled before the chosen page was stored, or not at all if the bar
    // did not move.
    emit viewChanged();
}

void ReportPageView::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    fitZoom();
}

void ReportPageView::setZoomFactor(double factor)
{
    // Taken before m_zoom changes, because currentPage() divides the scroll position by a step
    // that depends on it.
    const int page = currentPage();
    m_zoom = std::clamp(factor, SmallestZoom, LargestZoom);
    // The new ranges must be in place before setCurrentPage(), or the old maximum could cut the
    // scroll short.
    updateScrollBars();
    setCurrentPage(page);
    viewport()->update();
}

void ReportPageView::zoomIn()
{
    // Leaving the fitting mode first keeps a later resize from undoing this zoom.
    m_zoomMode = CustomZoom;
    setZoomFactor(m_zoom * ZoomStep);
}

void ReportPageView::zoomOut()
{
    m_zoomMode = CustomZoom;
    setZoomFactor(m_zoom / ZoomStep);
}

/// In the fitting modes the zoom follows the view's size.
void ReportPageView::fitZoom()
{
    const QSizeF page = m_pages.pageSize() * (logicalDpiX() / 25.4);
    // A pixel to spare, so that rounding never calls for a horizontal scroll bar.
    const double toWidth = (viewport()->width() - 2.0 * Gap - 1.0) / page.width();
    const double toHeight = (viewport()->height() - 2.0 * Gap) / page.height();
    // CustomZoom sets its own factor again because the scroll ranges still have to follow the
    // view's new size.
    if (m_zoomMode == FitToWidth)
        setZoomFactor(toWidth);
    else if (m_zoomMode == FitInView)
        setZoomFactor(std::min(toWidth, toHeight));
    else
        setZoomFactor(m_zoom);
}

void ReportPageView::updateScrollBars()
{
    const QSizeF page = pageSizePixels();
    const int width = int(std::ceil(page.width())) + 2 * Gap;
    const int height = pageCount() * pageStep() + Gap;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, pageStep() / 20));
}

void ReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    fitZoom();
}

void ReportPageView::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    emit viewChanged();
}

void ReportPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QSizeF size = pageSizePixels();
    const int step = pageStep();
    const int top = verticalScrollBar()->value();
    // A page narrower than the view is centred; a wider one starts one gap from the left and moves
    // with the horizontal bar.
    const double left = std::max<double>(Gap, (viewport()->width() - size.width()) / 2.0) -
                        horizontalScrollBar()->value();
    const QRect dirty = event->rect();
    // With a step of 1133, a view 800 pixels high scrolled to 1200 gives 1190 / 1133 = 1 and 1999
    // / 1133 = 1, so just the second page is painted.
    const int first = std::max(0, (top + dirty.top() - Gap) / step);
    const int last = std::min(pageCount() - 1, (top + dirty.bottom()) / step);
    for (int index = first; index <= last; ++index) {
        const QRectF sheet(QPointF(left, Gap + index * step - top), size);
        painter.fillRect(sheet.translated(3, 3), palette().shadow());
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.setClipRect(sheet);
        painter.translate(sheet.topLeft());
        painter.scale(m_zoom, m_zoom);
        paintPageOrReport(index + 1, painter);
        painter.restore();
    }
}

void ReportPageView::paintPageOrReport(int number, QPainter &painter)
{
    try {
        paintPage(m_pages.page(number), painter);
    } catch (...) {
        // A page that cannot be laid out (its data gone) stays blank; the error is shown once
        // painting is over, not from inside it.
        if (m_errorShown)
            return;
        m_errorShown = true;
        // The captured exception_ptr keeps the error alive after the catch block ends, and passing
        // this as context cancels the call if the view is destroyed first.
        QTimer::singleShot(0, this, [error = std::current_exception()] {
            runGuarded([&] { std::rethrow_exception(error); });
        });
    }
}

} // namespace clinora
