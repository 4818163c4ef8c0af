/*
 * Turns laid-out report pages, measured in millimetres, into drawing calls on a printer, a PDF
 * writer or a painter supplied by the caller. A page painter draws the texts and pictures of one
 * page; a device wrapper around it filters pages by number, starts new sheets and owns the
 * painter's begin and end. Reports can be painted from a finished document or straight from the
 * layout, which hands over each page as it completes. PDF output takes the same route into a
 * temporary file that replaces the target only on commit. A device needs its page size set before
 * painting begins on it.
 */
#include "report_painter.h"

#include "errors.h"
#include "file_problem.h"
#include "progress_report_data.h"
#include "report_layout.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <functional>
#include <optional>

namespace clinora {

namespace {

// Pictures print at their size on a screen of this resolution.
constexpr double PictureDpi = 96.0;

// Draws items in page order, so a later item covers an earlier one where they overlap. The scale
// comes from the device's logical resolution: at 600 dpi a position of 50.8 mm becomes 50.8 * 600
// / 25.4 = 1200 pixels.
class PagePainter {
public:
    PagePainter(QPainter &painter, const QPaintDevice &device)
        : m_painter(painter), m_scaleX(device.logicalDpiX() / 25.4),
          m_scaleY(device.logicalDpiY() / 25.4)
    {
        m_painter.setPen(Qt::black);
    }

    void paint(const ReportPage &page)
    {
        for (const ReportItem &item : page.items) {
            if (item.kind == ReportItem::Text)
                paintText(item);
            else
                paintImage(item);
        }
    }

private:
    QRectF toDevice(const QRectF &rect) const
    {
        return QRectF(rect.x() * m_scaleX, rect.y() * m_scaleY, rect.width() * m_scaleX,
                      rect.height() * m_scaleY);
    }

    void paintText(const ReportItem &item)
    {
        if (item.lines.size() == 1 && item.lines.first().isEmpty())
            return;
        // The flag is needed because a default-constructed m_font could equal the first item's
        // font while the painter still holds another. The font is set before the save() below, so
        // restore() does not undo it and m_font keeps matching the painter.
        if (!m_fontSet || !(item.font == m_font)) {
            m_painter.setFont(item.font);
            m_font = item.font;
            m_fontSet = true;
        }
        if (item.clip) {
            m_painter.save();
            m_painter.setClipRect(toDevice(item.rect));
        }
        for (qsizetype i = 0; i < item.lines.size(); ++i) {
            const QString &line = item.lines.at(i);
            double x = item.rect.x() * m_scaleX;
            // Measures with the font set above. With a box 400 pixels wide and a line of 300, room
            // is 100: a right-aligned line moves by 100, a centred one by 50. A line wider than
            // its box gives a negative room and starts left of it.
            if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
                const double room =
                    item.rect.width() * m_scaleX - m_painter.fontMetrics().horizontalAdvance(line);
                x += item.alignment & Qt::AlignRight ? room : room / 2.0;
            }
            // Worked out in millimetres from the top of the item: with y 20, line height 4.5 and
            // ascent 3.5, the third line (i = 2) sits at 20 + 9 + 3.5 = 32.5 mm.
            const double baseline = item.rect.y() + i * item.lineHeight + item.ascent;
            m_painter.drawText(QPointF(x, baseline * m_scaleY), line);
        }
        if (item.clip)
            m_painter.restore();
    }

    void paintImage(const ReportItem &item)
    {
        if (item.image.isNull())
            return;
        const QRectF box = toDevice(item.rect);
        if (item.stretch) {
            m_painter.drawImage(box, item.image);
            return;
        }
        // Size in millimetres at PictureDpi: 192 pixels give 192 * 25.4 / 96 = 50.8 mm, whatever
        // the device's resolution.
        const QSizeF natural(item.image.width() * 25.4 / PictureDpi,
                             item.image.height() * 25.4 / PictureDpi);
        m_painter.save();
        m_painter.setClipRect(box);
        m_painter.drawImage(toDevice(QRectF(item.rect.topLeft(), natural)), item.image);
        m_painter.restore();
    }

