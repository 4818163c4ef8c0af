/*
 * Builds the main window and routes its commands to the rest of the program. Menu entries and
 * toolbar buttons call the same click handlers; these open a window registered at start-up,
 * preview a newly made report, or show the login. The constructor builds the controls and then
 * records the folders, since the first-run flag is read from the data folder. The first show event
 * then leads either to the first-run window or to a login, depending on SetupFlag. The commands
 * created disabled wait for the login window to enable them.
 */
#include "main_window.h"

#include "file_permissions.h"

#include "application_setup.h"
#include "config_file.h"
#include "data_module.h"
#include "data_module_reports.h"
#include "dialogs.h"
#include "file_permissions.h"
#include "first_run_window.h"
#include "folders.h"
#include "guarded.h"
#include "heap_tuning.h"
#include "login_window.h"
#include "mailing_labels_report.h"
#include "patient_list_report.h"
#include "register_setup.h"
#include "report_output.h"
#include "report_template.h"
#include "single_windows.h"
#include "user_list_report.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace clinora {

namespace {
const QString LoginPrompt = QStringLiteral("FAVOR EFETUAR O LOGIN PARA UTILIZAR O APLICATIVO");

// The menu owns the returned action. With no key given the sequence is empty, which leaves the
// action without a shortcut. Disabling an action also stops its key, so F5 does nothing while the
// users entry is disabled.
QAction *addCommand(QMenu *menu, const QString &caption, bool enabled, const QKeySequence &key = {})
{
    QAction *action = menu->addAction(caption);
    action->setShortcut(key);
    // The keys work from every window of the program; a modal window still shuts them out.
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setEnabled(enabled);
    return action;
}
} // namespace

TForm1::TForm1(const QString &programFolder, const QString &dataFolder, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Clinora"));
    setPalette(onLightBackground(palette(), QColor(192, 220, 192)));
    setAutoFillBackground(true);
    resize(672, 854);
    createMenu();
    createToolBar();
    m_statusPanel = new QLabel(this);
    // The stretch factor of 1 lets the panel take the whole free width of the status bar.
    statusBar()->addWidget(m_statusPanel, 1);
    FormCreate(programFolder, dataFolder);
}

// The folders are recorded first because the read below asks DataFolder() for the path of
// setup.cfg.
void TForm1::FormCreate(const QString &programFolder, const QString &dataFolder)
{
    setProgramFolder(programFolder);
    setDataFolder(dataFolder);
    useDataFolderPermissions(dataFolder);
    // A missing or bad setup.cfg is reported and start-up goes on as after a finished setup.
    runGuarded([this] {
        // If the read raises, this assignment does not happen and SetupFlag keeps its initial 0,
        // which FormShow takes as a finished setup.
        SetupFlag = readConfigInteger(joinPath(DataFolder(), QStringLiteral("setup.cfg")));
    });
}

void TForm1::createMenu()
{
    Arquivo1 = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    Trocar1 = addCommand(Arquivo1, QStringLiteral("&Fazer Login / Logoff"), true, Qt::Key_F3);
    Arquivo1->addSeparator();
    Sair1 = addCommand(Arquivo1, QStringLiteral("&Sair"), true);

    Editar1 = menuBar()->addMenu(QStringLiteral("&Ferramentas"));
    Configuraes1 = addCommand(Editar1, QStringLiteral("&Backup e Restauração"), true);

    Locais1 = menuBar()->addMenu(QStringLiteral("&Cadastros"));
    // The entries of this menu start disabled, as do their toolbar buttons. Each command's entry
    // and button are separate objects with their own enabled state, so code that gates a command
    // has to change both.
    Estabelecimento1 = addCommand(Locais1, QStringLiteral("&Clínica"), false);
    usuarios1 = addCommand(Locais1, QStringLiteral("&Usuários"), false, Qt::Key_F5);
    Pacientes1 = addCommand(Locais1, QStringLiteral("&Pacientes"), false, Qt::Key_F7);
    Locais1->addSeparator();
    Consultas1 = addCommand(Locais1, QStringLiteral("&Consultas"), false, Qt::Key_F8);
    Agenda1 = addCommand(Locais1, QStringLiteral("&Agenda"), false, Qt::Key_F4);

    Relatrios1 = menuBar()->addMenu(QStringLiteral("&Relatórios"));
    Clientes1 = addCommand(Relatrios1, QStringLiteral("&Pacientes"), true);
    Usurios1 = addCommand(Relatrios1, QStringLiteral("&Usuários"), true);
    Consultas2 = addCommand(Relatrios1, QStringLiteral("&Consultas"), true);
    MalaDireta1 = addCommand(Relatrios1, QStringLiteral("&Mala Direta"), true);

    Ajuda1 = menuBar()->addMenu(QStringLiteral("Aj&uda"));
    Manual1 = addCommand(Ajuda1, QStringLiteral("&Manual"), true);
    Ajuda1->addSeparator();
    Sobre1 = addCommand(Ajuda1, QStringLiteral("&Sobre"), true);

    connectGuarded(Trocar1, &QAction::triggered, this, [this] { Trocar1Click(); });
    connectGuarded(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });
    connectGuarded(Configuraes1, &QAction::triggered, this, [this] { Configuraes1Click(); });
    connectGuarded(Estabelecimento1, &QAction::triggered, this,
                   [this] { Estabelecimento1Click(); });
    connectGuarded(usuarios1, &QAction::triggered, this, [this] { usuarios1Click(); });
    connectGuarded(Pacientes1, &QAction::triggered, this, [this] { Pacientes1Click(); });
    connectGuarded(Consultas1, &QAction::triggered, this, [this] { Consultas1Click(); });
    connectGuarded(Agenda1, &QAction::triggered, this, [this] { Agenda1Click(); });
    connectGuarded(Clientes1, &QAction::triggered, this, [this] { Clientes1Click(); });
    connectGuarded(Usurios1, &QAction::triggered, this, [this] { Usurios1Click(); });
    connectGuarded(Consultas2, &QAction::triggered, this, [this] { Consultas2Click(); });
    connectGuarded(MalaDireta1, &QAction::triggered, this, [this] { MalaDireta1Click(); });
    connectGuarded(Manual1, &QAction::triggered, this, [this] { Manual1Click(); });
    connectGuarded(Sobre1, &QAction::triggered, this, [this] { Sobre1Click(); });
}

