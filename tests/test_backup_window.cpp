/*
 * Runs the backup window with scripted dialogs, a fixed clock and temporary folders, then checks
 * the archive, the messages and the backup record. The usual path is to build a data folder,
 * choose a destination, fix the clock so that the archive name is known, press BitBtn2, and read
 * the zip back through the zip and SQLite helpers. A backup runs to its end inside that click, so
 * the tests that watch or cancel it do so from signals and timers that fire meanwhile. Where a
 * form is built, the data folder is declared before it and so outlives it.
 */
#include "backup_job.h"
#include "backup_reminder.h"
#include "backup_window.h"
#include "clock.h"
#include "folders.h"
#include "single_windows.h"
#include "sqlite_fixtures.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "zip_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
// The seconds are there on purpose: they must not show in the archive name. 09:05:31 gives 0905,
// 20 seconds later (09:05:51) still gives 0905, and 60 seconds later (09:06:31) gives 0906.
const QDateTime Valentines(QDate(2016, 2, 14), QTime(9, 5, 31));
const QString ValentinesArchive = "medbackup_14022016_0905.zip";

// The lambda keeps its own copy of the moment, so callers may pass a temporary such as
// Valentines.addSecs(20). The clock then stands still until it is set again.
void fixClock(const QDateTime &moment)
{
    setClock([moment] { return moment; });
}

/// Several megabytes that deflate cannot shrink much, so that writing the archive takes a while.
void fillDatabase(TestDataFolder &folder)
{
    // 600 rows of 16,000 hex digits each, about 9.6 MB. A random hex digit carries four bits in an
    // eight-bit character, so deflate can save about half at best. One test also counts the 600
    // rows in the archive.
    folder.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                "INSERT INTO Consultas (Anamnese) SELECT hex(randomblob(8000)) FROM n");
}

// QDir::Hidden is needed because a name that starts with a dot is hidden on Unix. Without it the
// list would come back empty there and the checks for leftovers would prove nothing.
QStringList snapshotsIn(const QString &dataFolder)
{
    return QDir(dataFolder).entryList({".backup-*"}, QDir::Dirs | QDir::Hidden);
}

/// Records, with the success box, the snapshots still lying in the data folder.
class SnapshotWatchingDialogs : public ScriptedDialogs {
public:
    QString dataFolder;
    // One entry for each success box. An empty inner list means that no snapshot lay in the folder
    // at that moment, while an empty outer list means that no success box came.
    QList<QStringList> snapshotsAtSuccess;

    void information(const QString &text) override
    {
        // The folder is listed before the call goes on to the base class, so the entry shows the
        // state at the moment the box is asked for.
        snapshotsAtSuccess.append(snapshotsIn(dataFolder));
        ScriptedDialogs::information(text);
    }
};
} // namespace

class TestBackupWindow : public QObject {
    Q_OBJECT

private:
    /// The database held by an archive, copied out to a file of the test's own.
    static QString databaseIn(const QString &archive, const QTemporaryDir &into)
    {
        // The copy lives only as long as the temporary folder, so the caller must keep that folder
        // while it queries the database. If the file cannot be opened the path is empty. The file
        // is flushed and closed when the method returns, before SQLite opens it.
        QString path = into.filePath("copia.mdb");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(readZipEntry(archive, "med.mdb"));
        return path;
    }

    // The answer has to be queued before the slot runs, because the slot asks for the folder at
    // once. It serves for one dialog: a later BitBtn1Click with nothing queued behaves as a
    // cancelled choice.
    static void choose(TForm25 &form, ScriptedDialogs &dialogs, const QString &folder)
    {
        dialogs.answerFile(folder);
        form.BitBtn1Click();
    }

