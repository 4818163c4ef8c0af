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

/// A text's first two units packed, 0 for those it lacks.
std::uint32_t firstTwo(const char16_t *text, qsizetype size)
{
    return (size > 0 ? std::uint32_t(text[0]) : 0u) |
           (size > 1 ? std::uint32_t(text[1]) << 16 : 0u);
}

/// The first two digits of a text, packed.
std::uint32_t firstTwoDigits(const char16_t *text, qsizetype size)
{
    char16_t digits[2] = {0, 0};
    qsizetype found = 0;
    for (qsizetype i = 0; i < size && found < 2; ++i) {
        if (isDigit(text[i]))
            digits[found++] = text[i];
    }
    return firstTwo(digits, found);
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
    m_key = firstTwo(unitsOf(m_folded), m_folded.size());
    m_keyMask = m_folded.size() >= 2 ? ~0u : 0xffffu;
    if (writtenAsPhone(unitsOf(m_folded), m_folded.size())) {
        for (QChar c : m_folded) {
            if (isDigit(c.unicode()))
                m_digits.append(c);
        }
    }
    m_digitsKey = firstTwo(unitsOf(m_digits), m_digits.size());
    m_digitsMask = m_digits.size() >= 2 ? ~0u : 0xffffu;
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

bool PatientSearch::digitsBegin(const char16_t *value) const
{
    // The digits of the value, whatever punctuation stands between them.
    qsizetype matched = 0;
    for (; *value != 0; ++value) {
        if (!isDigit(*value))
            continue;
        if (*value != m_digits[matched].unicode())
            return false;
        if (++matched == m_digits.size())
            return true;
    }
    return false;
}

bool PatientSearch::rowPasses(const Dataset &dataset, int row) const
{
    if (m_folded.isEmpty())
        return false;
    if (!hasKeysFor(dataset))
        buildKeys(dataset);
    const char16_t *chars = m_keys.chars.data();
    const char16_t *text = unitsOf(m_folded);
    const qsizetype length = m_folded.size();
    const std::size_t end = m_keys.rowWords[std::size_t(row) + 1];
    for (std::size_t word = m_keys.rowWords[std::size_t(row)]; word < end; ++word) {
        if ((m_keys.wordKey[word] & m_keyMask) != m_key)
            continue;
        // The 0 that ends each value differs from every character of the text.
        if (length <= 2 || std::equal(text + 2, text + length, chars + m_keys.wordAt[word] + 2))
            return true;
    }
    if (m_digits.isEmpty())
        return false;
    const std::size_t phonesEnd = m_keys.rowPhones[std::size_t(row) + 1];
    for (std::size_t phone = m_keys.rowPhones[std::size_t(row)]; phone < phonesEnd; ++phone) {
        if ((m_keys.phoneKey[phone] & m_digitsMask) == m_digitsKey &&
            (m_digits.size() <= 2 || digitsBegin(chars + m_keys.phoneAt[phone])))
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
           m_keys.rows == std::size_t(dataset.storedRowCount());
}

void PatientSearch::buildKeys(const Dataset &dataset) const
{
    const int columns = dataset.fieldCount();
    const int rows = dataset.storedRowCount();
    Keys keys;
    keys.dataset = &dataset;
    keys.stamp = dataset.rowsStamp();
    keys.rows = std::size_t(rows);
    keys.chars.reserve(std::size_t(rows) * std::size_t(columns) * 12);
    keys.rowWords.reserve(std::size_t(rows) + 1);
    keys.rowPhones.reserve(std::size_t(rows) + 1);
    std::vector<std::uint16_t> words;
    for (int row = 0; row < rows; ++row) {
        keys.rowWords.push_back(std::uint32_t(keys.wordAt.size()));
        keys.rowPhones.push_back(std::uint32_t(keys.phoneAt.size()));
        for (int column = 0; column < columns; ++column) {
            const QString text = dataset.storedText(row, column);
            if (text.isEmpty())
                continue;
            const std::size_t start = keys.chars.size();
            for (QChar c : text)
                keys.chars.push_back(folded(c.unicode()));
            keys.chars.push_back(0);
            const char16_t *key = keys.chars.data() + start;
            // A telephone is found by its digits, not by the groups its punctuation makes.
            const bool phone = writtenAsPhone(key, text.size());
            words.assign(1, 0);
            if (phone) {
                keys.phoneAt.push_back(std::uint32_t(start));
                keys.phoneKey.push_back(firstTwoDigits(key, text.size()));
            } else {
                appendWordStarts(key, text.size(), words);
            }
            for (const std::uint16_t at : words) {
                keys.wordAt.push_back(std::uint32_t(start + at));
                keys.wordKey.push_back(firstTwo(key + at, text.size() - at));
            }
        }
    }
    keys.rowWords.push_back(std::uint32_t(keys.wordAt.size()));
    keys.rowPhones.push_back(std::uint32_t(keys.phoneAt.size()));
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
