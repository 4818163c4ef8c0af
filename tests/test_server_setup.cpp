// A data folder on a PostgreSQL server: the connection string servidor.cfg holds, the installer
// that fills an empty database, and the messages for a server that cannot be used.

#include "connection.h"
#include "database_location.h"
#include "errors.h"
#include "password.h"
#include "server_setup.h"
#include "test_server.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace clinora;

// Tests that change a register each make a TestServerDatabase of their own, so none depends on
// what another left. Connections are opened under fixed names, which is why each helper closes its
// own before returning.
class TestServerSetup : public QObject {
    Q_OBJECT

    static QString scalar(const QString &server, const QString &sql)
    {
        // Goes through openServerConnection(), which refuses a database that is not a register, so
        // it suits only databases already set up. A statement that fails or returns no row gives a
        // null string; a caller that merely writes sees the effect in its next check.
        const QString name = QStringLiteral("check");
        QString value;
        {
            // The block destroys the query before closeConnection() runs, since Qt wants no query
            // left on a connection that is being removed.
            QSqlQuery query(openServerConnection(server, name));
            if (query.exec(sql) && query.next())
                value = query.value(0).toString();
        }
        closeConnection(name);
        return value;
    }

    static QString configLine(const QString &path)
    {
        // A file that cannot be opened reads as an empty string, so a comparison with "0" or "1"
        // fails for a missing file too.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readLine()).trimmed()
                                              : QString();
    }

    static QString errorOf(const std::function<void()> &action)
    {
        // An empty result means the action raised no Error, which lets tests compare with
        // QString() to demand success. An exception of another type passes through to the test
        // framework.
        try {
            action();
        } catch (const Error &error) {
            return error.message();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase() skips the whole class, so the tests may take a non-empty
        // testServer() for granted.
        if (testServer().isEmpty())
            QSKIP("runs on the test cluster only");
    }

    void connectionStringsAreCheckedAndNeverHoldAPassword_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("accepted"); // empty: refused
        QTest::addColumn<QString>("refusal");
        // The accepted form does not follow the order of the line: host, dbname, user go in and
        // user, dbname, host come out, each value in quotes. The URI below ends in the same form,
        // with its port added.
        QTest::newRow("key and value") << "host=srv dbname=clinora user=clinora"
                                       << "user='clinora' dbname='clinora' host='srv'"
                                       << "";
        QTest::newRow("URI") << "postgresql://clinora@srv:5433/clinora"
                             << "user='clinora' dbname='clinora' host='srv' port='5433'"
                             << "";
        // Two spaces rather than nothing: a blank line has to count as empty.
        QTest::newRow("empty") << "  "
                               << ""
                               << "está vazia";
        QTest::newRow("password") << "host=srv password=segredo"
                                  << ""
                                  << "contém uma senha";
        QTest::newRow("not a connection") << "host srv"
                                          << ""
                                          << "não é uma conexão válida";
    }
    void connectionStringsAreCheckedAndNeverHoldAPassword()
    {
        QFETCH(QString, line);
        QFETCH(QString, accepted);
        QFETCH(QString, refusal);
        QString result;
        // The result is assigned only if the check returns, so it stays empty for a refused line
        // and the error alone is examined.
        const QString error = errorOf([&] { result = checkedServerConnection(line); });
        if (accepted.isEmpty()) {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            // The refusal may be shown on screen, so it must not repeat the password it complains
            // of.
            QVERIFY(!error.contains("segredo"));
        } else {
            QCOMPARE(error, QString());
            QCOMPARE(result, accepted);
        }
    }

    void installerFillsAnEmptyDatabaseAndPointsEveryWorkstationAtIt()
    {
        const TestServerDatabase database;
        QTemporaryDir first, second;
        createServerDataFolder(first.path(), database.connection());
        // Reading the location back gives the connection string unchanged, so the folder leads to
        // the server, and no med.mdb is made beside it.
        QCOMPARE(databaseLocation(first.path()).server, database.connection());
        QVERIFY(QFile::exists(first.filePath("setup.cfg")));
        QVERIFY(!QFile::exists(first.filePath("med.mdb")));
        // Names compare without regard to case, as in the file.
        QCOMPARE(scalar(database.connection(), "select senha from Usuarios where nome = 'ADMIN'"),
                 lockedPassword());
        // A second workstation finds the register there and keeps it.
        scalarInsert(database.connection());
        // The register now holds one patient. The count of 1 below shows that a second run neither
        // empties the tables nor fills them afresh.
        createServerDataFolder(second.path(), database.connection());
        QCOMPARE(scalar(database.connection(), "select count(*) from Pacientes"), QString("1"));
        QCOMPARE(databaseLocation(second.path()).server, database.connection());
        // admin's password is not set yet: each folder's first start may set it.
        for (const QTemporaryDir *folder : {&first, &second})
            QCOMPARE(configLine(folder->filePath("setup.cfg")), QString("1"));
    }

