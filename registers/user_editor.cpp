/*
 * Edits one row of the users table in a dialog whose bound fields all work through
 * Dm2->DataSource3. The constructor builds the controls first and then either opens the row of
 * UserCode or starts an insert; from there a hidden navigator carries out the insert, edit, post,
 * cancel and delete. Saving checks the level and the login before it writes, and puts the password
 * into the row itself, since that field is not bound. For the same reason m_passwordTyped is kept
 * beside the data source's own record of changes. The ways out meet in mayClose(), and whatever is
 * still pending is cancelled before the dialog goes.
 */
#include "user_editor.h"

#include "application_setup.h"
#include "data_module.h"
#include "dataset.h"
#include "db_combo_box.h"
#include "db_edit.h"
#include "db_navigator.h"
#include "db_radio_group.h"
#include "dialogs.h"
#include "errors.h"
#include "guarded.h"
#include "login_check.h"
#include "password.h"
#include "professional_councils.h"
#include "record_removal.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace clinora {

TForm5::TForm5(QWidget *owner) : QDialog(owner)
{
    createControls();
}

// The controls come first, since both branches use them: a new user needs the navigator and the
// remove button. When openUser() throws, the constructor does too, and no editor exists to be
// shown.
TForm5::TForm5(QWidget *owner, int userCode) : QDialog(owner), UserCode(userCode)
{
    createControls();
    if (UserCode != 0)
        openUser();
    else
        startNewUser();
}

