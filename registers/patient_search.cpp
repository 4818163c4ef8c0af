#include "patient_search.h"

#include "dataset.h"
#include "db_grid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <array>

namespace clinora {

namespace {

/// The characters whose folding is kept in a table: the Latin letters and their accented forms,
/// Greek and Cyrillic; the rest are folded as they come.
constexpr char16_t TableSize = 0x2000;

char16_t foldedUncached(char16_t c)
{
    QChar base(c);
    // A letter with accents decomposes into its base letter followed by the accents, and the
    // base may itself decompose (ǖ into ü and a macron).
    while (base.decompositionTag() == QChar::Canonical)
        base = base.decomposition().at(0);
    return base.toCaseFolded().unicode();
}

char16_t folded(char16_t c)
{
    static const std::array<char16_t, TableSize> table = [] {
        std::array<char16_t, TableSize> made{};
        for (char16_t i = 0; i < TableSize; ++i)
            made[i] = foldedUncached(i);
        return made;
    }();
    return c < TableSize ? table[c] : foldedUncached(c);
}

bool isWordCharacter(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return QChar(c).isLetterOrNumber() || QChar(c).isMark();
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

/// What a telephone is written with besides its digits.
bool isPhonePunctuation(char16_t c)
{
    return c == u' ' || c == u'(' || c == u')' || c == u'-' || c == u'.' || c == u'/' || c == u'+';
}

/// Whether a text is written in digits and a telephone's punctuation alone, a digit at least.
bool writtenAsPhone(const char16_t *text, qsizetype size)
{
    bool digit = false;
    for (qsizetype i = 0; i < size; ++i) {
        if (isDigit(text[i]))
            digit = true;
        else if (!isPhonePunctuation(text[i]))
            return false;
    }
    return digit;
}

/// Where the words of a text begin, but the first (at 0): after a character that is not a
/// letter or a digit.
void appendWordStarts(const char16_t *text, qsizetype size, std::vector<std::uint16_t> &starts)
{
    const qsizetype end = std::min<qsizetype>(size, 0xffff);
    for (qsizetype i = 1; i < end; ++i) {
        if (isWordCharacter(text[i]) && !isWordCharacter(text[i - 1]))
            starts.push_back(std::uint16_t(i));
    }
}

const char16_t *unitsOf(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.constData());
}

} // namespace

QString foldedForSearch(const QString &text)
{
    QString result(text);
    for (QChar &c : result)
        c = QChar(folded(c.unicode()));
    return result;
}

void PatientSearch::setText(const QString &text)
{
    m_text = text;
    m_folded = foldedForSearch(text);
    m_digits.clear();
    if (writtenAsPhone(unitsOf(m_folded), m_folded.size())) {
        for (QChar c : m_folded) {
            if (isDigit(c.unicode()))
                m_digits.append(c);
        }
    }
}

SearchMatch PatientSearch::matchFolded(const char16_t *value, qsizetype size,
                                       const std::uint16_t *words, qsizetype wordCount,
                                       bool phone) const
{
    const qsizetype length = m_folded.size();
    if (length == 0)
        return {};
    const char16_t *text = unitsOf(m_folded);
    const auto matchesAt = [&](qsizetype at) {
        return at + length <= size && value[at] == text[0] &&
               std::equal(text + 1, text + length, value + at + 1);
    };
    if (matchesAt(0))
        return {0, length};
    for (qsizetype i = 0; i < wordCount; ++i) {
        if (matchesAt(words[i]))
            return {words[i], length};
    }
    if (!phone || m_digits.isEmpty())
        return {};
    // The digits of the value, whatever punctuation stands between them.
    qsizetype matched = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (!isDigit(value[i]))
            continue;
        if (value[i] != m_digits[matched].unicode())
            return {};
        if (start < 0)
            start = i;
        if (++matched == m_digits.size())
            return {start, i + 1 - start};
    }
    return {};
}

SearchMatch PatientSearch::match(const QString &value) const
{
    if (m_folded.isEmpty())
        return {};
    const QString key = foldedForSearch(value);
    // A telephone is found by its digits, not by the groups its punctuation makes.
    const bool phone = writtenAsPhone(unitsOf(key), key.size());
    std::vector<std::uint16_t> words;
    if (!phone)
        appendWordStarts(unitsOf(key), key.size(), words);
    return matchFolded(unitsOf(key), key.size(), words.data(), qsizetype(words.size()), phone);
}

