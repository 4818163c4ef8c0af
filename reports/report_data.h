#pragma once

#include <QString>
#include <QVariant>

namespace clinora {

/// A cursor over rows: all the report engine knows of a dataset, so that it holds no SQL.
///
/// At the end of the rows (and so on an empty dataset) there is no current row: value() is a
/// null QVariant and displayText() empty, which is how a report prints empty data fields.
class ReportData {
public:
    virtual ~ReportData() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual int recordCount() const = 0;
    /// The current row's value of a field (null QVariant for NULL); throws clinora::DatabaseError
    /// naming an unknown field.
    virtual QVariant value(const QString &field) const = 0;
    /// The field's display text (empty for NULL), as a data-aware control shows it.
    virtual QString displayText(const QString &field) const = 0;
};

} // namespace clinora
