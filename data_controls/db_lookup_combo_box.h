#pragma once

#include <QComboBox>

namespace clinora {

class DataSource;

/// A drop-down list of the rows of a list source: shows one column, gives the key column of
/// the row chosen. The chosen key outlives the list source's closing and reopening.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setListSource(DataSource *source, const QString &keyField, const QString &listField);
    /// The key of the chosen row as text; empty when nothing is chosen.
    QString keyValue() const { return m_key; }
    /// Reads the list source's rows anew, showing the chosen key's row when it is there.
    void refreshList();

private:
    void rowChosen(int index);

    QString m_key;
    bool m_refreshing = false;
    DataSource *m_source = nullptr;
    QString m_keyField;
    QString m_listField;
};

} // namespace clinora
