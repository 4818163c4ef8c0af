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

public slots:
    /// Esc, "Fechar" and the title bar: a row typed into the grid is saved first; when it
    /// cannot be, the list stays open with what was typed.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void reopenLists();
    /// Opens the patient editor modally for a code (0 adds a patient) and destroys it after.
    void openEditor(int patientCode);
    /// The code of the current row's patient; 0 on an empty list.
    int currentPatientCode() const;
    /// Makes the row of this patient current, when the list shows it.
    void showPatient(int patientCode);

    PatientSearch m_search;
};

} // namespace clinora
