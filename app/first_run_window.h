#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace clinora {

class TForm1;

/// The first-run window of a fresh installation: sets the password of "admin", records that
/// setup is done, sets the default logo and hands over to the login window.
class TForm26 : public QWidget {
    Q_OBJECT

public:
    explicit TForm26(TForm1 *mainWindow);

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *LabelSenha;
    QLineEdit *EditSenha;
    QLabel *Label4;
    QPushButton *Button1;

    void Button1Click();

    /// Records in the data folder that the setup is done, and names the default logo.
    static void writeFinishedSetup();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void storeAdminPassword(const QString &password);

    TForm1 *m_mainWindow;
    bool m_done = false;
};

} // namespace clinora
