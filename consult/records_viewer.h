#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace clinora {

class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;
class Dataset;
class Field;
class KeptDocumentsPanel;

/// The records viewer: the current patient's saved consultations, read-only, one at a time and
/// oldest first, with the professional who attended and the exams attached. Created once and
/// shown without being modal; it loads when it becomes visible.
class TForm13 : public QDialog {
    Q_OBJECT

public:
    explicit TForm13(QWidget *parent = nullptr);

    QLabel *Label1;
    DBEdit *DBEdit1;
    QLabel *Label4;
    DBEdit *DBEdit4;
    QLabel *Label6;
    DBEdit *DBEdit5;
    QPushButton *Button1;
    QLabel *Label2;
    DBEdit *DBEdit2;
    QLabel *Label5;
    QLineEdit *NomeMedico;
    QLabel *Label3;
    QLineEdit *Edit1;
    DBEdit *DBEdit3;
    DBNavigator *DBNavigator1;
    QLabel *Label8;
    DBMemo *DBMemo1;
    QLabel *Label7;
    DBMemo *DBMemo2;
    QLabel *Label9;
    DBGrid *DBGridAbrePronts;
    /// The documents printed for the consultation shown, to print again as they were.
    KeptDocumentsPanel *DocumentosImpressos;

    void FormShow();
    void DBNavigator1Click();
    void DBGridAbreProntsDblClick();
    void Button1Click();

    /// A query of the window's own on the program's connection, holding the statement and open;
    /// null after showing the error. Statements are built here from integer codes only.
    std::unique_ptr<Dataset> PesquisaSQL(const QString &statement);
    /// Sets the edit to the first column of the statement's last row; empty when none.
    void CarregaEdit(QLineEdit *edit, const QString &statement);

    /// Showing also brings the viewer forward when it is visible already, reloading it when the
    /// current patient is no longer the one it shows.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void createMemos();
    void loadProfessional();
    void loadExams();
    void loadDocuments();
    Field &consultationField(const QString &name) const;
    void openExamWindow(int consultationNumber, int examCode);

    /// The patient whose records were loaded last.
    int m_loadedPatient = 0;
};

/// The statement that reads the name of the professional of a code shown as text. Text that is
/// not an integer code leaves the statement incomplete, so that it fails with the database's
/// message instead of reaching the statement.
QString professionalStatement(const QString &codeText);

} // namespace clinora
