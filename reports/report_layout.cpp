#include "report_layout.h"

#include "clock.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QSet>
#include <QTextLayout>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace clinora {

const QPaintDevice &layoutDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMetre = qRound(LayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

namespace {

constexpr double Epsilon = 1e-6;
constexpr double MillimetresPerPixel = 25.4 / LayoutDpi;

/// Text measured at the fixed layout resolution, in millimetres.
class TextMeasure {
public:
    explicit TextMeasure(const QFont &font) : m_font(font), m_metrics(font, &layoutDevice()) {}

    /// Widths are remembered: a report prints the same captions and many equal values.
    double width(const QString &line)
    {
        auto found = m_widths.constFind(line);
        if (found == m_widths.constEnd())
            found = m_widths.insert(line, m_metrics.horizontalAdvance(line) * MillimetresPerPixel);
        return found.value();
    }
    double lineHeight() const { return m_metrics.lineSpacing() * MillimetresPerPixel; }
    double ascent() const { return m_metrics.ascent() * MillimetresPerPixel; }

    /// The text with every character that neither the font nor any font the system falls back on
    /// can draw replaced by U+FFFD, so that it prints as "�" (or nothing) and reads back as
    /// that, never as some other character of the font.
    QString drawable(const QString &text)
    {
        QString result;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar unit = text.at(i);
            if (unit.unicode() < 0x80)
                continue;
            const bool pair =
                unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            const char32_t character =
                pair ? QChar::surrogateToUcs4(unit, text.at(i + 1)) : unit.unicode();
            if (!canDraw(character)) {
                if (result.isNull())
                    result = text;
                // Earlier pairs replaced have made the result shorter than the text.
                result.replace(i - (text.size() - result.size()), pair ? 2 : 1,
                               QChar(QChar::ReplacementCharacter));
            }
            if (pair)
                ++i;
        }
        return result.isNull() ? text : result;
    }

    /// The line cut to fit width, ending in "…" when cut.
    QString elided(const QString &line, double width) const
    {
        return m_metrics.elidedText(line, Qt::ElideRight, width / MillimetresPerPixel);
    }

    /// Breaks a paragraph into lines no wider than width, at word boundaries where it can.
    QStringList wrap(const QString &paragraph, double width) const
    {
        if (paragraph.isEmpty())
            return {QString()};
        QTextLayout layout(paragraph, m_font, &layoutDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width / MillimetresPerPixel);
            QString text = paragraph.mid(line.textStart(), line.textLength());
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            lines.append(text);
        }
        layout.endLayout();
        return lines;
    }

private:
    bool canDraw(char32_t character)
    {
        auto known = m_drawable.constFind(character);
        if (known == m_drawable.constEnd()) {
            known = m_drawable.insert(character,
                                      m_metrics.inFontUcs4(character) || fallbackDraws(character));
        }
        return known.value();
    }

    /// Whether the fonts Qt falls back on for the character give it a glyph.
    bool fallbackDraws(char32_t character) const
    {
        const QChar::Category category = QChar::category(character);
        if (category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned)
            return false;
        // Marks that only join or part their neighbours (a zero-width space, a joiner) have no
        // glyph of their own by design.
        if (category == QChar::Other_Format)
            return true;
        QTextLayout layout(QString::fromUcs4(&character, 1), m_font, &layoutDevice());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool glyphs = false;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            for (const quint32 glyph : run.glyphIndexes()) {
                if (glyph == 0)
                    return false;
                glyphs = true;
            }
        }
        return glyphs;
    }

    QFont m_font;
    QFontMetricsF m_metrics;
    QHash<QString, double> m_widths;
    QHash<char32_t, bool> m_drawable;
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
constexpr double CutGap = 1.0;

// The smallest size a name or an address shrinks to before it is cut.
constexpr double SmallestPointSize = 7.0;
constexpr double PointSizeStep = 0.5;

/// Rows of a band often overlap by a fraction of a millimetre; only a real overlap puts two
/// items on one line.
bool onOneLine(const ReportItem &item, const ReportItem &other)
{
    const double overlap = std::min(item.rect.bottom(), other.rect.bottom()) -
                           std::max(item.rect.top(), other.rect.top());
    return overlap > std::min(item.rect.height(), other.rect.height()) / 2.0;
}

/// Where a left-aligned text item must end: the start of the next item on its line (less a
/// small gap), or the band's right edge, the end of the printable area.
double rightLimit(const ReportItem &item, const QList<ReportItem> &items, double bandWidth)
{
    double limit = bandWidth;
    for (const ReportItem &other : items) {
        if (onOneLine(item, other) && other.rect.left() > item.rect.left() + Epsilon)
            limit = std::min(limit, other.rect.left() - CutGap);
    }
    return limit;
}