void TForm5::createControls()
{
    setWindowTitle(QStringLiteral("Edição de Usuários"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(tahoma(8));
    setFixedSize(816, 493);

    // Each layout belongs to the window as soon as it is made: a bound field that cannot read its
    // user throws, and a layout the window does not hold yet would never be deleted.
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QGridLayout;
    layout->addLayout(fields);
    layout->addStretch();
    // Puts a caption in one cell and its field in the next, with the span counting the field's
    // columns only. In row 1 the login takes columns 0 and 1 and the password 2 and 3; a span of
    // 3, as for the name, fills columns 1 to 3.
    auto addField = [&](QLabel *&label, const QString &caption, QWidget *edit, int row, int column,
                        int span) {
        label = new QLabel(caption, this);
        label->setBuddy(edit);
        fields->addWidget(label, row, column);
        fields->addWidget(edit, row, column + 1, 1, span);
    };

    DBEdit1 = new DBEdit(Dm2->DataSource3, QStringLiteral("cod"), this);
    DBEdit1->setEnabled(false);
    addField(Label1, QStringLiteral("Código:"), DBEdit1, 0, 0, 1);
    DBEdit2 = new DBEdit(Dm2->DataSource3, QStringLiteral("nome"), this);
    addField(Label2, QStringLiteral("Login:"), DBEdit2, 1, 0, 1);
    // A plain edit, so posting the row does not carry its text: BitBtn1Click() must write it to
    // the field "senha".
    DBEdit3 = new QLineEdit(this);
    hidePassword(DBEdit3);
    addField(Label3, QStringLiteral("Senha:"), DBEdit3, 1, 2, 1);
    for (QWidget *bold : QList<QWidget *>{Label2, DBEdit2, Label3, DBEdit3})
        makeBold(bold);

    // The order of the items matters: BitBtn1Click() takes index 0 for the ordinary user, and the
    // removal rules count nivel = 1 as an administrator.
    DBRadioGroup1 =
        new DBRadioGroup(QStringLiteral("Nível de acesso:"),
                         {QStringLiteral("Usuario comum"), QStringLiteral("Administrador")}, this);
    DBRadioGroup1->bind(Dm2->DataSource3, QStringLiteral("nivel"));
    fields->addWidget(DBRadioGroup1, 2, 0, 1, 4);

    DBEdit4 = new DBEdit(Dm2->DataSource3, QStringLiteral("medico"), this);
    addField(Label4, QStringLiteral("NOME:"), DBEdit4, 3, 0, 3);
    makeBold(Label4);
    makeBold(DBEdit4);
    DBEdit5 = new DBEdit(Dm2->DataSource3, QStringLiteral("crm"), this);
    addField(Label5, QStringLiteral("N. Conselho (CRM):"), DBEdit5, 4, 0, 1);
    // The council and its state, which a document names with the number: "CRM-SP 123456".
    DBComboConselho =
        new DBComboBox(Dm2->DataSource3, QStringLiteral("conselho"), professionalCouncils(), this);
    DBComboUF = new DBComboBox(Dm2->DataSource3, QStringLiteral("uf"), brazilianStates(), this);
    auto *council = new QHBoxLayout;
    // Shares row 4 with the council number: two captions and two lists fit in columns 2 and 3,
    // where other rows hold one caption and one field.
    fields->addLayout(council, 4, 2, 1, 2);
    LabelConselho = new QLabel(QStringLiteral("Conselho:"), this);
    LabelConselho->setBuddy(DBComboConselho);
    LabelUF = new QLabel(QStringLiteral("UF:"), this);
    LabelUF->setBuddy(DBComboUF);
    council->addWidget(LabelConselho);
    council->addWidget(DBComboConselho);
    council->addWidget(LabelUF);
    council->addWidget(DBComboUF);
    council->addStretch();
    DBEdit6 = new DBEdit(Dm2->DataSource3, QStringLiteral("endereco"), this);
    addField(Label6, QStringLiteral("Endereço:"), DBEdit6, 5, 0, 3);
    DBEdit7 = new DBEdit(Dm2->DataSource3, QStringLiteral("bairro"), this);
    addField(Label7, QStringLiteral("Bairro:"), DBEdit7, 6, 0, 1);
    DBEdit8 = new DBEdit(Dm2->DataSource3, QStringLiteral("cidade"), this);
    addField(Label8, QStringLiteral("Cidade:"), DBEdit8, 6, 2, 1);
    DBEdit9 = new DBEdit(Dm2->DataSource3, QStringLiteral("cep"), this);
    addField(Label9, QStringLiteral("CEP:"), DBEdit9, 7, 0, 1);
    DBEdit10 = new DBEdit(Dm2->DataSource3, QStringLiteral("telefone"), this);
    addField(Label10, QStringLiteral("Telefone:"), DBEdit10, 7, 2, 1);
    DBEdit11 = new DBEdit(Dm2->DataSource3, QStringLiteral("email"), this);
    addField(Label11, QStringLiteral("Email:"), DBEdit11, 8, 0, 3);
    DBEdit12 = new DBEdit(Dm2->DataSource3, QStringLiteral("cpf"), this);
    addField(Label12, QStringLiteral("CPF:"), DBEdit12, 9, 0, 1);
    DBEdit14 = new DBEdit(Dm2->DataSource3, QStringLiteral("rg"), this);
    addField(Label14, QStringLiteral("RG:"), DBEdit14, 9, 2, 1);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    BitBtn1 = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save"),
                                               style()->standardIcon(QStyle::SP_DialogSaveButton)),
                              QStringLiteral("SALVAR ALTERAÇÕES"), this);
    Btndel = new QPushButton(
        QIcon::fromTheme(QStringLiteral("user-trash"), style()->standardIcon(QStyle::SP_TrashIcon)),
        QStringLiteral("Remover"), this);
    Button1 = new QPushButton(QStringLiteral("Fechar"), this);
    DBNavigator1 =
        new DBNavigator(Dm2->DataSource3,
                        {NavigateButton::Insert, NavigateButton::Delete, NavigateButton::Edit,
                         NavigateButton::Post, NavigateButton::Cancel},
                        this);
    // Never shown, but needed: the code calls its btnClick() for each change of the row's state.
    DBNavigator1->hide();
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(Btndel);
    buttons->addStretch();
    buttons->addWidget(DBNavigator1);
    buttons->addWidget(Button1);

    centreOnScreen(this);

    // Enter in a field must not press a button of the window.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(Btndel, &QPushButton::clicked, this, [this] { BtndelClick(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // textEdited comes from the user's typing and not from changes the program makes, so the
    // clear() in becomeEditorOf() does not count as an unsaved password.
    connect(DBEdit3, &QLineEdit::textEdited, this, [this] { m_passwordTyped = true; });
}

// Replaces the statement of the shared query and runs it for UserCode, which must be set before. A
// missing user throws: from the constructor that means no editor, from becomeEditorOf() it ends
// the save handler after the post.
void TForm5::openUser()
{
    Dataset *users = Dm2->ADOEditUsuarios;
    users->sql().clear();
    // The two lines form one statement: for code 7 they read "SELECT * from Usuarios" and "where
    // cod =7;". The code is an int, so it needs no quoting.
    users->sql() << QStringLiteral("SELECT * from Usuarios")
                 << QStringLiteral("where cod =%1;").arg(UserCode);
    users->open();
    // Removed at another workstation since the list was read: blank fields, saved, would add a
    // user nobody asked for.
    if (users->isEmpty())
        throw Error(QStringLiteral("Este usuário não existe mais: foi removido em outra estação. "
                                   "Clique em \"Atualizar\" para ver a lista como está agora."));
}

// The row stays in insert until it is posted or cancelled. There is nothing stored to remove yet,
// so the button is hidden; becomeEditorOf() brings it back and resets the title after the first
// save.
void TForm5::startNewUser()
{
    DBNavigator1->btnClick(NavigateButton::Insert);
    Btndel->hide();
    setWindowTitle(QStringLiteral("Adicionar novo usuário"));
}

