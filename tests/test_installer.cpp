/*
 * Creates real data folders in temporary places and checks them from outside: file contents as raw
 * bytes, owner group and mode through stat(), and the database through SQL. Nearly every test
 * builds its own TestDataFolder as a local object, so the rows it inserts or the files it removes
 * do not reach the next test. The test of the private folder calls createDataFolder() itself,
 * because the process's umask has to be set before the folder is made. Failures of the installer
 * are expected as exceptions, and after them the database is read again to see what is left in it.
 */
#include "config_file.h"
#include "data_folder_setup.h"
#include "errors.h"
#include "password.h"
#include "sample_records.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace clinora;

class TestInstaller : public QObject {
    Q_OBJECT

private:
    struct Entry {
        gid_t group = 0;
        int mode = -1;
    };

    // Follows symbolic links, as stat() does. The mask drops the file type but keeps the setuid,
    // setgid and sticky bits, so a directory with st_mode 042770 gives 02770. A path that cannot
    // be read gives mode -1, which equals no real mode, so a comparison with it fails.
    static Entry entry(const QString &path)
    {
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        return {info.st_gid, static_cast<int>(info.st_mode & 07777)};
    }

    /// A group that this process may give its files to, other than its own; root may give them
    /// to any group.
    static std::optional<gid_t> anotherGroup()
    {
        // The first call, with size 0, only counts the groups. The second fills the vector and
        // returns how many it wrote, to which the vector is then cut.
        std::vector<gid_t> groups(::getgroups(0, nullptr));
        groups.resize(::getgroups(static_cast<int>(groups.size()), groups.data()));
        // Root need not be a member of a group to give files to it, so "users" is one more
        // candidate where the machine has such a group.
        if (::geteuid() == 0) {
            if (const struct group *users = ::getgrnam("users"))
                groups.push_back(users->gr_gid);
        }
        // The process's own group is passed over: new files usually have it already, so a test
        // with it could succeed without any change of group.
        for (gid_t group : groups) {
            if (group != ::getegid())
                return group;
        }
        return std::nullopt;
    }

    // Names come in the table's own order, so comparing the list checks the order too. A table
    // that does not exist gives an empty list.
    static QStringList columns(const QSqlDatabase &db, const QString &table)
    {
        QStringList names;
        const QSqlRecord record = db.record(table);
        for (int i = 0; i < record.count(); ++i)
            names.append(record.fieldName(i));
        return names;
    }

