/*
 * Shows a field as a group of radio buttons and stores the chosen button's index as text. Button
 * ids and m_values share that index, so the third item has id 2 and value "2". A click asks the
 * source to go into editing and then selects the button; reload() takes the choice from the field,
 * and updateRecord() writes it back.
 */
#include "db_radio_group.h"

#include "dataset.h"
#include "guarded.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace clinora {

DBRadioGroup::DBRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent), m_buttons(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        m_buttons->addButton(button, i);
        layout->addWidget(button);
        m_values.append(QString::number(i));
    }
    connect(m_buttons, &QButtonGroup::idClicked, this, [this](int id) {
        runGuarded([this] {
            if (m_source)
                m_source->autoEdit();
        });
        // Going into editing can reload the group from the field, which would undo the click, so
        // the clicked button is selected again afterwards.
        select(id);
    });
}

DBRadioGroup::~DBRadioGroup()
{
    if (m_source)
        m_source->unregisterControl(this);
}

void DBRadioGroup::bind(DataSource *source, const QString &fieldName)
{
    m_source = source;
    m_fieldName = fieldName;
    // Another control of the same field may write it first: follow it, so as not to write back
    // a stale choice.
    connect(source, &DataSource::fieldChanged, this, [this](int fieldIndex) {
        const Field *field = m_source->field(m_fieldName);
        if (field && field->index() == fieldIndex)
            reload();
    });
    connect(source, &DataSource::rowsChanged, this, &DBRadioGroup::reload);
    source->registerControl(this);
}

int DBRadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

void DBRadioGroup::setItemIndex(int index)
{
    // click() goes through the same handler as the user's own click, so a choice set from code
    // also asks for editing. An index with no button, such as -1, changes nothing.
    if (QAbstractButton *button = m_buttons->button(index))
        button->click();
}

void DBRadioGroup::select(int index)
{
    // An exclusive group cannot show "none" unless exclusivity is lifted for a moment.
    m_buttons->setExclusive(false);
    // setChecked() does not emit idClicked, so showing a value does not start an edit.
    for (QAbstractButton *button : m_buttons->buttons())
        button->setChecked(m_buttons->id(button) == index);
    m_buttons->setExclusive(true);
}

void DBRadioGroup::reload()
{
    const Field *field = m_source ? m_source->field(m_fieldName) : nullptr;
    // Text that is no item's number, such as "7" in a group of three, gives -1 and clears the
    // group.
    select(field ? int(m_values.indexOf(field->asString())) : -1);
}

void DBRadioGroup::updateRecord()
{
    Field *field = m_source->writableField(m_fieldName);
    // With no button chosen the field keeps its value, so text that matches no item is not
    // overwritten; the check also keeps -1 from indexing m_values.
    if (field && itemIndex() >= 0 && m_values[itemIndex()] != field->asString())
        field->setAsString(m_values[itemIndex()]);
}

bool DBRadioGroup::holdsChange() const
{
    const Field *field = m_source ? m_source->field(m_fieldName) : nullptr;
    return field && itemIndex() >= 0 && m_values[itemIndex()] != field->asString();
}

} // namespace clinora
