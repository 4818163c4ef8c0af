#pragma once

#include "db_grid.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace clinora {

class Dataset;

/// The search of the patient lists: a row passes when one of its columns, as text, begins with
/// the search text, both compared with only the letters a to z made upper case; the matched
/// beginning of a cell is drawn in red bold.
class PatientSearch {
public:
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    /// Whether a value begins with the search text (never for an empty search text).
    bool matches(const QString &value) const;
    /// The filter: whether a stored row of the dataset has a matching column.
    bool rowPasses(const Dataset &dataset, int row) const;
    /// Re-runs the filter after a change of the text; off when the text is empty. A text that
    /// extends the one the dataset was last filtered with tests only the rows shown now.
    void refilter(Dataset &dataset);
    /// Makes ready now what the first search of the dataset's rows, with its marks drawn in the
    /// font, would otherwise make: at the first keystroke, a pass over every row and loading the
    /// bold font cost several times a keystroke.
    void prepare(const Dataset &dataset, const QFont &font) const;
    /// Marks the matched beginning of a cell already drawn the normal way. A cell that
    /// matches() is drawn over whole, its background included: the grid need not draw it first.
    void drawCell(const GridCell &cell) const;

private:
    bool columnMatches(const Dataset &dataset, int row, int column) const;
    template <typename Char> bool beginsWith(const Char *value, qsizetype size) const;
    bool hasKeysFor(const Dataset &dataset) const;
    void useMarksFont(const QFont &font) const;
    void buildKeys(const Dataset &dataset) const;
    static void drawTextAt(QPainter &painter, const QRect &rect, const QRect &cell,
                           const QString &text, const QFont &font, LineLayouts &layouts);

    /// The first characters of every stored value as compared, one byte each, KeyLength to a
    /// key, so that a pass over every row mostly compares whole numbers. Rebuilt when the rows
    /// change.
    struct Keys {
        const Dataset *dataset = nullptr;
        std::uint64_t stamp = 0;
        /// Row by row, one key per column.
        std::vector<std::uint32_t> keys;
        /// Per row, a bit per column whose key is the value's true beginning; other values are
        /// compared in full.
        std::vector<std::uint8_t> exact;
    };
    static constexpr int KeyLength = 4;
    static constexpr int MaxKeyedColumns = 8;

    QString m_text;
    QString m_upper;
    /// The search text's beginning as a key, the mask of the bytes it fills, and whether the
    /// keys can tell (the text's first characters fit in a byte each).
    std::uint32_t m_key = 0;
    std::uint32_t m_keyMask = 0;
    bool m_keyUsable = false;
    mutable Keys m_keys;
    /// The text (as compared) of the last refilter.
    QString m_filteredWith;
    /// What drawing the marks keeps from cell to cell, for the grid font it was made for.
    struct Marks {
        QFont font;
        QFont bold;
        QHash<QString, int> markedWidths;
        LineLayouts boldLines;
        LineLayouts lines;
    };
    mutable Marks m_marks;
};

/// The text with only the letters a to z changed to upper case.
QString upperAsciiLetters(const QString &text);

} // namespace clinora
