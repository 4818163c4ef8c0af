#pragma once

#include "data_source.h"

#include <QButtonGroup>
#include <QGroupBox>

namespace clinora {

/// A group of radio buttons bound to a field; item i stands for the value "i". No item is
/// selected when the field holds none of the values.
class DBRadioGroup : public QGroupBox, public DataAwareControl {
    Q_OBJECT

public:
    DBRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);
    ~DBRadioGroup() override;

    void bind(DataSource *source, const QString &fieldName);
    /// The selected item, -1 when none.
    int itemIndex() const;
    /// Selects an item as the user would: the record goes into editing.
    void setItemIndex(int index);

    void reload() override;
    void updateRecord() override;
    bool holdsChange() const override;

private:
    void select(int index);

    DataSource *m_source = nullptr;
    QString m_fieldName;
    QButtonGroup *m_buttons;
    QStringList m_values;
};

} // namespace clinora
