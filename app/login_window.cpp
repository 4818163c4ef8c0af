/*
 * Checks a name and password against Usuarios and opens the main window's commands according to
 * the user's level. Building the window disables those commands, and a successful login fills
 * Session() and enables the ones allowed. Until m_loggedIn is set, neither reject nor a close
 * event ends the dialog. The check uses the shared query Dm2->ADOQuery1 and leaves it open on the
 * user's row, because upgradeLegacyPassword edits that same row.
 */
#include "login_window.h"

#include "alt_f4_filter.h"
#include "application_setup.h"
#include "backup_reminder.h"
#include "data_module.h"
#include "dataset.h"
#include "dialogs.h"
#include "errors.h"
#include "guarded.h"
#include "main_window.h"
#include "password.h"
#include "session.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace clinora {

TForm3::TForm3(TForm1 *mainWindow, QWidget *owner) : QDialog(owner), m_mainWindow(mainWindow)
{
    setWindowTitle(QStringLiteral("Clinora - ACESSO AO SISTEMA"));
    // No title-bar buttons: the window ends only through a successful login.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(437, 289);

    Label1 = new QLabel(QStringLiteral("LOGIN:"), this);
    Label1->setFont(tahoma(12, true));
    Edit1 = new QLineEdit(this);
    Edit1->setFont(tahoma(12, false));
    Label2 = new QLabel(QStringLiteral("SENHA:"), this);
    Label2->setFont(tahoma(12, true));
    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setFont(tahoma(12, false));
    hidePassword(MaskEdit1);
    // The labels name their boxes for screen readers.
    Label1->setBuddy(Edit1);
    Label2->setBuddy(MaskEdit1);
    Image1 = new QLabel(this);
    Image1->setFixedSize(64, 64);
    Image1->setPixmap(QPixmap(QStringLiteral(":/icons/cadeado.png")));
    BitBtn1 = new QPushButton(QStringLiteral("&LOGIN"), this);
    BitBtn1->setFont(tahoma(8, true));
    // Enter in a field logs in by itself; no default button may log in a second time.
    BitBtn1->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(24, 40, 24, 24);
    layout->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(Label1, 0, 1);
    layout->addWidget(Edit1, 0, 2);
    layout->addWidget(Label2, 1, 1);
    layout->addWidget(MaskEdit1, 1, 2);
    layout->setRowStretch(2, 1);
    layout->addWidget(BitBtn1, 3, 2, Qt::AlignRight);
    setTabOrder(Edit1, MaskEdit1);
    setTabOrder(MaskEdit1, BitBtn1);
    centreOnScreen(this);

    // The button and Enter in either field all lead to the same check, so an empty password is
    // simply tested like any other.
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { Fazlogin(); });
    connectGuarded(Edit1, &QLineEdit::returnPressed, this, [this] { Fazlogin(); });
    connectGuarded(MaskEdit1, &QLineEdit::returnPressed, this, [this] { Fazlogin(); });
    FormCreate();
}

// Runs for each new login window, so commands enabled for a previous user are disabled again
// before the next one logs in.
void TForm3::FormCreate()
{
    for (QAction *command :
         {m_mainWindow->Pacientes1, m_mainWindow->Consultas1, m_mainWindow->usuarios1,
          m_mainWindow->Estabelecimento1, m_mainWindow->Usurios1, m_mainWindow->Agenda1})
        command->setEnabled(false);
    for (QToolButton *button : {m_mainWindow->ToolButton3, m_mainWindow->ToolButton5,
                                m_mainWindow->ToolButton1, m_mainWindow->ToolButton9})
        button->setEnabled(false);
    m_mainWindow->setStatusText(QStringLiteral("FAVOR EFETUAR O LOGIN PARA UTILIZAR O APLICATIVO"));
    // Repeated calls are harmless: install returns at once when the filter already exists.
    BlockAltF4::install();
}

