#pragma once

#include "db_grid.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace clinora {

class Dataset;

/// Where a value matches the search text: its first matched character and how many characters
/// of the value the match covers (punctuation between the digits of a telephone included).
struct SearchMatch {
    qsizetype start = -1;
    qsizetype length = 0;
    bool found() const { return start >= 0; }
};

/// The search of the patient lists, compared without regard to case or accents: a row passes
/// when one of its columns, as text, begins with the search text, when a word of it does, or,
/// for a search text of digits, when the digits of a value written in digits and punctuation
/// alone (a telephone) begin with them. The matched characters of a cell are drawn in red bold.
class PatientSearch {
public:
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_folded.isEmpty(); }

    /// Where a value matches the search text (never for an empty search text).
    SearchMatch match(const QString &value) const;
    bool matches(const QString &value) const { return match(value).found(); }
    /// The filter: whether a stored row of the dataset has a matching column.
    bool rowPasses(const Dataset &dataset, int row) const;
    /// Re-runs the filter after a change of the text; off when the text is empty. A text that
    /// extends the one the dataset was last filtered with tests only the rows shown now.
    void refilter(Dataset &dataset);
    /// Makes ready now what the first search of the dataset's rows, with its marks drawn in the
    /// font, would otherwise make: the values as compared, and the bold font.
    void prepare(const Dataset &dataset, const QFont &font) const;
    /// Marks the matched characters of a cell. A cell that matches() is drawn over whole, its
    /// background included: the grid need not draw it first.
    void drawCell(const GridCell &cell) const;

private:
    SearchMatch matchFolded(const char16_t *value, qsizetype size, const std::uint16_t *words,
                            qsizetype wordCount, bool phone) const;
    bool hasKeysFor(const Dataset &dataset) const;
    bool digitsBegin(const char16_t *value) const;
    void useMarksFont(const QFont &font) const;
    void buildKeys(const Dataset &dataset) const;
    static int drawTextAt(QPainter &painter, const QRect &cell, int x, const QString &text,
                          const QFont &font, LineLayouts &layouts);

    /// Every stored value as compared, made once for the rows (rebuilt when they change), so
    /// that a keystroke compares characters only, mostly two at a time.
    struct Keys {
        const Dataset *dataset = nullptr;
        std::uint64_t stamp = 0;
        std::size_t rows = 0;
        /// The folded values one after the other, each ended by a 0, which no search text holds.
        std::vector<char16_t> chars;
        /// Where a match may begin: each value's first character and each word's, row by row,
        /// their first two characters packed beside them; where each row's list begins.
        std::vector<std::uint32_t> wordAt;
        std::vector<std::uint32_t> wordKey;
        std::vector<std::uint32_t> rowWords;
        /// The values written as telephones, row by row, their first two digits packed beside
        /// them, and where each row's list begins.
        std::vector<std::uint32_t> phoneAt;
        std::vector<std::uint32_t> phoneKey;
        std::vector<std::uint32_t> rowPhones;
    };

    QString m_text;
    QString m_folded;
    /// The search text's digits, when it is written in digits and punctuation alone.
    QString m_digits;
    /// The search text's first two characters packed as the keys are, and the mask of those it
    /// has.
    std::uint32_t m_key = 0;
    std::uint32_t m_keyMask = 0;
    std::uint32_t m_digitsKey = 0;
    std::uint32_t m_digitsMask = 0;
    mutable Keys m_keys;
    /// The text (as compared) of the last refilter.
    QString m_filteredWith;
    /// What drawing the marks keeps from cell to cell, for the grid font it was made for.
    struct Marks {
        QFont font;
        QFont bold;
        LineLayouts boldLines;
        LineLayouts lines;
    };
    mutable Marks m_marks;
};

/// The text as the search compares it, character for character: letters in lower case and
/// without their accents (ç as c, Ã as a).
QString foldedForSearch(const QString &text);

} // namespace clinora
