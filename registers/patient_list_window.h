#pragma once

#include "patient_search.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace clinora {

class DBGrid;
class DataSource;
class Dataset;
struct GridCell;

/// The patient list: every patient ordered by name in an editable grid, narrowed while the user
/// types a search text and marked where a cell matches it; opens the patient editor. Created once
/// and shown without being modal; closing hides it and keeps the search text.
class TForm8 : public QDialog {
    Q_OBJECT

public:
    explicit TForm8(QWidget *parent = nullptr);

    /// The window's own list of patients, on the shared connection.
    Dataset *ADODataSet1;
    DataSource *DataSource1;

    QLabel *Label2;
    DBGrid *DBGrid1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *Button2;
    QPushButton *Button1;

    const PatientSearch &search() const { return m_search; }

    void FormShow();
    void Edit1Change();
    bool ADODataSet1FilterRecord(const Dataset &dataset, int row) const;
    void DBGrid1DrawColumnCell(const GridCell &cell) const;
    void DBGrid1DblClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void Button2Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void reopenLists();
    /// Opens the patient editor modally for a code (0 adds a patient) and destroys it after.
    void openEditor(int patientCode);

    PatientSearch m_search;
};

} // namespace clinora
