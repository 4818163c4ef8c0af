#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace clinora {

class DBGrid;

/// The user list: the users' codes, login names and access levels, edited in place or through
/// the user editor. Created once and shown without being modal; closing hides it. It shows the
/// query as last opened, so changes made in the editor appear after "Atualizar".
class TForm4 : public QDialog {
    Q_OBJECT

public:
    explicit TForm4(QWidget *parent = nullptr);

    QLabel *Label1;
    DBGrid *DBGrid1;
    QPushButton *Button1;
    QPushButton *Button3;
    QPushButton *Button2;
    QLabel *Label2;
    QPushButton *BitBtn1;

    void DBGrid1DblClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void BitBtn1Click();

public slots:
    /// Esc, "&Sair" and the title bar: a row typed into the grid is saved first; when it cannot
    /// be, the list stays open with what was typed.
    void reject() override;

private:
    /// The rules of the user editor for a value typed into the grid: a login no other user has,
    /// a level the program knows, and an administrator always left.
    bool checkCell(int column, const QString &value);
    void editCurrentUser();
    void runEditor(int userCode);
};

} // namespace clinora
