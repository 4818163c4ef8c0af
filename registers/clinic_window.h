#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace clinora {

class DBEdit;
class DBNavigator;

/// The clinic window: the clinic's own details, the first record of the shared clinic query,
/// and the logo whose path logo.cfg keeps for the prescription. Created once and shown without
/// being modal; each showing reloads the logo from logo.cfg, and closing hides it.
class TForm16 : public QDialog {
    Q_OBJECT

public:
    explicit TForm16(QWidget *parent = nullptr);

    QLabel *Label10;
    QLabel *Label1;
    DBEdit *DBEdit2;
    QLabel *Label2;
    DBEdit *DBEdit9;
    QLabel *Label3;
    DBEdit *DBEdit5;
    QLabel *Label4;
    DBEdit *DBEdit7;
    QLabel *Label5;
    DBEdit *DBEdit8;
    QLabel *Label6;
    DBEdit *DBEdit4;
    QLabel *Label7;
    DBEdit *DBEdit3;
    QLabel *Label8;
    DBEdit *DBEdit6;
    QLabel *Label9;
    /// The logo, stretched to fill its 153 by 122 frame.
    QLabel *Image1;
    QPushButton *BitBtn3;
    /// The logo's path, written to logo.cfg when the window is saved.
    QLineEdit *Edit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    DBNavigator *DBNavigator1;

    void FormShow();
    void BitBtn3Click();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLogo(const QString &path);

    /// A logo picked since the window was shown or last saved: a change that "&Salvar" saves,
    /// whether or not a detail was typed.
    bool m_logoChosen = false;
};

} // namespace clinora