// Failure at the name or the password shows a message and returns with the dialog open; the
// session and the commands are not touched until both have passed.
void TForm3::Fazlogin()
{
    const QString login = Edit1->text();
    const QString password = MaskEdit1->text();
    Dataset *users = Dm2->ADOQuery1;
    // The dataset is shared, so it is closed and its old statement cleared before the new one is
    // added; otherwise the text would be appended to the previous query.
    users->close();
    users->sql().clear();
    users->sql() << QStringLiteral("select * from Usuarios where nome = :nome");
    // Needed for the write in upgradeLegacyPassword, which finds the row by cod.
    users->setUpdateTable(QStringLiteral("Usuarios"), QStringLiteral("cod"));
    users->paramByName(QStringLiteral("nome")).setValue(login);
    users->open();
    if (users->recordCount() == 0) {
        dialogs().message(QStringLiteral("Usuário não encontrado!"));
        return;
    }
    const int code = toInteger(users->fieldByName(QStringLiteral("cod")).asString());
    const QString name = users->fieldByName(QStringLiteral("nome")).asString();
    const QString stored = users->fieldByName(QStringLiteral("senha")).asString();
    const QString level = users->fieldByName(QStringLiteral("nivel")).asString();
    const PasswordCheck check = checkPassword(password, stored);
    if (!check.matches) {
        dialogs().message(QStringLiteral("Senha INCORRETA! Tente novamente"));
        return;
    }
    // Level 1 alone gives administrator rights; a level of 2, for example, gives a plain user.
    const bool administrator = toInteger(level) == 1;
    enableCommands(administrator);
    m_mainWindow->setStatusText(QStringLiteral("Sistema liberado! Logado como: ") + name);
    Session() = {code, name, administrator};
    // The typed password is at hand only now, and the query still stands on this user's row, so
    // the old form is replaced at this point.
    if (check.legacy)
        upgradeLegacyPassword(password);
    // Set before accept, so that a close event arriving while the dialog ends is not ignored.
    m_loggedIn = true;
    accept();
    // This dialog has already ended here, so the reminder is given the main window.
    if (administrator)
        remindOfBackupIfDue(m_mainWindow);
}

// Only enables and never disables, so it relies on FormCreate having run first. When a plain user
// follows an administrator, the four administrator actions stay disabled because the new login
// window turned them off.
void TForm3::enableCommands(bool administrator)
{
    if (administrator) {
        for (QAction *command : {m_mainWindow->usuarios1, m_mainWindow->Consultas1,
                                 m_mainWindow->Usurios1, m_mainWindow->Estabelecimento1})
            command->setEnabled(true);
        m_mainWindow->ToolButton1->setEnabled(true);
        m_mainWindow->ToolButton5->setEnabled(true);
    }
    m_mainWindow->Pacientes1->setEnabled(true);
    m_mainWindow->ToolButton3->setEnabled(true);
    m_mainWindow->Agenda1->setEnabled(true);
    m_mainWindow->ToolButton9->setEnabled(true);
    m_mainWindow->ToolButton7->setEnabled(true);
    m_mainWindow->Trocar1->setEnabled(true);
}

// Requires ADOQuery1 to be open on the row of the user who has just logged in.
void TForm3::upgradeLegacyPassword(const QString &password)
{
    // The login has succeeded already; should the row not take the new form, the plain value
    // stays and is upgraded at a later login. The user is not troubled with it.
    Dataset *users = Dm2->ADOQuery1;
    try {
        users->edit();
        users->fieldByName(QStringLiteral("senha")).setValue(makeStoredPassword(password));
        users->post();
    } catch (const Error &) {
        // Drops the pending edit, so the shared query is not left in the middle of one for its
        // next user.
        users->cancel();
    }
}

// Escape in a QDialog calls reject, so before a login it has no effect.
void TForm3::reject()
{
    if (m_loggedIn)
        QDialog::reject();
}

// After a login the event keeps its default accepted state and the window may close.
void TForm3::closeEvent(QCloseEvent *event)
{
    if (!m_loggedIn)
        event->ignore();
}

} // namespace clinora
