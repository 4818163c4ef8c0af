#include "db_grid.h"

#include "data_source.h"
#include "dataset.h"
#include "dialogs.h"
#include "errors.h"
#include "guarded.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <type_traits>

namespace clinora {

namespace {
/// Whether a text lays out as one plain line: no control characters, nothing in the
/// right-to-left or complex scripts.
bool plainText(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() >= 0x0590; });
}

/// Draws each cell, then hands it to the grid's callback. A plain cell (not selected, not
/// current, not being edited) whose text fits is drawn here as the style draws it, from a layout
/// kept per text; any other cell is drawn by the style. A screen of cells then costs no style
/// call, no style option filled from the model and no text shaped again.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QString text = index.data().toString();
        const auto &callback = m_grid->onDrawColumnCell();
        // A plain cell that the callback paints over whole is not drawn first: the search's
        // marks cover a cell in every row of a filtered list.
        const auto &covers = m_grid->coversCell();
        const bool covered = callback && covers && isPlain(option) && covers(text);
        if (!covered && !paintPlainCell(painter, option, text))
            QStyledItemDelegate::paint(painter, option, index);
        if (!callback)
            return;
        painter->save();
        callback({painter, option.rect, index.row(), index.column(), text,
                  bool(option.state & QStyle::State_Selected), m_grid->font(), option.palette});
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // A text column takes at most its length, as the bound edits do.
        const Dataset *dataset = m_grid->dataSource()->dataset();
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && dataset && index.column() < dataset->fieldDefs().size()) {
            const int size = dataset->fieldDefs()[index.column()].size;
            if (size > 0)
                line->setMaxLength(size);
        }
        m_grid->editorOpened(editor);
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // Stray spaces typed around or inside a value are not stored.
        const QString typed = line->text().simplified();
        if (typed == index.data(Qt::EditRole).toString())
            return;
        const auto &check = m_grid->checkCell();
        bool accepted = true;
        if (check && !runGuarded([&] { accepted = check(index.column(), typed); }))
            accepted = false;
        if (accepted)
            model->setData(index, typed, Qt::EditRole);
    }

private:
    /// Not selected, not current, not being edited, and enabled.
    static bool isPlain(const QStyleOptionViewItem &option)
    {
        constexpr QStyle::State styled =
            QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing;
        return !(option.state & styled) && (option.state & QStyle::State_Enabled);
    }

    bool paintPlainCell(QPainter *painter, const QStyleOptionViewItem &option,
                        const QString &text) const
    {
        if (!isPlain(option))
            return false;
        if (text.isEmpty())
            return true;
        if (m_grid->style() != m_style) {
            m_style = m_grid->style();
            m_textMargin = m_style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1;
        }
        const LineLayouts::Line &line = m_layouts.line(text, option.font);
        const QRect textRect = option.rect.adjusted(m_textMargin, 0, -m_textMargin, 0);
        // A text that does not fit is elided by the style.
        if (!line.plain || line.width > textRect.width())
            return false;
        // Left aligned and centred vertically, as the style places one line (its halves each
        // rounded down).
        const int top = textRect.y() + textRect.height() / 2 - line.height / 2;
        const QPointF position(textRect.x(), top);
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
        // The painter is the table view's, for this paint event: what follows sets its own pen.
        // The clip to the cell, as the style sets it, only matters where the ink reaches out of
        // it, and saving the painter's state costs as much as drawing the text.
        painter->setPen(option.palette.color(group, QPalette::Text));
        const bool inside = option.rect.contains(line.ink.translated(position.toPoint()));
        if (!inside) {
            painter->save();
            painter->setClipRect(option.rect);
        }
        line.draw(painter, position);
        if (!inside)
            painter->restore();
        return true;
    }

    DBGrid *m_grid;
    mutable const QStyle *m_style = nullptr;
    mutable int m_textMargin = 0;
    mutable LineLayouts m_layouts;
};