    // Optional, so that each test gets fresh globals: init builds them before the test body and
    // cleanup destroys them after the test's own form and folders are gone.
    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    void windowAsDesigned()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        TForm25 form;
        QCOMPARE(form.windowTitle(), QString("Backup e Restauração"));
        QCOMPARE(form.size(), QSize(570, 508));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!form.isModal());
        QCOMPARE(form.GroupBox1->title(), QString("Backup"));
        QCOMPARE(form.GroupBox2->title(), QString("Restauração"));
        const QList<QPair<QLabel *, QString>> labels = {
            {form.Label1, "Crie uma cópia de segurança de seus dados aqui."},
            {form.Label4, "Recomendamos que este procedimento seja realizado de forma rotineira."},
            {form.Label2, "Selecione um local de destino para que o sistema crie uma cópia dos "
                          "dados"},
            {form.Label3, "(Recomendamos que o local seja em partição ou unidade de disco "
                          "distinta da atual)"},
            {form.Label5, "Para iniciar o procedimento de restauração de dados clique no botão "
                          "abaixo."},
            {form.Label6, "O aplicativo será fechado e será aberto um aplicativo externo que "
                          "continuará o processo."},
            {form.Label8, "Salve seu trabalho antes de iniciar este procedimento."},
            {form.Label7, "Recomendamos, ainda, que seja feito o backup dos dados atuais antes do "
                          "início deste procedimento."},
        };
        for (const auto &[label, text] : labels)
            QCOMPARE(label->text(), text);
        // A label or button placed in the wrong group box would still have the right text, so the
        // parents are checked on their own.
        for (QWidget *control : QList<QWidget *>{form.Label1, form.Label4, form.Label2, form.Label3,
                                                 form.BitBtn1, form.Edit1, form.BitBtn2})
            QCOMPARE(control->parentWidget(), form.GroupBox1);
        for (QWidget *control :
             QList<QWidget *>{form.Label5, form.Label6, form.Label8, form.Label7, form.Button2})
            QCOMPARE(control->parentWidget(), form.GroupBox2);
        QCOMPARE(form.BitBtn1->text(), QString("&Selecionar local de destino"));
        QCOMPARE(form.BitBtn2->text(), QString("&Realizar Backup"));
        QCOMPARE(form.Button2->text(), QString("&Iniciar restauração de dados"));
        QCOMPARE(form.Button1->text(), QString("&Fechar"));
        QVERIFY(!form.BitBtn1->icon().isNull() && !form.BitBtn2->icon().isNull());
        QVERIFY(form.BitBtn2->font().bold());
        QVERIFY(form.Label6->font().bold());
        QVERIFY(form.Label8->font().bold());
        QCOMPARE(form.Label8->palette().color(QPalette::WindowText), QColor(Qt::red));
        // The destination field is disabled, so a user cannot type a folder into it; the choice
        // goes through the folder dialog.
        QVERIFY(!form.Edit1->isEnabled());
        QVERIFY(form.Edit1->text().isEmpty());
        QVERIFY(dialogs.shown().isEmpty());
    }

    void folderChoiceSetsAndCancelClears()
    {
        TestDataFolder folder;
        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        choose(form, dialogs, destination.path());
        QCOMPARE(dialogs.texts(Kind::ChooseFolder),
                 QStringList{"Selecione a pasta de destino do backup:"});
        QCOMPARE(form.Edit1->text(), destination.path());
        QCOMPARE(form.destinationFolder(), destination.path());
        // No answer is queued this time, so the dialog counts as cancelled. The earlier choice is
        // cleared, not kept, and the backup below must stop at the warning as if no folder had
        // ever been chosen.
        form.BitBtn1Click();
        QVERIFY(form.Edit1->text().isEmpty());
        form.BitBtn2Click();
        QCOMPARE(dialogs.texts(Kind::Warning), QStringList{"Favor selecionar pasta de destino"});
        QVERIFY(dialogs.texts(Kind::Information).isEmpty());
        // The folder chosen first must stay empty: after the cancel nothing may still remember it
        // and write there.
        QVERIFY(QDir(destination.path()).isEmpty());
    }

    void backupWithoutFolderWarns()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        TForm25 form;
        // Pressed through the button, not by calling the slot, so the connection between the two
        // is tested as well.
        form.BitBtn2->click();
        QCOMPARE(dialogs.texts(Kind::Warning), QStringList{"Favor selecionar pasta de destino"});
        // The warning is the sole dialog, so the attempt ends there with no error or success box
        // after it.
        QCOMPARE(dialogs.shown().size(), 1);
    }

    void archiveIsNamedByDateAndTime_data()
    {
        // The name is day, month, four-digit year, then hour and minute on a 24-hour clock.
        // Seconds are cut off, not rounded: 23:59:59 on 31/12/2016 stays 31122016_2359 and does
        // not move into the next year. Midnight on 1 January shows that each part is padded with
        // zeros.
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("name");
        QTest::newRow("morning") << Valentines << ValentinesArchive;
        QTest::newRow("afternoon")
            << QDateTime(QDate(2016, 2, 14), QTime(13, 7)) << "medbackup_14022016_1307.zip";
        QTest::newRow("last minute of the year")
            << QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59)) << "medbackup_31122016_2359.zip";
        QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                                  << "medbackup_01012024_0000.zip";
    }
    void archiveIsNamedByDateAndTime()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, name);
        QCOMPARE(backupArchiveName(moment), name);
        TestDataFolder folder;
        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        choose(form, dialogs, destination.path());
        // Fixed only after the folder was chosen, so the name has to come from the time of the
        // backup and not from the time of the choice.
        fixClock(moment);
        form.BitBtn2Click();
        QCOMPARE(QDir(destination.path()).entryList(QDir::Files), QStringList{name});
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{"Backup realizado com sucesso!"});
    }

    void archiveHoldsTheDatabaseAsStandardZip()
    {
        TestDataFolder folder;
        // A row of known content, looked up again in the archived copy further down.
        folder.exec("INSERT INTO Pacientes (nome, cidade) VALUES ('Ana Souza', 'Recife')");
        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        choose(form, dialogs, destination.path());
        fixClock(Valentines);
        form.BitBtn2->click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{"Backup realizado com sucesso!"});
        QVERIFY(dialogs.texts(Kind::Error).isEmpty());
        const QString archive = QDir(destination.path()).filePath(ValentinesArchive);

        // A separate zip program reads the archive, so a mistake shared by the program's own zip
        // writer and reader would still show. The test needs unzip on the path; if it cannot
        // start, waitForFinished returns false and the test fails.
        QProcess unzip;
        unzip.start("unzip", {"-t", archive});
        QVERIFY(unzip.waitForFinished());
        QCOMPARE(unzip.exitCode(), 0);
        // With -Z, unzip lists the archive's details instead of testing it, and -v makes the list
        // long enough to name the compression method and its level.
        unzip.start("unzip", {"-Z", "-v", archive});
        QVERIFY(unzip.waitForFinished());
        const QByteArray details = unzip.readAllStandardOutput();
        QVERIFY2(details.contains("deflated") && details.contains("maximum"), details);
        // The listing of a plain entry says "not encrypted", which itself contains "encrypted", so
        // finding the shorter word alone proves nothing.
        QVERIFY(!details.contains("encrypted") || details.contains("not encrypted"));

        const QList<ZipEntryInfo> entries = listZip(archive);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].name, QString("med.mdb"));
        // 8 is the zip format's number for deflate, and 0 stands for an entry stored as it is.
        QCOMPARE(entries[0].method, 8);
        QTemporaryDir copy;
        const QString database = databaseIn(archive, copy);
        QCOMPARE(sqliteScalar(database, "SELECT nome FROM Pacientes WHERE cidade = 'Recife'"),
                 QString("Ana Souza"));
        QCOMPARE(sqliteScalar(database, "PRAGMA integrity_check"), QString("ok"));
        // The pattern would also match SQLite's side files, such as med.mdb-wal or
        // med.mdb-journal, so this shows that the backup leaves none beside the live database.
        QCOMPARE(QDir(folder.path()).entryList({"med.mdb*"}, QDir::Files), QStringList{"med.mdb"});
    }

    // The exam files go with the database: each file an exam row names, once, as "ex/<name>";
    // pictures and PDF are stored as they are, other files deflated.
    void archiveHoldsTheExamFiles()
    {
        TestDataFolder folder;
        const QString exams = QDir(folder.path()).filePath("ex");
        const QByteArray pdf = noisyData(40000, 1);
        const QByteArray jpeg = noisyData(20000, 2);
        const QByteArray bitmap(30000, 'b');
        folder.writeFile("ex/1.pdf", pdf);
        // The capital extension checks that pictures are recognised whatever the case: this entry
        // must be stored, and its name must keep its capitals in the archive.
        folder.writeFile("ex/2.JPG", jpeg);
        folder.writeFile("ex/3.bmp", bitmap);
        // No exam row names this file, so it must stay out of the archive although it lies in the
        // exam folder.
        folder.writeFile("ex/sobra.pdf", "arquivo sem exame");
        // Each row tries one case. 1.pdf is named twice, once by a path from another machine, and
        // must be archived once. 3.bmp is named by a folder that is not this one and is still
        // found in ex by its file name. 4.pdf does not exist and is passed over without failing
        // the backup, and the NULL adds nothing.
        const QString rows =
            QString("INSERT INTO Exames (nome, arquivo) VALUES "
                    "('pdf', '%1'), ('foto', '%2'), ('bitmap', '%3'), "
                    "('outra pasta', 'C:\\Clinora\\ex\\1.pdf'), "
                    "('perdido', '%4'), ('sem arquivo', NULL)")
                .arg(QDir::toNativeSeparators(exams + "/1.pdf"),
                     QDir::toNativeSeparators(exams + "/2.JPG"), "D:/antiga/ex/3.bmp",
                     QDir::toNativeSeparators(exams + "/4.pdf"));
        folder.exec(rows);
        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        choose(form, dialogs, destination.path());
        fixClock(Valentines);
        form.BitBtn2Click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{"Backup realizado com sucesso!"});
        const QString archive = QDir(destination.path()).filePath(ValentinesArchive);
        QStringList listed;
        for (const ZipEntryInfo &entry : listZip(archive))
            listed << QString("%1 %2").arg(entry.name).arg(entry.method);
        // The order counts too: the database comes first, then the exam files in the order of
        // their rows.
        QCOMPARE(listed, (QStringList{"med.mdb 8", "ex/1.pdf 0", "ex/2.JPG 0", "ex/3.bmp 8"}));
        QCOMPARE(readZipEntry(archive, "ex/1.pdf"), pdf);
        QCOMPARE(readZipEntry(archive, "ex/2.JPG"), jpeg);
        QCOMPARE(readZipEntry(archive, "ex/3.bmp"), bitmap);
        QProcess unzip;
        unzip.start("unzip", {"-t", archive});
        QVERIFY(unzip.waitForFinished());
        QCOMPARE(unzip.exitCode(), 0);
    }

    void secondBackupInTheSameMinuteUpdatesTheArchive()
    {
        TestDataFolder folder;
        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        choose(form, dialogs, destination.path());
        fixClock(Valentines);
        form.BitBtn2Click();
        // Added between the two backups, so the archive can hold this row only if the second
        // backup really replaced the first one's database.
        folder.exec("INSERT INTO Pacientes (nome) VALUES ('Depois do primeiro')");
        fixClock(Valentines.addSecs(20));
        form.BitBtn2Click();
        QCOMPARE(QDir(destination.path()).entryList(QDir::Files), QStringList{ValentinesArchive});
        const QString archive = QDir(destination.path()).filePath(ValentinesArchive);
        // Still one entry: med.mdb is replaced inside the archive, not added a second time under
        // the same name.
        QCOMPARE(listZip(archive).size(), 1);
        QTemporaryDir copy;
        QCOMPARE(sqliteScalar(databaseIn(archive, copy),
                              "SELECT count(*) FROM Pacientes WHERE nome = 'Depois do primeiro'"),
                 QString("1"));

        // 09:06:31 is in the next minute, so this backup gets a file of its own and the earlier
        // archive stays.
        fixClock(Valentines.addSecs(60));
        form.BitBtn2Click();
        QCOMPARE(QDir(destination.path()).entryList(QDir::Files),
                 (QStringList{ValentinesArchive, "medbackup_14022016_0906.zip"}));
        QCOMPARE(dialogs.texts(Kind::Information).size(), 3);
    }

    void failedBackupReportsAndWritesNothing_data()
    {
        QTest::addColumn<bool>("folderGone");
        QTest::newRow("destination removed") << true;
        QTest::newRow("database missing") << false;
    }
    void failedBackupReportsAndWritesNothing()
    {
        QFETCH(bool, folderGone);
        TestDataFolder folder;
        QTemporaryDir destination;
        // The target is a folder inside the temporary one. When it is removed its parent remains,
        // and can be searched for files written in the wrong place.
        const QString target = destination.filePath("pendrive");
        QDir().mkpath(target);
        ScriptedDialogs dialogs;
        TForm25 form;
        choose(form, dialogs, target);
        // The damage is done after the choice, so the window holds a destination that was good
        // when chosen and the failure has to be met during the backup itself.
        if (folderGone)
            QDir(target).removeRecursively();
        else
            QFile::remove(folder.file("med.mdb"));
        fixClock(Valentines);
        form.BitBtn2->click();
        QCOMPARE(dialogs.texts(Kind::Error).size(), 1);
        QVERIFY(dialogs.texts(Kind::Information).isEmpty());
        // Hidden files are listed too, so a half-written archive under a temporary dotted name
        // would be noticed.
        QCOMPARE(QDir(destination.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        if (!folderGone)
            QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    /// Each button has its own Alt key; Alt+F, as a user presses it, closes the window.
    void buttonsAnswerTheirAltKeys()
    {
        TestDataFolder folder;
        TForm25 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QSet<QKeySequence> keys;
        // Button3 is hidden until a backup runs, but its key must not clash with the others
        // either, as it shares the window with them then.
        for (QPushButton *button :
             {form.BitBtn1, form.BitBtn2, form.Button3, form.Button2, form.Button1}) {
            // For "&Fechar" this gives Alt+F. A text without an ampersand gives an empty sequence,
            // which the next check refuses.
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            QVERIFY2(!key.isEmpty(), qPrintable(button->text()));
            keys.insert(key);
        }
        // A set drops duplicates, so five keys from five buttons prove that no two buttons share
        // one.
        QCOMPARE(keys.size(), 5);
        // Qt delivers a window's shortcuts only while that window is active, so the key press must
        // wait for this.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
        // A button's key presses it as a click seen on screen, a moment later.
        QTRY_VERIFY(!form.isVisible());
    }

    void closeHidesAndKeepsTheFolder()
    {
        TestDataFolder folder;
        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        form.show();
        choose(form, dialogs, destination.path());
        // Closing only hides the form. The same object is shown again with its field filled, and a
        // backup then works without a new choice.
        form.Button1->click();
        QVERIFY(!form.isVisible());
        form.show();
        QCOMPARE(form.Edit1->text(), destination.path());
        fixClock(Valentines);
        form.BitBtn2Click();
        QVERIFY(QFile::exists(QDir(destination.path()).filePath(ValentinesArchive)));
    }

    void restoreStartsTheRestoreProgramAndEnds_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("started") << true;
        QTest::newRow("missing") << false;
    }
    void restoreStartsTheRestoreProgramAndEnds()
    {
        QFETCH(bool, starts);
        TestDataFolder folder;
        setProgramFolder("/opt/clinora");
        ScriptedDialogs dialogs;
        // The scripted dialogs record the start of the program and report the outcome set here;
        // the path in /opt need not exist.
        dialogs.setStartSucceeds(starts);
        TForm25 form;
        form.show();
        // The click must happen inside the event loop, because a request to quit made before exec
        // begins has no effect.
        QTimer::singleShot(0, form.Button2, &QPushButton::click);
        // A guard against hanging: if the click does not end the application, the loop exits after
        // ten seconds with code 1, and the comparison with 0 fails.
        QTimer stuck;
        stuck.setSingleShot(true);
        connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        stuck.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(dialogs.texts(Kind::StartProgram),
                 QStringList{QDir::toNativeSeparators("/opt/clinora/") + restoreProgramName()});
        // Nothing but the start request is shown in either row, so when the program is missing the
        // application still ends, and without a further box.
        QCOMPARE(dialogs.shown().size(), 1);
    }

    // The window answers while the archive is written: it shows the bytes written and offers
    // Cancel; the snapshot is gone before the success box appears.
    void windowAnswersWhileTheBackupRuns()
    {
        TestDataFolder folder;
        fillDatabase(folder);
        QTemporaryDir destination;
        SnapshotWatchingDialogs dialogs;
        dialogs.dataFolder = folder.path();
        TForm25 form;
        form.show();
        choose(form, dialogs, destination.path());
        fixClock(Valentines);
        QVERIFY(form.ProgressBar1->isHidden() && form.Button3->isHidden());
        bool timerRan = false;
        // A zero timer fires only when events are processed. Since click() returns after the
        // backup has finished, timerRan can be true only if the window kept handling events
        // meanwhile.
        QTimer::singleShot(0, &form, [&] { timerRan = true; });
        QStringList seen;
        // The first change of the bar records four states once, as "1" or "0": bar visible,
        // Button3 visible, BitBtn2 enabled, Button2 enabled. That change and each later one also
        // add the bar's text.
        connect(form.ProgressBar1, &QProgressBar::valueChanged, &form, [&] {
            if (seen.isEmpty())
                seen << QString::number(form.ProgressBar1->isVisible())
                     << QString::number(form.Button3->isVisible())
                     << QString::number(form.BitBtn2->isEnabled())
                     << QString::number(form.Button2->isEnabled());
            seen << form.ProgressBar1->text();
        });
        form.BitBtn2->click();
        QVERIFY(timerRan);
        // More than five entries means the four states and at least two progress texts, so the bar
        // moved more than once.
        QVERIFY(seen.size() > 5);
        QCOMPARE(seen.mid(0, 4), (QStringList{"1", "1", "0", "0"}));
        QVERIFY2(seen.last().contains(" de ") && seen.last().contains("gravados"),
                 qPrintable(seen.last()));
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{"Backup realizado com sucesso!"});
        // Exactly one success box, with an empty list of snapshots: the snapshot must be removed
        // before the user is told of success.
        QCOMPARE(dialogs.snapshotsAtSuccess, QList<QStringList>{QStringList()});
        QVERIFY(form.ProgressBar1->isHidden() && form.Button3->isHidden());
        QVERIFY(form.BitBtn2->isEnabled() && form.Button2->isEnabled());
        QTemporaryDir copy;
        const QString database =
            databaseIn(QDir(destination.path()).filePath(ValentinesArchive), copy);
        QCOMPARE(sqliteScalar(database, "SELECT count(*) FROM Consultas"), QString("600"));
    }

    void cancelLeavesNoArchive()
    {
        TestDataFolder folder;
        fillDatabase(folder);
        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        form.show();
        choose(form, dialogs, destination.path());
        fixClock(Valentines);
        // Cancels from within the progress signal, so the click lands while the backup is running.
        // The visibility check keeps later changes of the bar from clicking a button that is
        // already hidden.
        connect(form.ProgressBar1, &QProgressBar::valueChanged, form.Button3, [&] {
            if (form.Button3->isVisible())
                QTest::mouseClick(form.Button3, Qt::LeftButton);
        });
        form.BitBtn2->click();
        QCOMPARE(dialogs.texts(Kind::Message),
                 QStringList{"Backup cancelado. Nenhum arquivo foi gravado."});
        QVERIFY(dialogs.texts(Kind::Information).isEmpty());
        QVERIFY(dialogs.texts(Kind::Error).isEmpty());
        // Folders and hidden entries count too, so a cancelled backup may not leave even a partial
        // file behind.
        QCOMPARE(QDir(destination.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(snapshotsIn(folder.path()), QStringList());
        QVERIFY(form.ProgressBar1->isHidden() && form.BitBtn2->isEnabled());
    }

    // Each backup is recorded in the data folder, and the window shows the last one.
    void lastBackupIsRecordedAndShown()
    {
        TestDataFolder folder;
        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        form.show();
        QCOMPARE(form.Label9->text(), QString("Nenhum backup foi feito até agora."));
        // With no record in the data folder the result is an empty optional, not a record with
        // blank fields.
        QVERIFY(!lastBackup(folder.path()));
        choose(form, dialogs, destination.path());
        fixClock(Valentines);
        form.BitBtn2Click();
        const std::optional<BackupRecord> last = lastBackup(folder.path());
        QVERIFY(last);
        const QString archive = QDir(destination.path()).filePath(ValentinesArchive);
        // The record keeps the full time, 09:05:31, although the label below shows only 09:05.
        QCOMPARE(last->when, Valentines);
        QCOMPARE(last->archive, archive);
        QCOMPARE(last->size, QFileInfo(archive).size());
        QVERIFY2(form.Label9->text().startsWith("Último backup: 14/02/2016 09:05, em \"" +
                                                QDir::toNativeSeparators(archive)),
                 qPrintable(form.Label9->text()));
        // A cancelled or failed backup is not recorded.
        QDir(destination.path()).removeRecursively();
        // A day later, so that a record wrongly written by the failed backup would differ from the
        // first one.
        fixClock(Valentines.addDays(1));
        form.BitBtn2Click();
        QCOMPARE(dialogs.texts(Kind::Error).size(), 1);
        QCOMPARE(lastBackup(folder.path())->when, Valentines);
    }

    void reminderIsDueAfterAWeek_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("says");
        // -1 means that no backup is recorded at all. The limit lies between the next rows: after
        // seven days there is still no reminder, after eight there is.
        QTest::newRow("never") << -1 << "Nenhum backup dos dados foi feito";
        QTest::newRow("today") << 0 << "";
        QTest::newRow("seven days") << 7 << "";
        QTest::newRow("eight days") << 8 << "14/02/2016 09:05, há 8 dias";
        // 366 days lead to 14/02/2017, because 29 February 2016 lies between.
        QTest::newRow("a year") << 366 << "há 366 dias";
    }
    void reminderIsDueAfterAWeek()
    {
        QFETCH(int, daysAgo);
        QFETCH(QString, says);
        TestDataFolder folder;
        if (daysAgo >= 0)
            recordBackup(folder.path(), {Valentines, "/media/b.zip", 1});
        // The maximum turns the -1 of the "never" row into 0, so that row asks on the day itself
        // and not on the day before.
        const QString text =
            backupReminderText(folder.path(), Valentines.addDays(std::max(daysAgo, 0)));
        // Every text contains the empty string, so the next check alone would accept a reminder
        // where none is due. This one demands silence when nothing is expected.
        QCOMPARE(text.isEmpty(), says.isEmpty());
        QVERIFY2(text.contains(says), qPrintable(text));
    }

    void reminderButtonOpensTheBackupWindow()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        TForm25 form;
        // Makes this form the one that the reminder's button brings up, so the test can look at it
        // directly.
        registerSingleWindow(SingleWindow::Backup, &form);
        // Made on the heap because the reminder deletes itself once its button is used; the
        // QPointer below turns null when that happens.
        auto *reminder = new BackupReminder("lembrete");
        reminder->show();
        QPointer<BackupReminder> alive(reminder);
        QTest::mouseClick(reminder->Button1, Qt::LeftButton);
        QVERIFY(form.isVisible());
        // No event loop runs here, so the deferred deletion has to be delivered by hand before the
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
    }

    // Another workstation keeps committing while the backup is taken: the archived database is
    // whole and holds every transaction committed before the backup began, each one entirely.
    void backupWhileAnotherProcessWrites()
    {
        TestDataFolder folder;
        // About 20 MB, so that copying and compressing take a while.
        folder.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                    "2000) INSERT INTO Consultas (Anamnese) SELECT printf('%.10000c', 'a') FROM n");
        QProcess writer;
        writer.start(QStringLiteral(BACKUP_TEST_HELPER),
                     {"write", folder.file("med.mdb"), "100000"});
        QVERIFY(writer.waitForStarted());
        QByteArray reported;
        // Waits until the writer has reported at least 20 lines, so that there are known commits
        // before the backup starts. It gives up after ten seconds of silence.
        while (reported.count('\n') < 20 && writer.waitForReadyRead(10000))
            reported += writer.readAllStandardOutput();
        const QList<QByteArray> before = reported.trimmed().split('\n');
        QVERIFY(before.size() >= 20);
        // The first and last numbers reported so far bound the patients that the archive must
        // contain; later ones may or may not be in it.
        const int first = before.first().toInt();
        const int committed = before.last().toInt();

        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        choose(form, dialogs, destination.path());
        fixClock(Valentines);
        form.BitBtn2->click();
        // Read before the kill, because it shows that writing went on throughout the backup. The
        // check comes only after the process has ended, so a failure does not leave it running.
        const bool stillWriting = writer.state() == QProcess::Running;
        writer.kill();
        writer.waitForFinished();
        QVERIFY(stillWriting);
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{"Backup realizado com sucesso!"});

        QTemporaryDir copy;
        const QString database =
            databaseIn(QDir(destination.path()).filePath(ValentinesArchive), copy);
        QCOMPARE(sqliteScalar(database, "PRAGMA integrity_check"), QString("ok"));
        // If the reports ran from 1 to 20, the count must be 20 - 1 + 1 = 20. One missing patient
        // would mean that a transaction committed before the backup was lost.
        QCOMPARE(sqliteScalar(database, QString("SELECT count(*) FROM Pacientes WHERE inscricao "
                                                "BETWEEN %1 AND %2")
                                            .arg(first)
                                            .arg(committed)),
                 QString::number(committed - first + 1));
        // Patients and consultations are written together by the other process, so a patient
        // without a consultation would be half a transaction. The next query looks for the
        // opposite half and skips the bulk rows above, whose Cod_pac is NULL.
        QCOMPARE(sqliteScalar(database, "SELECT count(*) FROM Pacientes p WHERE NOT EXISTS "
                                        "(SELECT 1 FROM Consultas c WHERE c.Cod_pac = "
                                        "p.inscricao)"),
                 QString("0"));
        QCOMPARE(sqliteScalar(database, "SELECT count(*) FROM Consultas c WHERE Cod_pac IS NOT "
                                        "NULL AND NOT EXISTS (SELECT 1 FROM Pacientes p WHERE "
                                        "p.inscricao = c.Cod_pac)"),
                 QString("0"));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the test class is declared in a source file, not in a header.
QTEST_MAIN(TestBackupWindow)
#include "test_backup_window.moc"
