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
    for (int column = 0; column < dataset.fieldCount(); ++column) {
        if (columnMatches(dataset, row, column))
            return true;
    }
    return false;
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

    QFont bold = cell.font;
    bold.setBold(true);
    const int markedWidth = QFontMetrics(bold).horizontalAdvance(marked);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    painter.save();
    painter.setClipRect(cell.rect);
    painter.setFont(bold);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(cell.rect, flags, marked);

    // The rest, in the grid's own font and colour, even on the selected row.
    painter.setFont(cell.font);
    painter.setPen(cell.palette.color(QPalette::WindowText));
    QString rest = cell.text;
    rest.remove(rest.indexOf(marked), marked.size());
    painter.drawText(cell.rect.adjusted(markedWidth, 0, 0, 0), flags, rest);
    painter.restore();
}

} // namespace clinora
