/*
 * Exercises the way into the program: the login window, the commands it switches on in the main
 * window, the backup reminder, and the first-run window that sets the administrator's password.
 * TestLogin builds the main window and the data module itself for each test and drives the other
 * windows directly, while TestWholeProgramFirstRun goes through Startup as the program does.
 * Message boxes and modal windows are recorded by ScriptedDialogs, which can also answer a modal
 * window through a handler, so nothing waits for a user. Results are read from the commands'
 * states, the status text, Session(), and the files and tables left behind.
 */
#include "backup_job.h"
#include "backup_reminder.h"
#include "clock.h"
#include "config_file.h"
#include "data_module.h"
#include "first_run_window.h"
#include "folders.h"
#include "login_window.h"
#include "main_window.h"
#include "password.h"
#include "session.h"
#include "single_windows.h"
#include "startup.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

/// The gated commands of the main window, menu item and toolbar button together.
struct CommandStates {
    // The tests fill these by position, as in {true, false, false, false, false, true}, so a
    // change of order would compile and alter what each expectation means.
    bool patients, consultations, users, clinic, userReport, login;
    bool operator==(const CommandStates &) const = default;
};

namespace QTest {
// Lets QCOMPARE show both sets of states when they differ. Qt Test releases the result with
// delete[], so it has to be a copy made by qstrdup and not a pointer into the temporary byte
// array.
template <> char *toString(const CommandStates &s)
{
    return qstrdup(QString("patients=%1 consultations=%2 users=%3 clinic=%4 report=%5 login=%6")
                       .arg(s.patients)
                       .arg(s.consultations)
                       .arg(s.users)
                       .arg(s.clinic)
                       .arg(s.userReport)
                       .arg(s.login)
                       .toLatin1());
}
} // namespace QTest

class TestLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<TForm1> m_main;
    // The hashes are made once in initTestCase and written into each new database by init. Argon2
    // is slow by design, so hashing for each test would add up.
    QString m_adminHash;
    QString m_brunoHash;

    // Reads the six gated commands from the main window. Two of them, clinic and userReport, are
    // read from the menu item alone.
    CommandStates states() const
    {
        const TForm1 &f = *m_main;
        // A command's menu item and toolbar button must agree. A disagreement ends the program,
        // since no single value could then describe the command.
        auto both = [](QAction *item, QToolButton *button) {
            if (item->isEnabled() != button->isEnabled())
                qFatal("menu item and toolbar button disagree");
            return item->isEnabled();
        };
        return {both(f.Pacientes1, f.ToolButton3), both(f.Consultas1, f.ToolButton5),
                both(f.usuarios1, f.ToolButton1),  f.Estabelecimento1->isEnabled(),
                f.Usurios1->isEnabled(),           both(f.Trocar1, f.ToolButton7)};
    }

    // Logs in without a click or a key press and tells whether it worked. A failed attempt leaves
    // its message among the recorded dialogs, so tests that count messages have to allow for it.
    bool login(TForm3 &window, const QString &name, const QString &password)
    {
        window.Edit1->setText(name);
        window.MaskEdit1->setText(password);
        window.Fazlogin();
        return window.loggedIn();
    }

