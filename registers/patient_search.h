#pragma once

#include <QString>

namespace clinora {

class Dataset;
struct GridCell;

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
    /// Marks the matched beginning of a cell already drawn the normal way.
    void drawCell(const GridCell &cell) const;

private:
    bool columnMatches(const Dataset &dataset, int row, int column) const;
    template <typename Char> bool beginsWith(const Char *value, qsizetype size) const;

    QString m_text;
    QString m_upper;
    /// The text (as compared) of the last refilter.
    QString m_filteredWith;
};

/// The text with only the letters a to z changed to upper case.
QString upperAsciiLetters(const QString &text);

} // namespace clinora
