#include "patient_search.h"

#include "dataset.h"
#include "db_grid.h"

#include <QFontMetrics>
#include <QPainter>
#include <charconv>
#include <type_traits>

namespace clinora {

namespace {

QChar upperAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? QChar(char16_t(u - u'a' + u'A')) : c;
}

/// A text's first characters, a-z upper-cased, one byte each; false when one does not fit in
/// a byte (or is the padding byte).
template <typename Char>
bool keyOf(const Char *text, qsizetype size, int length, std::uint32_t &key)
{
    key = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(size, length); ++i) {
        const char16_t c =
            upperAscii(QChar(char16_t(std::make_unsigned_t<Char>(text[i])))).unicode();
        if (c == 0 || c > 0xff)
            return false;
        key |= std::uint32_t(c) << (8 * i);
    }
    return true;
}

/// Whether a number written in decimal begins with the search text.
bool numberBeginsWith(qlonglong number, const QString &upper)
{
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    if (end - digits < upper.size())
        return false;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        if (upper[i] != QLatin1Char(digits[i]))
            return false;
    }
    return true;
}

} // namespace

QString upperAsciiLetters(const QString &text)
{
    QString upper(text);
    for (QChar &c : upper)
        c = upperAscii(c);
    return upper;
}

void PatientSearch::setText(const QString &text)
{
    m_text = text;
    m_upper = upperAsciiLetters(text);
    const int length = int(std::min<qsizetype>(m_upper.size(), KeyLength));
    m_keyUsable = keyOf(m_upper.utf16(), m_upper.size(), KeyLength, m_key);
    m_keyMask = length == KeyLength ? ~std::uint32_t(0) : (std::uint32_t(1) << (8 * length)) - 1;
}

bool PatientSearch::matches(const QString &value) const
{
    if (m_upper.isEmpty() || value.size() < m_upper.size())
        return false;
    for (qsizetype i = 0; i < m_upper.size(); ++i) {
        if (upperAscii(value[i]) != m_upper[i])
            return false;
    }
    return true;
}

bool PatientSearch::rowPasses(const Dataset &dataset, int row) const
{
    const int columns = dataset.fieldCount();
    if (m_upper.isEmpty())
        return false;
    if (!m_keyUsable || columns > MaxKeyedColumns) {
        for (int column = 0; column < columns; ++column) {
            if (columnMatches(dataset, row, column))
                return true;
        }
        return false;
    }
    if (!hasKeysFor(dataset))
        buildKeys(dataset);
    // A key that differs rules its value out; one that agrees settles it when the search text
    // is no longer than a key.
    const std::uint32_t *keys = &m_keys.keys[std::size_t(row) * std::size_t(columns)];
    const std::uint8_t exact = m_keys.exact[std::size_t(row)];
    for (int column = 0; column < columns; ++column) {
        const bool keyed = exact & (1u << column);
        if (keyed && (keys[column] & m_keyMask) != m_key)
            continue;
        if (keyed && m_upper.size() <= KeyLength)
            return true;
        if (columnMatches(dataset, row, column))
            return true;
    }
    return false;
}

void PatientSearch::prepare(const Dataset &dataset, const QFont &font) const
{
    if (dataset.active() && dataset.fieldCount() <= MaxKeyedColumns && !hasKeysFor(dataset))
        buildKeys(dataset);
    // The first mark would load the bold font, the first text of digits or of several words in
    // each font would probe how the font places them, and glyphs never drawn would be rasterised
    // while the user waits for the rows.
    useMarksFont(font);
    QFontMetrics(m_marks.bold).height();
    m_marks.boldLines.prepare(m_marks.bold);
    m_marks.lines.prepare(font);
}

void PatientSearch::useMarksFont(const QFont &font) const
{
    if (font == m_marks.font)
        return;
    m_marks.font = font;
    m_marks.bold = font;
    m_marks.bold.setBold(true);
    m_marks.markedWidths.clear();
}

bool PatientSearch::hasKeysFor(const Dataset &dataset) const
{
    return m_keys.dataset == &dataset && m_keys.stamp == dataset.rowsStamp();
}

