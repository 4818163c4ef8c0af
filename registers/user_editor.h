#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace clinora {

class DBComboBox;
class DBEdit;
class DBNavigator;
class DBRadioGroup;

/// The user editor: edits one user of the shared editing query, or adds a new one (code 0).
/// Constructed by the user list for each use, shown modally and destroyed when it returns. The
/// password is never shown: a typed one is stored in its hashed form when the user is saved.
class TForm5 : public QDialog {
    Q_OBJECT

public:
    /// The instance created at start-up: controls only, the shared query is left alone.
    explicit TForm5(QWidget *owner);
    /// Opens the user of this code, or starts a new user when the code is 0.
    TForm5(QWidget *owner, int userCode);

    /// The code the editor was opened for; 0 when adding.
    int UserCode = 0;

    QLabel *Label1;
    DBEdit *DBEdit1;
    QLabel *Label2;
    DBEdit *DBEdit2;
    QLabel *Label3;
    /// The password field; not bound to the stored password, which it never shows.
    QLineEdit *DBEdit3;
    DBRadioGroup *DBRadioGroup1;
    QLabel *Label4;
    DBEdit *DBEdit4;
    QLabel *Label5;
    DBEdit *DBEdit5;
    QLabel *LabelConselho;
    DBComboBox *DBComboConselho;
    QLabel *LabelUF;
    DBComboBox *DBComboUF;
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
    QLabel *Label14;
    DBEdit *DBEdit14;
    QPushButton *BitBtn1;
    QPushButton *Btndel;
    QPushButton *Button1;
    DBNavigator *DBNavigator1;

    void BitBtn1Click();
    void BtndelClick();
    void Button1Click();

public slots:
    void done(int result) override;
    /// Esc: typing not yet saved is saved or dropped as the user says, or the editor stays open.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void openUser();
    void startNewUser();
    void becomeEditorOf(int userCode);
    void dropUnsavedChanges();
    bool hasUnsavedChanges() const;
    /// Whether the editor may close: nothing typed is left unsaved, or the user said what to do
    /// with it.
    bool mayClose();

    bool m_passwordTyped = false;
};

} // namespace clinora
