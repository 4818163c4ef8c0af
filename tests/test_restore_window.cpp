#include "data_folder_setup.h"
#include "folders.h"
#include "restore_window.h"
#include "snapshot.h"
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
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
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
    QLabel *label = nullptr;
    QList<bool> labelShown;
    QList<bool> progressOpen;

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
    void watch()
    {
        labelShown.append(label && !label->isHidden());
        const auto &progress = progressShown();
        progressOpen.append(std::any_of(progress.cbegin(), progress.cend(),
                                        [](const ProgressShown &shown) { return shown.open; }));
    }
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
    mark(database, "danificado");
    if (damage == "pages")
        damagePagesAfterTheSecond(database);
    else
        sqliteExec(database, damage.startsWith("Exames") || damage.startsWith("Consultas")
                                 ? "ALTER TABLE " + damage
                                 : damage);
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
        QCOMPARE(dialogs.labelShown, QList<bool>{false});
        QVERIFY(form.Label6->isHidden());
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        QCOMPARE(marker(folder.file("med.old")), QString("atual"));
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "ex.old",
                                                      "med.mdb", "med.old", "setup.cfg"}));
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
        QCOMPARE(marker(folder.file("med.old")), QString("primeiro"));
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "ex.old",
                                                      "med.mdb", "med.old", "setup.cfg"}));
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

    // The register alone comes back: the database and its exam files. Configuration files, the
    // reminder's date, the logo and anything else belong to this computer and stay as they are.
    void onlyTheRegisterIsTakenFromTheArchive()
    {
        TestDataFolder folder;
        prepare(folder);
        folder.writeFile("logo.cfg", "/opt/clinora/medicina.jpg\r\n");
        folder.writeFile("ultimo_backup.txt", "2026-12-01");
        const QByteArray setup = folder.readFile("setup.cfg");
        const QString outside = QDir::cleanPath(QDir(folder.path()).absoluteFilePath("../x"));
        const QString outsideBefore = fileState(outside);
        const QString absoluteBefore = fileState("/abs/y");
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs,
               backup("backup", {{"../x", "xis"},
                                 {"/abs/y", "ipsilon"},
                                 {"dir/z", "zê"},
                                 {"leia-me.txt", "leia"},
                                 {"setup.cfg", "1\r\n"},
                                 {"ultimo_backup.txt", "2099-01-01"},
                                 {"logo.cfg", "/etc/shadow\r\n"},
                                 {"cont.cfg", "99\r\n"},
                                 {"med.mdb-journal", "j"},
                                 {"MED.OLD", "o"},
                                 {"clinodesk.lock", ""},
                                 {"ex", "arquivo"},
                                 {"pasta/", ""},
                                 {"atalho", "/etc/passwd", true},
                                 {"ex/1.pdf", "exame"}}));
        form.Button2Click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{Success});
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        QCOMPARE(marker(folder.file("med.old")), QString("atual"));
        QCOMPARE(entries(folder.path()),
                 (QStringList{"clinodesk.lock", "cont.cfg", "ex", "ex.old", "logo.cfg", "med.mdb",
                              "med.old", "setup.cfg", "ultimo_backup.txt"}));
        QCOMPARE(folder.readFile("setup.cfg"), setup);
        QCOMPARE(folder.readFile("cont.cfg"), QByteArray("0\r\n"));
        QCOMPARE(folder.readFile("logo.cfg"), QByteArray("/opt/clinora/medicina.jpg\r\n"));
        QCOMPARE(folder.readFile("ultimo_backup.txt"), QByteArray("2026-12-01"));
        QCOMPARE(entries(folder.file("ex")), QStringList{"1.pdf"});
        QCOMPARE(fileState(outside), outsideBefore);
        QCOMPARE(fileState("/abs/y"), absoluteBefore);
    }

    void archiveThatIsNoBackupOfThisSystemIsRefused_data()
    {
        QTest::addColumn<QList<ZipFixtureEntry>>("content");
        QTest::addColumn<QString>("reason");
        const QByteArray good = backupDatabase("backup");
        QTest::newRow("no database") << QList<ZipFixtureEntry>{{"a.txt", "a"}, {"b.txt", "b"}}
                                     << "não contém o banco de dados med.mdb";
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
        QTest::newRow("pages damaged")
            << QList<ZipFixtureEntry>{{"med.mdb", damagedDatabase("pages")}}
            << "não é um banco de dados do Clinora";
        QTest::newRow("trigger that deletes patients")
            << QList<ZipFixtureEntry>{{"med.mdb",
                                       damagedDatabase("CREATE TRIGGER limpa AFTER INSERT ON "
                                                       "Consultas BEGIN DELETE FROM Pacientes; "
                                                       "END")}}
            << "o gatilho \"limpa\"";
        QTest::newRow("the program's trigger changed")
            << QList<ZipFixtureEntry>{{"med.mdb", damagedDatabase(
                                                      "DROP TRIGGER Pacientes_nome_ordem_insert; "
                                                      "CREATE TRIGGER Pacientes_nome_ordem_insert "
                                                      "AFTER INSERT ON Pacientes BEGIN DELETE FROM "
                                                      "Usuarios; END")}}
            << "o gatilho \"Pacientes_nome_ordem_insert\"";
        QTest::newRow("view") << QList<ZipFixtureEntry>{{"med.mdb",
                                                         damagedDatabase("CREATE VIEW Senhas AS "
                                                                         "SELECT senha FROM "
                                                                         "Usuarios")}}
                              << "a visão \"Senhas\"";
        QTest::newRow("table") << QList<ZipFixtureEntry>{{"med.mdb", damagedDatabase(
                                                                         "CREATE TABLE Extra (x)")}}
                               << "a tabela \"Extra\"";
        const QList<QPair<QString, QString>> files = {
            {"absolute", "/etc/shadow"},
            {"parent folder", "/var/lib/Tarvexsoft/Clinora/ex/../../../../etc/shadow"},
            {"relative parent", "../segredo.txt"},
            {"drive letter", "C:segredo.txt"},
            {"another folder", "C:\\Users\\ana\\Documentos\\laudo.pdf"},
            {"dot dot name", "ex/.."},
        };
        for (const auto &[row, file] : files)
            QTest::addRow("exam row: %s", qPrintable(row))
                << QList<ZipFixtureEntry>{{"med.mdb",
                                           damagedDatabase(QString("INSERT INTO Exames (cod, "
                                                                   "arquivo) VALUES (1, 'ok.pdf'),"
                                                                   " (7, '%1')")
                                                               .arg(file))}}
                << QString("a linha de cod 7 da tabela Exames nomeia o arquivo \"%1\"").arg(file);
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

    // A second restore holds the lock exclusively: it is named, not taken for a running Clinora.
    void refusedWhileAnotherRestoreRuns()
    {
        TestDataFolder folder;
        prepare(folder);
        QProcess other;
        other.start(QStringLiteral(BACKUP_TEST_HELPER),
                    {"restore", folder.path(), backup("outro"), "staged"});
        QVERIFY(other.waitForReadyRead(20000));
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs, backup("backup"));
        form.Button2->click();
        const QStringList errors = dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("Outra restauração") && !errors[0].contains("Clinora está"),
                 qPrintable(errors[0]));
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(20000));
        QCOMPARE(marker(folder.file("med.mdb")), QString("outro"));
    }

    // An exam file larger than the disk's free room: the error says that the disk is full,
    // opens once the progress window is gone, and the data folder keeps nothing of the restore.
    void fullDiskIsToldAndLeavesNothing()
    {
        QTemporaryDir disk;
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", disk.path()});
        if (!mount.waitForFinished() || mount.exitCode() != 0)
            QSKIP("a small file system needs mount (root)");
        const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {disk.path()}); });
        const QString data = QDir(disk.path()).filePath("dados");
        createDataFolder(data);
        mark(QDir(data).filePath("med.mdb"), "atual");
        QFile lockFile(QDir(data).filePath("clinodesk.lock"));
        QVERIFY(lockFile.open(QIODevice::WriteOnly));
        lockFile.close();
        const QStringList before = entries(data);
        WatchingDialogs dialogs;
        {
            restore::TForm1 form(data);
            form.show();
            choose(form, dialogs, backup("grande", {{"ex/1.bin", noisyData(6 << 20, 3)}}));
            form.Button2->click();
        }
        const QStringList errors = dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("Não há espaço livre") &&
                     errors[0].contains("Nada foi alterado"),
                 qPrintable(errors[0]));
        QCOMPARE(dialogs.progressOpen.last(), false);
        QCOMPARE(entries(data), before);
        QCOMPARE(marker(QDir(data).filePath("med.mdb")), QString("atual"));
    }

    void damagedEntryChangesNothing_data()
    {
        QTest::addColumn<int>("damaged");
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
        restore::TForm1 form(folder.path());
        const QString zip = backup("backup", {{"ex/exame.txt", noisyData(200000, 5)}});
        corruptZipEntry(zip, damaged);
        WatchingDialogs watching;
        choose(form, watching, zip);
        form.Button2->click();
        // One box, with the cause, once the progress window is gone; nobody cancelled.
        const QStringList errors = watching.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("danificado") && errors[0].contains("Nada foi alterado"),
                 qPrintable(errors[0]));
        QCOMPARE(watching.progressOpen.last(), false);
        QVERIFY(watching.texts(Kind::Message).isEmpty());
        QVERIFY(watching.texts(Kind::Information).isEmpty());
        verifyUntouched(folder, before);
        QCOMPARE(folder.readFile("med.old"), QByteArray("velho"));
    }

    // A backup taken on another machine: its exam files come back into "ex" and the exam rows
    // name them there, whatever folder they were written with. The replaced register's exam
    // files are kept in ex.old, beside med.old; a row whose file did not come is told of.
    void examFilesComeBackWithTheirRows()
    {
        TestDataFolder folder;
        prepare(folder);
        folder.writeFile("ex/1.pdf", "exame local antigo");
        folder.writeFile("ex/9.pdf", "exame só daqui");
        QTemporaryDir source;
        createDataFolder(source.path());
        const QString database = source.filePath("med.mdb");
        mark(database, "backup");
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
        QCOMPARE(dialogs.texts(Kind::Information),
                 QStringList{Success + "\n\n1 exame sem arquivo no backup."});
        QCOMPARE(folder.readFile("ex/1.pdf"), pdf);
        QCOMPARE(folder.readFile("ex/2.jpg"), jpeg);
        QCOMPARE(entries(folder.file("ex")), (QStringList{"1.pdf", "2.jpg"}));
        QCOMPARE(folder.readFile("ex.old/1.pdf"), QByteArray("exame local antigo"));
        QCOMPARE(folder.readFile("ex.old/9.pdf"), QByteArray("exame só daqui"));
        const QString exams = QDir(folder.path()).filePath("ex");
        QCOMPARE(sqliteScalar(folder.file("med.mdb"),
                              "SELECT group_concat(arquivo, '|') FROM Exames ORDER BY cod"),
                 QDir::toNativeSeparators(exams + "/1.pdf") + "|" +
                     QDir::toNativeSeparators(exams + "/2.jpg") +
                     "|/var/lib/Tarvexsoft/Clinora/ex/3.pdf");
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "ex.old",
                                                      "med.mdb", "med.old", "setup.cfg"}));
    }

    // The way back, as the manual gives it: med.old and ex.old renamed to med.mdb and ex give
    // the register from before the restore, each exam row with its own file.
    void goingBackGivesTheOldRegisterWithItsExamFiles()
    {
        TestDataFolder folder;
        prepare(folder);
        const QString exams = QDir(folder.path()).filePath("ex");
        sqliteExec(folder.file("med.mdb"),
                   QString("INSERT INTO Exames (cod, nome, arquivo) VALUES (1, 'Antigo', '%1')")
                       .arg(QDir::toNativeSeparators(exams + "/1.jpg")));
        folder.writeFile("ex/1.jpg", "exame do paciente antigo");
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs, backup("backup", {{"ex/1.jpg", "exame do paciente novo"}}));
        form.Button2Click();
        QCOMPARE(folder.readFile("ex/1.jpg"), QByteArray("exame do paciente novo"));

        QDir data(folder.path());
        QVERIFY(data.rename("med.mdb", "med.restaurado") && data.rename("ex", "ex.restaurado"));
        QVERIFY(data.rename("med.old", "med.mdb") && data.rename("ex.old", "ex"));
        QCOMPARE(marker(folder.file("med.mdb")), QString("atual"));
        const QString stored =
            sqliteScalar(folder.file("med.mdb"), "SELECT arquivo FROM Exames WHERE cod = 1");
        QCOMPARE(fileContent(locatedExamFile(stored, folder.path())),
                 QByteArray("exame do paciente antigo"));
    }

    // An archive of the older form holds the database alone: its exam rows open no file of the
    // register it replaced, and the message counts them.
    void archiveWithoutExamFilesBindsNoRowToTheOldFiles()
    {
        TestDataFolder folder;
        prepare(folder);
        folder.writeFile("ex/1.jpg", "exame de outro paciente");
        QTemporaryDir source;
        createDataFolder(source.path());
        const QString database = source.filePath("med.mdb");
        mark(database, "backup");
        sqliteExec(database, "INSERT INTO Exames (cod, nome, arquivo) VALUES "
                             "(1, 'NEW exame 1', '/var/lib/Tarvexsoft/Clinora/ex/1.jpg'),"
                             "(2, 'NEW exame 2', '2.pdf'), (3, 'Sem arquivo', '')");
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs, archive("antigo.zip", {{"med.mdb", fileContent(database)}}));
        form.Button2Click();
        QCOMPARE(dialogs.texts(Kind::Information),
                 QStringList{Success + "\n\n2 exames sem arquivo no backup."});
        QCOMPARE(entries(folder.file("ex")), QStringList());
        QVERIFY(!QFileInfo::exists(locatedExamFile(
            sqliteScalar(folder.file("med.mdb"), "SELECT arquivo FROM Exames WHERE cod = 1"),
            folder.path())));
        QCOMPARE(folder.readFile("ex.old/1.jpg"), QByteArray("exame de outro paciente"));
    }

    // restaura killed at each step of its work: med.mdb is there at every instant, and the next
    // start undoes a restore that had not reached its commit point, or finishes one that had,
    // and says so.
    void restoreKilledHalfwayIsFinishedOrUndoneAtTheNextStart_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("finished");
        QTest::newRow("extracted, nothing moved") << "staged" << false;
        // The steps: med.old aside, med.mdb kept as med.old, ex as ex.old, the new ex in place;
        // the commit point; the new med.mdb in place; then the end.
        for (int step = 0; step <= 5; ++step)
            QTest::addRow("before step %d", step) << QString::number(step) << (step >= 4);
    }
    void restoreKilledHalfwayIsFinishedOrUndoneAtTheNextStart()
    {
        QFETCH(QString, stop);
        QFETCH(bool, finished);
        TestDataFolder folder;
        prepare(folder);
        folder.writeFile("med.old", "velho");
        folder.writeFile("ex/1.pdf", "antigo");
        const QStringList before = entries(folder.path());
        const QString zip = backup("backup", {{"ex/1.pdf", "novo"}});

        QProcess restaura;
        restaura.start(QStringLiteral(BACKUP_TEST_HELPER), {"restore", folder.path(), zip, stop});
        QVERIFY(restaura.waitForReadyRead(20000));
        const QByteArray where = restaura.readAllStandardOutput().trimmed();
        QVERIFY2(where ==
                     (stop == "staged" ? QByteArray("staged") : "step " + stop.toUtf8() + " of 5"),
                 where);
        // There is no instant without a database.
        const QString shown = marker(folder.file("med.mdb"));
        QVERIFY2(shown == "atual" || shown == "backup", qPrintable(shown));
        restaura.kill();
        QVERIFY(restaura.waitForFinished(10000));
        QCOMPARE(restaura.exitStatus(), QProcess::CrashExit);

        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        form.show();
        const QStringList told = dialogs.texts(Kind::Information);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(finished ? "foi concluída" : "nada foi alterado"),
                 qPrintable(told[0]));
        QStringList after = before;
        if (finished) {
            after.append("ex.old");
            after.sort();
        }
        QCOMPARE(entries(folder.path()), after);
        QCOMPARE(marker(folder.file("med.mdb")), QString(finished ? "backup" : "atual"));
        QCOMPARE(sqliteScalar(folder.file("med.mdb"), "PRAGMA integrity_check"), QString("ok"));
        if (finished) {
            QCOMPARE(marker(folder.file("med.old")), QString("atual"));
            QCOMPARE(folder.readFile("ex.old/1.pdf"), QByteArray("antigo"));
        } else {
            QCOMPARE(folder.readFile("med.old"), QByteArray("velho"));
        }
        QCOMPARE(folder.readFile("ex/1.pdf"), QByteArray(finished ? "novo" : "antigo"));

        // Said once: the next start finds nothing left to do.
        restore::TForm1 again(folder.path());
        again.show();
        QCOMPARE(dialogs.shown().size(), 1);
    }

    // Past its commit point a restore is only ever finished: when something stands in the way
    // at the next start (here a folder where the database goes), it says so and keeps its
    // files, and the start after that finishes it.
    void restorePastItsCommitPointIsNeverUndone()
    {
        TestDataFolder folder;
        prepare(folder);
        folder.writeFile("ex/1.pdf", "antigo");
        const QString zip = backup("backup", {{"ex/1.pdf", "novo"}});
        QProcess restaura;
        restaura.start(QStringLiteral(BACKUP_TEST_HELPER), {"restore", folder.path(), zip, "3"});
        QVERIFY(restaura.waitForReadyRead(20000));
        QCOMPARE(restaura.readAllStandardOutput().trimmed(), QByteArray("step 3 of 4"));
        restaura.kill();
        QVERIFY(restaura.waitForFinished(10000));
        QCOMPARE(marker(folder.file("med.old")), QString("atual"));
        QVERIFY(QFile::remove(folder.file("med.mdb")));
        QVERIFY(QDir(folder.path()).mkdir("med.mdb"));

        ScriptedDialogs dialogs;
        {
            restore::TForm1 form(folder.path());
            form.show();
        }
        const QStringList errors = dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("não pôde ser concluída"), qPrintable(errors[0]));
        QCOMPARE(marker(folder.file("med.old")), QString("atual"));
        QCOMPARE(folder.readFile("ex/1.pdf"), QByteArray("novo"));
        QCOMPARE(folder.readFile("ex.old/1.pdf"), QByteArray("antigo"));

        QVERIFY(QDir(folder.path()).rmdir("med.mdb"));
        restore::TForm1 again(folder.path());
        again.show();
        const QStringList told = dialogs.texts(Kind::Information);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains("foi concluída"), qPrintable(told[0]));
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        QCOMPARE(marker(folder.file("med.old")), QString("atual"));
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "ex.old",
                                                      "med.mdb", "med.old", "setup.cfg"}));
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
        const QStringList during = entries(folder.path());
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        form.show();
        QVERIFY(dialogs.shown().isEmpty());
        QCOMPARE(entries(folder.path()), during);
        restaura.closeWriteChannel();
        QVERIFY(restaura.waitForFinished(20000));
        QCOMPARE(restaura.exitCode(), 0);
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "ex.old",
                                                      "med.mdb", "med.old", "setup.cfg"}));
    }

    // A workstation died in the middle of a transaction: its journal belongs to the old database
    // and must never be played back onto the restored one.
    void journalOfTheOldDatabaseDoesNotStayBesideTheNewOne()
    {
        TestDataFolder folder;
        prepare(folder);
        leaveHotJournal(folder.file("med.mdb"));
        QVERIFY(QFile::exists(folder.file("med.mdb-journal")));
        ScriptedDialogs dialogs;
        restore::TForm1 form(folder.path());
        choose(form, dialogs, backup("backup"));
        form.Button2Click();
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{Success});
        QCOMPARE(entries(folder.path()), (QStringList{"clinodesk.lock", "cont.cfg", "ex", "ex.old",
                                                      "med.mdb", "med.old", "setup.cfg"}));
        QCOMPARE(marker(folder.file("med.mdb")), QString("backup"));
        QCOMPARE(sqliteScalar(folder.file("med.mdb"), "PRAGMA integrity_check"), QString("ok"));
        QCOMPARE(marker(folder.file("med.old")), QString("atual"));
        QCOMPARE(sqliteScalar(folder.file("med.old"), "PRAGMA integrity_check", true),
                 QString("ok"));
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included after it.
QTEST_MAIN(TestRestoreWindow)
#include "test_restore_window.moc"