void PatientSearch::buildKeys(const Dataset &dataset) const
{
    const int columns = dataset.fieldCount();
    const int rows = dataset.storedRowCount();
    m_keys.dataset = &dataset;
    m_keys.stamp = dataset.rowsStamp();
    m_keys.keys.assign(std::size_t(rows) * std::size_t(columns), 0);
    m_keys.exact.assign(std::size_t(rows), 0);
    for (int column = 0; column < columns; ++column) {
        const FieldKind kind = dataset.fieldDefs()[column].kind;
        const bool text = kind == FieldKind::Text || kind == FieldKind::Memo;
        const bool number = kind == FieldKind::Integer || kind == FieldKind::AutoIncrement;
        for (int row = 0; row < rows; ++row) {
            const StoredCell cell = dataset.storedCell(row, column);
            std::uint32_t &key =
                m_keys.keys[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
            bool exact = false;
            if (text && cell.kind == StoredCell::Kind::Latin1) {
                exact = keyOf(cell.latin1, cell.size, KeyLength, key);
            } else if (text && cell.kind == StoredCell::Kind::Utf16) {
                exact = keyOf(cell.utf16, cell.size, KeyLength, key);
            } else if (number && cell.kind == StoredCell::Kind::Integer) {
                char digits[24];
                const char *end = std::to_chars(digits, digits + sizeof digits, cell.integer).ptr;
                exact = keyOf(digits, end - digits, KeyLength, key);
            }
            if (exact)
                m_keys.exact[std::size_t(row)] |= std::uint8_t(1u << column);
            else
                key = 0;
        }
    }
}

template <typename Char> bool PatientSearch::beginsWith(const Char *value, qsizetype size) const
{
    if (m_upper.isEmpty() || size < m_upper.size())
        return false;
    for (qsizetype i = 0; i < m_upper.size(); ++i) {
        if (upperAscii(QChar(char16_t(static_cast<std::make_unsigned_t<Char>>(value[i])))) !=
            m_upper[i])
            return false;
    }
    return true;
}

bool PatientSearch::columnMatches(const Dataset &dataset, int row, int column) const
{
    // Each keystroke tests every row: texts and whole numbers are compared where they are
    // stored, without building a value or a text for each cell; other values go through their
    // text.
    const StoredCell cell = dataset.storedCell(row, column);
    switch (dataset.fieldDefs()[column].kind) {
    case FieldKind::Text:
    case FieldKind::Memo:
        if (cell.kind == StoredCell::Kind::Latin1)
            return beginsWith(cell.latin1, cell.size);
        if (cell.kind == StoredCell::Kind::Utf16)
            return beginsWith(cell.utf16, cell.size);
        break;
    case FieldKind::Integer:
    case FieldKind::AutoIncrement:
        if (cell.kind == StoredCell::Kind::Integer)
            return numberBeginsWith(cell.integer, m_upper);
        break;
    default:
        break;
    }
    return matches(dataset.storedText(row, column));
}

void PatientSearch::refilter(Dataset &dataset)
{
    // A row that does not begin with a text does not begin with any longer one either: a
    // keystroke that extends the text only needs to test the rows still shown.
    const bool narrows =
        dataset.filtered() && !m_filteredWith.isEmpty() && m_upper.startsWith(m_filteredWith);
    m_filteredWith = m_upper;
    if (narrows) {
        dataset.narrowFilter();
        return;
    }
    // Switching filtering on runs the filter over every row anew, so one switch does what "off,
    // then on again" does, without showing the whole list to the grid in between.
    dataset.setFiltered(!isEmpty());
}

void PatientSearch::drawCell(const GridCell &cell) const
{
    if (!matches(cell.text))
        return;
    const QString marked = cell.text.left(m_text.size());
    QPainter &painter = *cell.painter;
    const QPalette::ColorRole back = cell.selected ? QPalette::Highlight : QPalette::Base;
    painter.fillRect(cell.rect, cell.palette.brush(back));

    // The bold font and the texts' layouts are kept from cell to cell: making a font and shaping
    // a text are most of what drawing a mark costs.
    useMarksFont(cell.font);
    auto width = m_marks.markedWidths.find(marked);
    if (width == m_marks.markedWidths.end())
        width = m_marks.markedWidths.insert(marked,
                                            QFontMetrics(m_marks.bold).horizontalAdvance(marked));
    const QString rest = cell.text.mid(marked.size());
    painter.save();
    painter.setPen(QColor(255, 0, 0));
    drawTextAt(painter, cell.rect, cell.rect, marked, m_marks.bold, m_marks.boldLines);

    // The rest, in the grid's own font and colour, even on the selected row.
    painter.setPen(cell.palette.color(QPalette::WindowText));
    drawTextAt(painter, cell.rect.adjusted(*width, 0, 0, 0), cell.rect, rest, cell.font,
               m_marks.lines);
    painter.restore();
}

void PatientSearch::drawTextAt(QPainter &painter, const QRect &rect, const QRect &cell,
                               const QString &text, const QFont &font, LineLayouts &layouts)
{
    // As drawText() in the rectangle, at its top left, on a single line, clipped to the cell
    // (and to the rectangle when the text is larger, as drawText() clips), but from a layout
    // kept, and with no clip set where the ink stays inside anyway.
    const LineLayouts::Line &line = layouts.line(text, font);
    if (!line.plain) {
        painter.save();
        painter.setClipRect(cell);
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter.restore();
        return;
    }
    const bool larger = line.width > rect.width() || line.height > rect.height();
    const QRect clip = larger ? rect & cell : cell;
    const bool clipped = !clip.contains(line.ink.translated(rect.topLeft()));
    if (clipped) {
        painter.save();
        painter.setClipRect(clip);
    }
    line.draw(&painter, rect.topLeft());
    if (clipped)
        painter.restore();
}

} // namespace clinora