/// Plain values and texts written one after the other: the key of a kept drawing.
class LookKey {
public:
    template <typename Value> LookKey &operator<<(const Value &value)
    {
        static_assert(std::is_trivially_copyable_v<Value>);
        m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
        return *this;
    }
    LookKey &operator<<(const QString &text)
    {
        *this << text.size();
        m_bytes.append(reinterpret_cast<const char *>(text.utf16()),
                       text.size() * qsizetype(sizeof(char16_t)));
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

/// A header of the grid: the row indicator or the column titles. Its sections are measured once
/// per text and drawn once per look, then copied: the row indicator is measured for a couple of
/// hundred rows whenever the list or the current row changes, and the sections in sight look the
/// same from one keystroke of a search to the next.
class GridHeader : public QHeaderView {
public:
    GridHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        // As the table view's own headers.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // The header measures again as soon as its font changes, before it is told of the change.
        if (font() != m_font || style() != m_style) {
            m_sizes.clear();
            m_font = font();
            m_style = style();
        }
        const QString text =
            model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        const auto found = m_sizes.constFind(text);
        if (found != m_sizes.cend())
            return *found;
        return *m_sizes.insert(text, QHeaderView::sectionSizeFromContents(logicalIndex));
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        // The font is not part of a look: writing it out costs more than copying a section.
        if (font() != m_paintedFont) {
            m_sections.clear();
            m_paintedFont = font();
        }
        const qreal ratio = painter->device()->devicePixelRatio();
        const QByteArray look = lookOf(logicalIndex, rect.size(), ratio);
        auto found = m_sections.constFind(look);
        if (found == m_sections.cend()) {
            if (m_sections.size() >= MaxSections)
                m_sections.clear();
            QPixmap section(rect.size() * ratio);
            section.setDevicePixelRatio(ratio);
            section.fill(Qt::transparent);
            QPainter sectionPainter(&section);
            sectionPainter.setFont(painter->font());
            QHeaderView::paintSection(&sectionPainter, QRect(QPoint(0, 0), rect.size()),
                                      logicalIndex);
            found = m_sections.insert(look, section);
        }
        painter->drawPixmap(rect.topLeft(), *found);
    }

private:
    static constexpr qsizetype MaxSections = 256;

    /// All that the style's drawing of a section depends on.
    QByteArray lookOf(int logicalIndex, const QSize &size, qreal ratio) const
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logicalIndex);
        LookKey look;
        look << quintptr(style()) << size << ratio << int(option.state) << int(option.direction)
             << option.palette.cacheKey() << option.section << option.text
             << int(option.textAlignment) << option.icon.cacheKey() << int(option.iconAlignment)
             << int(option.position) << int(option.selectedPosition) << int(option.sortIndicator)
             << int(option.orientation);
        return look.bytes();
    }

    mutable QFont m_font;
    mutable QFont m_paintedFont;
    mutable const QStyle *m_style = nullptr;
    mutable QHash<QString, QSize> m_sizes;
    mutable QHash<QByteArray, QPixmap> m_sections;
};

/// The grid's vertical scroll bar, drawn once per look and then copied: the style fills its
/// gradients on every drawing, which costs about half a screen of cells, and a search changes the
/// row count on nearly every keystroke while the slider of a long list keeps its place and size.
class GridScrollBar : public QScrollBar {
public:
    GridScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Under the mouse a part of it may be lit or pressed: those looks are left to the style.
        if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            QScrollBar::paintEvent(event);
            return;
        }
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_None;
        const qreal ratio = devicePixelRatio();
        const QByteArray key = lookOf(option, ratio);
        auto found = m_looks.constFind(key);
        if (found == m_looks.cend()) {
            if (m_looks.size() >= MaxLooks)
                m_looks.clear();
            found = m_looks.insert(key, draw(option, ratio));
        }
        // A drawing that covers every pixel spares the grid and the window drawing what lies
        // beneath the scroll bar each time it changes.
        setAttribute(Qt::WA_OpaquePaintEvent, found->opaque);
        QPainter painter(this);
        painter.drawPixmap(0, 0, found->picture);
    }