    // Once a workstation has set admin's password, a new one never shows the first-run window,
    // which would set it again.
    void aNewWorkstationOnARegisterSetUpElsewhereFinishesItsSetup()
    {
        const TestServerDatabase database;
        QTemporaryDir first, second;
        createServerDataFolder(first.path(), database.connection());
        // Stands for the first workstation's setup having been completed: the password is no
        // longer the locked one that a new register holds.
        scalar(database.connection(),
               "update Usuarios set senha = 'Adm#2026' where nome = 'admin'");
        createServerDataFolder(second.path(), database.connection());
        // The flag follows the register and not the folder: this folder is as new as those in the
        // test above, which get "1" while the password is still locked.
        QCOMPARE(configLine(second.filePath("setup.cfg")), QString("0"));
        // With no first-run window to do it, the installer itself has to leave the logo's path, a
        // picture beside the program.
        QCOMPARE(configLine(second.filePath("logo.cfg")),
                 QDir(QCoreApplication::applicationDirPath()).filePath("medicina.jpg"));
        QCOMPARE(scalar(database.connection(), "select senha from Usuarios where nome = 'admin'"),
                 QString("Adm#2026"));
    }

    void aKeyWrittenByHandMovesTheNumberingPastIt()
    {
        const TestServerDatabase database;
        QTemporaryDir folder;
        createServerDataFolder(folder.path(), database.connection());
        // The key is given explicitly, so the column's default is not used for this row. If the
        // numbering stayed behind, the next insert would get a low number and a later one would
        // collide with 50.
        scalar(database.connection(), "insert into Pacientes (inscricao, nome) values (50, 'a')");
        scalar(database.connection(), "insert into Pacientes (nome) values ('b')");
        QCOMPARE(scalar(database.connection(), "select inscricao from Pacientes where nome = 'b'"),
                 QString("51"));
    }

    void anotherProgramsDatabaseIsRefusedUntouched()
    {
        const TestServerDatabase database;
        {
            // A bare connection is needed here, because openServerConnection() would refuse this
            // database, as the end of the test shows.
            QSqlQuery query(openServer(database.connection(), "other"));
            QVERIFY(query.exec("create table faturas (n integer)"));
        }
        closeConnection("other");
        QTemporaryDir folder;
        const QString error =
            errorOf([&] { createServerDataFolder(folder.path(), database.connection()); });
        QVERIFY2(error.contains("não está vazio"), qPrintable(error));
        // A refused database must leave no servidor.cfg, or the folder would point workstations at
        // another program's tables.
        QVERIFY(!QFile::exists(folder.filePath("servidor.cfg")));
        // Opening is a second guard, independent of the installer: a connection string that names
        // such a database is refused there with a message of its own.
        const QString opened =
            errorOf([&] { openServerConnection(database.connection(), "program"); });
        QVERIFY2(opened.contains("não é um banco de dados do Clinora"), qPrintable(opened));
    }

