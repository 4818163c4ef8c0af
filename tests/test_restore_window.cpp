/*
 * Drives the restore window against temporary data folders and checks what a restore leaves on
 * disk. A typical test marks the folder's database with the patient "atual", zips a database whose
 * patient is named after the backup, scripts the file dialog, presses the restore button, then
 * compares the boxes shown, the folder listing and the first patient of med.mdb and med.old.
 * Locks, kills and restores still running need a second process, so a helper program is started
 * and awaited until it prints where it stands. The scripted dialogs are created before the form
 * and so outlive it.
 */
#include "data_folder_setup.h"
#include "folders.h"
#include "restore_window.h"
#include "sqlite_fixtures.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "zip_fixtures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
// Compared whole, unlike the refusals further down, which are matched by fragments because their
// text varies with the cause.
const QString NoEntries = "Error - nenhum arquivo de backup encontrado no arquivo zip";
const QString Success = "Backup restaurado com sucesso!";

/// Records, with each box, whether "RESTAURANDO... AGUARDE..." was showing.
class WatchingDialogs : public ScriptedDialogs {
public:
    // Set by the test once the form exists, since the dialogs are created first. While it is null,
    // each box is recorded as shown without the label.
    QLabel *label = nullptr;
    QList<bool> labelShown;

    // The label is looked at before the base class handles the box, so the list holds its state at
    // the moment the box came up. The two overrides below keep the same order.
    void message(const QString &text) override
    {
        watch();
        ScriptedDialogs::message(text);
    }
    void information(const QString &text) override
    {
        watch();
        ScriptedDialogs::information(text);
    }
    void error(const QString &text) override
    {
        watch();
        ScriptedDialogs::error(text);
    }

private:
    // isHidden() tells whether the label itself was hidden. isVisible() would also need the window
    // on screen, and some tests press the button without ever showing the form.
    void watch() { labelShown.append(label && !label->isHidden()); }
};

// A file that cannot be opened reads as empty bytes, so a test that expects content fails on its
// comparison.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The name of the first patient of a database: each database of these tests holds one that
/// tells it apart.
QString marker(const QString &database)
{
    // The ORDER BY keeps the answer fixed even if a database holds more than one patient.
    return sqliteScalar(database, "SELECT nome FROM Pacientes ORDER BY inscricao LIMIT 1", true);
}

// Existing patients are deleted first, so the new name is the only one marker() can find.
void mark(const QString &database, const QString &name)
{
    sqliteExec(database, QString("DELETE FROM Pacientes; INSERT INTO Pacientes (nome) VALUES "
                                 "('%1')")
                             .arg(name));
}

/// A database of this system holding one patient named after the backup.
QByteArray backupDatabase(const QString &name)
{
    // The temporary folder is deleted on return, so the database is handed over as bytes read
    // while the folder still exists.
    QTemporaryDir source;
    createDataFolder(source.path());
    const QString database = source.filePath("med.mdb");
    mark(database, name);
    return fileContent(database);
}

/// A backup's database that reads as one of this system at first sight, damaged as the row says.
QByteArray damagedDatabase(const QString &damage)
{
    QTemporaryDir source;
    createDataFolder(source.path());
    const QString database = source.filePath("med.mdb");
    // The patient is written while the database is still whole; the damage comes last.
    mark(database, "danificado");
    // "pages" damages the file itself. Other values are the tail of an ALTER TABLE statement:
    // "Consultas DROP COLUMN Cod_med" leaves a readable database that lacks one column.
    if (damage == "pages")
        damagePagesAfterTheSecond(database);
    else
        sqliteExec(database, "ALTER TABLE " + damage);
    return fileContent(database);
}

/// Whether a file outside the data folder exists, and its size and time if it does.
QString fileState(const QString &path)
{
    // Tests take this before and after a restore and compare the two texts. A file that already
    // exists on the machine therefore does no harm, as long as the restore leaves it alone.
    const QFileInfo info(path);
    return info.exists() ? QString("%1 %2")
                               .arg(info.size())
                               .arg(info.lastModified().toString(Qt::ISODateWithMs))
                         : QString("absent");
}