private:
    struct Look {
        QPixmap picture;
        /// Whether no pixel of it is see-through.
        bool opaque = false;
    };
    static constexpr qsizetype MaxLooks = 64;

    Look draw(const QStyleOptionSlider &option, qreal ratio) const
    {
        Look look;
        QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setFont(font());
        painter.setLayoutDirection(layoutDirection());
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        painter.end();
        look.opaque = isOpaque(picture);
        look.picture = QPixmap::fromImage(std::move(picture));
        return look;
    }

    static bool isOpaque(const QImage &picture)
    {
        for (int y = 0; y < picture.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            if (std::any_of(line, line + picture.width(), [](QRgb p) { return qAlpha(p) < 255; }))
                return false;
        }
        return true;
    }

    /// All that the style's drawing depends on: the places of the parts rather than the values,
    /// so that lists of different lengths with the same slider share one drawing.
    QByteArray lookOf(const QStyleOptionSlider &option, qreal ratio) const
    {
        LookKey look;
        look << quintptr(style()) << size() << ratio << int(option.state) << int(option.direction)
             << option.palette.cacheKey() << int(option.orientation) << option.upsideDown
             << (option.minimum == option.maximum);
        for (const QStyle::SubControl part :
             {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddPage,
              QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast,
              QStyle::SC_ScrollBarSlider, QStyle::SC_ScrollBarGroove})
            look << style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
        return look.bytes();
    }

    QHash<QByteArray, Look> m_looks;
};

/// Characters a column shows before it needs widening, by the kind of its field.
int displayWidth(const FieldDef &def)
{
    switch (def.kind) {
    case FieldKind::Integer:
    case FieldKind::AutoIncrement:
        return 10;
    case FieldKind::Float:
        return 12;
    case FieldKind::Date:
        return 10;
    case FieldKind::Time:
        return 8;
    case FieldKind::DateTime:
        return 19;
    case FieldKind::Memo:
        return 30;
    case FieldKind::Text:
        break;
    }
    // A text column of unknown length shows as much as a short name.
    return def.size > 0 ? def.size : 20;
}

// Room beside the text in each cell.
constexpr int CellPadding = 8;
} // namespace

int defaultColumnWidth(const FieldDef &def, const QFontMetrics &metrics)
{
    const int text = displayWidth(def) * metrics.horizontalAdvance(QLatin1Char('0'));
    const int title = metrics.horizontalAdvance(def.name);
    return std::max(text, title) + CellPadding;
}

QList<int> shareWidths(QList<int> widths, int room)
{
    QList<int> ascending = widths;
    std::sort(ascending.begin(), ascending.end());
    // The narrow columns keep their widths; the widest are narrowed alike until all fit.
    int left = room;
    for (qsizetype i = 0; i < ascending.size(); ++i) {
        const auto others = int(ascending.size() - i);
        if (ascending[i] * others <= left) {
            left -= ascending[i];
            continue;
        }
        const int cap = std::max(left / others, 0);
        for (int &width : widths)
            width = std::min(width, cap);
        break;
    }
    return widths;
}

void LineLayouts::Line::draw(QPainter *painter, const QPointF &position) const
{
    for (const QGlyphRun &run : glyphs)
        painter->drawGlyphRun(position, run);
}

void LineLayouts::useFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_lines.clear();
    m_olderLines.clear();
    m_words.clear();
    m_digits.reset();
    m_spaces.reset();
    m_font = font;
}

void LineLayouts::prepare(const QFont &font)
{
    useFont(font);
    if (!m_digits)
        m_digits = digitsOf(font);
    if (!m_spaces) {
        m_spaces = spacesOf(font);
        rasteriseGlyphs(font);
    }
}

