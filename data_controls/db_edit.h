#pragma once

#include "data_source.h"

#include <QLineEdit>

namespace clinora {

/// An edit bound to a field: shows its display text, puts the record into editing when typed
/// into, and writes its text back, stray spaces taken out, before the record posts.
class DBEdit : public QLineEdit, public DataAwareControl {
    Q_OBJECT

public:
    explicit DBEdit(QWidget *parent = nullptr);
    /// An edit bound at once to a field of a data source.
    DBEdit(DataSource *source, const QString &fieldName, QWidget *parent = nullptr);
    ~DBEdit() override;

    void bind(DataSource *source, const QString &fieldName);
    DataSource *dataSource() const { return m_source; }
    const QString &dataField() const { return m_fieldName; }

    /// What the edit stores: its text without spaces around or doubled between the words.
    QString value() const;

    void reload() override;
    void updateRecord() override;
    bool holdsChange() const override;

private:
    void typed();
    void fieldWritten(int fieldIndex);

    DataSource *m_source = nullptr;
    QString m_fieldName;
};

} // namespace clinora
