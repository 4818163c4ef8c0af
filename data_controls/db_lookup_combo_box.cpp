/*
 * Fills a combo box from two columns of a data source's rows, one as the item text and the key as
 * the item data. The chosen key lives in m_key, apart from the items, so that each refill can look
 * it up again; m_refreshing keeps the index changes of a refill from overwriting it.
 */
#include "db_lookup_combo_box.h"

#include "data_source.h"
#include "dataset.h"

namespace clinora {

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &DBLookupComboBox::rowChosen);
}

void DBLookupComboBox::setListSource(DataSource *source, const QString &keyField,
                                     const QString &listField)
{
    m_source = source;
    m_keyField = keyField;
    m_listField = listField;
    connect(source, &DataSource::rowsChanged, this, &DBLookupComboBox::refreshList);
    refreshList();
}

void DBLookupComboBox::rowChosen(int index)
{
    if (!m_refreshing)
        m_key = index < 0 ? QString() : itemData(index).toString();
}

void DBLookupComboBox::refreshList()
{
    m_refreshing = true;
    clear();
    const Dataset *dataset = m_source ? m_source->dataset() : nullptr;
    const int key = dataset && dataset->active() ? dataset->fieldIndex(m_keyField) : -1;
    const int shown = dataset && dataset->active() ? dataset->fieldIndex(m_listField) : -1;
    if (key >= 0 && shown >= 0) {
        for (int row = 0; row < dataset->recordCount(); ++row)
            addItem(dataset->rowText(row, shown), dataset->rowText(row, key));
    }
    // findData() gives -1 when no row has the key: the box then shows nothing, but m_key stays for
    // a later refill.
    setCurrentIndex(m_key.isEmpty() ? -1 : findData(m_key));
    m_refreshing = false;
}

} // namespace clinora
