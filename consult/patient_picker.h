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

/// The patient picker: finds a patient with the search of the patient list and starts a new
/// consultation for the row double-clicked. Created once and shown without being modal; closing
/// hides it and keeps its search text.
class TForm10 : public QDialog {
    Q_OBJECT

public:
    explicit TForm10(QWidget *parent = nullptr);

    Dataset *ADODataSet1;
    DataSource *DataSource1;
    QLabel *Label1;
    DBGrid *DBGrid1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QPushButton *BitBtn1;
    QPushButton *Button1;

    void FormShow();
    void Edit1Change();
    bool ADODataSet1FilterRecord(const Dataset &dataset, int row) const;
    void DBGrid1DrawColumnCell(const GridCell &cell) const;
    void DBGrid1DblClick();
    void BitBtn1Click();
    void Button1Click();

public slots:
    /// Esc, "Cancelar" and the title bar: a row typed into the grid is saved first; when it
    /// cannot be, the picker stays open with what was typed.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reopenList();
    /// A patient was saved or removed in the patient editor: an open picker shows the register
    /// as it is now, its search kept, the patient saved the current row.
    void patientsChanged(int patientCode);

    PatientSearch m_search;
};

} // namespace clinora
