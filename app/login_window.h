#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace clinora {

class TForm1;

/// The login window: looks the login name up, checks the password, records the session and
/// enables the main window's commands by access level. It closes only on a successful login.
class TForm3 : public QDialog {
    Q_OBJECT

public:
    /// Creating a login window disables the gated commands of the main window at once.
    TForm3(TForm1 *mainWindow, QWidget *owner);

    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *MaskEdit1;
    QLabel *Image1;
    QPushButton *BitBtn1;

    void Fazlogin();
    bool loggedIn() const { return m_loggedIn; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void enableCommands(bool administrator);
    void upgradeLegacyPassword(const QString &password);

    TForm1 *m_mainWindow;
    bool m_loggedIn = false;
};

} // namespace clinora