// Needs ToolBar1 to exist, as it is the button's parent. The key in a caption is plain text; the
// shortcut itself belongs to the matching menu action, so a changed key must be changed in both
// places.
QToolButton *TForm1::addToolButton(const QString &caption, const QString &icon, bool enabled)
{
    auto *button = new QToolButton(ToolBar1);
    button->setText(caption);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // 90 wide, or wider where the font installed needs it to show the whole caption.
    button->setFixedHeight(52);
    button->setMinimumWidth(90);
    button->setEnabled(enabled);
    ToolBar1->addWidget(button);
    return button;
}

void TForm1::createToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolButton1 = addToolButton(QStringLiteral("Usuários (F5)"),
                                QStringLiteral(":/icons/usuarios.png"), false);
    ToolButton3 = addToolButton(QStringLiteral("Pacientes (F7)"),
                                QStringLiteral(":/icons/pacientes.png"), false);
    ToolBar1->addSeparator();
    ToolButton5 = addToolButton(QStringLiteral("Consultas (F8)"),
                                QStringLiteral(":/icons/consultas.png"), false);
    ToolButton9 =
        addToolButton(QStringLiteral("Agenda (F4)"), QStringLiteral(":/icons/agenda.png"), false);
    ToolBar1->addSeparator();
    // The one button enabled from the start, since a login is what opens up the others. FormShow
    // turns it off while the first-run setup is pending.
    ToolButton7 = addToolButton(QStringLiteral("Login/Logoff (F3)"),
                                QStringLiteral(":/icons/login.png"), true);

    connectGuarded(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connectGuarded(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    connectGuarded(ToolButton5, &QToolButton::clicked, this, [this] { ToolButton5Click(); });
    connectGuarded(ToolButton7, &QToolButton::clicked, this, [this] { ToolButton7Click(); });
    // The agenda button has no handler of its own and calls the menu entry's directly.
    connectGuarded(ToolButton9, &QToolButton::clicked, this, [this] { Agenda1Click(); });
}

QString TForm1::statusText() const
{
    return m_statusPanel->text();
}

void TForm1::setStatusText(const QString &text)
{
    m_statusPanel->setText(text);
}

// Show events can come more than once in a window's life, for example after it was minimized, so
// m_shown limits the start-up step to the first.
void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    // Set before FormShow runs: the login opened there is modal, and a show event arriving
    // meanwhile would otherwise open a second one. It also means that a FormShow that raised is
    // not tried again.
    m_shown = true;
    runGuarded([this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // The program ends with this window, even while a window of its own (the first-run window)
    // is still open.
    QCoreApplication::exit(0);
}

// Chooses the first step by SetupFlag. With 0 it goes straight to the login. With 1 and a server
// register already set up, it clears the flag and goes to the login. With 1 otherwise, it disables
// both login commands and shows the first-run window.
void TForm1::FormShow()
{
    setStatusText(LoginPrompt);
    if (SetupFlag == 1 && registerSetUpElsewhere()) {
        // The server's admin has its password already: a new workstation only logs in.
        runGuarded([this] {
            // Written before the flag is cleared: if the write raises, SetupFlag stays 1 and the
            // first-run window opens below.
            TForm26::writeFinishedSetup();
            SetupFlag = 0;
        });
    }
    // Tested again because the block above may just have cleared it.
    if (SetupFlag == 1) {
        ToolButton7->setEnabled(false);
        Trocar1->setEnabled(false);
        showSingleWindow(SingleWindow::FirstRun);
        return;
    }
    showLoginWindow();
}

bool TForm1::registerSetUpElsewhere()
{
    // Without the data module (a main window shown alone) there is no register to ask.
    bool setUp = false;
    // A query that raises leaves setUp false, so a register that cannot be asked counts as not set
    // up and the first-run path is taken.
    if (Dm2)
        runGuarded([&setUp] { setUp = serverRegisterSetUp(Dm2->ADOConnection1); });
    return setUp;
}

void TForm1::showLoginWindow()
{
    // Every login is done in a new window; creating it disables the gated commands at once.
    TForm3 login(this, this);
    // The window lives on the stack, so it is destroyed when the modal call returns. Its result is
    // not read here: the login window itself changes the commands of the main window passed to it.
    dialogs().showModal(&login);
}

void TForm1::Trocar1Click()
{
    showLoginWindow();
}

void TForm1::ToolButton7Click()
{
    showLoginWindow();
}

void TForm1::Sair1Click()
{
    // Goes through closeEvent, as the title bar's close button does, so both ways of leaving end
    // the program alike.
    close();
}

void TForm1::Configuraes1Click()
{
    // The window shown is the one that start-up created and registered under this name. A new name
    // used in these handlers therefore needs its entry in the start-up table.
    showSingleWindow(SingleWindow::Backup);
}

void TForm1::Estabelecimento1Click()
{
    showSingleWindow(SingleWindow::Clinic);
}

void TForm1::usuarios1Click()
{
    showSingleWindow(SingleWindow::UserList);
}

void TForm1::ToolButton1Click()
{
    usuarios1Click();
}

void TForm1::Pacientes1Click()
{
    showSingleWindow(SingleWindow::PatientList);
}

void TForm1::ToolButton3Click()
{
    Pacientes1Click();
}

void TForm1::Consultas1Click()
{
    // Consultations are reached through a patient, so this opens the patient picker.
    showSingleWindow(SingleWindow::PatientPicker);
}

void TForm1::ToolButton5Click()
{
    Consultas1Click();
}

void TForm1::Agenda1Click()
{
    showSingleWindow(SingleWindow::Agenda);
}

namespace {
// Each report command previews a new instance, so that it shows the register as it is now; the
// instance and its rows go when the preview closes, and the memory they took goes back to the
// system rather than staying with the program.
template <typename Report> void previewNewInstance(TForm1 *owner, Report *(*newReport)(QObject *))
{
    {
        // The main window is passed as the report's parent, yet the pointer here deletes it first;
        // a deleted QObject leaves its parent's list, so it is not deleted twice. The report is
        // also freed when the preview raises.
        const std::unique_ptr<Report> report(newReport(owner));
        previewReport(*report->QuickRep1, owner);
    }
    // Stands outside the inner block because the report must be destroyed before its memory can be
    // handed back.
    handBackFreedHeap();
}
} // namespace

void TForm1::Clientes1Click()
{
    // The template finds the report type from the factory function's return type, so a new report
    // needs just its factory here and a QuickRep1 member.
    previewNewInstance(this, newPatientListReport);
}

void TForm1::Usurios1Click()
{
    previewNewInstance(this, newUserListReport);
}

void TForm1::MalaDireta1Click()
{
    previewNewInstance(this, newMailingLabelsReport);
}

void TForm1::Consultas2Click()
{
    // Unlike the other report commands, this one opens a registered window and makes no report
    // itself.
    showSingleWindow(SingleWindow::ConsultationReports);
}

// Looks for help/index.html under the program folder and tells two failures apart: a missing file
// asks for a reinstall, while a file that cannot be opened gives its path for use in a browser.
void TForm1::Manual1Click()
{
    const QString manual =
        joinPath(joinPath(ProgramFolder(), QStringLiteral("help")), QStringLiteral("index.html"));
    // Used in the messages alone. On Windows, C:/Clinora/help/index.html is shown with
    // backslashes, while the file calls keep the form with slashes.
    const QString shown = QDir::toNativeSeparators(manual);
    if (!QFileInfo::exists(manual)) {
        dialogs().message(
            QStringLiteral("O manual não foi encontrado em \"%1\". Reinstale o Clinora.")
                .arg(shown));
        return;
    }
    if (!dialogs().openPath(manual))
        dialogs().message(QStringLiteral("Não foi possível abrir o manual: este computador não tem "
                                         "um programa que abra páginas HTML. O manual está em "
                                         "\"%1\"; abra esse arquivo num navegador.")
                              .arg(shown));
}

void TForm1::Sobre1Click()
{
    showSingleWindow(SingleWindow::About);
}

} // namespace clinora