    void aServerThatCannotBeUsedIsNamedInTheMessage_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected");
        // A host that begins with a slash is a socket directory to libpq. This one has no server,
        // so nothing answers; in the next row the server does answer and turns the database name
        // down, which calls for a different message.
        QTest::newRow("no server there")
            << "host=/tmp/nenhum-servidor-aqui dbname=clinora user=clinora"
            << "não responde";
        QTest::newRow("no such database")
            << withDatabase(testServer(), "nao_existe") << "recusou a conexão";
    }
    void aServerThatCannotBeUsedIsNamedInTheMessage()
    {
        QFETCH(QString, server);
        QFETCH(QString, expected);
        const QString error = errorOf([&] { openServerConnection(server, "program"); });
        QVERIFY2(error.contains(expected), qPrintable(error));
        // A failed opening has to remove the connection it registered, or the name would stay
        // taken for the next attempt.
        QVERIFY(!QSqlDatabase::contains("program"));
    }

    // A role that owns nothing, given the rights that a clinic's IT person grants, minus one.
    void theInstallerNamesARightTheRoleLacks_data()
    {
        // Holds the middle of a REVOKE statement: "DELETE ON pacientes" becomes "REVOKE DELETE ON
        // pacientes FROM" and the role's name.
        QTest::addColumn<QString>("revoked");
        QTest::addColumn<QStringList>("expected"); // empty: the folder is made
        QTest::newRow("every right") << QString() << QStringList();
        // The message has to give the right, the table, who needs it and the GRANT statement that
        // cures it.
        QTest::newRow("no DELETE on patients")
            << "DELETE ON pacientes"
            << QStringList{"não tem o direito DELETE na tabela pacientes", "estação de trabalho",
                           "GRANT DELETE ON TABLE pacientes TO"};
        QTest::newRow("no SELECT on exam files")
            << "SELECT ON arquivos_exames"
            << QStringList{"direito SELECT na tabela arquivos_exames"};
        // UPDATE on the same sequence stays granted, so the message has to name the exact right
        // that is missing.
        QTest::newRow("no USAGE on exam numbers")
            << "USAGE ON SEQUENCE numeracao_exames"
            << QStringList{"direito USAGE na sequência numeracao_exames", "estação de trabalho"};
        // This right is tied to restoring data, not to a workstation's daily work, and the message
        // has to say so. PostgreSQL asks for UPDATE on a sequence to set its value.
        QTest::newRow("no UPDATE on a key's numbering")
            << "UPDATE ON SEQUENCE usuarios_cod_seq"
            << QStringList{"direito UPDATE na sequência usuarios_cod_seq", "restaura",
                           "GRANT UPDATE ON SEQUENCE usuarios_cod_seq TO"};
    }
    void theInstallerNamesARightTheRoleLacks()
    {
        QFETCH(QString, revoked);
        QFETCH(QStringList, expected);
        // Declared before the database so that it is destroyed after it: PostgreSQL does not drop
        // a role that still holds rights on something.
        const TestRole role;
        const TestServerDatabase database;
        QTemporaryDir first, second;
        // The owner builds the register first, because GRANT ON ALL TABLES reaches only the tables
        // that exist when it runs.
        createServerDataFolder(first.path(), database.connection());
        for (const QString &grant :
             QStringList{"SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public",
                         "USAGE, UPDATE ON ALL SEQUENCES IN SCHEMA public"})
            scalar(database.connection(), QString("GRANT %1 TO %2").arg(grant, role.name()));
        if (!revoked.isEmpty())
            scalar(database.connection(), QString("REVOKE %1 FROM %2").arg(revoked, role.name()));
        const QString error = errorOf([&] {
            // libpq keeps the last value of a repeated key, so the appended user makes this run
            // log in as the limited role.
            createServerDataFolder(second.path(), database.connection() + " user=" + role.name());
        });
        for (const QString &part : expected)
            QVERIFY2(error.contains(part), qPrintable(error));
        // For the row with every right the loop above checks nothing, so this line is what demands
        // success there, and an error in the others.
        QCOMPARE(error.isEmpty(), expected.isEmpty());
        QCOMPARE(QFile::exists(second.filePath("servidor.cfg")), expected.isEmpty());
    }

    // An earlier version's register on a server whose workstations log in with data rights only.
    void aWorkstationRoleNeedsTheOwnerOnlyForNewTables()
    {
        const TestRole role;
        const TestServerDatabase database;
        QTemporaryDir first, second, third;
        createServerDataFolder(first.path(), database.connection());
        // Kept as a function because it has to run twice: tables made after a grant are not
        // covered by it.
        const auto grantRights = [&] {
            for (const QString &grant :
                 QStringList{"SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public",
                             "USAGE, UPDATE ON ALL SEQUENCES IN SCHEMA public"})
                unchecked(database.connection(), QString("GRANT %1 TO %2").arg(grant, role.name()));
        };
        grantRights();
        const QString asRole = database.connection() + " user=" + role.name();
        const QString indexes = "SELECT count(*) FROM pg_indexes WHERE indexname IN "
                                "('consultas_paciente', 'exames_consulta', 'exames_paciente', "
                                "'usuarios_login')";
        const QString agenda = "SELECT count(*) FROM pg_tables WHERE tablename IN "
                               "('agendamentos', 'agendamentos_historico', "
                               "'horarios_atendimento', 'bloqueios_agenda')";

        // Missing indexes are the owner's to add: the role works without them.
        unchecked(database.connection(), "DROP INDEX consultas_paciente, exames_consulta, "
                                         "exames_paciente, usuarios_login");
        QCOMPARE(errorOf([&] { createServerDataFolder(second.path(), asRole); }), QString());
        // The installer's success does not prove that a workstation can start, so the program's
        // own way of connecting is tried too.
        QCOMPARE(errorOf([&] {
                     Connection workstation(QStringLiteral("workstation"));
                     workstation.setLocation({{}, asRole});
                     workstation.connect();
                 }),
                 QString());
        // The count stays 0, so the role really worked without the indexes. It is read with
        // unchecked(), as scalar() would open the register as its owner and could add them before
        // counting.
        QCOMPARE(unchecked(database.connection(), indexes), QString("0"));

        // A missing table stops the role with the cause, until the owner has added it.
        unchecked(database.connection(), "DROP TABLE agendamentos_historico, agendamentos, "
                                         "horarios_atendimento, bloqueios_agenda CASCADE");
        const QString refused = errorOf([&] { createServerDataFolder(third.path(), asRole); });
        QVERIFY2(refused.contains("permissão"), qPrintable(refused));
        QVERIFY(!QFile::exists(third.filePath("servidor.cfg")));
        // One run as the owner makes up for both losses, the four indexes dropped earlier and the
        // four agenda tables.
        createServerDataFolder(third.path(), database.connection());
        QCOMPARE(unchecked(database.connection(), indexes), QString("4"));
        QCOMPARE(unchecked(database.connection(), agenda), QString("4"));
        // The tables just made are new objects without rights for the role; without this second
        // grant the last installation would be refused again.
        grantRights();
        QCOMPARE(errorOf([&] { createServerDataFolder(third.path(), asRole); }), QString());
    }

