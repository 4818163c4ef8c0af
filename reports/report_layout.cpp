#include "report_layout.h"

#include "clock.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <cmath>
#include <unordered_map>

namespace clinora {

namespace {

constexpr double kEpsilon = 1e-6;
constexpr double kMillimetresPerPixel = 25.4 / kLayoutDpi;

const QImage &measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMetre = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

/// Text measured at the fixed layout resolution, in millimetres.
class TextMeasure {
public:
    explicit TextMeasure(const QFont &font) : m_font(font), m_metrics(font, &measuringDevice()) {}

    /// Widths are remembered: a report prints the same captions and many equal values.
    double width(const QString &line)
    {
        auto found = m_widths.constFind(line);
        if (found == m_widths.constEnd())
            found = m_widths.insert(line, m_metrics.horizontalAdvance(line) * kMillimetresPerPixel);
        return found.value();
    }
    double lineHeight() const { return m_metrics.lineSpacing() * kMillimetresPerPixel; }
    double ascent() const { return m_metrics.ascent() * kMillimetresPerPixel; }

    /// The line cut to fit width, ending in "…" when cut.
    QString elided(const QString &line, double width) const
    {
        return m_metrics.elidedText(line, Qt::ElideRight, width / kMillimetresPerPixel);
    }

    /// Breaks a paragraph into lines no wider than width, at word boundaries where it can.
    QStringList wrap(const QString &paragraph, double width) const
    {
        if (paragraph.isEmpty())
            return {QString()};
        QTextLayout layout(paragraph, m_font, &measuringDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width / kMillimetresPerPixel);
            QString text = paragraph.mid(line.textStart(), line.textLength());
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            lines.append(text);
        }
        layout.endLayout();
        return lines;
    }

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    QHash<QString, double> m_widths;
};

QStringList paragraphs(QString text)
{
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return text.split(QLatin1Char('\n'));
}

/// Left edge of an element that prints width millimetres wide.
double leftEdge(const TQRElement &element, double width, double bandWidth)
{
    const Qt::Alignment horizontal = element.Alignment & Qt::AlignHorizontal_Mask;
    const double boxLeft = element.AlignToBand ? 0.0 : element.Left;
    const double boxWidth = element.AlignToBand ? bandWidth : element.Width;
    if (horizontal & Qt::AlignRight)
        return boxLeft + boxWidth - width;
    if (horizontal & Qt::AlignHCenter)
        return boxLeft + (boxWidth - width) / 2.0;
    return boxLeft;
}

// Room kept between a cut text and the item after it.
constexpr double kCutGap = 1.0;

/// Where a left-aligned text item must end: the start of the next item on its line (less a
/// small gap), or the band's right edge, the end of the printable area.
double rightLimit(const ReportItem &item, const QList<ReportItem> &items, double bandWidth)
{
    double limit = bandWidth;
    for (const ReportItem &other : items) {
        // Rows of a band often overlap by a fraction of a millimetre; only a real overlap puts
        // two items on one line.
        const double overlap = std::min(item.rect.bottom(), other.rect.bottom()) -
                               std::max(item.rect.top(), other.rect.top());
        const bool sameLine = overlap > std::min(item.rect.height(), other.rect.height()) / 2.0;
        if (sameLine && other.rect.left() > item.rect.left() + kEpsilon)
            limit = std::min(limit, other.rect.left() - kCutGap);
    }
    return limit;
}

/// A band evaluated on the current record and page; item rectangles relative to the band.
struct BandRun {
    const TQRBand *band = nullptr;
    double height = 0.0;
    QList<ReportItem> items;
};

/// The part of a band that fits in a given room, and the rest, moved up to start at zero.
struct BandSplit {
    QList<ReportItem> placed;
    BandRun rest;
    double cut = 0.0;
};

/// Splits a run at room: whole items and whole lines above it stay, the rest carries on.
/// With force, every item that starts above room stays, even if it runs past it.
BandSplit splitRun(const BandRun &run, double room, bool force)
{
    BandSplit split;
    split.rest.band = run.band;
    for (ReportItem item : run.items) {
        const double top = item.rect.top();
        if (item.rect.bottom() <= room + kEpsilon || (force && top < room)) {
            split.placed.append(item);
            continue;
        }
        if (item.kind == ReportItem::Text && item.lineHeight > 0.0 && top < room) {
            const auto fit = qsizetype((room - top + kEpsilon) / item.lineHeight);
            if (fit >= item.lines.size()) {
                item.rect.setHeight(room - top);
                split.placed.append(item);
                continue;
            }
            if (fit > 0) {
                ReportItem head = item;
                head.lines = item.lines.first(fit);
                head.rect.setHeight(fit * item.lineHeight);
                split.placed.append(head);
                item.lines = item.lines.sliced(fit);
                item.rect.setTop(top + fit * item.lineHeight);
            }
        }
        split.rest.items.append(item);
    }
    split.cut = room;
    for (const ReportItem &item : std::as_const(split.rest.items))
        split.cut = std::min(split.cut, item.rect.top());
    for (ReportItem &item : split.rest.items)
        item.rect.translate(0.0, -split.cut);
    split.rest.height = run.height - split.cut;
    return split;
}

bool usesExpressions(const TQuickRep &report)
{
    for (const auto &band : report.bands()) {
        for (const auto &element : band->elements()) {
            if (dynamic_cast<const TQRExpr *>(element.get()))
                return true;
        }
    }
    return false;
}

class ReportRunner {
public:
    ReportRunner(const TQuickRep &report, int pageCount) : m_report(report)
    {
        m_context.pageCount = pageCount;
    }