/// Whether other stands on a line below item's.
bool below(const ReportItem &item, const ReportItem &other)
{
    return &other != &item && other.rect.top() > item.rect.top() + Epsilon &&
           !onOneLine(item, other);
}

/// How far the item and every item below it can move down and still end within the band.
double roomBelow(const ReportItem &item, const QList<ReportItem> &items, double bandHeight)
{
    double lowest = item.rect.bottom();
    for (const ReportItem &other : items) {
        if (below(item, other))
            lowest = std::max(lowest, other.rect.bottom());
    }
    return std::max(0.0, bandHeight - lowest);
}

/// A band evaluated on the current record and page; item rectangles relative to the band.
struct BandRun {
    const TQRBand *band = nullptr;
    double height = 0.0;
    QList<ReportItem> items;
    /// Only the height is known: the band's items were not worked out (while counting pages).
    bool hollow = false;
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
        if (item.rect.bottom() <= room + Epsilon || (force && top < room)) {
            split.placed.append(item);
            continue;
        }
        if (item.kind == ReportItem::Text && item.lineHeight > 0.0 && top < room) {
            const auto fit = qsizetype((room - top + Epsilon) / item.lineHeight);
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

} // namespace

/// Where the layout stands as a page begins: enough to lay that page out again on its own.
struct PageStart {
    int page = 1;
    bool summary = false; ///< in the summary bands rather than the records
    int record = 0;       ///< row of the report's dataset, counted from the first
    qsizetype band = 0;   ///< band of the record (details, then sub-details) or of the summary
    int subRow = 0;       ///< row of the sub-detail band's dataset
    /// What is left of a band split at the end of the page before; none when the page begins
    /// with a whole band.
    std::optional<BandRun> rest;
};

namespace {

class ReportRunner {
public:
    ReportRunner(const TQuickRep &report, int pageCount, const PageSink &sink)
        : m_report(report), m_sink(sink), m_recordBands(report.bands(TQRBand::rbDetail)),
          m_summaryBands(report.bands(TQRBand::rbSummary))
    {
        m_context.pageCount = pageCount;
        m_recordBands += report.bands(TQRBand::rbSubDetail);
        m_context.date = currentDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
        m_context.detailCount = m_report.DataSet ? m_report.DataSet->recordCount() : 1;
    }

    /// Where each page begins is noted there as the pages are laid out.
    void notePageStarts(std::vector<PageStart> *starts) { m_starts = starts; }

    /// Only counts the pages: they are handed over empty. Only the texts that can make their
    /// band taller are worked out, a band split at a page's end, and each band once.
    void countOnly()
    {
        m_countOnly = true;
        for (const auto &band : m_report.bands()) {
            for (const auto &element : band->elements()) {
                const auto *text = dynamic_cast<const TQRTextElement *>(element.get());
                if (text && text->AutoStretch)
                    m_stretchingBands.insert(band.get());
            }
        }
    }

    /// Lays the report out, handing each page over as soon as it is complete; returns the
    /// number of pages.
    int run() { return runFrom(PageStart()); }

    /// Lays out only the page that begins at start.
    void runPage(const PageStart &start)
    {
        m_lastPage = start.page;
        runFrom(start);
    }

private:
    int runFrom(const PageStart &start)
    {
        m_pageCount = start.page - 1;
        startPage();
        if (!start.summary)
            printDetails(start);
        PageStart summaryStart;
        if (start.summary)
            summaryStart = start;
        for (qsizetype i = summaryStart.band; i < m_summaryBands.size() && !m_stopped; ++i) {
            m_cursor = {m_page.number, true, 0, i, 0, std::nullopt};
            flow(*m_summaryBands.at(i), i == summaryStart.band ? summaryStart.rest : std::nullopt);
        }
        if (!m_stopped) {
            finishPage(true);
            handOverPage();
        }
        return m_pageCount;
    }

    void printDetails(const PageStart &start)
    {
        ReportData *data = m_report.DataSet;
        if (!data) {
            printRecord(start);
            return;
        }
        data->first();
        for (int i = 0; i < start.record && !data->eof(); ++i)
            data->next();
        if (data->eof()) {
            if (start.record == 0 && m_report.PrintIfEmpty)
                printRecord(start);
            return;
        }
        printRecord(start);
        for (int record = start.record + 1; !m_stopped; ++record) {
            data->next();
            if (data->eof())
                break;
            PageStart whole;
            whole.record = record;
            printRecord(whole);
        }
    }

