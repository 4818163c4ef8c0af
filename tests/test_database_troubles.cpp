// What the user is told when the database or the data folder cannot be used: each cause made real
// (another process holding the lock, files and folders the user may not write, a missing folder).

#include "config_file.h"
#include "connection.h"
#include "data_module.h"
#include "dataset.h"
#include "errors.h"
#include "field.h"
#include "folders.h"
#include "startup.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
// Serves as both the user id and the group id wherever the tests give up root or hand files over,
// so that ownership and effective identity match.
constexpr uid_t Nobody = 65534;

/// Runs as an ordinary user while it lives: permission bits mean nothing to the root account the
/// tests may run under.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : m_wasRoot(geteuid() == 0)
    {
        if (!m_wasRoot)
            return;
        // The group goes first, because a process that has already given up its root user may no
        // longer switch to an arbitrary group. The saved ids stay 0, which is what lets the
        // destructor climb back.
        QVERIFY(setresgid(Nobody, Nobody, 0) == 0);
        QVERIFY(setresuid(Nobody, Nobody, 0) == 0);
    }
    ~AsOrdinaryUser()
    {
        if (!m_wasRoot)
            return;
        // The user comes back before the group. The saved user id 0 permits this call, and with it
        // the process regains the privilege to reset its groups.
        [[maybe_unused]] const int user = setresuid(0, 0, 0);
        [[maybe_unused]] const int group = setresgid(0, 0, 0);
    }

private:
    bool m_wasRoot;
};