    ReportDocument run()
    {
        m_document.title = m_report.ReportTitle;
        m_document.pageSize = m_report.PageSize;
        m_context.date = currentDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
        m_context.detailCount = m_report.DataSet ? m_report.DataSet->recordCount() : 1;
        startPage();
        printDetails();
        for (const TQRBand *band : m_report.bands(TQRBand::rbSummary))
            flow(*band);
        finishPage(true);
        return std::move(m_document);
    }

private:
    void printDetails()
    {
        ReportData *data = m_report.DataSet;
        if (!data) {
            printRecord();
            return;
        }
        data->first();
        if (data->eof()) {
            if (m_report.PrintIfEmpty)
                printRecord();
            return;
        }
        for (; !data->eof(); data->next())
            printRecord();
    }

    void printRecord()
    {
        for (const TQRBand *band : m_report.bands(TQRBand::rbDetail))
            flow(*band);
        for (const TQRBand *band : m_report.bands(TQRBand::rbSubDetail))
            printSubDetail(static_cast<const TQRSubDetail &>(*band));
    }

    void printSubDetail(const TQRSubDetail &band)
    {
        ReportData *data = band.DataSet;
        if (data)
            data->first();
        if (!data || data->eof()) {
            if (band.PrintIfEmpty)
                flow(band);
            return;
        }
        for (; !data->eof(); data->next())
            flow(band);
    }

    void startPage()
    {
        ReportPage page;
        page.number = int(m_document.pages.size()) + 1;
        // Pages of a report hold much the same: spare the list its regrowth on every page.
        if (!m_document.pages.isEmpty())
            page.items.reserve(m_document.pages.last().items.size());
        m_document.pages.append(std::move(page));
        m_context.pageNumber = m_document.pages.last().number;

        double footerHeight = 0.0;
        for (const TQRBand *band : m_report.bands(TQRBand::rbPageFooter))
            footerHeight += evaluate(*band).height;
        m_bottom = m_report.PageSize.height() - m_report.Margins.bottom() - footerHeight;

        m_y = m_report.Margins.top();
        if (m_report.FirstPageHeader || m_context.pageNumber > 1)
            placeAll(TQRBand::rbPageHeader, m_report.Margins.left());
        if (m_context.pageNumber == 1)
            placeAll(TQRBand::rbTitle, m_report.Margins.left());
        m_bodyTop = m_y;
        m_bodyBottom = m_y;
        m_pageHasContent = false;
        startColumn(0);
    }

