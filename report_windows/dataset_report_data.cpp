#include "dataset_report_data.h"

#include "dataset.h"

namespace clinora {

DatasetReportData::DatasetReportData(Dataset *dataset) : m_dataset(dataset) {}

void DatasetReportData::first()
{
    m_dataset->first();
    m_pastEnd = false;
}

void DatasetReportData::next()
{
    m_dataset->next();
    m_pastEnd = m_dataset->eof();
}

bool DatasetReportData::eof() const
{
    return !m_dataset->active() || m_dataset->eof();
}

int DatasetReportData::recordCount() const
{
    return m_dataset->active() ? m_dataset->recordCount() : 0;
}

const Field *DatasetReportData::current(const QString &field) const
{
    const Field &found = m_dataset->fieldByName(field);
    // The dataset keeps its last row current when a walk runs off the end; the report must not
    // print it twice.
    if (m_pastEnd && m_dataset->eof())
        return nullptr;
    return &found;
}

QVariant DatasetReportData::value(const QString &field) const
{
    const Field *found = current(field);
    if (!found || found->isNull())
        return {};
    return found->value();
}

QString DatasetReportData::displayText(const QString &field) const
{
    const Field *found = current(field);
    return found ? found->displayText() : QString();
}

} // namespace clinora