/// Hands a data folder and its files to the ordinary user.
void giveToOrdinaryUser(const QString &folder)
{
    // Without root, ownership cannot be given away, and the files already belong to the account
    // running the tests.
    if (geteuid() != 0)
        return;
    QVERIFY(chown(QFile::encodeName(folder).constData(), Nobody, Nobody) == 0);
    // Goes one level deep: entries directly in the folder change owner, while the contents of
    // subfolders keep theirs.
    for (const QString &name :
         QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY(chown(QFile::encodeName(joinPath(folder, name)).constData(), Nobody, Nobody) == 0);
}

void setMode(const QString &path, mode_t mode)
{
    QVERIFY(chmod(QFile::encodeName(path).constData(), mode) == 0);
}

/// Another workstation holding a data folder's database: "hold" keeps writers out, "lock" readers
/// too.
class OtherProcess {
public:
    // Blocks until the helper reports its lock or ten seconds pass. The lock is taken in a process
    // of its own, so a test must check holding() before it touches the database; otherwise it
    // could run against an unlocked one.
    OtherProcess(const TestDataFolder &folder, const QString &mode)
    {
        m_process.start(DB_WRITER, {folder.path(), mode, "60000"});
        m_process.waitForReadyRead(10000);
        m_holding = m_process.readLine().trimmed() == "locked";
    }
    ~OtherProcess()
    {
        // Waiting for the end of the killed helper makes sure that its lock is gone before the
        // test's TestDataFolder, which is declared earlier, is destroyed.
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool holding() const { return m_holding; }

private:
    QProcess m_process;
    bool m_holding = false;
};

QString quoted(const QString &path)
{
    return '"' + QDir::toNativeSeparators(path) + '"';
}

// The wording depends on where the database lives: a server is named by its location, a file by
// its quoted path, and the file's text also mentions another program as a possible holder.
QString busyText(const TestDataFolder &folder)
{
    if (folder.onServer())
        return "O banco de dados " + folder.location().shown() +
               " está em uso por outro computador e não foi liberado a tempo. Aguarde alguns "
               "instantes e tente novamente.";
    return "O banco de dados " + quoted(folder.file("med.mdb")) +
           " está em uso por outro computador ou programa e não foi liberado a tempo. Aguarde "
           "alguns instantes e tente novamente.";
}

QString readOnlyFolderText(const QString &folder)
{
    return "Não é permitido gravar na pasta " + quoted(folder) +
           ". Peça ao administrador do computador permissão de gravação nessa pasta.";
}

QString missingFolderText(const QString &folder)
{
    return "A pasta de dados " + quoted(folder) +
           " não existe. Reinstale o Clinora ou peça ao administrador do computador que crie "
           "essa pasta.";
}

/// Adds a patient through the shared data module; the error's message, or empty.
QString addPatient(TDm2 &dm)
{
    try {
        dm.ADOEditPacientes->insert();
        dm.ADOEditPacientes->fieldByName("nome").setAsString("Novo");
        dm.ADOEditPacientes->post();
    } catch (const Error &error) {
        // Cancelling drops the rejected record, so dm is not left in insert mode when it is
        // destroyed or used again.
        dm.ADOEditPacientes->cancel();
        return error.message();
    }
    return {};
}
} // namespace

class TestDatabaseTroubles : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    // Qt Test calls this once, before the first init(), wherever it is declared. A test that meets
    // a lock waits out this limit before it gets its error, so a larger value makes the run
    // slower.
    void initTestCase() { setBusyTimeout(300); }

    void eachCauseIsToldAtStartUp_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("busy") << "busy";
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("missing file") << "missing file";
        QTest::newRow("not a database") << "not a database";
    }
    void eachCauseIsToldAtStartUp()
    {
        QFETCH(QString, cause);
        TestDataFolder folder;
        if ((cause == "missing file" || cause == "not a database") && folder.onServer())
            QSKIP("a check of med.mdb on disk");
        const QString database = folder.file("med.mdb");
        QString expected;
        std::unique_ptr<OtherProcess> other;
        if (cause == "busy") {
            // "lock" is needed here, since starting up has to read: under "hold" TDm2 opens
            // without complaint, as eachCauseIsToldWhenWriting relies on.
            other = std::make_unique<OtherProcess>(folder, "lock");
            QVERIFY(other->holding());
            expected = busyText(folder);
        } else if (cause == "missing folder") {
            // TDm2 takes no path, so the missing folder is put in place through the shared
            // setting. The folder "nada" is not created.
            setDataFolder(folder.file("nada"));
            expected = missingFolderText(folder.file("nada"));
        } else if (cause == "missing file") {
            QFile::remove(database);
            expected = "Banco de dados não encontrado: " + quoted(database) +
                       ". Restaure uma cópia de segurança ou reinstale o Clinora.";
        } else {
            QFile::remove(database);
            folder.writeFile("med.mdb", QByteArray(4096, 'x'));
            expected = "O arquivo " + quoted(database) +
                       " não é um banco de dados do Clinora. Restaure uma cópia de segurança com "
                       "o programa de restauração.";
        }
        ScriptedDialogs dialogs;
        TDm2 dm;
        // Comparing the whole list also proves that the trouble is told once, with no second
        // message behind it.
        QCOMPARE(dialogs.texts(Kind::Message),
                 QStringList{"EDatabaseErrorerro gerado, com mensagem: " + expected});
        // The constructor has to survive the failure: dm exists, merely unconnected.
        QVERIFY(!dm.ADOConnection1->connected());
    }

    void eachCauseIsToldWhenWriting_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("busy") << "busy";
        QTest::newRow("read-only file") << "read-only file";
        QTest::newRow("read-only folder") << "read-only folder";
    }
    void eachCauseIsToldWhenWriting()
    {
        QFETCH(QString, cause);
        TestDataFolder folder;
        if (cause != "busy" && folder.onServer())
            QSKIP("a check of the permissions of med.mdb and its folder");
        const QString database = folder.file("med.mdb");
        giveToOrdinaryUser(folder.path());
        std::unique_ptr<OtherProcess> other;
        QString expected;
        if (cause == "busy") {
            // "hold" still admits readers, so TDm2 can start below and the trouble first appears
            // when the patient is added.
            other = std::make_unique<OtherProcess>(folder, "hold");
            QVERIFY(other->holding());
            expected = busyText(folder);
        } else if (cause == "read-only file") {
            setMode(database, 0444);
            expected = "O banco de dados " + quoted(database) +
                       " está protegido contra gravação. Peça ao administrador do computador "
                       "permissão de gravação nesse arquivo.";
        } else {
            // The mode of med.mdb itself is left alone; what the ordinary user loses is the right
            // to create files beside it. The expected text therefore names the folder, not the
            // file.
            setMode(folder.path(), 0555);
            expected = readOnlyFolderText(folder.path());
        }
        ScriptedDialogs dialogs;
        QString told;
        {
            // The permissions are the file's; the test's cluster lets in only its own user.
            std::optional<AsOrdinaryUser> user;
            if (!folder.onServer())
                user.emplace();
            TDm2 dm;
            QCOMPARE(dialogs.shown().size(), 0);
            told = addPatient(dm);
        }
        // Runs after the block has restored root and before the comparisons: a failed QCOMPARE
        // returns at once and would leave the folder read-only.
        setMode(folder.path(), 0755);
        QCOMPARE(told, expected);
        QCOMPARE(folder.scalar("SELECT count(*) FROM Pacientes WHERE nome = 'Novo'"), QString("0"));
    }

    void waitingOnALockShowsTheBusyCursor()
    {
        TestDataFolder folder;
        if (folder.onServer())
            QSKIP("a server's lock is waited on inside libpq, which puts up no busy cursor");
        OtherProcess other(folder, "hold");
        QVERIFY(other.holding());
        ScriptedDialogs dialogs;
        TDm2 dm;
        QCoreApplication::processEvents(); // what earlier waits left behind
        // Establishes that the cursor seen later was put up by addPatient and not left from
        // start-up.
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!addPatient(dm).isEmpty());
        // Still up when the error comes back, gone once the program is idle again.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QCoreApplication::processEvents();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void aBusyDatabaseEndsTheStartUpWithOneMessage()
    {
        TestDataFolder folder;
        folder.writeFile("setup.cfg", "0\r\n");
        OtherProcess other(folder, "lock");
        QVERIFY(other.holding());
        ScriptedDialogs dialogs;
        // runClinodesk wants a QApplication, and the one created by QTEST_MAIN is the single
        // instance a process may have.
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QCOMPARE(runClinodesk(*app, "/opt/clinora", folder.path()), 1);
        // Counts dialogs of every kind, so a start-up that showed anything more after the busy
        // message would fail here.
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().text,
                 "EDatabaseErrorerro gerado, com mensagem: " + busyText(folder));
    }

    void aMissingDataFolderIsNamedAtStartUp()
    {
        TestDataFolder folder;
        const QString missing = folder.file("nada");
        ScriptedDialogs dialogs;
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QCOMPARE(runClinodesk(*app, "/opt/clinora", missing), 1);
        QCOMPARE(dialogs.texts(Kind::Error),
                 (QStringList{"File not found", missingFolderText(missing)}));
    }

    void aReadOnlyDataFolderIsNamedAtStartUp()
    {
        TestDataFolder folder;
        folder.writeFile("setup.cfg", "0\r\n");
        // An existing file can be opened without write permission on its folder, whereas creating
        // one needs it. Removing the lock file makes start-up depend on the folder's permission.
        QFile::remove(folder.file("clinodesk.lock"));
        giveToOrdinaryUser(folder.path());
        setMode(folder.path(), 0555);
        ScriptedDialogs dialogs;
        int result = 0;
        {
            AsOrdinaryUser user;
            auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
            result = runClinodesk(*app, "/opt/clinora", folder.path());
        }
        setMode(folder.path(), 0755);
        QCOMPARE(result, 1);
        QCOMPARE(dialogs.texts(Kind::Error), QStringList{readOnlyFolderText(folder.path())});
    }

    void anUnwritableConfigFileIsNamed_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("a folder in its place") << "folder";
    }
    void anUnwritableConfigFileIsNamed()
    {
        QFETCH(QString, cause);
        TestDataFolder folder;
        giveToOrdinaryUser(folder.path());
        QString path = folder.file("logo.cfg");
        QString problem;
        if (cause == "read-only folder") {
            setMode(folder.path(), 0555);
            problem = readOnlyFolderText(folder.path());
        } else if (cause == "missing folder") {
            // The parent folder is absent, so the reason must name that folder while the first
            // sentence of the message still names the file.
            path = joinPath(folder.file("nada"), "logo.cfg");
            problem = "A pasta " + quoted(folder.file("nada")) +
                      " não existe. Crie essa pasta ou escolha outro local.";
        } else {
            QVERIFY(QDir(folder.path()).mkdir("logo.cfg"));
            problem =
                quoted(path) + " é uma pasta, e não um arquivo. Remova ou renomeie essa pasta.";
        }
        QString told;
        {
            AsOrdinaryUser user;
            try {
                // If nothing is thrown, told stays empty and the comparison below fails.
                writeConfigLine(path, "/opt/logo.jpg");
            } catch (const InOutError &error) {
                told = error.message();
            }
        }
        setMode(folder.path(), 0755);
        QCOMPARE(told, "Não foi possível gravar o arquivo de configuração " + quoted(path) + ". " +
                           problem);
    }
};

// QTEST_MAIN builds a GUI application, which the busy cursor and runClinodesk need. The moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDatabaseTroubles)
#include "test_database_troubles.moc"