    void startColumn(int column)
    {
        m_column = column;
        m_y = m_bodyTop;
        placeAll(TQRBand::rbColumnHeader, columnLeft());
        m_bodyBottom = std::max(m_bodyBottom, m_y);
        m_columnHasContent = false;
    }

    void finishPage(bool last)
    {
        if (last && !m_report.LastPageFooter)
            return;
        m_y = m_bottom;
        placeAll(TQRBand::rbPageFooter, m_report.Margins.left());
    }

    /// Next column, or a new page after the last one; full-width bands always go to a new page.
    void advance(bool inColumn)
    {
        if (inColumn && m_column + 1 < m_report.Columns) {
            startColumn(m_column + 1);
        } else {
            finishPage(false);
            startPage();
        }
    }

    double columnLeft() const
    {
        return m_report.Margins.left() + m_column * (m_report.columnWidth() + m_report.ColumnSpace);
    }

    /// Places the bands of one type at the current position, whether they fit or not.
    void placeAll(TQRBand::BandType type, double left)
    {
        for (const TQRBand *band : m_report.bands(type)) {
            BandRun run = evaluate(*band);
            place(std::move(run.items), *band, QRectF(left, m_y, band->width(), run.height));
            m_y += run.height;
        }
    }

    /// Prints a detail-like band in the flow of the page, moving or splitting it as needed.
    void flow(const TQRBand &band)
    {
        const bool inColumn = band.isColumnBand();
        BandRun run = evaluate(band);
        bool partPrinted = false;
        for (;;) {
            if (!inColumn)
                m_y = m_bodyBottom;
            const double left = inColumn ? columnLeft() : m_report.Margins.left();
            const double room = m_bottom - m_y;
            const bool empty = inColumn ? !m_columnHasContent : !m_pageHasContent;
            if (run.height <= room + kEpsilon || (empty && room <= kEpsilon)) {
                place(std::move(run.items), band, QRectF(left, m_y, band.width(), run.height));
                m_y += run.height;
                markContent();
                return;
            }
            if (empty) {
                BandSplit split = splitRun(run, room, false);
                if (split.placed.isEmpty() && split.cut < kEpsilon)
                    split = splitRun(run, room, true);
                place(std::move(split.placed), band, QRectF(left, m_y, band.width(), room));
                m_y += room;
                markContent();
                run = std::move(split.rest);
                partPrinted = true;
            }
            advance(inColumn);
            // The page number may have changed; a band already partly printed keeps its values.
            if (!partPrinted)
                run = evaluate(band);
        }
    }

    void markContent()
    {
        m_columnHasContent = true;
        m_pageHasContent = true;
        m_bodyBottom = std::max(m_bodyBottom, m_y);
    }

    void place(QList<ReportItem> &&items, const TQRBand &band, const QRectF &bandRect)
    {
        ReportPage &page = m_document.pages.last();
        page.bands.append({band.Name, band.bandType(), bandRect});
        for (ReportItem &item : items) {
            item.rect.translate(bandRect.topLeft());
            page.items.append(std::move(item));
        }
    }

    BandRun evaluate(const TQRBand &band)
    {
        BandRun run;
        run.band = &band;
        run.height = band.Height;
        const double bandWidth = band.width();
        std::vector<TextMeasure *> measures;
        for (const auto &element : band.elements()) {
            ReportItem item;
            item.element = element->Name;
            item.band = band.Name;
            measures.push_back(nullptr);
            if (const auto *text = dynamic_cast<const TQRTextElement *>(element.get())) {
                measures.back() = &measureFor(*text);
                layoutText(item, *text, bandWidth);
                const double growth = item.rect.height() - text->Height;
                if (growth > 0.0) {
                    const double below = std::max(0.0, band.Height - (text->Top + text->Height));
                    run.height = std::max(run.height, item.rect.bottom() + below);
                }
            } else if (const auto *image = dynamic_cast<const TQRImage *>(element.get())) {
                item.kind = ReportItem::Image;
                item.image = image->Picture;
                item.stretch = image->Stretch;
                item.rect = QRectF(leftEdge(*image, image->Width, bandWidth), image->Top,
                                   image->Width, image->Height);
            }
            run.items.append(std::move(item));
        }
        cutAtNeighbours(run.items, measures, bandWidth);
        return run;
    }

