/*
 * Lists the users of Dm2->ADOQuery2 in a grid that can be edited in place, and opens the user
 * editor for one of them or for a new one. The grid calls back into this window to check a typed
 * value and to ask whether a row may be deleted, so the rules of the editor hold here too.
 * Refreshing, opening the editor and closing all post the row being typed first, and stop if that
 * fails.
 */
#include "user_list_window.h"

#include "application_setup.h"
#include "data_module.h"
#include "dataset.h"
#include "db_grid.h"
#include "dialogs.h"
#include "errors.h"
#include "field.h"
#include "guarded.h"
#include "login_check.h"
#include "record_removal.h"
#include "user_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

namespace clinora {

TForm4::TForm4(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Usuários"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(tahoma(8));
    setFixedSize(683, 421);

    Label1 = new QLabel(QStringLiteral("Selecione o usuário que deseja gerenciar:"), this);
    DBGrid1 = new DBGrid(Dm2->DataSource2, this);
    DBGrid1->setFont(tahoma(11));
    // The header would otherwise take over the grid's larger font, as child widgets do in Qt.
    DBGrid1->horizontalHeader()->setFont(tahoma(8));
    DBGrid1->setOnDblClick([this] { DBGrid1DblClick(); });
    DBGrid1->setCheckCell(
        [this](int column, const QString &value) { return checkCell(column, value); });
    // Judges the query's current row, whose code it reads at the moment of the deletion;
    // mayRemoveUser() itself tells the user why not.
    DBGrid1->setMayDeleteRow([] {
        return mayRemoveUser(Dm2->ADOQuery2->fieldByName(QStringLiteral("cod")).asInteger());
    });

    Button1 = new QPushButton(QStringLiteral("&Adicionar Novo Usuário"), this);
    Button3 = new QPushButton(QStringLiteral("Atualizar"), this);
    Button2 = new QPushButton(QStringLiteral("&Editar Usuário"), this);
    Label2 = new QLabel(
        QStringLiteral("Nível 0 = Usuário Comum / Nível 1 = Administrador do sistema"), this);
    BitBtn1 = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close"),
                                               style()->standardIcon(QStyle::SP_DialogCloseButton)),
                              QStringLiteral("&Sair"), this);

    auto *commands = new QHBoxLayout;
    commands->addWidget(Button1);
    commands->addWidget(Button3);
    commands->addWidget(Button2);
    commands->addStretch();
    auto *foot = new QHBoxLayout;
    foot->addWidget(Label2);
    foot->addStretch();
    foot->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(commands);
    layout->addLayout(foot);

    centreOnScreen(this);

    // Enter in the grid must not press a button of the window.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TForm4::DBGrid1DblClick()
{
    editCurrentUser();
}

void TForm4::Button1Click()
{
    // Code 0 makes the editor start a new user.
    runEditor(0);
}

void TForm4::Button2Click()
{
    editCurrentUser();
}

// Closing and reopening runs the query again, which brings in changes made in the editor or at
// other workstations. The typed row is posted first, so that the close does not take it away.
void TForm4::Button3Click()
{
    if (!DBGrid1->postEditedRow())
        return;
    Dm2->ADOQuery2->close();
    Dm2->ADOQuery2->open();
}

void TForm4::BitBtn1Click()
{
    // QDialog's closeEvent() calls reject() while the window is visible, so the typed row is
    // posted there; if it cannot be, the window stays and the close is ignored.
    close();
}

void TForm4::reject()
{
    if (DBGrid1->postEditedRow())
        QDialog::reject();
}

// Returning false refuses the value. The column is recognised by its field name, whatever its
// position or case, and the user is the one of the query's current row. Columns other than the
// login and the level pass unchecked.
bool TForm4::checkCell(int column, const QString &value)
{
    Dataset *users = Dm2->ADOQuery2;
    const QString name = users->fieldDefs().value(column).name;
    const int userCode = users->fieldByName(QStringLiteral("cod")).asInteger();
    if (name.compare(u"nome", Qt::CaseInsensitive) == 0)
        return mayUseLogin(value, userCode);
    if (name.compare(u"nivel", Qt::CaseInsensitive) != 0)
        return true;
    // Compares the text exactly: "01", "2" and an empty cell are all refused.
    if (value != u"0" && value != u"1") {
        dialogs().warning(QStringLiteral("O nível deve ser 0 (usuário comum) ou 1 "
                                         "(administrador)."));
        return false;
    }
    // A level of 1 cannot take away an administrator, so it passes without a query. A level of 0
    // is refused for the last administrator, with the warning given by mayLeaveAdministration().
    return value == u"1" || mayLeaveAdministration(userCode);
}

void TForm4::editCurrentUser()
{
    // The grid's first column must hold the user's code: its text, as a number, decides whom the
    // editor opens.
    runEditor(toInteger(DBGrid1->columnField(0).asString()));
}

void TForm4::runEditor(int userCode)
{
    // The editor reads the user from the register: a row typed into the grid goes there first.
    if (!DBGrid1->postEditedRow())
        return;
    // Owned here, so the editor is destroyed on return instead of living on as a child of this
    // window. Its constructor throws if the user no longer exists, and then nothing is shown.
    const auto editor = std::make_unique<TForm5>(this, userCode);
    dialogs().showModal(editor.get());
}

} // namespace clinora
