#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace clinora {

class DBEdit;
class DBNavigator;

/// The patient editor: one patient's record of the shared editing dataset in bound fields, saved,
/// added or removed through a hidden navigator; opens the patient's consultation records. Each
/// opening is a new editor, shown modally by the patient list and destroyed after.
class TForm9 : public QDialog {
    Q_OBJECT

public:
    /// The instance created at start-up: the window and its controls, never shown.
    explicit TForm9(QWidget *owner);
    /// An editor for a patient's code; 0 adds a new patient. Raises the database's error when the
    /// patient cannot be read or the new record cannot be started.
    TForm9(QWidget *owner, int patientCode);

    /// The code the editor was opened for; 0 when it adds a patient.
    int PatientCode = 0;

    QLabel *Label1;
    DBEdit *DBEdit1;
    QLabel *Label2;
    DBEdit *DBEdit2;
    QLabel *Label3;
    DBEdit *DBEdit3;
    QLabel *Label4;
    DBEdit *DBEdit4;
    QLabel *Label5;
    DBEdit *DBEdit5;
    QLabel *Label6;
    DBEdit *DBEdit6;
    QLabel *Label7;
    DBEdit *DBEdit7;
    QLabel *Label8;
    DBEdit *DBEdit8;
    QLabel *Label9;
    DBEdit *DBEdit9;
    QLabel *Label10;
    DBEdit *DBEdit10;
    QLabel *Label11;
    DBEdit *DBEdit11;
    QLabel *Label12;
    DBEdit *DBEdit12;
    QLabel *Label13;
    DBEdit *DBEdit13;
    QPushButton *BitBtn1;
    QPushButton *BitBtn3;
    QPushButton *BitBtn2;
    /// The patient's appointments in the agenda, past and future.
    QPushButton *BtnAgendamentos;
    QPushButton *Button1;
    DBNavigator *DBNavigator1;

    /// Whether the editor changed the register (a patient saved or removed), so that the lists
    /// read it again.
    bool changedRegister() const { return m_changedRegister; }

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Button1Click();
    void BtnAgendamentosClick();

public slots:
    /// However the editor closes, a record left half-typed is cancelled, so that no later use of
    /// the shared dataset posts it.
    void done(int result) override;
    /// Esc, "Fechar" and the title bar: typing not yet saved is saved or dropped as the user says,
    /// or the editor stays open.
    void reject() override;

private:
    void createControls();
    void openPatient(int patientCode);
    void startNewPatient();
    void becomeEditorOf(int patientCode);
    void lockAfterRemoval();
    /// Saves as the save button does; whether nothing is left unsaved.
    bool saved();

    bool m_changedRegister = false;
};

} // namespace clinora
