// Backup and restore of a register kept on a PostgreSQL server, into the one archive format both
// modes share; the lock that keeps a restore from replacing a register in use; the installer's
// import of a data folder of one computer.

#include "backup_job.h"
#include "backup_window.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "errors.h"
#include "folders.h"
#include "restore_window.h"
#include "schema.h"
#include "server_restore.h"
#include "server_setup.h"
#include "snapshot.h"
#include "sql_dialect.h"
#include "sqlite_fixtures.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "test_server.h"
#include "zip_fixtures.h"

#include <QDir>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
// Tests compare the whole list from restoreWithWindow with this one text, so a restore that
// succeeds but also shows an error or a second message still fails the comparison.
const QString Success = "Backup restaurado com sucesso!";

/// Every row of every table, in key order, each value as the program reads it; exam files by
/// their bare names, as both modes find them.
QStringList rows(const QSqlDatabase &db)
{
    // The lines from a SQLite file and from a PostgreSQL server must compare equal. Column names
    // are therefore lower-cased, since PostgreSQL folds unquoted names, and sorted, so that the
    // order in which a table declares its columns does not count.
    QStringList lines;
    for (const QString &table : schemaTables()) {
        QStringList columns;
        QString key;
        for (const TableColumn &column : tableColumns(db, table)) {
            columns.append(column.name.toLower());
            // The key gives both engines the same row order. A table needs a primary key here:
            // without one the ORDER BY is left empty, the query fails and qFatal ends the run.
            if (column.primaryKey)
                key = column.name.toLower();
        }
        columns.sort();
        QSqlQuery query(db);
        if (!query.exec(
                QString("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(", "), table, key)))
            qFatal("%s", qPrintable(query.lastError().text()));
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant value = datasetValue(query.value(i));
                // NULL is spelled out so that a null turned into an empty string by a backup or a
                // restore shows up as a difference.
                QString text = value.isNull() ? QString("NULL") : value.toString();
                // A row written on another computer may hold a full path such as
                // C:\Clinora\ex\3.pdf, while its restored copy holds 3.pdf; both give
                // "arquivo=3.pdf" here. A test of the stored text itself has to query the column
                // directly.
                if (columns[i] == "arquivo")
                    text = bareFileName(text);
                values.append(columns[i] + "=" + text);
            }
            lines.append(table + ": " + values.join(" | "));
        }
    }
    return lines;
}

// Rows of a register in either mode: a location holds the database file first and the server
// second, and callers leave the other one empty. The database handle is a temporary passed to
// rows(), so it is gone before closeConnection gives up the name.
QStringList rowsOf(const DatabaseLocation &location)
{
    const QString name = "check-rows";
    QStringList lines = rows(openConnection(location, name));
    closeConnection(name);
    return lines;
}

// First column of the first row, as text. No row and a NULL both give an empty string, so it also
// serves to run statements that return nothing, such as a CREATE TABLE. A statement that fails
// ends the whole run through qFatal.
QString scalarOn(const QString &server, const QString &sql)
{
    const QString name = "check-scalar";
    QString value;
    {
        // The query lives in a block of its own because Qt wants no query or handle still using a
        // connection when it is removed.
        QSqlQuery query(openServer(server, name));
        if (!query.exec(sql))
            qFatal("%s", qPrintable(query.lastError().text()));
        if (query.next())
            value = query.value(0).toString();
    }
    closeConnection(name);
    return value;
}

using Files = QMap<QString, QByteArray>;

// The exam files kept in the server's table, by name. The map sorts its keys, so two results
// compare equal whatever order the rows came in, and a result can be set directly against
// folderExamFiles.
Files serverExamFiles(const QString &server)
{
    const QString name = "check-files";
    Files files;
    {
        QSqlQuery query(openServer(server, name));
        if (!query.exec("SELECT arquivo, conteudo FROM arquivos_exames"))
            qFatal("%s", qPrintable(query.lastError().text()));
        while (query.next())
            files.insert(query.value(0).toString(), query.value(1).toByteArray());
    }
    closeConnection(name);
    return files;
}

// The same map for a data folder of one computer, read from the files directly inside its "ex";
// subfolders are not entered.
Files folderExamFiles(const QString &folder)
{
    Files files;
    const QDir exams(joinPath(folder, "ex"));
    for (const QString &name : exams.entryList(QDir::Files)) {
        QFile file(exams.filePath(name));
        file.open(QIODevice::ReadOnly);
        files.insert(name, file.readAll());
    }
    return files;
}

/// What the server holds that a failed restore must leave as it was: rows, files, numbering.
QString serverState(const QString &server)
{
    // The state is one string, so a single comparison covers everything. File contents go in as
    // hex because they hold zero bytes and others that are not valid text.
    QStringList state = rowsOf({{}, server});
    for (const auto &[name, content] : serverExamFiles(server).asKeyValueRange())
        state.append(name + " " + content.toHex());
    // pg_sequence_last_value reads a sequence without advancing it, which nextval would do and so
    // change the very state being compared. A sequence not used yet gives NULL, which scalarOn
    // returns as an empty string.
    state.append(scalarOn(server, "SELECT pg_sequence_last_value('pacientes_inscricao_seq')"));
    state.append(scalarOn(server, "SELECT pg_sequence_last_value('numeracao_exames')"));
    return state.join("\n");
}

/// A register with something in every table: texts with accents and quotes, NULLs, dates and
/// times, keys with gaps, and exam files of every kind of byte.
void seed(TestDataFolder &folder)
{
    folder.exec("INSERT INTO Usuarios (nome, senha, nivel, medico, crm) VALUES ('Dra. Ana', "
                "'$argon2id$v=19$abc', 2, 'Ana Lúcia', 'CRM 123')");
    // The keys 7 and 12 are given outright to leave a gap. After a restore the next patient must
    // get 13, one past the largest key, and not 3, one past the number of rows.
    folder.exec("INSERT INTO Pacientes (inscricao, nome, cidade, nascimento) VALUES (7, 'Conceição "
                "Ávila', 'São Paulo', '1950-03-01')");
    folder.exec("INSERT INTO Pacientes (inscricao, nome, tel) VALUES (12, 'João D''Ângelo', NULL)");
    folder.exec("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Prontuario, Hora, Valor) VALUES "
                "('2024-02-29', 2, 7, 'Dor de cabeça\nLinha 2', '08:05:00', 150)");
    // The largest number among the exam file names is 30, from 30.jpg, so the exam numbering must
    // go on at 31 after a restore.
    folder.exec("INSERT INTO Exames (nome, descricao, arquivo, cod_pront, cod_paciente) VALUES "
                "('Raio X', 'Tórax', '12.pdf', 1, 7), ('Sangue', NULL, '30.jpg', 1, 12)");
    folder.exec("INSERT INTO clinica (nome, cidade) VALUES ('Clínica Boa Saúde', 'Niterói')");
    folder.exec("INSERT INTO Agendamentos (cod_med, cod_pac, nome, telefone, data, hora, hora_fim, "
                "situacao, encaixe, observacao) VALUES (2, 7, NULL, NULL, '2024-03-01', '08:00', "
                "'08:30', 'chegou', 0, 'Jejum'), (2, NULL, 'Zé D''Ávila', '(21) 9999-0000', "
                "'2024-03-01', '08:00', '08:30', 'agendado', 1, NULL)");
    folder.exec("INSERT INTO Agendamentos_historico (cod_agendamento, cod_usuario, momento, "
                "situacao_anterior, situacao_nova, motivo) VALUES (1, 2, '2024-03-01T07:55:00', "
                "'agendado', 'chegou', NULL)");
    folder.exec("INSERT INTO Horarios_atendimento (cod_med, dia_semana, inicio, fim, intervalo) "
                "VALUES (2, 5, '08:00', '12:00', 20)");
    folder.exec("INSERT INTO Bloqueios_agenda (cod_med, inicio, fim, motivo) VALUES (NULL, "
                "'2024-03-01 12:00', '2024-03-01 13:00', 'Almoço')");
    // Three files for three cases: 12.pdf repeats six bytes 50000 times, 300000 bytes with zeros
    // and line ends among them; 30.jpg is empty; sem_linha.txt is named by no row of Exames and
    // must travel with the others all the same.
    folder.exec("INSERT INTO arquivos_exames VALUES ('12.pdf', decode(repeat('00ff7f800a0d', "
                "50000), 'hex')), ('30.jpg', ''::bytea), ('sem_linha.txt', 'solto'::bytea)");
}

/// The archive's med.mdb written out into a folder, to be read or changed; its path.
QString unpackDatabase(const QString &archive, const QTemporaryDir &folder)
{
    // The path points into the caller's temporary folder, so that folder must outlive its use. The
    // QFile closes on return, which puts the bytes on disk before the caller opens the database.
    QString database = folder.filePath("med.mdb");
    QFile file(database);
    if (!file.open(QIODevice::WriteOnly) || file.write(readZipEntry(archive, "med.mdb")) < 0)
        qFatal("cannot write %s", qPrintable(database));
    return database;
}

QString backUp(const QString &folder, const QString &archive)
{
    // An empty string means success. A cancelled job also has an empty error text, but no progress
    // callback is set here that could cancel it.
    BackupJob job(folder, archive);
    if (!job.run())
        return job.errorText();
    return {};
}

/// The program started on a data folder in a process of its own (tests/support/workstation.cpp):
/// "pronto" once its start-up is done, or "erro" and what stopped it.
QString startWorkstation(QProcess &process, const QString &folder)
{
    // The answer is read from standard output alone; standard error goes on to the test's own, so
    // that messages there are not taken for the answer.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(WORKSTATION, {folder});
    // The wait is repeated until a whole line is there, since output may arrive in pieces. It
    // gives up after 60 seconds without output, and at once when the process ends without having
    // written a line. On "pronto" the process goes on running, and the caller has to stop it.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(60000))
            return "sem resposta";
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

void stopWorkstation(QProcess &process)
{
    // A process that has already ended, or never started, needs nothing more. Otherwise it is
    // asked to leave by itself and is killed only if it is still there after 30 seconds.
    if (process.state() != QProcess::Running)
        return;
    process.write("sair\n");
    if (!process.waitForFinished(30000))
        process.kill();
}

/// Restores an archive through the restore window, as the user does; what it showed.
QStringList restoreWithWindow(const QString &folder, const QString &archive)
{
    // The scripted dialogs are set up before the window exists, and the archive's path is queued
    // before Button1Click asks for a file. The texts are read right after Button2's click, so they
    // count on the restore having ended when click() returns.
    ScriptedDialogs dialogs;
    restore::TForm1 form(folder);
    form.show();
    dialogs.answerFile(archive);
    form.Button1Click();
    form.Button2->click();
    return dialogs.texts(Kind::Information) + dialogs.texts(Kind::Error) +
           dialogs.texts(Kind::Message);
}
} // namespace

// Each test builds its own registers and servers; what they share is the folder of archives, which
// lasts for the whole run. Tests therefore use different archive names, while the data rows of one
// test write their archive again under the same name.
class TestServerBackup : public QObject {
    Q_OBJECT

    QTemporaryDir m_archives;
    // Held as an optional so that init can build it and cleanup destroy it around each test
    // function and each of its data rows. The test's own folders and forms are local to the
    // function and so are gone before it is.
    std::optional<TestGlobals> m_globals;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test functions of the whole class, so none of them has
        // to check for a server itself.
        if (testServer().isEmpty())
            QSKIP("runs on the test cluster only");
    }
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    // One archive is restored into both modes and compared with what the source held. The source
    // is destroyed at the end of the inner block, so the restores have nothing but the archive to
    // draw on.
    void aServerBackupRestoresIntoAnotherServerAndIntoAFileFolder()
    {
        const QString archive = m_archives.filePath("servidor.zip");
        QStringList original;
        Files originalFiles;
        {
            TestDataFolder source;
            seed(source);
            // Rows and files are read before the backup runs, so a backup that changed its own
            // source could not hide it by changing the expected values too.
            original = rowsOf(source.location());
            originalFiles = serverExamFiles(source.location().server);
            QCOMPARE(backUp(source.path(), archive), QString());
            // Nothing of the backup is left in the data folder.
            QCOMPARE(QDir(source.path())
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     (QStringList{"cont.cfg", "ex", "servidor.cfg", "setup.cfg"}));
        }
        // The archive's database is a file of the program, name order triggers and index too.
        QTemporaryDir unpacked;
        const QString database = unpackDatabase(archive, unpacked);
        checkClinoraDatabaseFile(database);
        // The inner query sorts the names before group_concat joins them, which gives a fixed text
        // to compare with.
        QCOMPARE(sqliteScalar(database, "SELECT group_concat(name, ' ') FROM (SELECT name FROM "
                                        "sqlite_master WHERE type IN ('trigger', 'index') AND "
                                        "name LIKE 'Pacientes%' ORDER BY name)"),
                 QString("Pacientes_lista Pacientes_nome_ordem_insert "
                         "Pacientes_nome_ordem_update"));
        // Names beginning with "sqlite" are left out because SQLite creates indexes of its own
        // under that prefix for keys and unique columns.
        QCOMPARE(sqliteScalar(database, "SELECT group_concat(name, ' ') FROM (SELECT name FROM "
                                        "sqlite_master WHERE type = 'index' AND name NOT LIKE "
                                        "'Pacientes%' AND name NOT LIKE 'sqlite%' ORDER BY name)"),
                 QString("Agendamentos_dia Agendamentos_historico_agendamento "
                         "Agendamentos_paciente Consultas_paciente Exames_consulta "
                         "Exames_paciente Modelos_nome Usuarios_login"));
        QCOMPARE(readZipEntry(archive, "ex/12.pdf"), originalFiles.value("12.pdf"));

        // Into another server, replacing what it held.
        TestDataFolder target;
        // The target first gets a patient and an exam file that are not in the archive. Both must
        // vanish from the server and turn up again in med.old and ex.old.
        target.exec("INSERT INTO Pacientes (nome) VALUES ('antigo')");
        target.exec("INSERT INTO arquivos_exames VALUES ('1.pdf', 'antigo'::bytea)");
        const QString server = target.location().server;
        QCOMPARE(restoreWithWindow(target.path(), archive), QStringList{Success});
        QCOMPARE(rowsOf(target.location()), original);
        // The replaced register is kept beside, as a folder's replaced med.mdb is; the server
        // holds the archive's exam files only, none that no restored row names.
        QCOMPARE(sqliteScalar(target.file("med.old"), "SELECT group_concat(nome) FROM Pacientes"),
                 QString("antigo"));
        // sem_linha.txt is in both maps, so the comparison also shows that a file no row names
        // comes through a server's backup and restore.
        QCOMPARE(serverExamFiles(server), originalFiles);
        // ... and its exam files beside it, as a folder's replaced "ex" is.
        QCOMPARE(target.readFile("ex.old/1.pdf"), QByteArray("antigo"));
        // ex.old holds what the server had before the restore and nothing from the archive.
        QCOMPARE(QDir(target.file("ex.old")).entryList(QDir::Files), QStringList{"1.pdf"});
        QVERIFY(!QFile::exists(target.file("ex.old.novo")));
        // The numbering goes on past the largest key and exam number restored.
        target.exec("INSERT INTO Pacientes (nome) VALUES ('novo')");
        QCOMPARE(target.scalar("SELECT inscricao FROM Pacientes WHERE nome = 'novo'"),
                 QString("13"));
        // The largest restored number is 30, from 30.jpg. The query itself uses up 31.
        QCOMPARE(target.scalar("SELECT nextval('numeracao_exames')"), QString("31"));

        // Into a data folder of one computer: the rows find their files in its "ex".
        QTemporaryDir fileFolder;
        createDataFolder(fileFolder.path());
        QCOMPARE(restoreWithWindow(fileFolder.path(), archive), QStringList{Success});
        QCOMPARE(rowsOf({databasePath(fileFolder.path()), {}}), original);
        QCOMPARE(folderExamFiles(fileFolder.path()), originalFiles);
        // "ex" now holds three files, but the restored rows name two of them, 12.pdf and 30.jpg,
        // so two are found for the next backup.
        QCOMPARE(examFilesToBackUp(databasePath(fileFolder.path()), fileFolder.path()).size(), 2);
    }

    // The opposite direction: a register of one computer goes into a server, which must end up
    // with the bare file names and with both numberings moved on.
    void aFileArchiveRestoresIntoAServer()
    {
        // Rows written on other computers name their files by full paths of their own.
        QTemporaryDir fileFolder;
        createDataFolder(fileFolder.path());
        const QString database = databasePath(fileFolder.path());
        sqliteExec(database, "INSERT INTO Pacientes (inscricao, nome) VALUES (40, 'Zé');"
                             "INSERT INTO Exames (nome, arquivo, cod_paciente) VALUES "
                             "('a', 'C:\\Clinora\\ex\\3.pdf', 40), ('b', '/home/x/ex/44.png', 40)");
        // The names carry the numbers 3 and 44. The larger one decides where the server's exam
        // numbering goes on.
        const Files files{{"3.pdf", noisyData(70000, 3)}, {"44.png", noisyData(10, 4)}};
        // The files lie in this folder's "ex" under their bare names, although the rows give paths
        // from other computers; the backup has to match them by name. Each QFile closes at the end
        // of its turn, so the bytes are written out before the backup reads them.
        for (const auto &[name, content] : files.asKeyValueRange()) {
            QFile exam(joinPath(fileFolder.path(), "ex/" + name));
            QVERIFY(exam.open(QIODevice::WriteOnly));
            exam.write(content);
        }
        const QString archive = m_archives.filePath("arquivo.zip");
        QCOMPARE(backUp(fileFolder.path(), archive), QString());
        const QStringList original = rowsOf({database, {}});

        TestDataFolder target;
        QCOMPARE(restoreWithWindow(target.path(), archive), QStringList{Success});
        QCOMPARE(rowsOf(target.location()), original);
        // This reads the column as stored. The comparison of rows above cannot show whether the
        // full paths were shortened, because rows() shortens them on both sides.
        QCOMPARE(target.scalar("SELECT string_agg(arquivo, ' ' ORDER BY cod) FROM Exames"),
                 QString("3.pdf 44.png"));
        QCOMPARE(serverExamFiles(target.location().server), files);
        // One past 44, the number in the largest file name.
        QCOMPARE(target.scalar("SELECT nextval('numeracao_exames')"), QString("45"));
    }

    void aRestoreIsRefusedWhileWorkstationsHaveTheProgramOpen_data()
    {
        // One and two workstations are tried because the message has a singular and a plural form.
        QTest::addColumn<int>("workstations");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1 << "Há 1 estação de trabalho com o Clinora aberto";
        QTest::newRow("two") << 2 << "Há 2 estações de trabalho com o Clinora aberto";
    }
    void aRestoreIsRefusedWhileWorkstationsHaveTheProgramOpen()
    {
        QFETCH(int, workstations);
        QFETCH(QString, expected);
        TestDataFolder source;
        seed(source);
        const QString archive = m_archives.filePath("recusa.zip");
        QCOMPARE(backUp(source.path(), archive), QString());
        TestDataFolder target;
        target.exec("INSERT INTO Pacientes (nome) VALUES ('atual')");
        const QString before = serverState(target.location().server);
        // The connections stand for open workstations and stay open as long as this vector owns
        // them. Each needs a name of its own, estacao0 and estacao1, since Qt replaces a
        // connection when its name is used again.
        std::vector<std::unique_ptr<Connection>> open;
        for (int i = 0; i < workstations; ++i) {
            open.push_back(std::make_unique<Connection>(QString("estacao%1").arg(i)));
            open.back()->setLocation(target.location());
            open.back()->connect();
        }
        const QStringList shown = restoreWithWindow(target.path(), archive);
        // Exactly one message: the refusal comes without a further error and without the text of a
        // success.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(expected), qPrintable(shown[0]));
        QVERIFY(shown[0].contains("Nada foi alterado"));
        QCOMPARE(serverState(target.location().server), before);
        // Once they are closed, the restore goes through.
        open.clear();
        // Same archive and same target as in the refused attempt, so the closed connections are
        // the only difference.
        QCOMPARE(restoreWithWindow(target.path(), archive), QStringList{Success});
    }

    // The same with the program itself: its start-up holds the lock, and a start-up during a
    // restore tells the user why it cannot open.
    void theProgramAndTheRestoreKeepEachOtherOut()
    {
        TestDataFolder folder;
        seed(folder);
        const QString archive = m_archives.filePath("programa.zip");
        QCOMPARE(backUp(folder.path(), archive), QString());
        const QString before = serverState(folder.location().server);
        // Other computers: data folders of their own on the same server.
        QTemporaryDir reception, office;
        createServerDataFolder(reception.path(), folder.location().server);
        createServerDataFolder(office.path(), folder.location().server);
        QProcess first, second;
        QCOMPARE(startWorkstation(first, reception.path()), QString("pronto"));
        QCOMPARE(startWorkstation(second, office.path()), QString("pronto"));
        // The restore is started from a third data folder on the same server. It must count both
        // programs, which run in processes of their own with their own connections.
        const QString refused = restoreWithWindow(folder.path(), archive).join("\n");
        QVERIFY2(refused.contains("Há 2 estações de trabalho"), qPrintable(refused));
        QCOMPARE(serverState(folder.location().server), before);
        // Both must be gone before the next step, as the ServerRestore below would be refused
        // while either is connected.
        stopWorkstation(first);
        stopWorkstation(second);

        // Constructing the object starts the restore's hold on the server, and it lasts until the
        // end of the function. The program started below therefore meets a restore in progress
        // during its whole start-up.
        const restore::ServerRestore restore(folder.location().server);
        QProcess starting;
        const QString started = startWorkstation(starting, office.path());
        QVERIFY2(started.startsWith("erro ") &&
                     started.contains("A restauração de dados está em andamento"),
                 qPrintable(started));
        // Nobody sends "sair" here: a program that may not open has to end by itself, and with an
        // exit code that tells of the failure.
        QVERIFY(starting.waitForFinished(30000));
        QVERIFY(starting.exitCode() != 0);
    }

    // One workstation is followed through its states: refused during a restore, connected, cut off
    // by the server, refused again, and connected again. The blocks around each ServerRestore
    // decide when the restore's hold ends, so moving a statement out of its block changes what is
    // tested.
    void aWorkstationStartingDuringARestoreIsToldSo()
    {
        TestDataFolder folder;
        const QString restoring = "A restauração de dados está em andamento";
        Connection workstation("estacao");
        workstation.setLocation(folder.location());
        {
            const restore::ServerRestore restore(folder.location().server);
            try {
                workstation.connect();
                QFAIL("connected during a restore");
            } catch (const DatabaseError &error) {
                QVERIFY2(error.message().contains(restoring), qPrintable(error.message()));
            }
            // A refused connect must not leave a half-open connection behind.
            QVERIFY(!workstation.connected());
            try {
                // The first restore is still alive here, so the second must be refused, with a
                // message of its own that does not speak of workstations.
                const restore::ServerRestore second(folder.location().server);
                QFAIL("two restores at once");
            } catch (const Error &error) {
                QVERIFY2(error.message().contains("Outra restauração de dados está em andamento"),
                         qPrintable(error.message()));
            }
        }
        // The restore ended with the block above, so the same Connection object can now connect
        // without being set up again.
        workstation.connect();
        // A workstation whose connection was lost takes the lock again with the new one.
        {
            QSqlQuery query(workstation.database());
            // The server's process for this session is ended from another connection, which is how
            // a lost connection looks to the workstation. The process number has to be asked for
            // first, over the connection that is about to be cut.
            QVERIFY(query.exec("SELECT pg_backend_pid()") && query.next());
            folder.exec("SELECT pg_terminate_backend(" + query.value(0).toString() + ")");
            // The loss shows at the next statement.
            QVERIFY(!query.exec("SELECT 1"));
            // Passing false returns the handle as it is. The default would try to open the closed
            // connection again and hide the loss being checked.
            QVERIFY(serverConnectionLost(QSqlDatabase::database("estacao", false)));
        }
        {
            // This restore can begin because the cut session was the one workstation, and its hold
            // on the server went with it.
            const restore::ServerRestore restore(folder.location().server);
            try {
                // database() connects again by itself after a loss, and so has to ask for the lock
                // again. Here the restore holds it, and the call must throw instead of handing out
                // a connection.
                workstation.database();
                QFAIL("connected again during a restore");
            } catch (const DatabaseError &error) {
                QVERIFY2(error.message().contains(restoring), qPrintable(error.message()));
            }
        }
        // With the restore over, the same call succeeds. The refused restore that follows shows
        // that the workstation took the lock again and not merely a new connection.
        QVERIFY(QSqlQuery(workstation.database()).exec("SELECT 1"));
        try {
            const restore::ServerRestore restore(folder.location().server);
            QFAIL("restored while a workstation is open");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains("Há 1 estação"), qPrintable(error.message()));
        }
    }

    // A workstation between a lost connection and the lock taken again holds no lock, but is
    // connected: the restore waits for it all the same.
    void aWorkstationWithoutTheLockRefusesTheRestore()
    {
        TestDataFolder folder;
        {
            // The session is opened directly through Qt and not through Connection, so it does not
            // take the workstation lock. The options from workstationServer are enough for the
            // restore to count it as a workstation.
            QSqlDatabase session = QSqlDatabase::addDatabase("QPSQL", "sem-trava");
            session.setConnectOptions(workstationServer(folder.location().server));
            QVERIFY(session.open());
            try {
                const restore::ServerRestore restore(folder.location().server);
                QFAIL("restored while a workstation is connected");
            } catch (const Error &error) {
                QVERIFY2(error.message().contains("Há 1 estação"), qPrintable(error.message()));
            }
            session.close();
        }
        // Qt removes a connection cleanly only when no handle to it is left, which is why the
        // handle is confined to the block above.
        QSqlDatabase::removeDatabase("sem-trava");
        // With the session gone the restore can begin. The check is that the constructor does not
        // throw, as an uncaught exception would fail the test.
        const restore::ServerRestore restore(folder.location().server);
    }

    // The restore is one transaction: whatever fails, at whichever row, the server keeps its
    // rows, files and numbering.
    void aRestoreThatFailsLeavesTheServerAsItWas_data()
    {
        // The first column picks how the target or the archive is spoiled; the second is a piece
        // of the message the user must then see.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refusing trigger") << "trigger"
                                          << "exame recusado";
        QTest::newRow("value the server refuses") << "bad date"
                                                  << "os registros da tabela Consultas";
        QTest::newRow("damaged database") << "damaged"
                                          << "não é um banco de dados do Clinora válido";
        QTest::newRow("damaged exam file") << "damaged exam"
                                           << "Nada foi alterado";
    }
    void aRestoreThatFailsLeavesTheServerAsItWas()
    {
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        const QString archive = m_archives.filePath("falha.zip");
        {
            TestDataFolder source;
            seed(source);
            QCOMPARE(backUp(source.path(), archive), QString());
        }
        TestDataFolder target;
        // The target holds the same rows as the archive and one patient more, so a restore that
        // replaced the patients before failing would show in the comparison.
        seed(target);
        target.exec("INSERT INTO Pacientes (nome) VALUES ('só no destino')");
        if (failure == "trigger") {
            // The trigger is set after the target has been filled, or it would refuse the seed's
            // own exams as well.
            target.refuseWrites("INSERT ON Exames", "exame recusado");
        } else if (failure == "damaged exam") {
            const QList<ZipEntryInfo> entries = listZip(archive);
            for (int i = 0; i < entries.size(); ++i) {
                // corruptZipEntry takes a position, so the entry is looked up by name and does not
                // depend on the order in which the backup wrote the archive.
                if (entries[i].name == "ex/12.pdf")
                    corruptZipEntry(archive, i);
            }
        } else {
            QTemporaryDir unpacked;
            const QString database = unpackDatabase(archive, unpacked);
            // SQLite stores the text 'ontem' in a date column without complaint, while PostgreSQL
            // refuses it. The archive can be read, then, and the failure comes when the server
            // receives the row.
            if (failure == "bad date")
                sqliteExec(database, "INSERT INTO Consultas (Data) VALUES ('ontem')");
            else
                damagePagesAfterTheSecond(database);
            QFile in(database);
            QVERIFY(in.open(QIODevice::ReadOnly));
            // The archive is written over with the changed database and one of its exam files.
            // 12.pdf is read from the old archive while the arguments are evaluated, before
            // writeZip replaces it.
            writeZip(archive, {{"med.mdb", in.readAll()},
                               {"ex/12.pdf", readZipEntry(archive, "ex/12.pdf")}});
        }
        // Taken after the trigger or the damage is in place, so the only thing between the two
        // readings is the failed restore.
        const QString before = serverState(target.location().server);
        const QString shown = restoreWithWindow(target.path(), archive).join("\n");
        QVERIFY2(shown.contains(expected), qPrintable(shown));
        QCOMPARE(serverState(target.location().server), before);
        // Nothing of the restore is left in the data folder but the lock's file.
        QCOMPARE(
            QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"clinodesk.lock", "cont.cfg", "ex", "servidor.cfg", "setup.cfg"}));
    }

    // The replaced register must be kept before it is replaced: when it cannot be, nothing is.
    void aRestoreThatCannotKeepTheReplacedRegisterChangesNothing()
    {
        const QString archive = m_archives.filePath("guarda.zip");
        {
            TestDataFolder source;
            seed(source);
            QCOMPARE(backUp(source.path(), archive), QString());
        }
        TestDataFolder target;
        target.exec("INSERT INTO Pacientes (nome) VALUES ('só no destino')");
        // An earlier med.old is there as well: a restore that fails while keeping the current
        // register must not cost the user the older one.
        target.writeFile("med.old", "velho");
        // A folder that has the name med.old.novo stands in the way of a file of that name, which
        // makes keeping the replaced register fail without changing any access rights.
        QVERIFY(QDir().mkdir(target.file("med.old.novo")));
        const QString before = serverState(target.location().server);

        const QString shown = restoreWithWindow(target.path(), archive).join("\n");

        QVERIFY2(shown.contains("Não foi possível guardar o banco de dados atual"),
                 qPrintable(shown));
        QVERIFY2(shown.contains("Nada foi alterado"), qPrintable(shown));
        QCOMPARE(serverState(target.location().server), before);
        QCOMPARE(target.readFile("med.old"), QByteArray("velho"));
    }

    // A workstation commits while the backup reads the register: the archive holds the register
    // as it was when the backup began, in every table.
    void aBackupTakenWhileAnotherWorkstationWritesIsConsistent()
    {
        TestDataFolder folder;
        seed(folder);
        // Enough rows that the backup is asked to go on while it reads them.
        folder.exec("INSERT INTO Consultas (Cod_pac, Prontuario) SELECT 7, 'consulta ' || n FROM "
                    "generate_series(1, 1200) AS n");
        // Read before the backup begins. The row written meanwhile is in neither this list nor, if
        // the backup is consistent, the archive.
        const QStringList before = rowsOf(folder.location());
        const QString archive = m_archives.filePath("concorrente.zip");
        BackupJob job(folder.path(), archive);
        int written = -1;
        // The first call writes the row, and execute() waits for the writer to finish, so the
        // commit falls in the middle of the backup. The writer is a process of its own with its
        // own connection. Returning true lets the backup go on.
        job.setOnProgress([&](qint64, qint64) {
            if (written < 0)
                written = QProcess::execute(
                    DB_WRITER, {folder.path(), "exec",
                                "INSERT INTO Exames (nome, arquivo) VALUES ('durante', '99.pdf')"});
            return true;
        });
        QVERIFY2(job.run(), qPrintable(job.errorText()));
        // Zero shows two things: the callback was called at all, since the value starts at -1, and
        // the writer succeeded. Without this the test could pass with nothing written during the
        // backup.
        QCOMPARE(written, 0);
        // The row did reach the live register, so its absence from the restored rows below comes
        // from the backup's view of the data and not from a failed insert.
        QCOMPARE(folder.scalar("SELECT count(*) FROM Exames WHERE nome = 'durante'"), QString("1"));
        QTemporaryDir restored;
        createDataFolder(restored.path());
        QCOMPARE(restoreWithWindow(restored.path(), archive), QStringList{Success});
        QCOMPARE(rowsOf({databasePath(restored.path()), {}}), before);
    }

    void aBackupCancelledWhileTheRegisterIsReadLeavesNothing()
    {
        TestDataFolder folder;
        seed(folder);
        // With 600 more rows the backup asks whether to go on while it is still reading the
        // register, which is the moment this test cancels.
        folder.exec("INSERT INTO Consultas (Cod_pac) SELECT 7 FROM generate_series(1, 600)");
        const QString archive = m_archives.filePath("cancelado.zip");
        BackupJob job(folder.path(), archive);
        QList<qint64> totals;
        job.setOnProgress([&](qint64, qint64 total) {
            totals.append(total);
            return false;
        });
        // A cancelled run returns false as a failed one does. What tells them apart is cancelled()
        // together with an empty error text.
        QVERIFY(!job.run());
        QVERIFY(job.cancelled());
        QCOMPARE(job.errorText(), QString());
        // One call and no more: the first false ends the work. The total is 0 because the
        // cancellation comes while the register is being read.
        QCOMPARE(totals, QList<qint64>{0});
        QVERIFY(!QFile::exists(archive));
        // Unlike after a restore, no clinodesk.lock is expected here.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"cont.cfg", "ex", "servidor.cfg", "setup.cfg"}));
    }

    // The window runs the backup of a server as it does the file's, its progress and its
    // cancel button included.
    void theBackupWindowBacksUpTheServer_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to the end") << false;
        QTest::newRow("cancelled") << true;
    }
    void theBackupWindowBacksUpTheServer()
    {
        QFETCH(bool, cancel);
        TestDataFolder folder;
        seed(folder);
        const QStringList original = rowsOf(folder.location());
        QTemporaryDir destination;
        ScriptedDialogs dialogs;
        TForm25 form;
        form.show();
        dialogs.answerFile(destination.path());
        form.BitBtn1Click();
        QStringList progress;
        // Connected before the backup starts, so the first change of the bar is seen. The click on
        // Button3 is made from inside that signal, which puts it in the middle of the running
        // backup, and only when the button is visible, as a user would need it to be.
        connect(form.ProgressBar1, &QProgressBar::valueChanged, form.Button3, [&] {
            progress.append(form.ProgressBar1->text());
            if (cancel && form.Button3->isVisible())
                QTest::mouseClick(form.Button3, Qt::LeftButton);
        });
        form.BitBtn2->click();
        QVERIFY(!progress.isEmpty());
        QVERIFY(dialogs.texts(Kind::Error).isEmpty());
        // The window chooses the archive's name, so the test finds it by listing the destination
        // folder.
        const QStringList archives = QDir(destination.path()).entryList(QDir::Files);
        if (cancel) {
            QCOMPARE(dialogs.texts(Kind::Message),
                     QStringList{"Backup cancelado. Nenhum arquivo foi gravado."});
            QCOMPARE(archives, QStringList());
            // The backup's working folder, whose name begins with ".backup-", must be gone after a
            // cancellation too.
            QCOMPARE(QDir(folder.path()).entryList({".backup-*"}, QDir::Dirs | QDir::Hidden),
                     QStringList());
            return;
        }
        QVERIFY2(progress.last().contains("gravados"), qPrintable(progress.last()));
        QCOMPARE(dialogs.texts(Kind::Information), QStringList{"Backup realizado com sucesso!"});
        QCOMPARE(archives.size(), 1);
        QTemporaryDir restored;
        createDataFolder(restored.path());
        QCOMPARE(restoreWithWindow(restored.path(), destination.filePath(archives[0])),
                 QStringList{Success});
        QCOMPARE(rowsOf({databasePath(restored.path()), {}}), original);
    }

    void importMovesAFileFolderIntoAnEmptyServer()
    {
        QTemporaryDir source;
        createDataFolder(source.path());
        const QString database = databasePath(source.path());
        // The users that come with a new data folder are deleted first, so that "maria" is the
        // only one and the check at the end can tell whether the import added another.
        sqliteExec(
            database,
            "DELETE FROM Usuarios; INSERT INTO Usuarios (nome, senha, nivel) VALUES ('maria', "
            "'$argon2id$hash', 1);"
            "INSERT INTO Pacientes (nome) VALUES ('Ângela');"
            "INSERT INTO Exames (nome, arquivo) VALUES ('a', 'D:\\dados\\ex\\5.pdf')");
        QFile exam(joinPath(source.path(), "ex/5.pdf"));
        QVERIFY(exam.open(QIODevice::WriteOnly));
        exam.write(noisyData(5000, 5));
        // Closed here because the object lives until the end of the test, and buffered bytes might
        // otherwise not be on disk when the import reads the file.
        exam.close();
        const QStringList original = rowsOf({database, {}});
        const TestServerDatabase server;
        QTemporaryDir workstation;
        importDataFolder(source.path(), workstation.path(), server.connection());
        // The workstation's folder started out empty; the import must leave in it the
        // configuration that points to the server.
        QCOMPARE(databaseLocation(workstation.path()).server, server.connection());
        QCOMPARE(rowsOf({{}, server.connection()}), original);
        // noisyData gives the same bytes for the same arguments, so calling it again yields the
        // expected content.
        QCOMPARE(serverExamFiles(server.connection()), (Files{{"5.pdf", noisyData(5000, 5)}}));
        // The users came over; no locked admin was added beside them.
        QCOMPARE(scalarOn(server.connection(), "SELECT string_agg(nome, ' ') FROM usuarios"),
                 QString("maria"));
    }

    // A backup made before logins were one per user still restores, into a server and into a
    // folder; the program then says which logins are shared.
    void aBackupWhoseUsersShareALoginRestores()
    {
        QTemporaryDir source;
        createDataFolder(source.path());
        const QString database = databasePath(source.path());
        // The index has to go first, as it would refuse the second user: "maria" and "Maria "
        // count as one login, with case and outer spaces ignored.
        sqliteExec(database, "DROP INDEX Usuarios_login; INSERT INTO Usuarios (nome, senha, "
                             "nivel) VALUES ('maria', '', 1), ('Maria ', '', 0)");
        const QString archive = m_archives.filePath("logins.zip");
        QFile in(database);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // The archive holds the database alone, so this also covers restoring one without any exam
        // files.
        writeZip(archive, {{"med.mdb", in.readAll()}});
        const QString notice = "Há usuários com o mesmo login: maria. Cada um deles só entra com o "
                               "primeiro cadastrado. Dê a cada usuário um login próprio em "
                               "\"Usuários\".";

        TestDataFolder server;
        QCOMPARE(restoreWithWindow(server.path(), archive), QStringList{Success});
        QTemporaryDir fileFolder;
        createDataFolder(fileFolder.path());
        QCOMPARE(restoreWithWindow(fileFolder.path(), archive), QStringList{Success});

        // The same check runs on both modes. The query is destroyed before its connection at the
        // end of each turn, which leaves the connection's name free for the second folder.
        for (const QString &folder : {server.path(), fileFolder.path()}) {
            Connection connection("clinora-restored-check");
            connection.setLocation(databaseLocation(folder));
            connection.connect();
            QCOMPARE(connection.notice(), notice);
            QSqlQuery query(connection.database());
            QVERIFY(query.exec("SELECT count(*) FROM Usuarios") && query.next());
            // The two users inserted above and the one a new data folder comes with; neither
            // "maria" was dropped to make the logins differ.
            QCOMPARE(query.value(0).toInt(), 3);
        }
    }

    // A register of an earlier version may hold users who share a login.
    void importBringsTheLoginsOverAndTheirIndexWhereTheyDiffer_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("notice");
        QTest::newRow("logins that differ") << "carla"
                                            << "";
        // A leading space and capitals make the text different from "maria" but not the login, and
        // the notice gives it in its plain form.
        QTest::newRow("a login shared") << " MARIA"
                                        << "Há usuários com o mesmo login: maria. Cada um deles só "
                                           "entra com o primeiro cadastrado. Dê a cada usuário um "
                                           "login próprio em \"Usuários\".";
    }
    void importBringsTheLoginsOverAndTheirIndexWhereTheyDiffer()
    {
        QFETCH(QString, second);
        QFETCH(QString, notice);
        QTemporaryDir source;
        createDataFolder(source.path());
        const QString database = databasePath(source.path());
        sqliteExec(database, "DROP INDEX Usuarios_login; DELETE FROM Usuarios; "
                             "INSERT INTO Usuarios (nome, senha, nivel) VALUES ('maria', '', 1), "
                             "('" +
                                 second + "', '', 0)");
        const TestServerDatabase server;
        QTemporaryDir workstation;
        importDataFolder(source.path(), workstation.path(), server.connection());
        QCOMPARE(scalarOn(server.connection(), "SELECT count(*) FROM usuarios"), QString("2"));
        // The index allows a login once, so it can exist on the server when the logins differ and
        // cannot when one is shared. Its name is in lower case because PostgreSQL folds unquoted
        // names.
        QCOMPARE(scalarOn(server.connection(), "SELECT count(*) FROM pg_indexes WHERE indexname "
                                               "= 'usuarios_login'"),
                 QString(notice.isEmpty() ? "1" : "0"));
        // Each workstation says which logins are shared, and works on.
        Connection connection("clinora-import-check");
        connection.setLocation(databaseLocation(workstation.path()));
        connection.connect();
        QCOMPARE(connection.notice(), notice);
    }

    void importRefusesAServerThatIsNotEmpty_data()
    {
        // The column holds the statement that puts a foreign table on the server. An empty one has
        // the test create a register of the program there instead.
        QTest::addColumn<QString>("table");
        QTest::newRow("another program's") << "CREATE TABLE faturas (n integer)";
        QTest::newRow("a register already") << "";
    }
    void importRefusesAServerThatIsNotEmpty()
    {
        QFETCH(QString, table);
        QTemporaryDir source, workstation, first;
        createDataFolder(source.path());
        sqliteExec(databasePath(source.path()), "INSERT INTO Pacientes (nome) VALUES ('novo')");
        const TestServerDatabase server;
        if (table.isEmpty())
            createServerDataFolder(first.path(), server.connection());
        else
            scalarOn(server.connection(), table);
        // The list is taken after the server has been given its tables and compared again at the
        // end, so a table that the refused import added or dropped would show.
        const QString tables =
            scalarOn(server.connection(), "SELECT string_agg(table_name, ' ' ORDER BY table_name) "
                                          "FROM information_schema.tables WHERE table_schema = "
                                          "current_schema()");
        try {
            importDataFolder(source.path(), workstation.path(), server.connection());
            QFAIL("imported into a database that is not empty");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.message().contains("não está vazio"), qPrintable(error.message()));
        }
        // Without this file the folder is not tied to a server that holds somebody else's data.
        QVERIFY(!QFile::exists(serverConfigPath(workstation.path())));
        QCOMPARE(scalarOn(server.connection(),
                          "SELECT string_agg(table_name, ' ' ORDER BY table_name) FROM "
                          "information_schema.tables WHERE table_schema = current_schema()"),
                 tables);
    }

    // A register the server refuses midway leaves an empty database and no servidor.cfg.
    void anImportThatFailsLeavesTheServerEmpty()
    {
        QTemporaryDir source, workstation;
        createDataFolder(source.path());
        // SQLite keeps the text in the date column, so the source is readable and the error arises
        // when PostgreSQL is given the row, after the import has begun.
        sqliteExec(databasePath(source.path()), "INSERT INTO Consultas (Data) VALUES ('ontem')");
        const TestServerDatabase server;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, importDataFolder(source.path(), workstation.path(),
                                                                 server.connection()));
        QVERIFY(!QFile::exists(serverConfigPath(workstation.path())));
        // The tables the import created must be gone as well as the rows; otherwise a second
        // attempt would be refused because the database is not empty.
        QCOMPARE(serverContents(server.connection()), ServerContents::Empty);
    }
};

// The macro creates the application object that the restore and backup windows need. The include
// after it is required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestServerBackup)
#include "test_server_backup.moc"