void LineLayouts::rasteriseGlyphs(const QFont &font)
{
    // The font keeps each glyph's picture once rasterised, one per quarter of a pixel the glyph
    // starts at: every character a text may be placed from is drawn at each quarter, into a
    // picture thrown away after.
    QString characters;
    for (char16_t c = u'!'; c <= u'\u00ff'; ++c) {
        if (joinable(QChar(c)))
            characters.append(QChar(c));
    }
    const Line all = layOut(characters, font);
    QImage scratch(all.ink.right() + 3, all.ink.bottom() + 2, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    for (int quarter = 0; quarter < 4; ++quarter)
        all.draw(&painter, QPointF(quarter / 4.0, 0));
}

const LineLayouts::Line &LineLayouts::line(const QString &text, const QFont &font)
{
    useFont(font);
    const auto found = m_lines.find(text);
    if (found != m_lines.end())
        return found->second;
    if (m_lines.size() >= MaxLines) {
        m_olderLines = std::move(m_lines);
        m_lines.clear();
    }
    const auto older = m_olderLines.find(text);
    if (older != m_olderLines.end()) {
        Line kept = std::move(older->second);
        m_olderLines.erase(older);
        return m_lines.emplace(text, std::move(kept)).first->second;
    }
    std::optional<Line> line;
    if (digitsOnly(text)) {
        if (!m_digits)
            m_digits = digitsOf(font);
        if (m_digits->usable)
            line = m_digits->place(text);
    } else if (wordsJoinedBySpaces(text)) {
        if (!m_spaces)
            m_spaces = spacesOf(font);
        if (m_spaces->usable)
            line = joined(text, font, *m_spaces);
    }
    if (!line)
        line = layOut(text, font);
    return m_lines.emplace(text, std::move(*line)).first->second;
}

bool LineLayouts::joinable(QChar c)
{
    // Printable characters of one byte, but the no-break space and the soft hyphen.
    const char16_t u = c.unicode();
    return (u >= u'!' && u <= u'~') || (u >= u'\u00a1' && u <= u'\u00ff' && u != u'\u00ad');
}

bool LineLayouts::wordsJoinedBySpaces(const QString &text)
{
    if (text.isEmpty() || text.front() == u' ' || text.back() == u' ' ||
        text.contains(QLatin1String("  ")) || !text.contains(u' '))
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == u' ' || joinable(c); });
}

LineLayouts::Spaces LineLayouts::spacesOf(const QFont &font)
{
    Spaces spaces;
    const Line space = layOut(QStringLiteral(" "), font);
    if (space.glyphs.size() != 1 || space.glyphs[0].glyphIndexes().size() != 1)
        return spaces;
    const QGlyphRun &spaceRun = space.glyphs[0];
    spaces.font = spaceRun.rawFont();
    spaces.glyph = spaceRun.glyphIndexes()[0];
    spaces.baseline = spaceRun.positions()[0].y();
    spaces.box = spaceRun.boundingRect();
    spaces.flags = spaceRun.flags();
    spaces.height = space.height;
    // Every character between spaces, laid out by Qt: a character placed otherwise than alone
    // beside a space (kerned with it) does not join words.
    QString probe(u' ');
    for (char16_t c = u'!'; c <= u'\u00ff'; ++c) {
        if (joinable(QChar(c)))
            probe.append(QChar(c)).append(u' ');
    }
    const Line expected = layOut(probe, font);
    if (expected.glyphs.size() != 1)
        return spaces;
    const QGlyphRun &run = expected.glyphs[0];
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (run.rawFont() != spaces.font || run.flags() != spaces.flags ||
        indexes.size() != probe.size() || positions.size() != probe.size())
        return spaces;
    spaces.advance = positions[1].x() - positions[0].x();
    for (qsizetype k = 1; k + 1 < probe.size(); k += 2) {
        const Line &alone = wordLine(QString(probe[k]), font);
        const bool asAlone = alone.plain && alone.glyphs.size() == 1 &&
                             alone.glyphs[0].glyphIndexes() == QList<quint32>{indexes[k]} &&
                             alone.glyphs[0].rawFont() == spaces.font &&
                             indexes[k - 1] == spaces.glyph && indexes[k + 1] == spaces.glyph &&
                             positions[k].y() == spaces.baseline;
        const bool placedAsAlone = positions[k].x() - positions[k - 1].x() == spaces.advance &&
                                   positions[k + 1].x() - positions[k].x() == alone.width;
        if (!asAlone || !placedAsAlone)
            spaces.kerned.set(probe[k].unicode());
    }
    spaces.usable = spaces.advance > 0;
    return spaces;
}

