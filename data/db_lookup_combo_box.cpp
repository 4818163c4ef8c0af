/*
 * Fills a combo box from two dataset columns, one shown and one kept as item data, and refills it
 * on each rowsChanged. The selection survives a refill by key, not by position.
 */
#include "db_lookup_combo_box.h"

#include "data_source.h"
#include "dataset.h"

namespace clinora {

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent) {}

void DBLookupComboBox::setListSource(DataSource *source, const QString &keyField,
                                     const QString &listField)
{
    m_source = source;
    m_keyField = keyField;
    m_listField = listField;
    connect(source, &DataSource::rowsChanged, this, &DBLookupComboBox::refreshList);
    refreshList();
}

QString DBLookupComboBox::keyValue() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}

void DBLookupComboBox::refreshList()
{
    // Read before clear(), which discards the items and the chosen key with them.
    const QString chosen = keyValue();
    clear();
    const Dataset *dataset = m_source ? m_source->dataset() : nullptr;
    if (!dataset || !dataset->active())
        return;
    const int key = dataset->fieldIndex(m_keyField);
    const int shown = dataset->fieldIndex(m_listField);
    if (key < 0 || shown < 0)
        return;
    for (int row = 0; row < dataset->recordCount(); ++row)
        addItem(dataset->rowText(row, shown), dataset->rowText(row, key));
    // QComboBox selects the first item added to an empty list, so "nothing chosen" must be set
    // back to -1.
    setCurrentIndex(chosen.isEmpty() ? -1 : findData(chosen));
}

} // namespace clinora