    // Optional so that each test gets a new one: init() builds it and cleanup() destroys it, where
    // a plain member would live through the whole run.
    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void freshFolderHoldsWhatFirstRunNeeds()
    {
        TestDataFolder folder;
        // Compared as bytes, so the carriage return before the line feed counts too.
        QCOMPARE(folder.readFile(QStringLiteral("setup.cfg")), QByteArray("1\r\n"));
        QCOMPARE(folder.readFile(QStringLiteral("cont.cfg")), QByteArray("0\r\n"));
        QVERIFY(QFileInfo(folder.file(QStringLiteral("ex"))).isDir());
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("logo.cfg"))));
        // scalar() gives its value as text, so counts and levels are compared with strings.
        // Together the two queries say that the only user is admin, with level 1.
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM Usuarios")),
                 QStringLiteral("1"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT nivel FROM Usuarios WHERE nome = 'admin'")),
                 QStringLiteral("1"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM clinica")),
                 QStringLiteral("0"));
    }

    void adminCannotLogInBeforeFirstRun()
    {
        TestDataFolder folder;
        const QString stored = folder.scalar(QStringLiteral("SELECT senha FROM Usuarios"));
        // Tries nothing at all, the user's own name and the stored text itself. The last would
        // match if the column were compared with the typing as it stands.
        for (const QString &typed : {QString(), QStringLiteral("admin"), stored})
            QVERIFY(!checkPassword(typed, stored).matches);
    }

    void schemaHasEveryColumn()
    {
        TestDataFolder folder;
        QSqlDatabase db = folder.database();
        // The lists are compared whole, so a column that is added, dropped, renamed or moved fails
        // here. Of clinica only one column is looked for.
        QCOMPARE(columns(db, QStringLiteral("Consultas")),
                 (QStringList{"Numero", "Data", "Cod_med", "Cod_pac", "Prontuario", "Anamnese",
                              "Hora", "Pagamento", "Valor"}));
        QCOMPARE(
            columns(db, QStringLiteral("Usuarios")),
            (QStringList{"cod", "nome", "senha", "nivel", "medico", "crm", "endereco", "bairro",
                         "cidade", "cep", "telefone", "email", "cpf", "rg", "conselho", "uf"}));
        QCOMPARE(columns(db, QStringLiteral("Pacientes")),
                 (QStringList{"inscricao", "nome", "rua", "bairro", "cidade", "cep", "tel", "cpf",
                              "identidade", "mae", "pai", "plano", "nascimento", "nome_ordem"}));
        QCOMPARE(columns(db, QStringLiteral("Exames")),
                 (QStringList{"cod", "nome", "descricao", "arquivo", "cod_pront", "cod_paciente"}));
        QVERIFY(columns(db, QStringLiteral("clinica")).contains(QStringLiteral("complemento")));
        QCOMPARE(
            columns(db, QStringLiteral("Documentos")),
            (QStringList{"cod", "cod_consulta", "tipo", "data", "cod_med", "medico", "conteudo"}));
    }

    void textComparesWithoutCaseAndKeysAreAssigned()
    {
        TestDataFolder folder;
        // Neither insert names inscricao, so the database numbers the rows: Maria gets 1 and José
        // 2. Looking for 'MARIA' finds row 1 only if the column ignores case.
        folder.exec(QStringLiteral("INSERT INTO Pacientes (nome) VALUES ('Maria')"));
        folder.exec(QStringLiteral("INSERT INTO Pacientes (nome) VALUES ('José')"));
        QCOMPARE(
            folder.scalar(QStringLiteral("SELECT inscricao FROM Pacientes WHERE nome = 'MARIA'")),
            QStringLiteral("1"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT max(inscricao) FROM Pacientes")),
                 QStringLiteral("2"));
    }

    void refusesToOverwriteADatabase()
    {
        TestDataFolder folder;
        folder.exec(QStringLiteral("INSERT INTO Pacientes (nome) VALUES ('Maria')"));
        // TestDataFolder has already made the database there. The count of 1 afterwards shows that
        // Maria's row survived, as a newly made database would hold 0.
        QVERIFY_THROWS_EXCEPTION(InOutError, createDataFolder(folder.path()));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM Pacientes")),
                 QStringLiteral("1"));
    }

    // Without a group the register is its owner's alone: no other user of the machine reads it.
    void folderWithoutAGroupIsPrivate()
    {
        // A mask of 002 alone would leave directories up to 0775 and files up to 0664, so 0700 and
        // 0600 can only come from createDataFolder() itself. The mask belongs to the whole process
        // and is put back before the comparisons, because a failed QCOMPARE leaves the function at
        // once.
        const mode_t mask = ::umask(002);
        QTemporaryDir parent;
        const QString folder = QDir(parent.path()).filePath("Clinora");
        createDataFolder(folder);
        ::umask(mask);
        QCOMPARE(entry(folder).mode, 0700);
        QCOMPARE(entry(QDir(folder).filePath("ex")).mode, 0700);
        for (const char *name : {"med.mdb", "setup.cfg", "cont.cfg"})
            QCOMPARE(entry(QDir(folder).filePath(name)).mode, 0600);
    }

    void sharedFolderBelongsToItsGroupAlone()
    {
        const std::optional<gid_t> group = anotherGroup();
        if (!group)
            QSKIP("This user belongs to no group but its own.");
        TestDataFolder folder;
        shareDataFolder(folder.path(), *group);
        // Directories get the setgid bit besides full access for owner and group. Files below get
        // 0660, without execution, and other users get nothing in either case.
        for (const QString &name : {QString(), QString("ex")}) {
            QCOMPARE(entry(folder.file(name)).group, *group);
            QCOMPARE(entry(folder.file(name)).mode, 02770);
        }
        for (const char *name : {"med.mdb", "setup.cfg", "cont.cfg"}) {
            QCOMPARE(entry(folder.file(name)).group, *group);
            QCOMPARE(entry(folder.file(name)).mode, 0660);
        }

        // What a user creates there later belongs to the group too.
        folder.writeFile("ex/1.pdf", "exame");
        // In a setgid directory new entries take the directory's group, and new subdirectories
        // take the bit as well, so the rule carries on to deeper levels.
        QVERIFY(QDir().mkdir(folder.file("ex/novos")));
        QCOMPARE(entry(folder.file("ex/1.pdf")).group, *group);
        QCOMPARE(entry(folder.file("ex/novos")).group, *group);
        QVERIFY(entry(folder.file("ex/novos")).mode & S_ISGID);
    }

    void groupsAreLookedUpByName()
    {
        const struct group *own = ::getgrgid(::getegid());
        // getgrgid() gives null for a group id without an entry in the group database, and the
        // next line reads through the pointer.
        QVERIFY(own);
        // The name is copied into a QString before groupId() runs, since the result of getgrgid()
        // lies in static storage that a later lookup may overwrite.
        QCOMPARE(groupId(QString::fromLocal8Bit(own->gr_name)), unsigned(::getegid()));
        QVERIFY_THROWS_EXCEPTION(InOutError, groupId("grupo-que-nao-existe"));
    }

    void sampleRecordsMakeAWorkingRegister()
    {
        TestDataFolder folder;
        addSampleRecords(folder.path());
        QCOMPARE(folder.scalar("SELECT count(*) FROM Pacientes"), QString("12"));
        QCOMPARE(folder.scalar("SELECT count(*) FROM clinica"), QString("1"));
        // Each consultation is by admin and of a patient that exists, as the reports join them.
        QCOMPARE(folder.scalar("SELECT count(*) FROM Consultas c JOIN Pacientes p ON "
                               "p.inscricao = c.Cod_pac JOIN Usuarios u ON u.cod = c.Cod_med "
                               "WHERE u.nome = 'admin'"),
                 QString("3"));
        QCOMPARE(folder.readFile("setup.cfg"), QByteArray("1\r\n"));

        // With the database gone the call has to throw and not go on with nothing to write to.
        QFile::remove(folder.file("med.mdb"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, addSampleRecords(folder.path()));
    }

    void sampleRecordsThatCannotBeWrittenWriteNothing()
    {
        // A statement that cannot even be prepared fails with the database's words.
        TestDataFolder folder;
        // The renamed column makes a statement that names nascimento fail, and the message must
        // carry that name.
        folder.exec("ALTER TABLE Pacientes RENAME COLUMN nascimento TO nasc");
        try {
            addSampleRecords(folder.path());
            QFAIL("no error raised");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("nascimento")),
                     qPrintable(error.message()));
        }
        // Both tables must still be empty, so rows written before the failing statement may not
        // stay behind.
        QCOMPARE(folder.scalar("SELECT count(*) FROM clinica"), QString("0"));
        QCOMPARE(folder.scalar("SELECT count(*) FROM Pacientes"), QString("0"));
    }
};

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestInstaller)
#include "test_installer.moc"
