/*
 * Takes the first password for the user "admin", stores it, records that the setup is finished and
 * then runs the login window. When the server's register has already been set up, the password
 * step is skipped and only the local configuration is written. The password is stored first
 * because a failure there leaves by exception, so setup.cfg is not written and the window stays
 * open for another try. The window refuses to close until the login window has ended.
 */
#include "first_run_window.h"

#include "application_setup.h"
#include "config_file.h"
#include "data_module.h"
#include "dataset.h"
#include "dialogs.h"
#include "errors.h"
#include "folders.h"
#include "guarded.h"
#include "login_window.h"
#include "password.h"
#include "register_setup.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace clinora {

TForm26::TForm26(TForm1 *mainWindow) : QWidget(nullptr, Qt::Window), m_mainWindow(mainWindow)
{
    setWindowTitle(QStringLiteral("Primeira execução"));
    // No title-bar buttons: the window ends only through its button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(482, 253);

    Label1 = new QLabel(QStringLiteral("Bem vindo(a)! "), this);
    Label2 = new QLabel(QStringLiteral("Obrigado pela instalação!"), this);
    Label3 = new QLabel(QStringLiteral("Detectamos que esta é a primeira execução do aplicativo. "),
                        this);
    LabelSenha = new QLabel(QStringLiteral("SENHA:"), this);
    EditSenha = new QLineEdit(this);
    LabelSenha->setBuddy(EditSenha);
    hidePassword(EditSenha);
    Label4 = new QLabel(QStringLiteral("Clique no botão AVANÇAR quando estiver pronto."), this);
    Button1 = new QPushButton(QStringLiteral("Avançar"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 3);
    layout->addWidget(Label2, 1, 0, 1, 3);
    layout->addWidget(Label3, 2, 0, 1, 3);
    layout->addWidget(LabelSenha, 3, 0);
    layout->addWidget(EditSenha, 3, 1);
    layout->setRowStretch(4, 1);
    layout->addWidget(Label4, 5, 0, 1, 2);
    layout->addWidget(Button1, 5, 2);
    centreOnScreen(this);

    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Enter in the password goes on, as a dialog's default button would.
    connect(EditSenha, &QLineEdit::returnPressed, Button1, &QPushButton::click);
}

// An empty password box makes the click do nothing. The state of the server is asked at the click,
// not when the window opens, and the same answer picks the closing message.
void TForm26::Button1Click()
{
    const QString password = EditSenha->text();
    if (password.isEmpty())
        return;
    // Another workstation may have set up the server's register since this window opened: its
    // admin password stays.
    const bool setUpElsewhere = serverRegisterSetUp(Dm2->ADOConnection1);
    if (!setUpElsewhere)
        storeAdminPassword(password);
    writeFinishedSetup();
    if (setUpElsewhere)
        dialogs().information(QStringLiteral("O cadastro do servidor já foi configurado em outro "
                                             "computador, e a senha digitada não foi gravada.\r\n"
                                             "Entre com o login e a senha usados lá."));
    else
        dialogs().information(QStringLiteral("Software configurado com êxito!\r\n"
                                             "Para logar pela primeira vez use:\r\n"
                                             " LOGIN: admin"));
    // The login window has this one as its Qt parent, so it is destroyed here, while the parent is
    // still alive.
    auto login = std::make_unique<TForm3>(m_mainWindow, this);
    dialogs().showModal(login.get());
    login.reset();
    // Must be set before close(), whose close event closeEvent would otherwise ignore.
    m_done = true;
    close();
}

// Static and free of window state, so it can be called without building the window.
void TForm26::writeFinishedSetup()
{
    writeConfigLine(joinPath(DataFolder(), QStringLiteral("setup.cfg")), QStringLiteral("0"));
    writeConfigLine(joinPath(DataFolder(), QStringLiteral("logo.cfg")),
                    joinPath(ProgramFolder(), QStringLiteral("medicina.jpg")));
}

// Writes the same stored value to each row named "admin". Throws DatabaseError when there is none,
// which also stops Button1Click before it records the setup.
void TForm26::storeAdminPassword(const QString &password)
{
    Dataset admin(Dm2->ADOConnection1, QStringLiteral("ADOAdmin"));
    admin.sql() << QStringLiteral("select cod, nome, senha from Usuarios where nome = :nome");
    // Names the table and key column for writing the edited rows back.
    admin.setUpdateTable(QStringLiteral("Usuarios"), QStringLiteral("cod"));
    admin.paramByName(QStringLiteral("nome")).setValue(QStringLiteral("admin"));
    admin.open();
    // Without this check the loop below would run zero times and the setup would be recorded with
    // no password stored.
    if (admin.isEmpty()) {
        throw DatabaseError(QStringLiteral("O banco de dados não tem o usuário \"admin\": a senha "
                                           "não foi gravada e a configuração não foi concluída."));
    }
    // Computed once, before the loop, so all the matching rows receive an identical value.
    const QString stored = makeStoredPassword(password);
    for (admin.first(); !admin.eof(); admin.next()) {
        admin.edit();
        admin.fieldByName(QStringLiteral("senha")).setValue(stored);
        admin.post();
    }
}

// Also catches close requests that do not come from a title-bar button, such as those of the
// window manager.
void TForm26::closeEvent(QCloseEvent *event)
{
    if (!m_done)
        event->ignore();
}

} // namespace clinora