private slots:
    void initTestCase()
    {
        m_adminHash = makeStoredPassword("Adm#2026");
        m_brunoHash = makeStoredPassword("b");
    }
    // Sets up a register with a user for each case: admin with a hashed password, ana with one in
    // plain text and level 0, bruno with a hashed one and level 2. Their codes follow the order of
    // insertion, 1, 2 and 3, and the data rows rely on that.
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // "0" is the state after a finished first run. The first-run tests overwrite it with "1".
        m_folder->writeFile("setup.cfg", "0\r\n");
        m_folder->exec(
            QString("UPDATE Usuarios SET senha = '%1' WHERE nome = 'admin'").arg(m_adminHash));
        m_folder->exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('ana', 'abc', 0)");
        m_folder->exec(
            QString("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('bruno', '%1', 2)")
                .arg(m_brunoHash));
        // The file's integer columns take any text; the server's take numbers only.
        if (!m_folder->onServer())
            m_folder->exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('torto', 'x', 'um')");
        m_main = std::make_unique<TForm1>("/opt/clinora", m_folder->path());
        m_dm = std::make_unique<TDm2>();
        // Dm2 borrows the module from m_dm, and has to point to this test's module before a login
        // window reads users.
        Dm2 = m_dm.get();
    }
    // The main window goes first, taking the windows parented to it along, while the data module
    // and the database they may use are still there.
    void cleanup()
    {
        m_main.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void creatingALoginWindowDisablesGatedCommands()
    {
        // Switches a command on and changes the status text beforehand, so the checks below show
        // that creating the login window resets both. Otherwise they could pass on the initial
        // state.
        m_main->Usurios1->setEnabled(true);
        m_main->setStatusText("x");
        TForm3 window(m_main.get(), m_main.get());
        QCOMPARE(states(), (CommandStates{false, false, false, false, false, true}));
        QCOMPARE(m_main->statusText(), QString("FAVOR EFETUAR O LOGIN PARA UTILIZAR O APLICATIVO"));
        QCOMPARE(window.windowTitle(), QString("Clinora - ACESSO AO SISTEMA"));
        QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
        window.MaskEdit1->setText("abc");
        QCOMPARE(window.MaskEdit1->displayText(), QString("***"));
        QCOMPARE(window.BitBtn1->text(), QString("&LOGIN"));
        // Nothing but a successful login closes it.
        window.show();
        // On a QDialog, reject() is what Esc leads to and close() is what the window manager asks
        // for. Neither may hide the window.
        window.reject();
        window.close();
        QVERIFY(window.isVisible());
    }

    // The names are typed in a different case from the stored ones in two rows, "ADMIN" and
    // "Bruno", and must still be found. The code column is the record's number from init.
    void administratorAndOrdinaryUsers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("code");
        QTest::newRow("admin in capitals") << "ADMIN"
                                           << "Adm#2026" << true << 1;
        QTest::newRow("level 0, legacy") << "ana"
                                         << "abc" << false << 2;
        QTest::newRow("level 2") << "Bruno"
                                 << "b" << false << 3;
    }
    void administratorAndOrdinaryUsers()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, administrator);
        QFETCH(int, code);
        TForm3 window(m_main.get(), m_main.get());
        QVERIFY(login(window, name, password));
        // Patients and the login command are on for everyone, and the other four follow the
        // administrator's right.
        QCOMPARE(states(), (CommandStates{true, administrator, administrator, administrator,
                                          administrator, true}));
        // Reads the name as stored, because the status text and the session must show that
        // spelling and not the typed one: "ADMIN" gives "admin".
        const QString stored =
            m_folder->scalar(QString("SELECT nome FROM Usuarios WHERE cod = %1").arg(code));
        QCOMPARE(m_main->statusText(), "Sistema liberado! Logado como: " + stored);
        QCOMPARE(Session().CurrentUserCode, code);
        QCOMPARE(Session().CurrentUserName, stored);
        QCOMPARE(Session().CurrentUserIsAdmin, administrator);
        QVERIFY(m_globals->dialogs().shown().isEmpty());
    }

    // After an administrator's login a reminder appears when the last backup is more than a
    // week old or was never made; it is not modal, so work goes on.
    void administratorIsRemindedOfAnOldBackup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // -1 means that no backup was recorded at all.
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("reminded");
        QTest::newRow("never backed up") << "admin"
                                         << "Adm#2026" << -1 << true;
        QTest::newRow("eight days ago") << "admin"
                                        << "Adm#2026" << 8 << true;
        QTest::newRow("yesterday") << "admin"
                                   << "Adm#2026" << 1 << false;
        QTest::newRow("ordinary user, never") << "ana"
                                              << "abc" << -1 << false;
    }
    void administratorIsRemindedOfAnOldBackup()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, daysAgo);
        QFETCH(bool, reminded);
        const QDateTime now(QDate(2016, 2, 14), QTime(9, 5));
        // The check takes the captured moment for a local; moving it would spoil the next call.
        setClock([now] { return now; }); // NOLINT(performance-no-automatic-move)
        // Recorded before the login, which is when the age is checked. With 8 days the backup is
        // dated 6 February 2016, against a clock at 14 February.
        if (daysAgo >= 0)
            recordBackup(m_folder->path(), {now.addDays(-daysAgo), "/media/pendrive/b.zip", 10});
        TForm3 window(m_main.get(), m_main.get());
        QVERIFY(login(window, name, password));
        // The reminder is a child of the main window and is not a scripted dialog, so it is looked
        // for there and the list of dialogs stays empty.
        const QList<BackupReminder *> reminders = m_main->findChildren<BackupReminder *>();
        QCOMPARE(reminders.size(), reminded ? 1 : 0);
        QVERIFY(m_globals->dialogs().shown().isEmpty());
        if (!reminded)
            return;
        BackupReminder *reminder = reminders[0];
        QVERIFY(reminder->isVisible());
        QVERIFY(!reminder->isModal());
        // The rows that expect a reminder are those with -1 and 8, so these two texts cover them.
        // A new row with another age needs its own text.
        QVERIFY(reminder->Label1->text().contains(daysAgo < 0 ? "Nenhum backup" : "há 8 dias"));
        QVERIFY(m_main->isEnabled());
        // Logging in again does not pile reminders up.
        TForm3 again(m_main.get(), m_main.get());
        QVERIFY(login(again, name, password));
        QCOMPARE(m_main->findChildren<BackupReminder *>().size(), 1);
    }

    // Each row is a login that must fail with exactly one dialog. The dialog's kind travels as an
    // int and is cast back to Kind in the test.
    void failuresLeaveTheWindowOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << "carla"
                                 << "x" << int(Kind::Message) << "Usuário não encontrado!";
        // Differs from the right password in the case of its first letter alone.
        QTest::newRow("wrong") << "admin"
                               << "adm#2026" << int(Kind::Message)
                               << "Senha INCORRETA! Tente novamente";
        QTest::newRow("legacy in other case")
            << "ana"
            << "ABC" << int(Kind::Message) << "Senha INCORRETA! Tente novamente";
        QTest::newRow("empty password")
            << "admin"
            << "" << int(Kind::Message) << "Senha INCORRETA! Tente novamente";
        // The password is right but the level, "um", cannot be read as a number. This comes out as
        // an error dialog and not as a login message, and it must not let the user in with some
        // default level.
        QTest::newRow("level not a number")
            << "torto"
            << "x" << int(Kind::Error) << "'um' is not a valid integer value";
    }
    void failuresLeaveTheWindowOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // init does not insert this user on a server, so the row would fail with "not found"
        // there.
        if (name == "torto" && m_folder->onServer())
            QSKIP("a server's integer column holds no text");
        TForm3 window(m_main.get(), m_main.get());
        window.Edit1->setText(name);
        window.MaskEdit1->setText(password);
        // Clicks the real button, which covers its connection to the login code as well.
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QVERIFY(!window.loggedIn());
        QCOMPARE(m_globals->dialogs().texts(Kind(kind)), QStringList{message});
        QCOMPARE(states(), (CommandStates{false, false, false, false, false, true}));
        // Code 0 means nobody is logged in. The typed name stays in its field, so the user can
        // correct it instead of starting again.
        QCOMPARE(Session().CurrentUserCode, 0);
        QCOMPARE(window.Edit1->text(), name);
    }

    // The password is still empty at the first Enter, so the wrong-password message is the proof
    // that the key started a login from the name field.
    void enterInEitherFieldLogsIn()
    {
        TForm3 window(m_main.get(), m_main.get());
        window.Edit1->setText("admin");
        QTest::keyClick(window.Edit1, Qt::Key_Return);
        QCOMPARE(m_globals->dialogs().texts(Kind::Message),
                 QStringList{"Senha INCORRETA! Tente novamente"});
        window.MaskEdit1->setText("Adm#2026");
        QTest::keyClick(window.MaskEdit1, Qt::Key_Return);
        QVERIFY(window.loggedIn());
        // Still the one message from the first attempt: the second went through silently.
        QCOMPARE(m_globals->dialogs().texts(Kind::Message).size(), 1);
    }

    // The first login with a plain text password replaces it in the table with an Argon2 hash. The
    // second login is then checked against that hash, so both ways of checking are covered.
    void legacyPasswordIsUpgradedAndStillWorks()
    {
        {
            TForm3 window(m_main.get(), m_main.get());
            QVERIFY(login(window, "ana", "abc"));
        }
        const QString stored = m_folder->scalar("SELECT senha FROM Usuarios WHERE nome = 'ana'");
        QVERIFY(stored.startsWith("$argon2id$"));
        TForm3 again(m_main.get(), m_main.get());
        QVERIFY(login(again, "ana", "abc"));
    }

    // Rights must not carry over from one user to the next. Opening the login window already
    // switches off what the administrator had, and ana then gets back no more than her own
    // commands.
    void ordinaryLoginAfterAdministratorKeepsAdminCommandsOff()
    {
        TForm3 first(m_main.get(), m_main.get());
        QVERIFY(login(first, "admin", "Adm#2026"));
        m_main->Trocar1->trigger(); // a new login window, answered by nobody
        QCOMPARE(states(), (CommandStates{false, false, false, false, false, true}));
        TForm3 second(m_main.get(), m_main.get());
        QVERIFY(login(second, "ana", "abc"));
        QCOMPARE(states(), (CommandStates{true, false, false, false, false, true}));
        QCOMPARE(Session().CurrentUserName, QString("ana"));
    }

    void altF4IsSwallowedEverywhere()
    {
        TForm3 window(m_main.get(), m_main.get());
        m_main->show();
        window.show();
        QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(m_main.get(), Qt::Key_F4, Qt::AltModifier);
        // A plain widget with no tie to the program's windows. It shows that the key is caught for
        // the whole application and not window by window.
        QWidget other;
        other.show();
        QTest::keyClick(&other, Qt::Key_F4, Qt::AltModifier);
        QCOMPARE(m_globals->dialogs().texts(Kind::Message),
                 QStringList(3, "Tecla ALT+F4 foi bloqueada pelo administrador."));
        QVERIFY(window.isVisible() && m_main->isVisible() && other.isVisible());
        // The main window's close box still ends the program.
        QVERIFY(m_main->close());
    }

    // With no password typed the button does nothing: setup.cfg still holds "1", no logo file
    // appears and no message is shown.
    void firstRunWithEmptyPasswordChangesNothing()
    {
        m_folder->writeFile("setup.cfg", "1\r\n");
        TForm26 firstRun(m_main.get());
        firstRun.EditSenha->setText("ab");
        QCOMPARE(firstRun.EditSenha->displayText(), QString("**"));
        firstRun.EditSenha->clear();
        firstRun.Button1Click();
        QCOMPARE(m_folder->readFile("setup.cfg"), QByteArray("1\r\n"));
        QVERIFY(!QFile::exists(m_folder->file("logo.cfg")));
        QVERIFY(m_globals->dialogs().shown().isEmpty());
    }

    void firstRunSetsThePasswordAndHandsOverToLogin()
    {
        // A fresh register: the installer's locked admin is its only user.
        m_folder->exec("DELETE FROM Usuarios WHERE nome <> 'admin'");
        // Here admin has the locked password, which the first run may replace. In the server test
        // below he has a real one, which it must keep.
        m_folder->exec(
            QString("UPDATE Usuarios SET senha = '%1' WHERE nome = 'admin'").arg(lockedPassword()));
        m_folder->writeFile("setup.cfg", "1\r\n");
        setProgramFolder("/opt/clinora");
        TForm26 firstRun(m_main.get());
        firstRun.show();
        // Set before the click, because the login window opens as a modal dialog inside
        // Button1Click. The handler answers it with the new password, so the login can succeed
        // only if that password was already saved.
        m_globals->dialogs().onModal([this](QDialog *dialog) {
            auto *window = qobject_cast<TForm3 *>(dialog);
            return login(*window, "admin", "Nova senha") ? 1 : 0;
        });
        firstRun.EditSenha->setText("Nova senha");
        firstRun.Button1Click();
        QCOMPARE(m_folder->readFile("setup.cfg"), QByteArray("0\r\n"));
        // The path is the program folder set above with the picture's name added.
        QCOMPARE(m_folder->readFile("logo.cfg"), QByteArray("/opt/clinora/medicina.jpg\r\n"));
        QCOMPARE(m_globals->dialogs().texts(Kind::Information),
                 QStringList{"Software configurado com êxito!\r\nPara logar pela primeira vez "
                             "use:\r\n LOGIN: admin"});
        QCOMPARE(m_globals->dialogs().texts(Kind::Modal), QStringList{"clinora::TForm3"});
        QVERIFY(!firstRun.isVisible());
        QCOMPARE(Session().CurrentUserName, QString("admin"));
        const QString stored = m_folder->scalar("SELECT senha FROM Usuarios WHERE nome = 'admin'");
        // Checks both sides: the new password opens the account, and another one does not.
        QVERIFY(checkPassword("Nova senha", stored).matches);
        QVERIFY(!checkPassword("Adm#2026", stored).matches);
    }

    /// Enter in the password box goes on as "Avançar" does.
    void enterInTheFirstRunPasswordGoesOn()
    {
        m_folder->writeFile("setup.cfg", "1\r\n");
        TForm26 firstRun(m_main.get());
        firstRun.show();
        // The typed keys go to the field that has the focus in real use, so the window must be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&firstRun));
        // Leaves the login unanswered. The setup must count as finished all the same, as the "0"
        // in setup.cfg shows.
        m_globals->dialogs().onModal([](QDialog *) { return 0; });
        firstRun.EditSenha->setFocus();
        QTest::keyClicks(firstRun.EditSenha, "Nova senha");
        QTest::keyClick(firstRun.EditSenha, Qt::Key_Return);
        QCOMPARE(m_folder->readFile("setup.cfg"), QByteArray("0\r\n"));
        QCOMPARE(m_globals->dialogs().texts(Kind::Modal), QStringList{"clinora::TForm3"});
    }

    // A first-run window opened on a new workstation before another one set the server's
    // register up: the admin password set there stays.
    void firstRunOnAServerSetUpElsewhereKeepsItsPassword()
    {
        if (!m_folder->onServer())
            QSKIP("the file's register belongs to its data folder alone");
        // The local file says the first run is still to be done, while the register on the server
        // already has the administrator's password written by init.
        m_folder->writeFile("setup.cfg", "1\r\n");
        setProgramFolder("/opt/clinora");
        TForm26 firstRun(m_main.get());
        firstRun.show();
        // Logs in with the password set earlier. The one typed into the first-run window was not
        // stored.
        m_globals->dialogs().onModal([this](QDialog *dialog) {
            auto *window = qobject_cast<TForm3 *>(dialog);
            return login(*window, "admin", "Adm#2026") ? 1 : 0;
        });
        firstRun.EditSenha->setText("Nova senha");
        firstRun.Button1Click();
        // The stored text must be the very same hash. The workstation's own two files are still
        // written, since they belong to this computer and not to the server.
        QCOMPARE(m_folder->scalar("SELECT senha FROM Usuarios WHERE nome = 'admin'"), m_adminHash);
        QCOMPARE(m_folder->readFile("setup.cfg"), QByteArray("0\r\n"));
        QCOMPARE(m_folder->readFile("logo.cfg"), QByteArray("/opt/clinora/medicina.jpg\r\n"));
        const QStringList told = m_globals->dialogs().texts(Kind::Information);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains("já foi configurado em outro computador"), qPrintable(told[0]));
        QCOMPARE(Session().CurrentUserName, QString("admin"));
        QVERIFY(!firstRun.isVisible());
    }

    // With no admin record there is nothing to give the password to. The error must come before
    // either file is written, and the window stays open with setup.cfg still at "1".
    void firstRunWithoutAdminWritesNothing()
    {
        m_folder->writeFile("setup.cfg", "1\r\n");
        m_folder->exec("DELETE FROM Usuarios");
        TForm26 firstRun(m_main.get());
        firstRun.show();
        firstRun.EditSenha->setText("x");
        firstRun.Button1->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Error).size(), 1);
        QVERIFY(m_globals->dialogs().texts(Kind::Error).first().contains("admin"));
        QCOMPARE(m_folder->readFile("setup.cfg"), QByteArray("1\r\n"));
        QVERIFY(!QFile::exists(m_folder->file("logo.cfg")));
        QVERIFY(firstRun.isVisible());
    }
};

