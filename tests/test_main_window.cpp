/*
 * Runs the main window and the program's start-up under Qt Test, against a throwaway data folder
 * and with message boxes, file dialogs and modal windows replaced by scripted ones. A test first
 * puts files and rows into the folder, then builds either TForm1 alone or a Startup that creates
 * all the registered windows, triggers commands, and compares what was shown and what was written.
 * The order matters: setup.cfg is read while the form is being constructed, and a dialog can only
 * be recorded if the ScriptedDialogs object already exists. Several tests branch on
 * folder.onServer(), because the data may live in a local med.mdb or in a server database. Two
 * tests also kill a helper process halfway and check that the next start tidies up.
 */
#include "about_box.h"
#include "consultation_window.h"
#include "data_folder_setup.h"
#include "data_module.h"
#include "database_location.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_memo.h"
#include "exam_window.h"
#include "first_run_window.h"
#include "folders.h"
#include "login_window.h"
#include "mailing_labels_report.h"
#include "main_window.h"
#include "patient_list_report.h"
#include "patient_picker.h"
#include "session.h"
#include "single_windows.h"
#include "sqlite_fixtures.h"
#include "startup.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "user_list_report.h"
#include "zip_fixtures.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

// A slot ending in _data fills a table, and the slot with the same name without that ending runs
// once per row. QCOMPARE and QVERIFY return from the function on failure, so the later steps of a
// test may rely on the earlier checks having passed.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    // Qt Test calls this before every test function and every data row, so state kept in globals
    // starts afresh each time. The optional lets the object be built and destroyed around a test
    // instead of living as long as the test class.
    void init() { m_globals.emplace(); }
    // Runs even after a failed check, and after the test's locals are gone, so forms and folders
    // are destroyed while the globals still exist.
    void cleanup() { m_globals.reset(); }
    // Up to show(), the checks see the window as its constructor leaves it, before anyone has
    // logged in.
    void menuAsDesigned()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        TForm1 form(QStringLiteral("/opt/clinora"), folder.path());
        QCOMPARE(form.windowTitle(), QStringLiteral("Clinora"));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(192, 220, 192));
        QStringList menus;
        // Comparing whole lists fixes the order and the number of the menus as well as their
        // captions.
        for (QAction *action : form.menuBar()->actions())
            menus.append(action->text());
        QCOMPARE(menus,
                 (QStringList{"&Arquivo", "&Ferramentas", "&Cadastros", "&Relatórios", "Aj&uda"}));
        // An empty key is compared too, so a command listed with {} must have no shortcut at all.
        struct Command {
            QAction *action;
            const char *caption;
            bool enabled;
            QKeySequence key;
        };
        // Three captions occur twice, so rows are identified by action and not by text. In those
        // pairs the command with a function key starts disabled and its namesake without a key
        // starts enabled: Pacientes1 has F7 and is off, Clientes1 has none and is on.
        const QList<Command> commands = {
            {form.Trocar1, "&Fazer Login / Logoff", true, QKeySequence(Qt::Key_F3)},
            {form.Sair1, "&Sair", true, {}},
            {form.Configuraes1, "&Backup e Restauração", true, {}},
            {form.Estabelecimento1, "&Clínica", false, {}},
            {form.usuarios1, "&Usuários", false, QKeySequence(Qt::Key_F5)},
            {form.Pacientes1, "&Pacientes", false, QKeySequence(Qt::Key_F7)},
            {form.Consultas1, "&Consultas", false, QKeySequence(Qt::Key_F8)},
            {form.Clientes1, "&Pacientes", true, {}},
            {form.Usurios1, "&Usuários", true, {}},
            {form.Consultas2, "&Consultas", true, {}},
            {form.MalaDireta1, "&Mala Direta", true, {}},
            {form.Manual1, "&Manual", true, {}},
            {form.Sobre1, "&Sobre", true, {}},
        };
        for (const Command &command : commands) {
            // The captions hold accented letters in plain char strings, which have to be decoded
            // as UTF-8 to match.
            QCOMPARE(command.action->text(), QString::fromUtf8(command.caption));
            QCOMPARE(command.action->isEnabled(), command.enabled);
            QCOMPARE(command.action->shortcut(), command.key);
        }
        QCOMPARE(form.ToolButton1->text(), QStringLiteral("Usuários (F5)"));
        QCOMPARE(form.ToolButton3->text(), QStringLiteral("Pacientes (F7)"));
        QCOMPARE(form.ToolButton5->text(), QStringLiteral("Consultas (F8)"));
        QCOMPARE(form.ToolButton7->text(), QStringLiteral("Login/Logoff (F3)"));
        QVERIFY(!form.ToolButton1->isEnabled() && !form.ToolButton3->isEnabled() &&
                !form.ToolButton5->isEnabled() && form.ToolButton7->isEnabled());
        QVERIFY(!form.ToolButton1->icon().isNull());
        // The fixture's own setup.cfg is readable, so construction must not have reported
        // anything.
        QVERIFY(dialogs.shown().isEmpty());
        form.show(); // lays the toolbar out
        for (QToolButton *button :
             {form.ToolButton1, form.ToolButton3, form.ToolButton5, form.ToolButton7}) {
            QCOMPARE(button->height(), 52);
            QVERIFY(button->width() >= 90);
            // The 90 pixels are a minimum and not a fixed width: a caption that needs more must
            // widen its button, or it would be cut off.
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
    }

    void creationRecordsFoldersAndReadsSetupFlag_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<int>("flag");
        QTest::newRow("pending") << QByteArray("1\r\n") << 1;
        // Only the first line counts: "1" followed by "0" still gives 1.
        QTest::newRow("two lines") << QByteArray("1\r\n0\r\n") << 1;
        QTest::newRow("done") << QByteArray("0\r\n") << 0;
        QTest::newRow("two") << QByteArray("2\r\n") << 2;
        // Together with the row for 2, this shows that the number is kept as read, sign included,
        // and not reduced to true or false.
        QTest::newRow("minus one") << QByteArray("-1\r\n") << -1;
    }
    void creationRecordsFoldersAndReadsSetupFlag()
    {
        QFETCH(QByteArray, setup);
        QFETCH(int, flag);
        TestDataFolder folder;
        // Has to come before the form is built, since the constructor reads the file.
        folder.writeFile(QStringLiteral("setup.cfg"), setup);
        ScriptedDialogs dialogs;
        TForm1 form(QStringLiteral("/opt/clinora"), folder.path());
        QCOMPARE(form.SetupFlag, flag);
        // The constructor also stores its two arguments where ProgramFolder() and DataFolder()
        // find them, so other code can ask for the folders without having the form.
        QCOMPARE(ProgramFolder(), QStringLiteral("/opt/clinora"));
        QCOMPARE(DataFolder(), folder.path());
        QVERIFY(dialogs.shown().isEmpty());
    }

    void badSetupFileIsReportedAndStartUpGoesOn_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("message");
        // An empty byte array stands for "no file at all". A file without a number is therefore
        // written as a bare line end, which is what makes the next row a different case.
        QTest::newRow("missing") << QByteArray() << QStringLiteral("File not found");
        QTest::newRow("empty") << QByteArray("\r\n")
                               << QStringLiteral("'' is not a valid integer value");
        QTest::newRow("text") << QByteArray("um\r\n")
                              << QStringLiteral("'um' is not a valid integer value");
    }
    void badSetupFileIsReportedAndStartUpGoesOn()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, message);
        TestDataFolder folder;
        // The folder comes with a setup.cfg of its own, so the missing case has to delete it.
        if (setup.isEmpty())
            QFile::remove(folder.file(QStringLiteral("setup.cfg")));
        else
            folder.writeFile(QStringLiteral("setup.cfg"), setup);
        ScriptedDialogs dialogs;
        TForm1 form(QStringLiteral("/opt/clinora"), folder.path());
        // After a failed read the flag is 0, the same value a finished setup gives, so the form
        // does not take a damaged file for a pending first run.
        QCOMPARE(form.SetupFlag, 0);
        // Comparing the full list also proves that the problem is reported exactly once.
        QCOMPARE(dialogs.texts(Kind::Error), QStringList{message});
    }

    void firstRunPendingDisablesLoginAndShowsFirstRunWindow_data()
    {
        QTest::addColumn<bool>("adminPasswordSet");
        QTest::newRow("fresh register") << false;
        QTest::newRow("admin's password set") << true;
    }
    // A fresh register opens the first-run window. A password already set in a local database
    // still does, because that alone does not count as set up. The same password on a server skips
    // the first run and goes on to the login.
    void firstRunPendingDisablesLoginAndShowsFirstRunWindow()
    {
        QFETCH(bool, adminPasswordSet);
        TestDataFolder folder;
        if (adminPasswordSet)
            folder.exec("UPDATE Usuarios SET senha = 'Adm#2026' WHERE nome = 'admin'");
        // Only a server's register may have been set up by another workstation.
        const bool setUp = adminPasswordSet && folder.onServer();
        ScriptedDialogs dialogs;
        TForm1 form(QStringLiteral("/opt/clinora"), folder.path());
        TDm2 dm;
        // The global points at a local object here, so it is valid only until this test returns.
        Dm2 = &dm;
        // A bare widget takes the place of the real first-run window. FormShow() finds it through
        // the register of single windows, and its visibility tells whether it was opened.
        QWidget firstRun;
        registerSingleWindow(SingleWindow::FirstRun, &firstRun);
        // Called directly, so the showing logic runs without the main window itself being put on
        // the screen.
        form.FormShow();
        QCOMPARE(form.statusText(),
                 QStringLiteral("FAVOR EFETUAR O LOGIN PARA UTILIZAR O APLICATIVO"));
        QCOMPARE(firstRun.isVisible(), !setUp);
        // A new workstation on a server set up elsewhere goes straight to the login.
        QCOMPARE(dialogs.texts(Kind::Modal),
                 setUp ? QStringList{"clinora::TForm3"} : QStringList());
        // The fixture starts with the flag at 1. It becomes 0 only when the server was already set
        // up; otherwise it stays 1 and the first run remains pending.
        QCOMPARE(folder.readFile("setup.cfg"), QByteArray(setUp ? "0\r\n" : "1\r\n"));
        // Skipping the first run means that FormShow() itself has to write the logo setting,
        // pointing at the picture in the program folder.
        QCOMPARE(QFile::exists(folder.file("logo.cfg")), setUp);
        if (setUp)
            QCOMPARE(folder.readFile("logo.cfg"), QByteArray("/opt/clinora/medicina.jpg\r\n"));
        else
            QVERIFY(!form.Trocar1->isEnabled() && !form.ToolButton7->isEnabled());
        // A password that was there before must survive this start in both the local and the
        // server case.
        if (adminPasswordSet)
            QCOMPARE(folder.scalar("SELECT senha FROM Usuarios WHERE nome = 'admin'"),
                     QString("Adm#2026"));
        // These commands stay usable in all the cases, even while the login is disabled.
        QVERIFY(form.Configuraes1->isEnabled() && form.Clientes1->isEnabled() &&
                form.Manual1->isEnabled() && form.Sobre1->isEnabled() && form.Sair1->isEnabled());
    }

    void manualOpensThroughTheDesktopOrSaysWhereItIs_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("opened") << true << true << QString();
        // The %1 is filled in later with the full path of the manual, so the user can find the
        // file by hand.
        QTest::newRow("nothing opens it")
            << true << false
            << "Não foi possível abrir o manual: este computador não tem um programa que abra "
               "páginas HTML. O manual está em \"%1\"; abra esse arquivo num navegador.";
        // Opening is set to succeed here, so the message can only come from the missing file.
        QTest::newRow("not installed")
            << false << true << "O manual não foi encontrado em \"%1\". Reinstale o Clinora.";
    }
    void manualOpensThroughTheDesktopOrSaysWhereItIs()
    {
        QFETCH(bool, installed);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        TestDataFolder folder;
        const QString manual = folder.file("help/index.html");
        if (installed) {
            QVERIFY(QDir(folder.path()).mkdir("help"));
            folder.writeFile("help/index.html", "<html></html>");
        }
        ScriptedDialogs dialogs;
        dialogs.setOpenSucceeds(opens);
        // The data folder also serves as the program folder, so the manual can be put in place
        // without touching a real installation.
        TForm1 form(folder.path(), folder.path());
        form.Manual1->trigger();
        // The request is recorded even when opening fails. Without the file, no attempt to open it
        // may be made.
        QCOMPARE(dialogs.texts(Kind::OpenPath), installed ? QStringList{manual} : QStringList());
        QCOMPARE(dialogs.texts(Kind::Message),
                 message.isEmpty() ? QStringList() : QStringList{message.arg(manual)});
        // Both failures are explained as ordinary messages and not raised as errors.
        QCOMPARE(dialogs.texts(Kind::Error), QStringList());
    }

    void withoutADatabaseTheProgramEndsBeforeShowingAnything()
    {
        TestDataFolder folder;
        // With the first run marked as done, the absent database is the one thing wrong with this
        // folder.
        folder.writeFile("setup.cfg", "0\r\n");
        // On a server the settings are pointed at a database name that does not exist; locally the
        // file is deleted.
        if (folder.onServer())
            folder.writeFile("servidor.cfg",
                             withDatabase(folder.location().server, "nenhum_banco").toUtf8());
        else
            QFile::remove(folder.file("med.mdb"));
        ScriptedDialogs dialogs;
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QCOMPARE(runClinodesk(*app, "/opt/clinora", folder.path()), 1);
        // Reported once, by the data module.
        const QList<ScriptedDialogs::Shown> &shown = dialogs.shown();
        // The size is checked first because the next lines index the list.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Kind::Message);
        QVERIFY(shown[0].text.startsWith("EDatabaseErrorerro gerado, com mensagem: "));
        // SQLite by default creates a missing file when it opens one, so this makes sure that the
        // failed start left no empty database behind for the next start to accept.
        QVERIFY(!QFile::exists(folder.file("med.mdb")));
        // Windows may have been created by now; what counts is that none became visible.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(!window->isVisible());
    }

    // restaura was killed after its commit point, before putting the new database in place: the
    // next start of the main program finishes the restore and says so.
    void restoreCutShortIsFinishedWhenTheProgramStarts()
    {
        TestDataFolder folder;
        if (folder.onServer())
            QSKIP("a check of med.mdb and med.old put in place by the restore tool");
        folder.writeFile("setup.cfg", "0\r\n");
        // Old and new contents differ in both the file and the patient name, so the checks at the
        // end can tell which copy ended up where.
        folder.writeFile("ex/1.pdf", "antigo");
        sqliteExec(folder.file("med.mdb"), "INSERT INTO Pacientes (nome) VALUES ('atual')");
        QTemporaryDir source;
        createDataFolder(source.path());
        sqliteExec(source.filePath("med.mdb"), "INSERT INTO Pacientes (nome) VALUES ('backup')");
        QFile database(source.filePath("med.mdb"));
        QVERIFY(database.open(QIODevice::ReadOnly));
        const QString archive = source.filePath("backup.zip");
        // The archive holds the complete bytes of a second database plus a replacement for the
        // attached file.
        writeZip(archive, {{"med.mdb", database.readAll()}, {"ex/1.pdf", "novo"}});
        QProcess restaura;
        // The tool runs as a separate process because it has to be killed for real, with no chance
        // to run its own clean-up.
        restaura.start(QStringLiteral(BACKUP_TEST_HELPER),
                       {"restore", folder.path(), archive, "3"});
        // The first output is the signal that the tool has reached the point where it is to be
        // stopped.
        QVERIFY(restaura.waitForReadyRead(20000));
        restaura.kill();
        // The process must be gone before Startup touches the same folder, or both could be moving
        // files at once.
        QVERIFY(restaura.waitForFinished(10000));

        ScriptedDialogs dialogs;
        Startup startup("/opt/clinora", folder.path());
        const QStringList told = dialogs.texts(Kind::Information);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains("foi concluída"), qPrintable(told[0]));
        QVERIFY(dialogs.texts(Kind::Error).isEmpty());
        // group_concat joins all the names, so a plain "backup" also proves that the old row was
        // not merged in.
        QCOMPARE(sqliteScalar(folder.file("med.mdb"), "SELECT group_concat(nome) FROM Pacientes"),
                 QString("backup"));
        // The replaced database is kept beside the new one, and so is the old folder of attached
        // files, checked below as ex.old.
        QCOMPARE(sqliteScalar(folder.file("med.old"), "SELECT group_concat(nome) FROM Pacientes"),
                 QString("atual"));
        QCOMPARE(folder.readFile("ex/1.pdf"), QByteArray("novo"));
        QCOMPARE(folder.readFile("ex.old/1.pdf"), QByteArray("antigo"));
        // Names starting with a dot are listed only with QDir::Hidden; without it this check would
        // pass even if work folders were left.
        QCOMPARE(QDir(folder.path()).entryList({".restaura-*"}, QDir::Dirs | QDir::Hidden),
                 QStringList());
    }

    // A backup killed halfway leaves its snapshot of the database and a partial archive: the
    // next start of the main program removes both, and nothing else.
    void startRemovesWhatABackupCutShortLeft_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("archive begun") << "start";
        QTest::newRow("archive half written") << "half";
    }
    void startRemovesWhatABackupCutShortLeft()
    {
        QFETCH(QString, stop);
        TestDataFolder folder;
        if (folder.onServer())
            QSKIP("a check of a backup of med.mdb cut short");
        folder.writeFile("setup.cfg", "0\r\n");
        // Several megabytes that deflate cannot shrink much, so the archive takes a while.
        sqliteExec(folder.file("med.mdb"),
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                   "INSERT INTO Consultas (Anamnese) SELECT hex(randomblob(8000)) FROM n");
        QTemporaryDir destination;
        const QString archive = destination.filePath("medbackup_14022016_0905.zip");
        QProcess backup;
        backup.start(QStringLiteral(BACKUP_TEST_HELPER), {"backup", folder.path(), archive, stop});
        QVERIFY(backup.waitForReadyRead(60000));
        // Confirms that the helper halted at the requested point and did not merely print
        // something else or finish.
        QCOMPARE(backup.readAllStandardOutput().trimmed(), QByteArray("stopped"));
        backup.kill();
        QVERIFY(backup.waitForFinished(10000));
        const QDir data(folder.path());
        // Checked before the start, because the later "nothing left" would mean little if there
        // had never been a snapshot.
        QCOMPARE(data.entryList({".backup-*"}, QDir::Dirs | QDir::Hidden).size(), 1);
        const QStringList partial = QDir(destination.path()).entryList(QDir::Files | QDir::Hidden);
        // Only the "half" row is sure to have a file by now. Its name is the archive's name plus a
        // dot and a further ending.
        if (stop == "half") {
            QCOMPARE(partial.size(), 1);
            QVERIFY(partial[0].startsWith("medbackup_14022016_0905.zip."));
        }
        // Two bystanders that must survive. The text file begins with
        // "medbackup_14022016_0905.zip." just like the partial archive, so a clean-up that deleted
        // by that prefix alone would be caught here.
        QDir(destination.path()).mkdir("outro");
        QFile unrelated(destination.filePath("medbackup_14022016_0905.zip.txt"));
        QVERIFY(unrelated.open(QIODevice::WriteOnly));
        unrelated.close();

        ScriptedDialogs dialogs;
        Startup startup("/opt/clinora", folder.path());
        QVERIFY(dialogs.texts(Kind::Error).isEmpty());
        QCOMPARE(data.entryList({".backup-*"}, QDir::Dirs | QDir::Hidden), QStringList());
        // The list is sorted by name and includes folders and hidden files, so it shows that both
        // the partial archive is gone and the bystanders remain.
        QCOMPARE(QDir(destination.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"medbackup_14022016_0905.zip.txt", "outro"}));
    }

    void reportCommandsPreviewANewInstanceFreedWithItsPreview()
    {
        TestDataFolder folder;
        folder.writeFile("setup.cfg", "0\r\n");
        ScriptedDialogs dialogs;
        Startup startup("/opt/clinora", folder.path());
        startup.Form1()->Clientes1->trigger();
        startup.Form1()->Clientes1->trigger();
        startup.Form1()->MalaDireta1->trigger();
        // trigger() does nothing on a disabled action, so the command is enabled by hand; nobody
        // logs in during this test.
        startup.Form1()->Usurios1->setEnabled(true);
        startup.Form1()->Usurios1->trigger();
        // Two previews of the first report and one of each of the other two.
        QCOMPARE(dialogs.texts(Kind::Modal).size(), 4);
        QCOMPARE(dialogs.texts(Kind::Error), QStringList());
        // Only the instances the start-up created remain.
        QCOMPARE(startup.Form1()->findChildren<TForm17 *>().size(), 1);
        QCOMPARE(startup.Form1()->findChildren<TForm19 *>().size(), 1);
        QCOMPARE(startup.Form1()->findChildren<TForm20 *>().size(), 1);
        // This command differs from the other reports: it shows a registered window that lives as
        // long as the start-up, and not a preview.
        startup.Form1()->Consultas2->trigger();
        QVERIFY(singleWindow(SingleWindow::ConsultationReports)->isVisible());
    }

    void windowCommandsShowTheirWindow()
    {
        TestDataFolder folder;
        folder.writeFile("setup.cfg", "0\r\n");
        ScriptedDialogs dialogs;
        Startup startup("/opt/clinora", folder.path());
        TForm1 &form = *startup.Form1();
        // The class names carry the namespace because that is how the meta-object reports them.
        const QList<QPair<QAction *, QString>> commands{
            {form.usuarios1, "clinora::TForm4"},         {form.Pacientes1, "clinora::TForm8"},
            {form.Estabelecimento1, "clinora::TForm16"}, {form.Configuraes1, "clinora::TForm25"},
            {form.Consultas2, "clinora::TForm21"},
        };
        for (const auto &[action, windowClass] : commands) {
            action->setEnabled(true);
            action->trigger();
            QList<QWidget *> shown;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isVisible())
                    shown.append(window);
            }
            // The main window is never shown here, so the one visible window must be the one just
            // opened. It is hidden again below, so that the next command starts from none.
            QCOMPARE(shown.size(), 1);
            QCOMPARE(QString(shown[0]->metaObject()->className()), windowClass);
            shown[0]->hide();
        }
        // The clinic window reports the logo.cfg that only the first run writes.
        QCOMPARE(dialogs.texts(Kind::Error), QStringList{"File not found"});
    }

    // A consultation through the real program, with every window the start-up creates beside
    // the ones in use: picked, typed, saved, an exam attached and the prescription previewed.
    void wholeConsultationInTheRunningProgram()
    {
        TestDataFolder folder;
        folder.writeFile("setup.cfg", "0\r\n");
        // The counter holds the last number used, so the next locally attached exam should become
        // number 42.
        folder.writeFile("cont.cfg", "41\r\n");
        folder.exec("INSERT INTO Pacientes (nome) VALUES ('Maria da Silva')");
        // The professional who signs the prescription.
        folder.exec("UPDATE Usuarios SET medico = 'Ana Souza', crm = '123456', conselho = 'CRM', "
                    "uf = 'SP' WHERE nome = 'admin'");
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(folder.file("logo.png")));
        QVERIFY(picture.save(folder.file("hemograma.jpg")));
        folder.writeFile("logo.cfg", folder.file("logo.png").toUtf8() + "\r\n");
        ScriptedDialogs dialogs;
        // Queues the answer for the file dialog that opens when the exam is attached.
        dialogs.answerFile(folder.file("hemograma.jpg"));
        Startup startup("/opt/clinora", folder.path());
        // Sets the logged-in user directly, without the login window. The 1 is expected again as
        // Cod_med in the saved consultation.
        Session() = {1, "admin", true};

        QString number;
        // The callback is used for whichever modal window opens. Clicks on the consultation open
        // further modal windows, which come back to this same function while the consultation is
        // still being handled. The report preview matches neither branch and just gets the result
        // 0.
        dialogs.onModal([&](QDialog *window) {
            if (auto *exam = qobject_cast<TForm14 *>(window)) {
                exam->SpeedButton1->click();
                QTest::keyClicks(exam->DBEdit5, "Hemograma");
                exam->BitBtn2->click();
                exam->BitBtn3->click();
            } else if (auto *consultation = qobject_cast<TForm11 *>(window)) {
                QTest::keyClicks(consultation->DBMemo1, "Dipirona");
                consultation->ToolButton1->click();
                // Kept outside the callback because the queries at the end need it to find the
                // saved rows.
                number = consultation->DBEdit1->text();
                consultation->ToolButton3->click();
                consultation->ToolButton4->click();
                consultation->ToolButton5->click();
            }
            return 0;
        });
        startup.Form1()->Consultas1->setEnabled(true);
        startup.Form1()->Consultas1->trigger();
        auto *picker = qobject_cast<TForm10 *>(singleWindow(SingleWindow::PatientPicker));
        QTest::keyClicks(picker->Edit1, "mar");
        // The picker is not modal, so the test drives it from here. The double click opens the
        // consultation, and everything in the callback has run by the time it returns.
        picker->DBGrid1->dblClick();

        // The order is that in which the windows were opened.
        QCOMPARE(dialogs.texts(Kind::Modal), (QStringList{"clinora::TForm11", "clinora::TForm14",
                                                          "clinora::ReportPreviewDialog"}));
        QCOMPARE(dialogs.texts(Kind::Error), QStringList());
        // Joining the columns compares the row in one go. In standard SQL a null in one of them
        // makes the whole result null, so an unset column fails the check too.
        QCOMPARE(folder.scalar("SELECT Cod_pac || '|' || Cod_med || '|' || Prontuario FROM "
                               "Consultas WHERE Numero = " +
                               number),
                 QString("1|1|Dipirona"));
        const QString exam = folder.scalar("SELECT nome || '|' || cod_pront || '|' || arquivo FROM "
                                           "Exames");
        if (folder.onServer()) {
            // The server numbers the exams and keeps their files; this computer's counter stays.
            QCOMPARE(exam, "Hemograma|" + number + "|1.jpg");
            // Comparing the length shows that the picture itself reached the server and not just
            // its name.
            QCOMPARE(folder.scalar("SELECT count(*) FROM arquivos_exames WHERE arquivo = '1.jpg' "
                                   "AND length(conteudo) = " +
                                   QString::number(folder.readFile("hemograma.jpg").size())),
                     "1");
            QCOMPARE(folder.readFile("cont.cfg"), QByteArray("41\r\n"));
            return;
        }
        // 41 plus one, with the ending of the attached file. A local exam stores the full path of
        // the copy, while on a server the bare file name is stored.
        const QString copy = joinPath(joinPath(folder.path(), "ex"), "42.jpg");
        QCOMPARE(exam, "Hemograma|" + number + "|" + copy);
        QVERIFY(QFile::exists(copy));
        QCOMPARE(folder.readFile("cont.cfg"), QByteArray("42\r\n"));
    }

    void startUpCreatesOneAboutBoxShownOnce()
    {
        TestDataFolder folder;
        folder.writeFile(QStringLiteral("setup.cfg"), "0\r\n");
        ScriptedDialogs dialogs;
        Startup startup(QStringLiteral("/opt/clinora"), folder.path());
        startup.Form1()->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(startup.Form1()));
        QVERIFY(startup.Form1()->isMaximized());
        startup.Form1()->Sobre1->trigger();
        // The second trigger must bring back the same window and not create another.
        startup.Form1()->Sobre1->trigger();
        QVERIFY(startup.Form24()->isVisible());
        int aboutBoxes = 0;
        // Goes through all top-level windows, since a second about box would not be reachable
        // through Form24().
        for (QWidget *window : QApplication::topLevelWidgets())
            aboutBoxes += qobject_cast<TForm24 *>(window) && window->isVisible() ? 1 : 0;
        QCOMPARE(aboutBoxes, 1);
        QCOMPARE(startup.Form24()->Label1->text(), QStringLiteral("Clinora v 1.0"));
        startup.Form24()->BitBtn1Click();
        // The box is hidden, not destroyed: it belongs to the start-up and can be shown again.
        QVERIFY(!startup.Form24()->isVisible());
        startup.Form1()->Sair1->trigger();
        QVERIFY(!startup.Form1()->isVisible());
    }

    // A name added for a new window without a row in the start-up's table shows nothing.
    void startUpCreatesAWindowForEveryNameAndTakesThemAway()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        // Declared outside the inner block, whose end destroys the Startup before the last loop
        // runs.
        QList<QWidget *> windows;
        {
            Startup startup("/opt/clinora", folder.path());
            // Runs up to the Count marker, so a newly added name is covered without changing this
            // test.
            for (int name = 0; name < int(SingleWindow::Count); ++name) {
                QWidget *window = singleWindow(SingleWindow(name));
                QVERIFY2(window, qPrintable(QString("no window for name %1").arg(name)));
                // Two names must not share a window.
                QVERIFY(!windows.contains(window));
                QVERIFY(window->isWindow());
                windows.append(window);
            }
        }
        // The register has to be emptied along with the windows, or it would hand out pointers to
        // destroyed ones.
        for (int name = 0; name < int(SingleWindow::Count); ++name)
            QVERIFY(!singleWindow(SingleWindow(name)));
    }

    // The first-run window is a window of its own: the program still ends with the main window.
    void exitEndsTheProgramWhileTheFirstRunWindowIsOpen()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        Startup startup("/opt/clinora", folder.path());
        // The fixture's setup is still pending, so showing the main window also opens the
        // first-run window.
        startup.Form1()->showMaximized();
        QVERIFY(startup.Form26()->isVisible());
        // A zero timer fires once exec() is running. Triggered directly, the exit would come
        // before there was an event loop to end.
        QTimer::singleShot(0, startup.Form1()->Sair1, &QAction::trigger);
        QTimer stuck;
        stuck.setSingleShot(true);
        // A guard against hanging: if the program does not end within 10 seconds, the loop is left
        // with 1 and the comparison with 0 fails.
        connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        stuck.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!startup.Form1()->isVisible());
    }

    void functionKeysActOnlyThroughEnabledCommands()
    {
        TestDataFolder folder;
        folder.writeFile("setup.cfg", "0\r\n");
        folder.exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('ana', 'abc', 0)");
        ScriptedDialogs dialogs; // the login of the first showing is left unanswered
        Startup startup("/opt/clinora", folder.path());
        TForm1 &form = *startup.Form1();
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Sends the key and returns the classes of the visible windows other than the main one, so
        // an empty list means that the key opened nothing that stayed open.
        auto press = [&form](Qt::Key key) {
            QTest::keyClick(&form, key);
            QStringList opened;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window != &form && window->isVisible())
                    opened.append(window->metaObject()->className());
            }
            return opened;
        };
        for (Qt::Key key : {Qt::Key_F5, Qt::Key_F7, Qt::Key_F8})
            QCOMPARE(press(key), QStringList());
        // A separate login object is filled in and run without being shown, just to apply ana's
        // rights to the main window.
        TForm3 login(&form, &form);
        login.Edit1->setText("ana");
        login.MaskEdit1->setText("abc");
        login.Fazlogin();
        QVERIFY(login.loggedIn());
        // A user of level 0 gets the patients but neither the users nor the consultations. F7
        // comes last because its window stays open and would turn up in the lists for the other
        // keys.
        QCOMPARE(press(Qt::Key_F5), QStringList());
        QCOMPARE(press(Qt::Key_F8), QStringList());
        QCOMPARE(press(Qt::Key_F7), QStringList{"clinora::TForm8"});
    }

    void functionKeysWorkFromEveryWindowButNotUnderAModalOne()
    {
        TestDataFolder folder;
        folder.writeFile("setup.cfg", "0\r\n");
        ScriptedDialogs dialogs; // the login of the first showing is left unanswered
        Startup startup("/opt/clinora", folder.path());
        TForm1 &form = *startup.Form1();
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Enabled by hand, because the unanswered login gave no rights.
        for (QAction *command : {form.usuarios1, form.Pacientes1, form.Consultas1})
            command->setEnabled(true);
        form.Pacientes1->trigger();
        QWidget *patients = singleWindow(SingleWindow::PatientList);
        QVERIFY(patients->isVisible());
        patients->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(patients));
        // The key goes to the patient list and not to the main window, which shows that the
        // shortcuts work across the program's windows.
        QTest::keyClick(patients, Qt::Key_F5);
        QVERIFY(singleWindow(SingleWindow::UserList)->isVisible());
        singleWindow(SingleWindow::UserList)->hide();
        // The window just opened may have taken the focus, so the patient list is made active
        // again before the next key.
        patients->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(patients));
        QTest::keyClick(patients, Qt::Key_F8);
        QVERIFY(singleWindow(SingleWindow::PatientPicker)->isVisible());
        singleWindow(SingleWindow::PatientPicker)->hide();
        patients->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(patients));
        // Drops the login recorded at the first showing, so that the next check sees only the one
        // opened by F3.
        dialogs.clear();
        QTest::keyClick(patients, Qt::Key_F3);
        QCOMPARE(dialogs.texts(Kind::Modal), QStringList{"clinora::TForm3"});

        QDialog modal(&form);
        modal.setWindowModality(Qt::ApplicationModal);
        // show() returns at once, unlike exec(), so the test can go on sending keys while the
        // dialog blocks the other windows.
        modal.show();
        QVERIFY(QTest::qWaitForWindowActive(&modal));
        dialogs.clear();
        // F7 is left out because the patient list is already visible and could not show whether
        // the key had worked. The keys go to both the blocked window and the dialog.
        for (Qt::Key key : {Qt::Key_F3, Qt::Key_F5, Qt::Key_F8}) {
            QTest::keyClick(patients, key);
            QTest::keyClick(&modal, key);
        }
        QVERIFY(!singleWindow(SingleWindow::UserList)->isVisible());
        QVERIFY(!singleWindow(SingleWindow::PatientPicker)->isVisible());
        QCOMPARE(dialogs.texts(Kind::Modal), QStringList());
    }

    void windowsOpenCentredOnTheScreen()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        Startup startup("/opt/clinora", folder.path());
        TForm3 login(startup.Form1(), startup.Form1());
        for (QWidget *window : QList<QWidget *>{&login, startup.Form24(), startup.Form26(),
                                                singleWindow(SingleWindow::Backup)}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // The available area leaves out task bars and the like, so the centre may differ from
            // that of the full screen.
            const QPoint offset =
                window->geometry().center() - window->screen()->availableGeometry().center();
            // Within the few pixels of a window frame.
            QVERIFY2(offset.manhattanLength() <= 8, window->metaObject()->className());
        }
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so its generated moc
// code has to be included after it.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
