/*
 * Keeps a drop-down list in step with one field. Row changes and field writes come in through
 * show(), which selects the text. A user's choice only asks for editing and stays on display;
 * updateRecord() later writes it to the field.
 */
#include "db_combo_box.h"

#include "dataset.h"
#include "guarded.h"

namespace clinora {

DBComboBox::DBComboBox(DataSource *source, const QString &fieldName, const QStringList &items,
                       QWidget *parent)
    : QComboBox(parent), m_source(source), m_fieldName(fieldName), m_items(items)
{
    m_items.prepend(QString());
    addItems(m_items);
    // activated fires only for the user's choices, so show() selecting an item never starts
    // editing.
    connect(this, &QComboBox::activated, this, &DBComboBox::chosen);
    connect(source, &DataSource::fieldChanged, this, &DBComboBox::fieldWritten);
    connect(source, &DataSource::rowsChanged, this, &DBComboBox::reload);
    source->registerControl(this);
}

DBComboBox::~DBComboBox()
{
    m_source->unregisterControl(this);
}

void DBComboBox::show(const QString &text)
{
    // A text of an earlier list, or typed elsewhere, stays as it is.
    if (findText(text) < 0) {
        // Rebuilding drops the previous extra text: with items A and B, showing X then Y leaves
        // empty, A, B, Y.
        clear();
        addItems(m_items);
        addItem(text);
    }
    setCurrentIndex(findText(text));
}

void DBComboBox::reload()
{
    const Field *field = m_source->field(m_fieldName);
    show(field ? field->displayText() : QString());
}

void DBComboBox::fieldWritten(int fieldIndex)
{
    const Field *field = m_source->field(m_fieldName);
    if (field && field->index() == fieldIndex)
        show(field->displayText());
}

void DBComboBox::chosen(int index)
{
    // Going into editing reloads the bound controls; keep what the user just chose.
    const QString text = itemText(index);
    runGuarded([this] { m_source->autoEdit(); });
    show(text);
}

void DBComboBox::updateRecord()
{
    Field *field = m_source->writableField(m_fieldName);
    if (field && currentText() != field->displayText())
        field->setAsString(currentText());
}

bool DBComboBox::holdsChange() const
{
    const Field *field = m_source->field(m_fieldName);
    // Choosing the stored text again counts as no change.
    return field && !field->def().readOnly && currentText() != field->displayText();
}

} // namespace clinora