/// A fresh installation, first run, then the administrator logs in.
class TestWholeProgramFirstRun : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    void freshInstallationToAdministrator()
    {
        // The order of these three matters: they are destroyed in reverse, so the program's
        // windows go first, while the dialogs and the data folder they use still exist.
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        Startup startup("/opt/clinora", folder.path());
        TForm1 *main = startup.Form1();
        QVERIFY(!main->Pacientes1->isEnabled());
        main->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY(startup.Form26()->isVisible());
        // Until the first run is finished there is no password to log in with, so the login
        // command is off and F3 must not open a login window either.
        QVERIFY(!main->Trocar1->isEnabled() && !main->ToolButton7->isEnabled());
        QTest::keyClick(main, Qt::Key_F3);
        QCOMPARE(dialogs.texts(Kind::Modal), QStringList());
        // Ordinary commands work meanwhile.
        main->Sobre1->trigger();
        QVERIFY(singleWindow(SingleWindow::About)->isVisible());

        // Tries twice in the same window, first with an empty password and then with the new one.
        // The result passed back is the one the successful login left in the dialog.
        dialogs.onModal([](QDialog *dialog) {
            auto *login = qobject_cast<TForm3 *>(dialog);
            login->Edit1->setText("admin");
            login->MaskEdit1->setText("");
            login->Fazlogin(); // an empty password never opens admin
            login->MaskEdit1->setText("primeira");
            login->Fazlogin();
            return login->result();
        });
        startup.Form26()->EditSenha->setText("primeira");
        // This one click runs the whole chain before it returns: the password is saved, the login
        // window opens and the handler above answers it. The checks below need no waiting for that
        // reason.
        QTest::mouseClick(startup.Form26()->Button1, Qt::LeftButton);
        QVERIFY(!startup.Form26()->isVisible());
        // One message, from the empty attempt, so the second attempt was accepted without any.
        QCOMPARE(dialogs.texts(Kind::Message), QStringList{"Senha INCORRETA! Tente novamente"});
        QCOMPARE(main->statusText(), QString("Sistema liberado! Logado como: admin"));
        QVERIFY(main->Pacientes1->isEnabled() && main->Consultas1->isEnabled() &&
                main->usuarios1->isEnabled() && main->Estabelecimento1->isEnabled() &&
                main->Trocar1->isEnabled() && main->ToolButton7->isEnabled());
        QCOMPARE(readConfigLine(folder.file("setup.cfg")), QString("0"));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestLogin login;
    TestWholeProgramFirstRun whole;
    // The single | evaluates both sides, so the second class runs even when the first has
    // failures, which || would prevent. qExec returns the number of failures, and the result is
    // zero only if both had none. The language does not fix which side runs first, so neither
    // class may depend on the other.
    return QTest::qExec(&login, argc, argv) | QTest::qExec(&whole, argc, argv);
}

#include "test_login.moc"