    /// Prints a record's bands from where start says.
    void printRecord(const PageStart &start)
    {
        for (qsizetype i = start.band; i < m_recordBands.size() && !m_stopped; ++i) {
            const TQRBand &band = *m_recordBands.at(i);
            const bool resumed = i == start.band;
            m_cursor = {m_page.number, false, start.record, i, 0, std::nullopt};
            if (band.bandType() == TQRBand::rbSubDetail)
                printSubDetail(static_cast<const TQRSubDetail &>(band), resumed ? start.subRow : 0,
                               resumed ? start.rest : std::nullopt);
            else
                flow(band, resumed ? start.rest : std::nullopt);
        }
    }

    void printSubDetail(const TQRSubDetail &band, int fromRow, std::optional<BandRun> rest)
    {
        ReportData *data = band.DataSet;
        if (data)
            data->first();
        if (!data || data->eof()) {
            if (band.PrintIfEmpty)
                flow(band, std::move(rest));
            return;
        }
        for (int i = 0; i < fromRow && !data->eof(); ++i)
            data->next();
        for (int row = fromRow; !data->eof() && !m_stopped; data->next(), ++row) {
            m_cursor.subRow = row;
            // Only the first row resumes a band cut at a page's end.
            flow(band, std::exchange(rest, std::nullopt));
        }
    }