std::optional<LineLayouts::Line> LineLayouts::joined(const QString &text, const QFont &font,
                                                     const Spaces &spaces)
{
    // A glyph to a character: the texts joined are of one-byte characters.
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    const QStringList words = text.split(u' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        if (i > 0) {
            // Where the characters either side of the space kern with it, Qt places them.
            if (spaces.kerned[words[i - 1].back().unicode()] ||
                spaces.kerned[word.front().unicode()])
                return std::nullopt;
            indexes.append(spaces.glyph);
            positions.append(QPointF(x, spaces.baseline));
            x += spaces.advance;
        }
        // What is needed of the word's layout is copied at once: the words may be dropped.
        const Line &alone = wordLine(word, font);
        if (!alone.plain || alone.glyphs.size() != 1 || alone.height != spaces.height)
            return std::nullopt;
        const QGlyphRun &run = alone.glyphs[0];
        if (run.rawFont() != spaces.font || run.flags() != spaces.flags ||
            run.boundingRect().top() != spaces.box.top() ||
            run.boundingRect().height() != spaces.box.height())
            return std::nullopt;
        indexes.append(run.glyphIndexes());
        for (const QPointF &position : run.positions()) {
            if (position.y() != spaces.baseline)
                return std::nullopt;
            positions.append(QPointF(position.x() + x, position.y()));
        }
        x += alone.width;
    }
    QGlyphRun run;
    run.setRawFont(spaces.font);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    run.setFlags(spaces.flags);
    run.setBoundingRect(QRectF(spaces.box.x(), spaces.box.y(), x, spaces.box.height()));
    Line line;
    line.width = x;
    line.height = spaces.height;
    line.ink = run.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    line.plain = true;
    line.glyphs.append(run);
    return line;
}

const LineLayouts::Line &LineLayouts::wordLine(const QString &text, const QFont &font)
{
    const auto found = m_words.find(text);
    if (found != m_words.end())
        return found->second;
    if (m_words.size() >= MaxWords)
        m_words.clear();
    return m_words.emplace(text, layOut(text, font)).first->second;
}

LineLayouts::Line LineLayouts::layOut(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    textLine.setPosition(QPointF(0, 0));
    layout.endLayout();
    Line line;
    line.glyphs = layout.glyphRuns();
    line.width = textLine.naturalTextWidth();
    line.height = qRound(layout.boundingRect().height());
    for (const QGlyphRun &run : std::as_const(line.glyphs))
        line.ink |= run.boundingRect().toAlignedRect();
    line.ink.adjust(-1, -1, 1, 1);
    line.plain = plainText(text) && layout.lineCount() == 1;
    return line;
}