private:
    /// The first value of a statement run on a bare connection, which brings nothing up to date.
    static QString unchecked(const QString &server, const QString &sql)
    {
        QString value;
        {
            QSqlQuery query(openServer(server, "unchecked"));
            // A failed statement is only reported in the log and gives a null string, so the check
            // that follows it decides the test.
            if (!query.exec(sql))
                qWarning("%s", qPrintable(sql));
            else if (query.next())
                value = query.value(0).toString();
        }
        closeConnection("unchecked");
        return value;
    }

    /// A login role of the cluster, dropped when the object goes (after the databases that
    /// grant it rights).
    class TestRole {
    public:
        // Id128 writes the UUID as 32 hexadecimal digits without braces or hyphens, so the name
        // can stand unquoted in SQL, and runs that share a cluster do not collide.
        TestRole() : m_name("estacao_" + QUuid::createUuid().toString(QUuid::Id128))
        {
            onCluster("CREATE ROLE " + m_name + " LOGIN");
        }
        ~TestRole() { onCluster("DROP ROLE " + m_name); }
        // A copy would drop the same role a second time when it was destroyed.
        TestRole(const TestRole &) = delete;
        TestRole &operator=(const TestRole &) = delete;
        const QString &name() const { return m_name; }

    private:
        static void onCluster(const QString &statement)
        {
            {
                // Roles belong to the whole cluster, so the statement runs on testServer()'s own
                // database. That one is still there when the destructor runs, after the test's
                // database has gone.
                QSqlQuery query(openServer(testServer(), "cluster"));
                if (!query.exec(statement))
                    qWarning("%s", qPrintable(statement));
            }
            closeConnection("cluster");
        }

        QString m_name;
    };

    static void scalarInsert(const QString &server)
    {
        // Leaves the key to the table's numbering, and gives the register the single patient that
        // the second installation must keep.
        scalar(server, "insert into Pacientes (nome) values ('Conceição')");
    }
};

QTEST_GUILESS_MAIN(TestServerSetup)
#include "test_server_setup.moc"