    void startPage()
    {
        m_page = ReportPage();
        m_page.number = ++m_pageCount;
        if (m_starts) {
            m_cursor.page = m_page.number;
            m_cursor.rest.reset();
            if (m_pendingRest)
                m_cursor.rest = *m_pendingRest;
            m_starts->push_back(m_cursor);
        }
        // Pages of a report hold much the same: spare the list its regrowth on every page.
        m_page.items.reserve(m_lastPageItems);
        m_context.pageNumber = m_page.number;

        double footerHeight = 0.0;
        for (const TQRBand *band : m_report.bands(TQRBand::rbPageFooter))
            footerHeight += evaluate(*band).height;
        m_bottom = m_report.PageSize.height() - m_report.Margins.bottom() - footerHeight;

        m_y = m_report.Margins.top();
        if (m_report.FirstPageHeader || m_page.number > 1)
            placeAll(TQRBand::rbPageHeader, m_report.Margins.left());
        if (m_page.number == 1)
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

    /// The page is complete: it leaves the runner, which keeps no page once it is done.
    void handOverPage()
    {
        m_lastPageItems = m_page.items.size();
        m_stopped = m_page.number == m_lastPage;
        m_sink(std::move(m_page));
    }

    /// Next column, or a new page after the last one; full-width bands always go to a new page.
    void advance(bool inColumn)
    {
        if (inColumn && m_column + 1 < m_report.Columns) {
            startColumn(m_column + 1);
        } else {
            finishPage(false);
            handOverPage();
            if (!m_stopped)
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
    /// A band resumed at the top of a page (rest) prints what was left of it.
    void flow(const TQRBand &band, std::optional<BandRun> rest = std::nullopt)
    {
        const bool inColumn = band.isColumnBand();
        bool partPrinted = rest.has_value();
        BandRun run = partPrinted ? std::move(*rest) : evaluate(band);
        for (;;) {
            if (!inColumn)
                m_y = m_bodyBottom;
            const double left = inColumn ? columnLeft() : m_report.Margins.left();
            const double room = m_bottom - m_y;
            const bool empty = inColumn ? !m_columnHasContent : !m_pageHasContent;
            if (run.height <= room + Epsilon || (empty && room <= Epsilon)) {
                place(std::move(run.items), band, QRectF(left, m_y, band.width(), run.height));
                m_y += run.height;
                markContent();
                return;
            }
            if (empty) {
                if (run.hollow)
                    run = evaluate(band, true);
                BandSplit split = splitRun(run, room, false);
                if (split.placed.isEmpty() && split.cut < Epsilon)
                    split = splitRun(run, room, true);
                place(std::move(split.placed), band, QRectF(left, m_y, band.width(), room));
                m_y += room;
                markContent();
                run = std::move(split.rest);
                partPrinted = true;
            }
            m_pendingRest = partPrinted ? &run : nullptr;
            advance(inColumn);
            m_pendingRest = nullptr;
            if (m_stopped)
                return;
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
        if (m_countOnly)
            return;
        m_page.bands.append({band.Name, band.bandType(), bandRect});
        for (ReportItem &item : items) {
            item.rect.translate(bandRect.topLeft());
            m_page.items.append(std::move(item));
        }
    }

    /// The band on the current record and page. While counting, a band whose height cannot
    /// grow is not worked out unless whole is asked for.
    BandRun evaluate(const TQRBand &band, bool whole = false)
    {
        BandRun run;
        run.band = &band;
        run.height = band.Height;
        // Each band is worked out once all the same: a field it names that the data lacks is
        // reported now, before any page is shown.
        if (m_countOnly && !whole && !m_stretchingBands.contains(&band) &&
            !m_firstOfBand.insert(&band).second) {
            run.hollow = true;
            return run;
        }
        const double bandWidth = band.width();
        std::vector<const TQRTextElement *> texts;
        for (const auto &element : band.elements()) {
            ReportItem item;
            item.element = element->Name;
            item.band = band.Name;
            texts.push_back(nullptr);
            if (const auto *text = dynamic_cast<const TQRTextElement *>(element.get())) {
                texts.back() = text;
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
        fitToRoom(run, texts, bandWidth);
        return run;
    }

    /// A text that grew with its value never prints over the next item on its line nor past the
    /// band. One that does not fit there wraps onto more lines where the band has room below it
    /// (the items under it moving down by as much), or prints in a smaller size of its font, down
    /// to SmallestPointSize; only what does not fit even then is cut, with "…".
    void fitToRoom(BandRun &run, const std::vector<const TQRTextElement *> &texts, double bandWidth)
    {
        for (qsizetype i = 0; i < run.items.size(); ++i) {
            const ReportItem &item = run.items.at(i);
            const TQRTextElement *element = texts[size_t(i)];
            if (!element || item.clip || item.alignment != Qt::AlignLeft)
                continue;
            const double room = rightLimit(item, run.items, bandWidth) - item.rect.left();
            if (item.rect.width() > room + Epsilon)
                fitItem(run, i, *element, std::max(0.0, room));
        }
    }

    /// Fits the item into room as fitToRoom() says. A text that grows downward has all the room
    /// below it that it needs: its band grows with it.
    void fitItem(BandRun &run, qsizetype index, const TQRTextElement &element, double room)
    {
        QList<ReportItem> &items = run.items;
        ReportItem &item = items[index];
        const double spare = element.AutoStretch ? std::numeric_limits<double>::infinity()
                                                 : roomBelow(item, items, run.height);
        const double baseline = item.rect.top() + item.ascent;
        const double bottom = item.rect.bottom();
        const QStringList paragraphs = item.lines;
        // In order: more lines in the font's own size, one line a paragraph in a smaller size,
        // then both; the last one cuts what does not fit even then.
        const double designSize = element.font().pointSizeF();
        struct Attempt {
            double size;
            bool wrap;
        };
        std::vector<Attempt> attempts{{designSize, true}};
        for (const bool wrap : {false, true}) {
            for (double size = designSize - PointSizeStep; size > SmallestPointSize - Epsilon;
                 size -= PointSizeStep)
                attempts.push_back({size, wrap});
        }
        for (const Attempt &attempt : attempts) {
            const bool last = &attempt == &attempts.back();
            TextMeasure &measure = measureFor(element, attempt.size);
            const double top = baseline - measure.ascent();
            QStringList lines;
            for (const QString &paragraph : paragraphs)
                lines += attempt.wrap ? measure.wrap(paragraph, room) : QStringList{paragraph};
            const double lineHeight = measure.lineHeight();
            const qsizetype fitting =
                element.AutoStretch
                    ? lines.size()
                    : std::max<qsizetype>(1,
                                          qsizetype((bottom + spare - top + Epsilon) / lineHeight));
            double width = 0.0;
            for (const QString &line : std::as_const(lines))
                width = std::max(width, measure.width(line));
            if (lines.size() > fitting || width > room + Epsilon) {
                if (!last)
                    continue;
                // The last line that fits holds the rest, cut.
                if (lines.size() > fitting) {
                    const QString rest = lines.sliced(fitting - 1).join(QLatin1Char(' '));
                    lines.resize(fitting);
                    lines.last() = rest;
                }
                width = 0.0;
                for (QString &line : lines) {
                    if (measure.width(line) > room)
                        line = measure.elided(line, room);
                    width = std::max(width, measure.width(line));
                }
            }
            const double height = std::max(bottom - top, lines.size() * lineHeight);
            const double growth = std::max(0.0, top + height - bottom);
            for (ReportItem &other : items) {
                if (below(item, other))
                    other.rect.translate(0.0, growth);
            }
            run.height += element.AutoStretch ? growth : 0.0;
            item.font.setPointSizeF(attempt.size);
            item.lines = lines;
            item.lineHeight = lineHeight;
            item.ascent = measure.ascent();
            item.rect = QRectF(item.rect.left(), top, width, height);
            return;
        }
    }

    void layoutText(ReportItem &item, const TQRTextElement &element, double bandWidth)
    {
        TextMeasure &measure = measureFor(element);
        QStringList lines = paragraphs(measure.drawable(element.text(m_context)));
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
            const auto fitting = std::max<qsizetype>(1, qsizetype((height + Epsilon) / lineHeight));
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

    /// The element's font in another size, for a value that does not fit.
    TextMeasure &measureFor(const TQRTextElement &element, double pointSize)
    {
        if (pointSize >= element.font().pointSizeF() - Epsilon)
            return measureFor(element);
        const auto key = std::make_pair(&element, qRound(pointSize / PointSizeStep));
        auto found = m_smallerMeasures.find(key);
        if (found == m_smallerMeasures.end()) {
            QFont font = element.font();
            font.setPointSizeF(pointSize);
            found = m_smallerMeasures.emplace(key, TextMeasure(font)).first;
        }
        return found->second;
    }

    const TQuickRep &m_report;
    const PageSink &m_sink;
    QList<TQRBand *> m_recordBands; ///< printed for each record: details, then sub-details
    QList<TQRBand *> m_summaryBands;
    ReportPage m_page; ///< the page being laid out
    int m_pageCount = 0;
    qsizetype m_lastPageItems = 0;
    PageStart m_cursor;                     ///< the band being printed
    const BandRun *m_pendingRest = nullptr; ///< its part still to print, while it moves on
    std::vector<PageStart> *m_starts = nullptr;
    int m_lastPage = 0; ///< stop once this page is complete; 0 for none
    bool m_stopped = false;
    bool m_countOnly = false;
    QSet<const TQRBand *> m_stretchingBands;           ///< bands with texts that grow downward
    std::unordered_set<const TQRBand *> m_firstOfBand; ///< bands worked out once while counting
    ReportContext m_context;
    std::unordered_map<const TQRTextElement *, TextMeasure> m_measures;
    std::map<std::pair<const TQRTextElement *, int>, TextMeasure> m_smallerMeasures;
    int m_column = 0;
    double m_y = 0.0;
    double m_bottom = 0.0;     ///< where the page footer begins
    double m_bodyTop = 0.0;    ///< below the page header and title: where columns begin
    double m_bodyBottom = 0.0; ///< the lowest point printed in any column of the page
    bool m_columnHasContent = false;
    bool m_pageHasContent = false;
};

} // namespace

int layoutReportPages(const TQuickRep &report, const PageSink &sink)
{
    if (!usesExpressions(report))
        return ReportRunner(report, 0, sink).run();
    // An expression may print the page count ("Página 1 de 3"): count the pages first, keeping
    // none, then lay them out knowing it. Expressions keep their height, so the pages break
    // the same in both passes.
    const PageSink discard = [](ReportPage &&) {};
    ReportRunner counter(report, 0, discard);
    counter.countOnly();
    return ReportRunner(report, counter.run(), sink).run();
}

ReportDocument layoutReport(const TQuickRep &report)
{
    ReportDocument document;
    document.title = report.ReportTitle;
    document.pageSize = report.PageSize;
    layoutReportPages(report, [&](ReportPage &&page) { document.pages.append(std::move(page)); });
    return document;
}

ReportPages::ReportPages(const TQuickRep &report)
    : m_report(report), m_usesExpressions(usesExpressions(report))
{
    const PageSink discard = [](ReportPage &&) {};
    ReportRunner counter(report, 0, discard);
    counter.countOnly();
    counter.notePageStarts(&m_starts);
    counter.run();
}

ReportPages::~ReportPages() = default;

int ReportPages::count() const
{
    return int(m_starts.size());
}

QSizeF ReportPages::pageSize() const
{
    return m_report.PageSize;
}

ReportPage ReportPages::page(int number)
{
    for (const ReportPage &recent : std::as_const(m_recent)) {
        if (recent.number == number)
            return recent;
    }
    ReportPage laidOut;
    const PageSink keep = [&](ReportPage &&page) { laidOut = std::move(page); };
    // Expressions print the page count as a whole layout would (0 in reports without any).
    ReportRunner(m_report, m_usesExpressions ? count() : 0, keep)
        .runPage(m_starts.at(size_t(number - 1)));
    if (m_recent.size() == RecentPages)
        m_recent.removeFirst();
    m_recent.append(laidOut);
    return laidOut;
}

} // namespace clinora
