#pragma once

#include "data_source.h"

#include <QComboBox>

namespace clinora {

/// A drop-down list of fixed texts bound to a field: shows the field's text, puts the record
/// into editing when the user chooses another one, and writes the chosen text back before the
/// record posts. The first item is empty, for a field not filled in; a stored text that is not
/// in the list is shown as it is, so that nothing is lost.
class DBComboBox : public QComboBox, public DataAwareControl {
    Q_OBJECT

public:
    DBComboBox(DataSource *source, const QString &fieldName, const QStringList &items,
               QWidget *parent = nullptr);
    ~DBComboBox() override;

    void reload() override;
    void updateRecord() override;
    bool holdsChange() const override;

private:
    void chosen(int index);
    void fieldWritten(int fieldIndex);
    void show(const QString &text);

    DataSource *m_source;
    QString m_fieldName;
    QStringList m_items;
};

} // namespace clinora