bool LineLayouts::digitsOnly(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

LineLayouts::Digits LineLayouts::digitsOf(const QFont &font)
{
    Digits digits;
    for (int digit = 0; digit < 10; ++digit) {
        const Line alone = layOut(QString(QChar(u'0' + digit)), font);
        if (alone.glyphs.size() != 1 || alone.glyphs[0].glyphIndexes().size() != 1)
            return {};
        const QGlyphRun &run = alone.glyphs[0];
        if (digit == 0) {
            digits.font = run.rawFont();
            digits.baseline = run.positions()[0].y();
            digits.box = run.boundingRect();
            digits.flags = run.flags();
            digits.height = alone.height;
        }
        const bool alike = run.rawFont() == digits.font && run.positions()[0].x() == 0 &&
                           run.positions()[0].y() == digits.baseline &&
                           run.boundingRect().top() == digits.box.top() &&
                           run.boundingRect().height() == digits.box.height() &&
                           run.flags() == digits.flags && alone.height == digits.height;
        if (!alike)
            return {};
        digits.glyphs[digit] = run.glyphIndexes()[0];
        digits.advances[digit] = alone.width;
    }
    // Every digit followed by every digit: placed from the digits alone, the probe must come out
    // glyph for glyph as its layout places it.
    QString probe;
    for (char16_t first = u'0'; first <= u'9'; ++first) {
        for (char16_t second = u'0'; second <= u'9'; ++second)
            probe.append(QChar(first)).append(QChar(second));
    }
    const Line expected = layOut(probe, font);
    const Line placed = digits.place(probe);
    const QGlyphRun &run = placed.glyphs[0];
    digits.usable = expected.glyphs.size() == 1 && expected.glyphs[0] == run &&
                    expected.glyphs[0].boundingRect() == run.boundingRect() &&
                    expected.width == placed.width && expected.height == placed.height &&
                    expected.ink == placed.ink;
    return digits;
}

LineLayouts::Line LineLayouts::Digits::place(const QString &text) const
{
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    for (const QChar c : text) {
        const auto digit = std::size_t(c.unicode() - u'0');
        indexes.append(glyphs[digit]);
        positions.append(QPointF(x, baseline));
        x += advances[digit];
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    run.setFlags(flags);
    run.setBoundingRect(QRectF(box.x(), box.y(), x, box.height()));
    Line line;
    line.width = x;
    line.height = height;
    line.ink = run.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    line.plain = true;
    line.glyphs.append(run);
    return line;
}

DatasetTableModel::DatasetTableModel(DataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    connect(source, &DataSource::rowsChanged, this, &DatasetTableModel::reset);
    connect(source, &DataSource::stateChanged, this, &DatasetTableModel::refreshCells);
    m_shownRows = rowCount();
    m_shownColumns = columnCount();
}

Dataset *DatasetTableModel::dataset() const
{
    Dataset *dataset = m_source->dataset();
    return dataset && dataset->active() ? dataset : nullptr;
}

void DatasetTableModel::reset()
{
    beginResetModel();
    m_markedRow = -1;
    endResetModel();
    m_shownRows = rowCount();
    m_shownColumns = columnCount();
}

void DatasetTableModel::refreshCells()
{
    // Going into or out of editing changes what the cells show, not which cells there are; a
    // reset would take the cell editor away from the grid while it is still committing.
    const int rows = rowCount();
    const int columns = columnCount();
    if (rows != m_shownRows || columns != m_shownColumns) {
        reset();
        return;
    }
    if (rows > 0 && columns > 0) {
        emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
        markCurrentRow();
    }
}

void DatasetTableModel::markCurrentRow()
{
    // Only the rows whose mark changes are named: the header walks every row of a range.
    const int rows = rowCount();
    const int current = dataset() ? dataset()->position() : -1;
    for (const int row : {m_markedRow, current}) {
        if (row >= 0 && row < rows)
            emit headerDataChanged(Qt::Vertical, row, row);
    }
    m_markedRow = current;
}

int DatasetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataset() ? 0 : dataset()->recordCount();
}

int DatasetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataset() ? 0 : dataset()->fieldCount();
}

QVariant DatasetTableModel::data(const QModelIndex &index, int role) const
{
    if (!dataset() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // The row being edited shows what was typed into it.
    if (dataset()->state() == DatasetState::Edit && index.row() == dataset()->position())
        return dataset()->field(index.column()).displayText();
    return dataset()->rowText(index.row(), index.column());
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !dataset())
        return {};
    if (orientation == Qt::Vertical)
        return section == dataset()->position() ? QStringLiteral("▶") : QString();
    return dataset()->fieldDefs().value(section).name;
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (dataset() && dataset()->canModify() && !dataset()->fieldDefs()[index.column()].readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DatasetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !dataset())
        return false;
    const bool written = runGuarded([&] {
        // Another cell of the row being edited adds to it; only leaving the row posts it.
        if (index.row() != dataset()->position())
            dataset()->moveTo(index.row());
        if (dataset()->field(index.column()).displayText() == value.toString())
            return;
        dataset()->edit();
        dataset()->field(index.column()).setAsString(value.toString());
    });
    emit dataChanged(index, index);
    return written;
}

