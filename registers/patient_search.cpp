#include "patient_search.h"

#include "dataset.h"
#include "db_grid.h"

#include <QFontMetrics>
#include <QPainter>
#include <charconv>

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

bool PatientSearch::columnMatches(const Dataset &dataset, int row, int column) const
{
    // Each keystroke tests every row: texts and whole numbers are compared as stored, without
    // building a text for each cell; other values go through their text. An empty text never
    // matches, so only an empty number needs telling apart from zero.
    const QVariant &value = dataset.storedValue(row, column);
    const int type = value.metaType().id();
    switch (dataset.fieldDefs()[column].kind) {
    case FieldKind::Text:
    case FieldKind::Memo:
        if (type == QMetaType::QString)
            return matches(*static_cast<const QString *>(value.constData()));
        break;
    case FieldKind::Integer:
    case FieldKind::AutoIncrement:
        if (type == QMetaType::LongLong)
            return !value.isNull() &&
                   numberBeginsWith(*static_cast<const qlonglong *>(value.constData()), m_upper);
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
