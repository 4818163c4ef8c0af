#include "report_painter.h"

#include "errors.h"
#include "file_problem.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace clinora {

namespace {

// Pictures print at their size on a screen of this resolution.
constexpr double kPictureDpi = 96.0;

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
            if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
                const double room =
                    item.rect.width() * m_scaleX - m_painter.fontMetrics().horizontalAdvance(line);
                x += item.alignment & Qt::AlignRight ? room : room / 2.0;
            }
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
        const QSizeF natural(item.image.width() * 25.4 / kPictureDpi,
                             item.image.height() * 25.4 / kPictureDpi);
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

} // namespace

void setUpDevice(QPagedPaintDevice &device, const ReportDocument &document)
{
    if (auto *printer = dynamic_cast<QPrinter *>(&device)) {
        printer->setFullPage(true);
        printer->setDocName(document.title);
    }
    const QPageSize size(document.pageSize, QPageSize::Millimeter);
    const auto orientation = document.pageSize.width() > document.pageSize.height()
                                 ? QPageLayout::Landscape
                                 : QPageLayout::Portrait;
    device.setPageLayout(QPageLayout(size, orientation, QMarginsF(), QPageLayout::Millimeter));
}

void paintDocument(const ReportDocument &document, QPagedPaintDevice &device)
{
    qsizetype from = 0;
    qsizetype to = document.pages.size() - 1;
    if (auto *printer = dynamic_cast<QPrinter *>(&device)) {
        if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
            from = printer->fromPage() - 1;
            to = std::min<qsizetype>(to, printer->toPage() - 1);
        }
    }
    QPainter painter;
    if (!painter.begin(&device))
        throw InOutError(QStringLiteral("Não foi possível iniciar a impressão. Verifique se a "
                                        "impressora está ligada e configurada."));
    PagePainter pagePainter(painter, device);
    for (qsizetype i = from; i <= to; ++i) {
        if (i > from)
            device.newPage();
        pagePainter.paint(document.pages.at(i));
    }
    painter.end();
}

void writePdf(const ReportDocument &document, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw InOutError(
            cannotWriteText(path, QStringLiteral("o arquivo PDF"), file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Clinora"));
        setUpDevice(writer, document);
        paintDocument(document, writer);
    }
    if (!file.commit())
        throw InOutError(
            cannotWriteText(path, QStringLiteral("o arquivo PDF"), file.errorString()));
}

} // namespace clinora