DBGrid::DBGrid(DataSource *source, QWidget *parent)
    : QTableView(parent), m_source(source), m_model(new DatasetTableModel(source, this))
{
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setVerticalHeader(new GridHeader(Qt::Vertical, this));
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical, this));
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    // The table view keeps the room of the grid lines; paintEvent() draws them.
    setGridStyle(Qt::NoPen);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is one stop of the window's Tab order.
    setTabKeyNavigation(false);
    setReadOnly(false);
    fitRowsToFont();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &DBGrid::rowChosen);
    connect(source, &DataSource::currentChanged, this, &DBGrid::followDataset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::followDataset);
    // A reset gives the header its default widths again: the grid puts its own back, and keeps
    // those the user drags.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_resetting = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_resetting = false;
        sizeColumnsToFields();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (!m_resetting && !m_applyingWidths && column < m_widths.size())
                    m_widths[column] = width;
            });
}

void DBGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    sizeColumnsToFields();
}

void DBGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    paintGridLines(event->region());
}

void DBGrid::paintGridLines(const QRegion &region)
{
    QHeaderView *rows = verticalHeader();
    QHeaderView *columns = horizontalHeader();
    if (!showGrid() || rows->count() == 0 || columns->count() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour =
        QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool rightToLeft = isRightToLeft();
    // Where the last row and column end.
    const int right = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int bottom = rows->length() - rows->offset() - 1;
    QPainter painter(viewport());
    for (QRect area : region) {
        area.setBottom(std::min(area.bottom(), bottom));
        if (rightToLeft)
            area.setLeft(std::max(area.left(), viewport()->width() - right));
        else
            area.setRight(std::min(area.right(), right));
        if (!area.isValid())
            continue;
        int firstColumn = columns->visualIndexAt(area.left());
        int lastColumn = columns->visualIndexAt(area.right());
        if (rightToLeft)
            std::swap(firstColumn, lastColumn);
        firstColumn = firstColumn < 0 ? 0 : firstColumn;
        lastColumn = lastColumn < 0 ? columns->count() - 1 : lastColumn;
        const int firstRow = rows->visualIndexAt(area.top());
        int lastRow = rows->visualIndexAt(area.bottom());
        lastRow = lastRow < 0 ? rows->count() - 1 : lastRow;
        if (firstRow < 0 || firstRow > lastRow)
            continue;
        for (int visual = firstRow; visual <= lastRow; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row))
                continue;
            const int y = rowViewportPosition(row) + rowHeight(row) - 1;
            painter.fillRect(QRect(area.left(), y, area.width(), 1), colour);
        }
        for (int visual = firstColumn; visual <= lastColumn; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column))
                continue;
            int x = columnViewportPosition(column);
            if (!rightToLeft)
                x += columnWidth(column) - 1;
            painter.fillRect(QRect(x, area.top(), 1, area.height()), colour);
        }
    }
}

