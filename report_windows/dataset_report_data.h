#pragma once

#include "report_data.h"

namespace clinora {

class Dataset;
class Field;

/// A dataset of the data layer seen as a report's rows: the report walks the dataset's visible
/// rows with its own cursor (first, next), and a data element reads the current record.
///
/// A report without a dataset of its own reads a shared dataset where another window left it:
/// on its current record, which is why this adapter moves the dataset itself rather than keeping
/// a position of its own. Once next() has gone past the last row there is no current row: values
/// are null and texts empty, as on an empty dataset.
class DatasetReportData : public ReportData {
public:
    explicit DatasetReportData(Dataset *dataset);

    Dataset *dataset() const { return m_dataset; }

    /// Raises the dataset's error when it is closed.
    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    /// Raises DatabaseError naming an unknown field.
    QVariant value(const QString &field) const override;
    /// Field::displayText(): the field's display format, dates as dd/mm/yyyy.
    QString displayText(const QString &field) const override;

private:
    /// The field of the current record; null at the end of the rows.
    const Field *current(const QString &field) const;

    Dataset *m_dataset;
    bool m_pastEnd = false;
};

} // namespace clinora
