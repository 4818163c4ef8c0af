#pragma once

#include <QComboBox>

namespace clinora {

class DataSource;

/// A drop-down list of the rows of a list source: shows one column, gives the key column of
/// the row chosen.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setListSource(DataSource *source, const QString &keyField, const QString &listField);
    /// The key of the chosen row as text; empty when nothing is chosen.
    QString keyValue() const;
    /// Reads the list source's rows anew, keeping the chosen key when it is still there.
    void refreshList();

private:
    DataSource *m_source = nullptr;
    QString m_keyField;
    QString m_listField;
};

} // namespace clinora