int DBGrid::roomForColumns()
{
    // The row indicator may not have its width yet when the rows arrive: allow for its mark.
    // Room for a vertical scroll bar is always kept: a long list shows one, and the columns must
    // not slide under it.
    updateGeometries();
    const int indicator = std::max(verticalHeader()->width(),
                                   fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 8);
    return contentsRect().width() - indicator -
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void DBGrid::sizeColumnsToFields()
{
    const Dataset *dataset = m_source->dataset();
    // The room is the grid's own width, known once the grid is shown.
    if (!isVisible() || !dataset || !dataset->active())
        return;
    QStringList columns;
    for (const FieldDef &def : dataset->fieldDefs())
        columns.append(def.name);
    if (columns != m_sizedColumns) {
        m_sizedColumns = columns;
        const QFontMetrics metrics(font());
        QList<int> widths;
        for (const FieldDef &def : dataset->fieldDefs())
            widths.append(defaultColumnWidth(def, metrics));
        m_widths = shareWidths(widths, roomForColumns());
    }
    QScopedValueRollback applying(m_applyingWidths, true);
    for (int column = 0; column < m_widths.size(); ++column)
        setColumnWidth(column, m_widths[column]);
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowsToFont();
}

void DBGrid::fitRowsToFont()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

Field &DBGrid::columnField(int column) const
{
    Dataset *dataset = m_source->dataset();
    if (!dataset || !dataset->active())
        throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (column < 0 || column >= dataset->fieldCount())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(column));
    return dataset->field(column);
}

void DBGrid::setOnDrawColumnCell(std::function<void(const GridCell &)> callback)
{
    m_onDraw = std::move(callback);
    viewport()->update();
}

void DBGrid::setCoversCell(std::function<bool(const QString &)> covers)
{
    m_covers = std::move(covers);
    viewport()->update();
}

void DBGrid::rowChosen(const QModelIndex &current)
{
    if (m_following || !current.isValid() || current.row() == m_source->dataset()->position())
        return;
    // Leaving an edited row saves it.
    runGuarded([&] { m_source->dataset()->moveTo(current.row()); });
}

void DBGrid::followDataset()
{
    const Dataset *dataset = m_source->dataset();
    if (!dataset || !dataset->active() || dataset->position() < 0)
        return;
    QScopedValueRollback following(m_following, true);
    const int column = std::max(currentIndex().column(), 0);
    setCurrentIndex(m_model->index(dataset->position(), column));
    m_model->markCurrentRow();
}

void DBGrid::dblClick()
{
    if (m_onDblClick)
        runGuarded(m_onDblClick);
}

void DBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // F2 alone starts editing a cell: a search typed while the grid has the focus never does.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::EditKeyPressed);
}

bool DBGrid::postEditedRow()
{
    return runGuarded([this] {
        if (m_editor && state() == EditingState) {
            commitData(m_editor);
            closeEditor(m_editor, QAbstractItemDelegate::NoHint);
        }
        Dataset *dataset = m_source->dataset();
        if (dataset &&
            (dataset->state() == DatasetState::Edit || dataset->state() == DatasetState::Insert))
            dataset->post();
    });
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool tab = hint == QAbstractItemDelegate::EditNextItem;
    const bool backTab = hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, tab || backTab ? QAbstractItemDelegate::NoHint : hint);
    // Tab in a cell editor keeps what was typed and goes on to the window's next control, as
    // Tab on the grid does.
    if (tab || backTab)
        focusNextPrevChild(tab);
}

bool DBGrid::typedToSearch(QKeyEvent *event)
{
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!m_searchBox || !printable || command || state() == EditingState)
        return false;
    m_searchBox->setFocus(Qt::OtherFocusReason);
    QKeyEvent typed(event->type(), event->key(), event->modifiers(), text);
    QCoreApplication::sendEvent(m_searchBox, &typed);
    return true;
}

void DBGrid::deleteCurrentRow()
{
    if (m_readOnly)
        return;
    runGuarded([this] {
        Dataset *dataset = m_source->dataset();
        if (!dataset || !dataset->active() || dataset->isEmpty())
            return;
        if (m_mayDeleteRow && !m_mayDeleteRow())
            return;
        if (dialogs().confirmDelete())
            dataset->remove();
    });
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double-clicking the grid runs its action; cells are edited by typing into them.
    event->accept();
    dblClick();
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        deleteCurrentRow();
        return;
    }
    // Enter reaches the grid too when a cell editor passes it on as it closes.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain && state() != EditingState) {
        dblClick();
        return;
    }
    if (typedToSearch(event))
        return;
    QTableView::keyPressEvent(event);
}

} // namespace clinora