QStringList entries(const QString &folder)
{
    // Hidden and system entries are listed too, so a work file left behind shows up whatever its
    // name. Sorting by name lets whole lists be compared.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

// Qt Test runs the private slots as tests, apart from special names such as init, cleanup and
// those ending in _data. Helpers therefore stay in the plain private section.
class TestRestoreWindow : public QObject {
    Q_OBJECT

private:
    // Archives are kept apart from the data folders, because the tests compare complete listings
    // of those folders.
    QTemporaryDir m_archives;

    QString archive(const QString &name, const QList<ZipFixtureEntry> &content)
    {
        QString path = m_archives.filePath(name);
        writeZip(path, content);
        return path;
    }

    // The name serves both as the zip's file name and as its patient: backup("segundo") writes
    // segundo.zip, and marker() then answers "segundo" once it is restored. med.mdb is always
    // entry 0 and the extra entries follow from 1, which the damaged-entry test relies on.
    QString backup(const QString &name, const QList<ZipFixtureEntry> &extra = {})
    {
        return archive(name + ".zip",
                       QList<ZipFixtureEntry>{{"med.mdb", backupDatabase(name)}} + extra);
    }

    /// A data folder that the main program has used, whose database holds the patient "atual".
    static void prepare(TestDataFolder &folder)
    {
        mark(folder.file("med.mdb"), "atual");
        // The lock file is there from the start, so it belongs to the listing taken before a
        // restore as well as to the one expected afterwards.
        folder.writeFile("clinodesk.lock", "");
    }

    // The answer has to be scripted before the click, because the handler asks for the file while
    // it runs.
    static void choose(restore::TForm1 &form, ScriptedDialogs &dialogs, const QString &zip)
    {
        dialogs.answerFile(zip);
        form.Button1Click();
    }

    // The listing catches files added or removed, and the marker a swapped database; other
    // contents are compared by the tests themselves. A failed QCOMPARE returns from this helper
    // only, so the calling test is marked as failed but goes on.
    static void verifyUntouched(const TestDataFolder &folder, const QStringList &before)
    {
        QCOMPARE(entries(folder.path()), before);
        QCOMPARE(marker(folder.file("med.mdb")), QString("atual"));
    }

    // Optional so that init can build new globals for every test and data row, and cleanup can
    // destroy them before the next one.
    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void windowAsDesigned()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        QCOMPARE(form.windowTitle(), QString("Clinora - Restauração do Sistema"));
        QCOMPARE(form.size(), QSize(504, 329));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.isWindow());
        const QList<QPair<QLabel *, QString>> labels = {
            {form.Label1, "Bem vindo(a) a restauração do sistema Clinora"},
            {form.Label3, "PASSO 1:"},
            {form.Label2, "Selecione um arquivo de backup para restaurar."},
            {form.Label4, "PASSO 2:"},
            {form.Label5, "Clique em RESTAURAR para concluir o processo."},
            {form.Label6, "RESTAURANDO... AGUARDE..."},
            {form.Label7, "Atenção: todos os registros atuais serão substituídos pelo registro "
                          "em backup."},
        };
        for (const auto &[label, text] : labels)
            QCOMPARE(label->text(), text);
        QCOMPARE(form.Button1->text(), QString("Selecionar"));
        QCOMPARE(form.Button2->text(), QString("RESTAURAR"));
        QCOMPARE(form.Button3->text(), QString("Fechar"));
        QVERIFY(form.Label1->font().bold());
        QVERIFY(form.Button2->font().bold());
        QVERIFY(form.Label6->font().bold());
        QCOMPARE(form.Label6->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(form.Label6->isHidden());
        // The path field is disabled, so a user can fill it only through the select button.
        QVERIFY(!form.Edit1->isEnabled());
        QVERIFY(form.Edit1->text().isEmpty());
        // Building the form must not raise any box.
        QVERIFY(dialogs.shown().isEmpty());
    }

    void showingDerivesTheDataFolder_data()
    {
        QTest::addColumn<bool>("given");
        QTest::newRow("given") << true;
        QTest::newRow("as the main program derives it") << false;
    }
    void showingDerivesTheDataFolder()
    {
        QFETCH(bool, given);
        TestDataFolder folder;
        // Cleared so that the value seen after show() can only have been set by the form.
        setDataFolder(QString());
        ScriptedDialogs dialogs;
        restore::TForm1 form(given ? folder.path() : QString());
        // Construction alone must leave the data folder unset; it is show() that sets it.
        QVERIFY(DataFolder().isEmpty());
        form.show();
        QCOMPARE(DataFolder(), given ? folder.path() : defaultDataFolder());
        // The suffix is checked only for the derived folder. In the "given" row the path is a
        // temporary one, and "|| given" lets it pass.
        QVERIFY(DataFolder().endsWith(QDir::toNativeSeparators("/Tarvexsoft/Clinora")) || given);
    }

    void selectShowsTheChosenArchive()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        const QString zip = backup("backup");
        choose(form, dialogs, zip);
        QCOMPARE(dialogs.texts(Kind::OpenFile), QStringList{"Arquivos ZIP (*.zip)"});
        QCOMPARE(form.Edit1->text(), QDir::toNativeSeparators(zip));
        // No answer is scripted for this second click. The form then asks the user to select a
        // file and keeps the path chosen earlier, so pressing the button again does not lose a
        // valid choice.
        form.Button1->click();
        // The list covers both clicks, so its single message also shows that the first, successful
        // selection raised none.
        QCOMPARE(dialogs.texts(Kind::Message),
                 QStringList{"Favor selecionar o arquivo de backup!"});
        QCOMPARE(form.Edit1->text(), QDir::toNativeSeparators(zip));
    }

    void restoreReplacesTheDatabaseKeepingTheOldOne()
    {
        TestDataFolder folder;
        prepare(folder);
        WatchingDialogs dialogs;
        restore::TForm1 form(folder.path());
        dialogs.label = form.Label6;
        form.show();
        choose(form, dialogs, backup("backup"));
        form.Button2->click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{Success});
        QVERIFY(dialogs.texts(Kind::Error).isEmpty());
        // One box was shown in the whole run, the success one, and the waiting label was already
        // hidden by then.
        QCOMPARE(dialogs.labelShown, QList<bool>{false});
        QVERIFY(form.Label6->isHidden());
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        QCOMPARE(marker(folder.file("med.old")), QString("atual"));
        // The complete listing is compared, so work files left by the restore would fail here even
        // though the database is right.
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "med.mdb",
                                                      "med.old", "setup.cfg"}));
    }

    // Every user of the clinic's machine wrote the replaced database: so they do the new one.
    void restoredDatabaseKeepsWhoMayWriteIt()
    {
        TestDataFolder folder;
        prepare(folder);
        // Qt reports the rights of the owner and of the current user as separate flags. Both sets
        // are named so that the permissions read back can be compared for equality.
        const QFile::Permissions everyone =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        // Checked because the final comparison would prove nothing if the wide permissions had not
        // been applied first.
        QVERIFY(QFile::setPermissions(folder.file("med.mdb"), everyone));
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs, backup("backup"));
        form.Button2Click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{Success});
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        QCOMPARE(QFileInfo(folder.file("med.mdb")).permissions(), everyone);
    }

    void archiveWithNoEntriesChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("nothing chosen") << "none";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("not a zip") << "garbage";
        QTest::newRow("empty zip") << "empty";
    }
    void archiveWithNoEntriesChangesNothing()
    {
        QFETCH(QString, kind);
        TestDataFolder folder;
        prepare(folder);
        // Plain text instead of a database: the test needs only to see that these bytes stay where
        // they are.
        folder.writeFile("med.old", "velho");
        const QStringList before = entries(folder.path());
        WatchingDialogs dialogs;
        restore::TForm1 form(folder.path());
        dialogs.label = form.Label6;
        // For "missing" the path is chosen but no file is written under it. For "none" the path is
        // not used at all.
        QString zip = m_archives.filePath(kind + ".zip");
        if (kind == "garbage") {
            // The file is closed at the end of this block, so its bytes are on disk before the
            // form opens it.
            QFile file(zip);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("isto não é um arquivo zip");
        } else if (kind == "empty") {
            QFile file(zip);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A zip without entries is just its end record: the four signature bytes and 18 zero
            // bytes, 22 in all, giving zero entries and no comment.
            file.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        }
        if (kind != "none")
            choose(form, dialogs, zip);
        form.Button2->click();
        QCOMPARE(dialogs.texts(Kind::Message), QStringList{NoEntries});
        // The file dialog counts as a box too: choosing and then restoring gives two, restoring
        // with nothing chosen gives only the message.
        QCOMPARE(dialogs.shown().size(), kind == "none" ? 1 : 2);
        // Here the message appears while the waiting label is still showing, unlike the success
        // box, which comes after it is hidden. The next check makes sure that the label does not
        // stay on.
        QCOMPARE(dialogs.labelShown, QList<bool>{true});
        QVERIFY(form.Label6->isHidden());
        verifyUntouched(folder, before);
        QCOMPARE(folder.readFile("med.old"), QByteArray("velho"));
    }

    void twoRestoresInARow()
    {
        TestDataFolder folder;
        prepare(folder);
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs, backup("primeiro"));
        form.Button2Click();
        choose(form, dialogs, backup("segundo"));
        form.Button2Click();
        QCOMPARE(dialogs.texts(Kind::Information), (QStringList{Success, Success}));
        QCOMPARE(marker(folder.file("med.mdb")), QString("segundo"));
        // med.old holds one generation only. The first restore puts "atual" there, and the second
        // replaces it with "primeiro", the database it has just taken out of use.
        QCOMPARE(marker(folder.file("med.old")), QString("primeiro"));
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "med.mdb",
                                                      "med.old", "setup.cfg"}));
    }

    void oldDatabaseWithoutCurrentOneIsKept()
    {
        TestDataFolder folder;
        prepare(folder);
        // The only database left is now med.old, as if the current one had been lost.
        QVERIFY(QFile::rename(folder.file("med.mdb"), folder.file("med.old")));
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs, backup("backup"));
        form.Button2Click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{Success});
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        // With no current database to set aside, the restore must not clear or replace med.old,
        // which holds the only copy of the old data.
        QCOMPARE(marker(folder.file("med.old")), QString("atual"));
    }

    void foreignEntriesLandUnderBareNamesInsideTheDataFolder()
    {
        TestDataFolder folder;
        prepare(folder);
        // This is where "../x" would land if the entry's path were followed from the data folder.
        const QString outside = QDir::cleanPath(QDir(folder.path()).absoluteFilePath("../x"));
        const QString outsideBefore = fileState(outside);
        const QString absoluteBefore = fileState("/abs/y");
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        // The entries cover a path climbing out of the folder, an absolute path, a subfolder,
        // plain files, a bare folder and an entry with its third field set. The file paths are cut
        // to their last part: "../x" becomes "x" and "dir/z" becomes "z".
        choose(form, dialogs,
               backup("backup", {{"../x", "xis"},
                                 {"/abs/y", "ipsilon"},
                                 {"dir/z", "zê"},
                                 {"leia-me.txt", "leia"},
                                 {"setup.cfg", "0\r\n"},
                                 {"pasta/", ""},
                                 {"atalho", "/etc/passwd", true}}));
        form.Button2Click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{Success});
        QCOMPARE(folder.readFile("x"), QByteArray("xis"));
        QCOMPARE(folder.readFile("y"), QByteArray("ipsilon"));
        QCOMPARE(folder.readFile("z"), QByteArray("zê"));
        QCOMPARE(folder.readFile("leia-me.txt"), QByteArray("leia"));
        QCOMPARE(folder.readFile("setup.cfg"), QByteArray("0\r\n"));
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        // "pasta" and "atalho" are absent from the list: neither leaves anything in the data
        // folder, and the restore still succeeds.
        QCOMPARE(entries(folder.path()),
                 (QStringList{"clinodesk.lock", "cont.cfg", "ex", "leia-me.txt", "med.mdb",
                              "med.old", "setup.cfg", "x", "y", "z"}));
        QCOMPARE(fileState(outside), outsideBefore);
        QCOMPARE(fileState("/abs/y"), absoluteBefore);
    }

    void archiveThatIsNoBackupOfThisSystemIsRefused_data()
    {
        QTest::addColumn<QList<ZipFixtureEntry>>("content");
        QTest::addColumn<QString>("reason");
        // Built once and shared by the rows whose database is fine and whose other entry is the
        // reason for refusal.
        const QByteArray good = backupDatabase("backup");
        QTest::newRow("no database") << QList<ZipFixtureEntry>{{"a.txt", "a"}, {"b.txt", "b"}}
                                     << "não contém o banco de dados med.mdb";
        // A name ending in a slash is a folder in a zip, so "med.mdb/" does not count as the
        // database.
        QTest::newRow("database in a folder only")
            << QList<ZipFixtureEntry>{{"dados/", ""}, {"med.mdb/", ""}} << "não contém";
        QTest::newRow("text as database")
            << QList<ZipFixtureEntry>{{"med.mdb", QByteArray(200, 't')}, {"a.txt", "a"}}
            << "não é um banco de dados do Clinora";
        QTest::newRow("column missing")
            << QList<ZipFixtureEntry>{{"med.mdb", damagedDatabase("Consultas DROP COLUMN Cod_med")}}
            << "não é um banco de dados do Clinora";
        QTest::newRow("column renamed")
            << QList<ZipFixtureEntry>{{"med.mdb",
                                       damagedDatabase("Exames RENAME COLUMN arquivo TO caminho")}}
            << "não é um banco de dados do Clinora";
        // The damaged pages come after the second, so the start of the file still looks right and
        // a check of the header alone would let it through.
        QTest::newRow("pages damaged")
            << QList<ZipFixtureEntry>{{"med.mdb", damagedDatabase("pages")}}
            << "não é um banco de dados do Clinora";
        // SQLite may play back a journal it finds beside a database, so an archive must not bring
        // one in next to med.mdb.
        QTest::newRow("journal") << QList<ZipFixtureEntry>{{"med.mdb", good},
                                                           {"med.mdb-journal", "j"}}
                                 << "\"med.mdb-journal\"";
        // Written in capitals to show that reserved names are refused whatever their case, and
        // that the error quotes the name as the archive spells it.
        QTest::newRow("kept database")
            << QList<ZipFixtureEntry>{{"med.mdb", good}, {"MED.OLD", "o"}} << "\"MED.OLD\"";
        QTest::newRow("lock") << QList<ZipFixtureEntry>{{"med.mdb", good}, {"clinodesk.lock", ""}}
                              << "\"clinodesk.lock\"";
    }
    void archiveThatIsNoBackupOfThisSystemIsRefused()
    {
        QFETCH(QList<ZipFixtureEntry>, content);
        QFETCH(QString, reason);
        TestDataFolder folder;
        prepare(folder);
        const QStringList before = entries(folder.path());
        WatchingDialogs dialogs;
        restore::TForm1 form(folder.path());
        dialogs.label = form.Label6;
        choose(form, dialogs, archive("estranho.zip", content));
        form.Button2->click();
        const QStringList errors = dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        // errors[0] can be read because the size check above returns from the test on failure. The
        // actual text is printed if a fragment is absent.
        QVERIFY2(errors[0].contains(reason) && errors[0].contains("Nada foi alterado"),
                 qPrintable(errors[0]));
        QVERIFY(dialogs.texts(Kind::Information).isEmpty());
        QVERIFY(form.Label6->isHidden());
        verifyUntouched(folder, before);
    }

    void refusedWhileTheMainProgramRuns()
    {
        TestDataFolder folder;
        prepare(folder);
        QProcess clinodesk;
        clinodesk.start(QStringLiteral(BACKUP_TEST_HELPER), {"lock", folder.path()});
        // The helper prints "locked" when it is ready. Without this wait the restore could start
        // before the lock is held and succeed by chance.
        QVERIFY(clinodesk.waitForReadyRead(10000));
        QCOMPARE(clinodesk.readAllStandardOutput().trimmed(), QByteArray("locked"));
        const QStringList before = entries(folder.path());
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs, backup("backup"));
        form.Button2->click();
        const QStringList errors = dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("em uso") && errors[0].contains("Nada foi alterado"),
                 qPrintable(errors[0]));
        verifyUntouched(folder, before);

        // Closing its input lets the helper end. The wait after it matters, as the lock may still
        // be held until the process is gone.
        clinodesk.closeWriteChannel();
        QVERIFY(clinodesk.waitForFinished(10000));
        // The same form is used without choosing again, so a refusal must keep the selected path
        // and allow another try.
        form.Button2->click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{Success});
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
    }

    void damagedEntryChangesNothing_data()
    {
        QTest::addColumn<int>("damaged");
        // The numbers are entry positions in the zip made by backup(): 0 is med.mdb and 1 is
        // exame.txt. A damaged second entry must stop the restore even though the database before
        // it is intact.
        QTest::newRow("database") << 0;
        QTest::newRow("second entry") << 1;
    }
    void damagedEntryChangesNothing()
    {
        QFETCH(int, damaged);
        TestDataFolder folder;
        prepare(folder);
        folder.writeFile("med.old", "velho");
        const QStringList before = entries(folder.path());
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        const QString zip = backup("backup", {{"exame.txt", noisyData(200000, 5)}});
        corruptZipEntry(zip, damaged);
        choose(form, dialogs, zip);
        form.Button2->click();
        QCOMPARE(dialogs.texts(Kind::Error).size(), 1);
        // A damaged entry gives two boxes, first the error and then this message that the restore
        // was cancelled.
        QCOMPARE(dialogs.texts(Kind::Message),
                 QStringList{"A restauração foi cancelada. Nada foi alterado."});
        QVERIFY(dialogs.texts(Kind::Information).isEmpty());
        verifyUntouched(folder, before);
        QCOMPARE(folder.readFile("med.old"), QByteArray("velho"));
    }

    // The data folder's "ex" folder cannot be replaced by the archive's file "ex": the restore
    // is refused before anything moves.
    void failureAfterTheDatabaseMovedPutsEverythingBack()
    {
        TestDataFolder folder;
        prepare(folder);
        folder.writeFile("med.old", "velho");
        folder.writeFile("ex/1.pdf", "exame");
        const QStringList before = entries(folder.path());
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        // cont.cfg could be replaced without trouble and comes before "ex" in the archive. That it
        // still reads "0\r\n" afterwards shows that the restore is all or nothing.
        choose(form, dialogs, backup("backup", {{"cont.cfg", "99\r\n"}, {"ex", "arquivo"}}));
        form.Button2->click();
        const QStringList errors = dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("\"ex\"") && errors[0].contains("Nada foi alterado"),
                 qPrintable(errors[0]));
        QVERIFY(dialogs.texts(Kind::Information).isEmpty());
        verifyUntouched(folder, before);
        QCOMPARE(folder.readFile("med.old"), QByteArray("velho"));
        QCOMPARE(folder.readFile("cont.cfg"), QByteArray("0\r\n"));
        QCOMPARE(folder.readFile("ex/1.pdf"), QByteArray("exame"));
    }

    // A backup taken on another machine: its exam files come back into "ex" and the exam rows
    // name them there, whatever folder they were written with.
    void examFilesComeBackWithTheirRows()
    {
        TestDataFolder folder;
        prepare(folder);
        // 1.pdf exists both here and in the archive, while 9.pdf exists only here. The archive's
        // copy must win for the first, and the second must survive.
        folder.writeFile("ex/1.pdf", "exame local antigo");
        folder.writeFile("ex/9.pdf", "exame só daqui");
        QTemporaryDir source;
        createDataFolder(source.path());
        const QString database = source.filePath("med.mdb");
        mark(database, "backup");
        // The rows hold a Windows path, a Unix path and a path whose file is not in the archive.
        // The doubled backslashes are C++ escapes; the database receives single ones.
        sqliteExec(database, "INSERT INTO Exames (cod, nome, arquivo) VALUES "
                             "(1, 'Raio X', 'C:\\ProgramData\\Tarvexsoft\\Clinora\\ex\\1.pdf'),"
                             "(2, 'Foto', '/var/lib/Tarvexsoft/Clinora/ex/2.jpg'),"
                             "(3, 'Perdido', '/var/lib/Tarvexsoft/Clinora/ex/3.pdf')");
        const QByteArray pdf = noisyData(50000, 1);
        const QByteArray jpeg = noisyData(30000, 2);
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(
            form, dialogs,
            archive("exames.zip",
                    {{"med.mdb", fileContent(database)}, {"ex/1.pdf", pdf}, {"ex/2.jpg", jpeg}}));
        form.Button2Click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{Success});
        QCOMPARE(folder.readFile("ex/1.pdf"), pdf);
        QCOMPARE(folder.readFile("ex/2.jpg"), jpeg);
        QCOMPARE(folder.readFile("ex/9.pdf"), QByteArray("exame só daqui"));
        QCOMPARE(entries(folder.file("ex")), (QStringList{"1.pdf", "2.jpg", "9.pdf"}));
        const QString exams = QDir(folder.path()).filePath("ex");
        // Rows 1 and 2 now point into this data folder, whichever system wrote them. Row 3 keeps
        // its old path, as neither the archive nor the local "ex" holds 3.pdf.
        QCOMPARE(sqliteScalar(folder.file("med.mdb"),
                              "SELECT group_concat(arquivo, '|') FROM Exames ORDER BY cod"),
                 QDir::toNativeSeparators(exams + "/1.pdf") + "|" +
                     QDir::toNativeSeparators(exams + "/2.jpg") +
                     "|/var/lib/Tarvexsoft/Clinora/ex/3.pdf");
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "med.mdb",
                                                      "med.old", "setup.cfg"}));
    }

    // restaura killed at each step of its work: med.mdb is there at every instant, and the next
    // start finishes the restore, or finds that nothing had moved yet, and says so.
    void restoreKilledHalfwayIsFinishedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("finished");
        QTest::newRow("extracted, nothing moved") << "staged" << false;
        // The steps: med.old aside, med.mdb kept as med.old, the new med.mdb in place, the old
        // leia-me.txt aside, the new one in place; then the end.
        for (int step = 0; step <= 5; ++step)
            QTest::addRow("before step %d", step) << QString::number(step) << true;
    }
    void restoreKilledHalfwayIsFinishedAtTheNextStart()
    {
        QFETCH(QString, stop);
        QFETCH(bool, finished);
        TestDataFolder folder;
        prepare(folder);
        folder.writeFile("med.old", "velho");
        folder.writeFile("leia-me.txt", "antigo");
        // med.old and leia-me.txt both exist beforehand, so the list of names is the same whether
        // the restore is finished or dropped. Only the contents tell the two apart.
        const QStringList before = entries(folder.path());
        const QString zip = backup("backup", {{"leia-me.txt", "novo"}});

        QProcess restaura;
        restaura.start(QStringLiteral(BACKUP_TEST_HELPER), {"restore", folder.path(), zip, stop});
        QVERIFY(restaura.waitForReadyRead(20000));
        const QByteArray where = restaura.readAllStandardOutput().trimmed();
        // Confirms that the helper stopped where the row asked, so that the kill below hits the
        // intended moment.
        QVERIFY2(where ==
                     (stop == "staged" ? QByteArray("staged") : "step " + stop.toUtf8() + " of 5"),
                 where);
        // There is no instant without a database.
        const QString shown = marker(folder.file("med.mdb"));
        // Both names are valid, depending on the step: before step 2 the old database is still in
        // place, and from step 3 on the new one is.
        QVERIFY2(shown == "atual" || shown == "backup", qPrintable(shown));
        restaura.kill();
        QVERIFY(restaura.waitForFinished(10000));
        // A crash exit shows that the helper was really cut off and had not ended by itself, which
        // would have left nothing to recover.
        QCOMPARE(restaura.exitStatus(), QProcess::CrashExit);

        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        form.show();
        const QStringList told = dialogs.texts(Kind::Information);
        // Showing the form settles the interrupted restore without any button being pressed, and
        // reports it in exactly one box.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(finished ? "foi concluída" : "nada foi alterado"),
                 qPrintable(told[0]));
        QCOMPARE(entries(folder.path()), before);
        QCOMPARE(marker(folder.file("med.mdb")), QString(finished ? "backup" : "atual"));
        QCOMPARE(sqliteScalar(folder.file("med.mdb"), "PRAGMA integrity_check"), QString("ok"));
        // A finished restore leaves the replaced database in med.old. A dropped one leaves the
        // bytes that were there before.
        if (finished)
            QCOMPARE(marker(folder.file("med.old")), QString("atual"));
        else
            QCOMPARE(folder.readFile("med.old"), QByteArray("velho"));
        QCOMPARE(folder.readFile("leia-me.txt"), QByteArray(finished ? "novo" : "antigo"));

        // Said once: the next start finds nothing left to do.
        restore::TForm1 again(folder.path());
        again.show();
        // The dialogs are shared by both forms, so a total of one means that the second start
        // added no box.
        QCOMPARE(dialogs.shown().size(), 1);
    }

    // The restore was killed before its exam file moved, and meanwhile the data folder's "ex"
    // folder went: it cannot be finished, so it is undone, the current database kept.
    void restoreThatCannotBeFinishedIsUndone()
    {
        TestDataFolder folder;
        prepare(folder);
        folder.writeFile("med.old", "velho");
        const QString zip = backup("backup", {{"ex/1.pdf", "exame"}});
        QProcess restaura;
        // This restore has four steps, as no exam file has to be set aside. Stopping before step 3
        // leaves both databases moved and only ex/1.pdf to go.
        restaura.start(QStringLiteral(BACKUP_TEST_HELPER), {"restore", folder.path(), zip, "3"});
        QVERIFY(restaura.waitForReadyRead(20000));
        QCOMPARE(restaura.readAllStandardOutput().trimmed(), QByteArray("step 3 of 4"));
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        restaura.kill();
        QVERIFY(restaura.waitForFinished(10000));
        // Without this folder the exam file has nowhere to go, so the remaining step cannot be
        // carried out.
        QVERIFY(QDir(folder.file("ex")).removeRecursively());

        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        form.show();
        const QStringList told = dialogs.texts(Kind::Information);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains("foi desfeita"), qPrintable(told[0]));
        QCOMPARE(marker(folder.file("med.mdb")), QString("atual"));
        // By then med.old had been set aside and its name given to the "atual" database, so
        // undoing has to bring back both files.
        QCOMPARE(folder.readFile("med.old"), QByteArray("velho"));
        // "ex" stays absent, since the undo does not create it again, and no work files remain.
        QCOMPARE(entries(folder.path()),
                 (QStringList{"clinodesk.lock", "cont.cfg", "med.mdb", "med.old", "setup.cfg"}));
    }

    // A restore that is running is not touched by another program starting meanwhile.
    void restoreStillRunningIsLeftAlone()
    {
        TestDataFolder folder;
        prepare(folder);
        QProcess restaura;
        restaura.start(QStringLiteral(BACKUP_TEST_HELPER),
                       {"restore", folder.path(), backup("backup"), "staged"});
        QVERIFY(restaura.waitForReadyRead(20000));
        // Taken while the helper is paused after extracting, so it includes whatever the running
        // restore has put in the folder so far.
        const QStringList during = entries(folder.path());
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        form.show();
        // The same stage gives a message once the process has been killed. While it is alive, the
        // new form must stay silent and leave its files alone.
        QVERIFY(dialogs.shown().isEmpty());
        QCOMPARE(entries(folder.path()), during);
        // Closing its input lets the helper go on, and its exit code and the restored database
        // show that the other start did not disturb it.
        restaura.closeWriteChannel();
        QVERIFY(restaura.waitForFinished(20000));
        QCOMPARE(restaura.exitCode(), 0);
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "med.mdb",
                                                      "med.old", "setup.cfg"}));
    }

    // A workstation died in the middle of a transaction: its journal belongs to the old database
    // and must never be played back onto the restored one.
    void journalOfTheOldDatabaseDoesNotStayBesideTheNewOne()
    {
        TestDataFolder folder;
        prepare(folder);
        leaveHotJournal(folder.file("med.mdb"));
        // Makes sure that the journal is really there; without it the rest of the test would pass
        // for the wrong reason.
        QVERIFY(QFile::exists(folder.file("med.mdb-journal")));
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs, backup("backup"));
        form.Button2Click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{Success});
        // No journal appears in the list, neither beside med.mdb nor beside med.old.
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "med.mdb",
                                                      "med.old", "setup.cfg"}));
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        QCOMPARE(sqliteScalar(folder.file("med.mdb"), "PRAGMA integrity_check"), QString("ok"));
        QCOMPARE(marker(folder.file("med.old")), QString("atual"));
        // The kept database must be whole as well: it still answers with its patient and passes
        // SQLite's own check after the journal has gone.
        QCOMPARE(sqliteScalar(folder.file("med.old"), "PRAGMA integrity_check", true),
                 QString("ok"));
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included after it.
QTEST_MAIN(TestRestoreWindow)
#include "test_restore_window.moc"