// Each check returns before anything is written, so a refused save leaves the row pending and the
// typing in place. mayClose() relies on this to tell a refusal from a save.
void TForm5::BitBtn1Click()
{
    if (DBRadioGroup1->itemIndex() < 0) {
        dialogs().message(QStringLiteral("Selecione um nível para o usuário!"));
        return;
    }
    // Nobody could reach the user window to give the level back.
    if (UserCode != 0 && DBRadioGroup1->itemIndex() == 0 && !mayLeaveAdministration(UserCode))
        return;
    if (!mayUseLogin(DBEdit2->value(), UserCode))
        return;
    const QString password = DBEdit3->text();
    // For an existing user an empty field means "keep the password". A new user has none to keep,
    // so the field is always written, even from an empty text.
    if (UserCode == 0 || !password.isEmpty()) {
        // The row is put into editing before its field is set, as a typed password may be the only
        // change. The value goes in before the post, so that it is saved with the rest of the row.
        DBNavigator1->btnClick(NavigateButton::Edit);
        Dm2->ADOEditUsuarios->fieldByName(QStringLiteral("senha"))
            .setValue(makeStoredPassword(password));
    }
    DBNavigator1->btnClick(NavigateButton::Post);
    // Cleared only after the post: if that throws, the password still counts as unsaved and
    // closing asks about it.
    m_passwordTyped = false;
    // The code of a new user is known only now, read back from the posted row.
    if (UserCode == 0)
        becomeEditorOf(Dm2->ADOEditUsuarios->fieldByName(QStringLiteral("cod")).asInteger());
}

void TForm5::becomeEditorOf(int userCode)
{
    // Typing after the save changes the user just saved, so the editor says so; another user is
    // added from the list again. The password field empties, as when a user is opened, so that
    // the next save keeps the stored password unless a new one is typed.
    UserCode = userCode;
    // Needs the UserCode set just above, from which it builds its statement. With a code other
    // than 0, the next save follows the rules for an existing user.
    openUser();
    DBEdit3->clear();
    Btndel->show();
    setWindowTitle(QStringLiteral("Edição de Usuários"));
}

void TForm5::BtndelClick()
{
    if (!mayRemoveUser(UserCode))
        return;
    // The navigator may ask and be told no, so the count shows whether the row went: with one user
    // open it falls from 1 to 0.
    const int before = Dm2->ADOEditUsuarios->recordCount();
    DBNavigator1->btnClick(NavigateButton::Delete);
    // Cancelled: the user stays, and so does the editor.
    if (Dm2->ADOEditUsuarios->recordCount() == before)
        return;
    // Otherwise a password typed before the removal would make close() ask whether to save a user
    // who is gone.
    m_passwordTyped = false;
    dialogs().message(QStringLiteral("Operação concluída!"));
    close();
}

void TForm5::Button1Click()
{
    // Goes through closeEvent(), so the button asks about unsaved typing just as the title bar
    // does.
    close();
}

void TForm5::dropUnsavedChanges()
{
    // Left pending, they would be posted by the next "add" as a user nobody saved, with no
    // password of the stored form.
    DBNavigator1->btnClick(NavigateButton::Cancel);
}

bool TForm5::hasUnsavedChanges() const
{
    // The data source knows only the bound fields; the password needs its own mark.
    return m_passwordTyped || Dm2->DataSource3->hasUnsavedChanges();
}

// Asks only when something is unsaved. BitBtn1Click() returns quietly when a check refuses, so
// running without an error is not enough: the save counts only if nothing is left unsaved after
// it. The second callback forgets the typed password, while the row's own changes are cancelled
// later by dropUnsavedChanges().
bool TForm5::mayClose()
{
    return !hasUnsavedChanges() ||
           mayCloseAfterAskingToSave(
               [this] { return runGuarded([this] { BitBtn1Click(); }) && !hasUnsavedChanges(); },
               [this] { m_passwordTyped = false; });
}

void TForm5::reject()
{
    if (mayClose())
        QDialog::reject();
}

// Does not ask anything: the question belongs to reject() and closeEvent(), and whoever calls this
// directly loses the pending changes.
void TForm5::done(int result)
{
    dropUnsavedChanges();
    QDialog::done(result);
}

void TForm5::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // Must come before QDialog::closeEvent(), which calls reject() while the dialog is visible.
    // reject() asks mayClose() again, and with the changes already cancelled it finds nothing to
    // ask about a second time.
    dropUnsavedChanges();
    QDialog::closeEvent(event);
}

} // namespace clinora
