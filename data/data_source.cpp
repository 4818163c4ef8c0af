/*
 * Stands between one dataset and its bound controls. Dataset signals are passed on under the same
 * names, and each change of current record also reloads the controls; in the other direction, the
 * dataset calls updateRecord before a post to collect what the controls hold. Neither side owns
 * the other, so each tells the other when it goes away.
 */
#include "data_source.h"

#include "dataset.h"

#include <algorithm>

namespace clinora {

DataSource::DataSource(Dataset *dataset, QObject *parent) : QObject(parent), m_dataset(dataset)
{
    // Attaching puts this source in the list that the dataset walks before a post and in its
    // destructor.
    m_dataset->attach(this);
    connect(m_dataset, &Dataset::rowsChanged, this, &DataSource::rowsChanged);
    connect(m_dataset, &Dataset::currentChanged, this, &DataSource::currentChanged);
    connect(m_dataset, &Dataset::fieldChanged, this, &DataSource::fieldChanged);
    connect(m_dataset, &Dataset::stateChanged, this, &DataSource::stateChanged);
    connect(m_dataset, &Dataset::currentChanged, this, &DataSource::reloadAll);
}

DataSource::~DataSource()
{
    if (m_dataset)
        m_dataset->detach(this);
}

void DataSource::datasetDestroyed()
{
    // From here on the null pointer makes the other methods act as on a closed dataset, and the
    // destructor skips detach.
    m_dataset = nullptr;
}

void DataSource::registerControl(DataAwareControl *control)
{
    if (!m_controls.contains(control))
        m_controls.append(control);
    control->reload();
}

void DataSource::unregisterControl(DataAwareControl *control)
{
    m_controls.removeAll(control);
}

void DataSource::autoEdit()
{
    if (m_dataset && m_dataset->active())
        m_dataset->edit();
}

void DataSource::updateRecord()
{
    for (DataAwareControl *control : std::as_const(m_controls))
        control->updateRecord();
}

bool DataSource::hasUnsavedChanges() const
{
    const DatasetState state = m_dataset ? m_dataset->state() : DatasetState::Inactive;
    if (state != DatasetState::Edit && state != DatasetState::Insert)
        return false;
    return m_dataset->modified() ||
           std::any_of(m_controls.cbegin(), m_controls.cend(),
                       [](const DataAwareControl *control) { return control->holdsChange(); });
}

Field *DataSource::field(const QString &name) const
{
    // Closing a dataset keeps its field objects, so the active check is what hides them here.
    if (!m_dataset || !m_dataset->active())
        return nullptr;
    return m_dataset->findField(name);
}

Field *DataSource::writableField(const QString &name) const
{
    Field *found = field(name);
    const DatasetState state = m_dataset ? m_dataset->state() : DatasetState::Inactive;
    const bool editing = state == DatasetState::Edit || state == DatasetState::Insert;
    return found && editing && !found->def().readOnly ? found : nullptr;
}

void DataSource::reloadAll()
{
    for (DataAwareControl *control : std::as_const(m_controls))
        control->reload();
}

} // namespace clinora