    QPainter &m_painter;
    double m_scaleX;
    double m_scaleY;
    QFont m_font;
    bool m_fontSet = false;
};

/// Paints the pages handed to it, in order, on one device: only those of the range, each after
/// the first on a new sheet.
class DevicePages {
public:
    DevicePages(QPagedPaintDevice &device, PageRange range, std::function<void()> abandon = {})
        : m_device(device), m_range(range), m_abandon(std::move(abandon))
    {
        if (!m_painter.begin(&device))
            throw InOutError(QStringLiteral("Não foi possível iniciar a impressão. Verifique se "
                                            "a impressora está ligada e configurada."));
        // Built only after begin() succeeds, since its constructor sets the pen and that needs an
        // active painter; hence the optional.
        m_pagePainter.emplace(m_painter, device);
    }
    DevicePages(const DevicePages &) = delete;
    DevicePages &operator=(const DevicePages &) = delete;
    // A painter still active here means finish() was not reached. Members are destroyed after this
    // body, so abandon runs before the painter ends.
    ~DevicePages()
    {
        if (m_painter.isActive() && m_abandon)
            m_abandon();
    }

    void paint(const ReportPage &page)
    {
        if (page.number < m_range.from || (m_range.to > 0 && page.number > m_range.to))
            return;
        // Counts painted pages, not received ones: with a range from 3, page 3 goes on the first
        // sheet with no blank one before it.
        if (m_painted++ > 0)
            m_device.newPage();
        m_pagePainter->paint(page);
    }

    void finish() { m_painter.end(); }

private:
    QPagedPaintDevice &m_device;
    QPainter m_painter;
    std::optional<PagePainter> m_pagePainter;
    PageRange m_range;
    std::function<void()> m_abandon;
    int m_painted = 0;
};

InOutError cannotWrite(const QString &path, const QSaveFile &file)
{
    return InOutError(cannotWriteText(path, QStringLiteral("o arquivo PDF"), file.errorString()));
}

/// Opens a temporary file beside path, hands it to write and renames it to path at the end, so
/// that a failure leaves any existing file as it was.
void saveFile(const QString &path, const std::function<void(QSaveFile &)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file);
    // If write throws, commit() is not reached and the file object discards its temporary file.
    write(file);
    if (!file.commit())
        throw cannotWrite(path, file);
}

/// Writes a PDF file of the pages that pages hands, in order, to its sink, through Qt's PDF
/// engine: it subsets the fonts and writes the text layer (ligatures, accents as separate marks,
/// characters of fallback fonts) as the shaping drew it.
void writePdfFile(const QString &path, const QString &title, const QSizeF &pageSize,
                  const std::function<void(const PageSink &)> &pages)
{
    saveFile(path, [&](QSaveFile &file) {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Clinora"));
        setUpDevice(writer, pageSize);
        DevicePages painted(writer, {});
        pages([&](ReportPage &&page) {
            painted.paint(page);
            // A full disk stops the file at once, while the cause can still be seen.
            if (file.error() != QFileDevice::NoError)
                throw cannotWrite(path, file);
        });
        // Ending the painter completes the PDF, so it has to happen before saveFile() commits.
        painted.finish();
    });
}

} // namespace

void setUpDevice(QPagedPaintDevice &device, const QSizeF &pageSize)
{
    const QPageSize size(pageSize, QPageSize::Millimeter);
    const auto orientation =
        pageSize.width() > pageSize.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    device.setPageLayout(QPageLayout(size, orientation, QMarginsF(), QPageLayout::Millimeter));
}

void setUpDevice(QPagedPaintDevice &device, const ReportDocument &document)
{
    setUpDevice(device, document.pageSize);
}

void paintDocument(const ReportDocument &document, QPagedPaintDevice &device, PageRange range)
{
    DevicePages pages(device, range);
    for (const ReportPage &page : document.pages)
        pages.paint(page);
    pages.finish();
}

// The painter must be active, as its device is dereferenced. It is left with a black pen and the
// font of the last text drawn.
void paintPage(const ReportPage &page, QPainter &painter)
{
    PagePainter(painter, *painter.device()).paint(page);
}

void paintReport(const TQuickRep &report, QPagedPaintDevice &device, PageRange range,
                 const std::function<void()> &abandon)
{
    DevicePages pages(device, range, abandon);
    // Pages outside the range are still laid out and then skipped by paint().
    layoutReportPages(report, [&](ReportPage &&page) { pages.paint(page); });
    pages.finish();
}

void writePdf(const ReportDocument &document, const QString &path)
{
    writePdfFile(path, document.title, document.pageSize, [&](const PageSink &sink) {
        // Copies each page because the sink takes an rvalue and the document is const.
        for (ReportPage page : document.pages)
            sink(std::move(page));
    });
}

void writePdf(const TQuickRep &report, const QString &path)
{
    writePdfFile(path, report.ReportTitle, report.PageSize,
                 [&](const PageSink &sink) { layoutReportPages(report, sink); });
}

bool exportPdf(TQuickRep &report, const QString &path)
{
    return showingProgress(report, [&] { writePdf(report, path); });
}

} // namespace clinora