bool PatientSearch::rowPasses(const Dataset &dataset, int row) const
{
    if (m_folded.isEmpty())
        return false;
    if (!hasKeysFor(dataset))
        buildKeys(dataset);
    const std::size_t columns = std::size_t(m_keys.columns);
    for (std::size_t value = std::size_t(row) * columns; value < std::size_t(row + 1) * columns;
         ++value) {
        const std::uint32_t start = m_keys.starts[value];
        const std::uint32_t wordStart = m_keys.wordStarts[value];
        if (matchFolded(m_keys.chars.data() + start, m_keys.starts[value + 1] - start,
                        m_keys.words.data() + wordStart, m_keys.wordStarts[value + 1] - wordStart,
                        m_keys.phones[value])
                .found())
            return true;
    }
    return false;
}

void PatientSearch::prepare(const Dataset &dataset, const QFont &font) const
{
    if (dataset.active() && !hasKeysFor(dataset))
        buildKeys(dataset);
    // The first mark would load the bold font, and glyphs never drawn would be rasterised while
    // the user waits for the rows.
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
}

bool PatientSearch::hasKeysFor(const Dataset &dataset) const
{
    return m_keys.dataset == &dataset && m_keys.stamp == dataset.rowsStamp() &&
           m_keys.starts.size() ==
               std::size_t(dataset.storedRowCount()) * std::size_t(dataset.fieldCount()) + 1;
}

void PatientSearch::buildKeys(const Dataset &dataset) const
{
    const int columns = dataset.fieldCount();
    const int rows = dataset.storedRowCount();
    Keys keys;
    keys.dataset = &dataset;
    keys.stamp = dataset.rowsStamp();
    keys.columns = columns;
    const std::size_t values = std::size_t(rows) * std::size_t(columns);
    keys.starts.reserve(values + 1);
    keys.wordStarts.reserve(values + 1);
    keys.phones.reserve(values);
    keys.chars.reserve(values * 12);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QString text = dataset.storedText(row, column);
            const std::size_t start = keys.chars.size();
            keys.starts.push_back(std::uint32_t(start));
            keys.wordStarts.push_back(std::uint32_t(keys.words.size()));
            for (QChar c : text)
                keys.chars.push_back(folded(c.unicode()));
            const char16_t *key = keys.chars.data() + start;
            const bool phone = writtenAsPhone(key, text.size());
            if (!phone)
                appendWordStarts(key, text.size(), keys.words);
            keys.phones.push_back(phone);
        }
    }
    keys.starts.push_back(std::uint32_t(keys.chars.size()));
    keys.wordStarts.push_back(std::uint32_t(keys.words.size()));
    m_keys = std::move(keys);
}

void PatientSearch::refilter(Dataset &dataset)
{
    // A row where no value nor word begins with a text has none that begins with a longer one,
    // nor digits that begin with more digits: a keystroke that extends the text only needs to
    // test the rows still shown.
    const bool narrows =
        dataset.filtered() && !m_filteredWith.isEmpty() && m_folded.startsWith(m_filteredWith);
    m_filteredWith = m_folded;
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
    const SearchMatch found = match(cell.text);
    if (!found.found())
        return;
    QPainter &painter = *cell.painter;
    const QPalette::ColorRole back = cell.selected ? QPalette::Highlight : QPalette::Base;
    painter.fillRect(cell.rect, cell.palette.brush(back));

    // Where the grid places the text of the other cells.
    const int margin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    useMarksFont(cell.font);
    const QColor text =
        cell.palette.color(cell.selected ? QPalette::HighlightedText : QPalette::Text);
    painter.save();
    painter.setClipRect(cell.rect.adjusted(0, 0, -margin, 0));
    int x = cell.rect.x() + margin;
    painter.setPen(text);
    x += drawTextAt(painter, cell.rect, x, cell.text.left(found.start), cell.font, m_marks.lines);
    painter.setPen(QColor(255, 0, 0));
    x += drawTextAt(painter, cell.rect, x, cell.text.mid(found.start, found.length), m_marks.bold,
                    m_marks.boldLines);
    painter.setPen(text);
    drawTextAt(painter, cell.rect, x, cell.text.mid(found.start + found.length), cell.font,
               m_marks.lines);
    painter.restore();
}

int PatientSearch::drawTextAt(QPainter &painter, const QRect &cell, int x, const QString &text,
                              const QFont &font, LineLayouts &layouts)
{
    // On one line, centred vertically as the grid places a line, from a layout kept.
    if (text.isEmpty())
        return 0;
    const LineLayouts::Line &line = layouts.line(text, font);
    if (!line.plain) {
        const QFontMetrics metrics(font);
        const int top = cell.y() + cell.height() / 2 - metrics.height() / 2;
        painter.setFont(font);
        painter.drawText(QRect(x, top, metrics.horizontalAdvance(text) + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        return metrics.horizontalAdvance(text);
    }
    const int top = cell.y() + cell.height() / 2 - line.height / 2;
    line.draw(&painter, QPointF(x, top));
    return qRound(line.width);
}

} // namespace clinora