    /// A text that grew with its value never prints over the next item on its line nor past the
    /// band: each of its lines is cut there, with "…".
    static void cutAtNeighbours(QList<ReportItem> &items,
                                const std::vector<TextMeasure *> &measures, double bandWidth)
    {
        for (qsizetype i = 0; i < items.size(); ++i) {
            ReportItem &item = items[i];
            if (item.kind != ReportItem::Text || item.clip || item.alignment != Qt::AlignLeft)
                continue;
            const double room = rightLimit(item, items, bandWidth) - item.rect.left();
            if (item.rect.width() <= room + kEpsilon)
                continue;
            TextMeasure &measure = *measures[size_t(i)];
            double width = 0.0;
            for (QString &line : item.lines) {
                if (measure.width(line) > room)
                    line = measure.elided(line, std::max(0.0, room));
                width = std::max(width, measure.width(line));
            }
            item.rect.setWidth(width);
        }
    }

    void layoutText(ReportItem &item, const TQRTextElement &element, double bandWidth)
    {
        TextMeasure &measure = measureFor(element);
        QStringList lines = paragraphs(element.text(m_context));
        if (!element.AutoSize && element.WordWrap) {
            QStringList wrapped;
            for (const QString &paragraph : std::as_const(lines))
                wrapped += measure.wrap(paragraph, element.Width);
            lines = wrapped;
        }
        const double lineHeight = measure.lineHeight();
        double height = element.Height;
        if (element.AutoStretch) {
            height = std::max(height, lines.size() * lineHeight);
        } else {
            const auto fitting =
                std::max<qsizetype>(1, qsizetype((height + kEpsilon) / lineHeight));
            if (lines.size() > fitting)
                lines.resize(fitting);
        }
        double width = element.Width;
        if (element.AutoSize) {
            width = 0.0;
            for (const QString &line : std::as_const(lines))
                width = std::max(width, measure.width(line));
        }
        item.kind = ReportItem::Text;
        item.font = element.font();
        item.lines = lines;
        item.lineHeight = lineHeight;
        item.ascent = measure.ascent();
        item.alignment = element.Alignment & Qt::AlignHorizontal_Mask;
        item.clip = !element.AutoSize;
        item.rect = QRectF(leftEdge(element, width, bandWidth), element.Top, width, height);
    }

    TextMeasure &measureFor(const TQRTextElement &element)
    {
        auto found = m_measures.find(&element);
        if (found == m_measures.end())
            found = m_measures.emplace(&element, TextMeasure(element.font())).first;
        return found->second;
    }

    const TQuickRep &m_report;
    ReportDocument m_document;
    ReportContext m_context;
    std::unordered_map<const TQRTextElement *, TextMeasure> m_measures;
    int m_column = 0;
    double m_y = 0.0;
    double m_bottom = 0.0;     ///< where the page footer begins
    double m_bodyTop = 0.0;    ///< below the page header and title: where columns begin
    double m_bodyBottom = 0.0; ///< the lowest point printed in any column of the page
    bool m_columnHasContent = false;
    bool m_pageHasContent = false;
};

} // namespace

ReportDocument layoutReport(const TQuickRep &report)
{
    ReportDocument document = ReportRunner(report, 0).run();
    // An expression may print the page count ("Página 1 de 3"): lay out again now that it is
    // known. Expressions keep their height, so the pages break as before.
    if (usesExpressions(report))
        document = ReportRunner(report, int(document.pages.size())).run();
    return document;
}

} // namespace clinora
