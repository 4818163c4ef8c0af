#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace clinora {

class Dataset;
class Field;

/// A control that shows a field of a data source's dataset and writes it back before a post.
class DataAwareControl {
public:
    virtual ~DataAwareControl() = default;
    /// Shows the dataset's current values.
    virtual void reload() = 0;
    /// Writes what the control holds into its field when it differs from the stored value.
    virtual void updateRecord() = 0;
    /// Whether the control holds something other than its field's value.
    virtual bool holdsChange() const = 0;
};

/// Connects a dataset to the controls that show it: tells them when to reload, and collects
/// their values before the dataset posts.
class DataSource : public QObject {
    Q_OBJECT

public:
    explicit DataSource(Dataset *dataset, QObject *parent = nullptr);
    ~DataSource() override;

    Dataset *dataset() const { return m_dataset; }

    void registerControl(DataAwareControl *control);
    void unregisterControl(DataAwareControl *control);

    /// Typing into a bound control puts the record into editing (inserting on an empty
    /// dataset). Does nothing on a closed dataset.
    void autoEdit();
    /// Each bound control writes its value into its field.
    void updateRecord();
    /// Whether the record is being edited or inserted and holds changes not yet posted, what the
    /// bound controls show included.
    bool hasUnsavedChanges() const;
    /// The field of this name in the dataset, or null when the dataset is closed or lacks it.
    Field *field(const QString &name) const;
    /// The field, when a control may write it now: the dataset editing or inserting and the
    /// field not read-only; otherwise null.
    Field *writableField(const QString &name) const;

    /// Called by the dataset as it goes away.
    void datasetDestroyed();

signals:
    void rowsChanged();
    void currentChanged();
    void fieldChanged(int fieldIndex);
    void stateChanged();

private:
    void reloadAll();

    Dataset *m_dataset;
    QList<DataAwareControl *> m_controls;
};

} // namespace clinora
