/*
 * Builds TDm2 on sound, altered, damaged and older databases and checks which queries it opened
 * and which messages it showed. The constructor connects, upgrades and opens, so each test
 * prepares its folder first, and opening errors are read from the scripted dialogs instead of
 * being caught. The plan helpers ask the database how it would read a statement, to prove that an
 * index serves it. Another process and the stock sqlite3 library act as outside writers, to test
 * locking and the name order without the program's help.
 */
#include "connection.h"
#include "data_module.h"
#include "dataset.h"
#include "errors.h"
#include "portuguese_names.h"
#include "sqlite_fixtures.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

// Tests that check messages declare folder, dialogs and module in that order: the dialogs are in
// place when the constructor reports, and the module is destroyed before the folder it reads.
class TestDataModule : public QObject {
    Q_OBJECT

    /// The patients' names as the stock sqlite3 library lists them in the program's name order.
    static QStringList namesInListOrder(const QString &database)
    {
        // The inner query does the sorting, with nome and inscricao breaking ties, and the outer
        // one joins the rows as they come. The names must not contain the separator "|".
        return sqliteScalar(database, "SELECT group_concat(nome, '|') FROM (SELECT nome FROM "
                                      "Pacientes ORDER BY nome_ordem, nome, inscricao)")
            .split('|');
    }

    /// How SQLite reads the patient list's rows: its plan, one step a line.
    static QStringList patientListPlan(const TDm2 &dm)
    {
        // Uses the module's own connection, so the plan is the one that its queries would get.
        QSqlQuery plan(dm.ADOConnection1->database());
        // An error comes back as the only line, so the caller's comparison fails and shows its
        // text.
        if (!plan.exec("EXPLAIN QUERY PLAN select inscricao, nome, tel, plano from Pacientes "
                       "order by nome_ordem, nome, inscricao"))
            return {plan.lastError().text()};
        QStringList steps;
        // In SQLite's plan rows the readable step is the fourth column; the ones before it are
        // numbers.
        while (plan.next())
            steps << plan.value(3).toString();
        return steps;
    }

    /// The lookups by patient and by consultation, each with the indexes that may serve it.
    static void addLookups()
    {
        // Two _data functions share these rows, so the column names must match the QFETCH names in
        // both tests.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("indexes");
        QTest::newRow("records viewer")
            << "SELECT * from Consultas where Cod_pac =7 order by Numero;"
            << QStringList{"consultas_paciente"};
        QTest::newRow("saved-records check") << "SELECT Numero from Consultas where Cod_pac =7;"
                                             << QStringList{"consultas_paciente"};
        // Either condition can be looked up first, and the choice is the planner's, so both
        // indexes are accepted.
        QTest::newRow("exams of a consultation")
            << "Select nome, cod, cod_pront, cod_paciente from Exames where cod_pront = 5 and "
               "cod_paciente = 7"
            << QStringList{"exames_consulta", "exames_paciente"};
        QTest::newRow("exams of a patient") << "select count(*) from Exames where cod_paciente = 7"
                                            << QStringList{"exames_paciente"};
    }

    /// How the database reads a statement's rows: the indexes its plan looks values up in, in
    /// small letters, and "full scan" for a table or an index read whole. A server's planner is
    /// told to avoid reading a table whole where it can, as it would on a register of many rows.
    static QStringList lookupPlan(TestDataFolder &folder, const QString &statement)
    {
        QSqlQuery plan(folder.database());
        // "SEARCH Exames USING INDEX Exames_paciente (cod_paciente=?)" captures the index. Without
        // the opening bracket, as in "SCAN Exames USING COVERING INDEX Exames_paciente", the
        // optional part fails and the capture is empty, which counts as a full scan. Steps for
        // sorting match nothing and are passed over.
        static const QRegularExpression sqliteStep(
            QStringLiteral("^(?:SCAN|SEARCH) \\w+(?: USING (?:COVERING )?INDEX (\\w+) \\()?"));
        // The second capture is the table for "Seq Scan on" and the index for "Index Scan using".
        // "Bitmap Index Scan on" also fits and names the index, while the heap step above it does
        // not match.
        static const QRegularExpression serverStep(
            QStringLiteral("(Seq Scan on|Index (?:Only )?Scan (?:using|on)) (\\w+)"));
        const bool server = folder.onServer();
        // SQLite plans on the schema it last read, and planning alone reads none: a read does.
        if (!plan.exec(server ? "SET enable_seqscan = off" : "SELECT count(*) FROM sqlite_master"))
            return {plan.lastError().text()};
        if (!plan.exec((server ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + statement))
            return {plan.lastError().text()};
        QStringList used;
        // On a server, an index step looks values up when a condition on the index follows it;
        // without one it reads the index whole.
        QString lastIndex;
        while (plan.next()) {
            // The server gives its plan as one text column; SQLite's step is in column 3.
            const QString step = plan.value(server ? 0 : 3).toString();
            // "Index Scan using exames_consulta on exames" is first entered as "full scan"; the
            // "Index Cond:" line under it then replaces that entry with the index name. The list
            // cannot be empty here, because lastIndex is set only on a pass that also adds an
            // entry.
            if (server && step.contains("Index Cond:") && !lastIndex.isEmpty())
                used.last() = lastIndex;
            const QRegularExpressionMatch match = (server ? serverStep : sqliteStep).match(step);
            if (!match.hasMatch())
                continue;
            // A sequential scan clears the name, so a later condition is not credited to an older
            // index. Names go to small letters because SQLite reports them as they were created,
            // such as Consultas_paciente.
            lastIndex = server && !match.captured(1).startsWith("Seq") ? match.captured(2).toLower()
                                                                       : QString();
            // SQLite tells all in one line, but a server's step is still undecided here, so it
            // starts out as a full scan.
            const QString lookedUp = server ? QString() : match.captured(1).toLower();
            used << (lookedUp.isEmpty() ? QStringLiteral("full scan") : lookedUp);
        }
        return used;
    }

    // Passes when each step uses one of the accepted indexes. A failing check returns from this
    // helper only: the test is marked failed, but its caller runs on.
    static void checkLookupPlan(TestDataFolder &folder, const QString &statement,
                                const QStringList &indexes)
    {
        const QStringList used = lookupPlan(folder, statement);
        // The empty list is ruled out separately because all_of() is true for it, and a plan with
        // no recognised step would pass. "full scan" and error texts are in no list of indexes, so
        // they fail and are printed.
        QVERIFY2(!used.isEmpty() &&
                     std::all_of(used.cbegin(), used.cend(),
                                 [&](const QString &index) { return indexes.contains(index); }),
                 qPrintable(used.join(", ")));
    }

    // Keeps the order of dm.queries(), so the tests can tell how far the opening got.
    static QStringList openQueries(const TDm2 &dm)
    {
        QStringList open;
        for (const Dataset *query : dm.queries()) {
            if (query->active())
                open << query->name();
        }
        return open;
    }

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void opensTheEighteenQueries()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        TDm2 dm;
        QCOMPARE(dialogs.shown().size(), 0);
        QVERIFY(dm.ADOConnection1->connected());
        QCOMPARE(openQueries(dm).size(), 18);
        QCOMPARE(openQueries(dm).first(), QString("ADOQuery1"));
        QCOMPARE(openQueries(dm).last(), QString("ADORelatData"));
        QVERIFY(dm.ADOListaExames->active());
        QCOMPARE(dm.ADOConsulta->fieldCount(), 9);
        QCOMPARE(dm.ADOVerConsultas->field(6).name(), QString("Hora"));
        QCOMPARE(dm.ADOVerConsultas->field(6).def().displayFormat, QString("hh:nn"));
        QCOMPARE(dm.ADOQuery2->fieldCount(), 3);
        QCOMPARE(dm.ADORelatCProf->fieldByName("medico").name(), QString("medico"));
        // Opening reads no rows, however large the register: nothing long to show progress of.
        QVERIFY(dialogs.progressShown().isEmpty());
    }

    // Opening stops at the first query that fails: the five before it stay open, nothing after it
    // opens, and a single message is shown.
    void missingFixedFieldClosesTheRest()
    {
        TestDataFolder folder;
        // The column must go before the module is built, since the constructor is what opens the
        // queries.
        folder.exec("ALTER TABLE Consultas DROP COLUMN Valor");
        ScriptedDialogs dialogs;
        TDm2 dm;
        // The class name and the phrase after it run together without a space; the comparison is
        // exact.
        QCOMPARE(dialogs.texts(Kind::Message),
                 QStringList{"EDatabaseErrorerro gerado, com mensagem: ADOConsulta: Field 'Valor' "
                             "not found"});
        QCOMPARE(openQueries(dm), (QStringList{"ADOQuery1", "ADOQuery2", "ADOEditUsuarios",
                                               "ADOQuery4", "ADOEditPacientes"}));
    }

    // The fields are fixed in the module, so a column it does not know is left out of the dataset
    // instead of failing the opening.
    void extraColumnStillOpens()
    {
        TestDataFolder folder;
        folder.exec("ALTER TABLE Consultas ADD COLUMN Retorno TEXT");
        ScriptedDialogs dialogs;
        TDm2 dm;
        QCOMPARE(openQueries(dm).size(), 18);
        QVERIFY(!dm.ADOConsulta->findField("Retorno"));
    }

    void unusableDatabaseIsReportedOnce_data()
    {
        // Empty content stands for no file at all; the test then only removes the database.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("start");
        QTest::newRow("missing") << QByteArray()
                                 << "EDatabaseErrorerro gerado, com mensagem: "
                                    "Banco de dados não encontrado";
        // The length is given because the bytes include zeros, where a plain C string would end:
        // 15 letters, 3 zeros and 8 more characters make 26.
        QTest::newRow("not a database") << QByteArray("Standard Jet DB\0\0\0 rubbish", 26)
                                        << "EDatabaseErrorerro gerado, com mensagem: O arquivo";
    }
    void unusableDatabaseIsReportedOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, start);
        TestDataFolder folder;
        if (folder.onServer())
            QSKIP("a check of med.mdb on disk");
        QFile::remove(folder.file("med.mdb"));
        if (!content.isEmpty())
            folder.writeFile("med.mdb", content);
        ScriptedDialogs dialogs;
        TDm2 dm;
        const QStringList messages = dialogs.texts(Kind::Message);
        // Eighteen queries depend on this one connection, yet its failure must be told once and
        // not once for each.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(start), qPrintable(messages.first()));
        QVERIFY(openQueries(dm).isEmpty());
        // A missing file is never created by connecting.
        QCOMPARE(QFile::exists(folder.file("med.mdb")), !content.isEmpty());
        // A dataset opened later tries to connect again and fails.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.ADOQuery1->open());
    }

    void anotherProcessWritesAndIsSeenAfterReopening()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        TDm2 dm;
        const int before = dm.ADOQuery4->recordCount();
        // execute() returns only when the writer has ended, so its row is stored before the next
        // count is taken.
        QCOMPARE(QProcess::execute(DB_WRITER, {folder.path(), "insert", "Visitante"}), 0);
        // An open dataset keeps the count it had when it was opened; only closing and reopening
        // brings in the new row.
        QCOMPARE(dm.ADOQuery4->recordCount(), before);
        dm.ADOQuery4->close();
        dm.ADOQuery4->open();
        QCOMPARE(dm.ADOQuery4->recordCount(), before + 1);
    }

    void aWriterWaitsForAnotherProcessLock()
    {
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        TDm2 dm;
        QProcess writer;
        writer.start(DB_WRITER, {folder.path(), "hold", "3000"});
        // Waiting for the "locked" line makes sure that the other process holds its lock before
        // the save is tried.
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("locked"));
        dm.ADOEditPacientes->insert();
        dm.ADOEditPacientes->fieldByName("nome").setAsString("Esperou");
        // The other process still holds its transaction as the save starts...
        QVERIFY(!writer.waitForReadyRead(0));
        // Must block until the lock is released, not fail at once.
        dm.ADOEditPacientes->post();
        // ...and had let it go before the save came back.
        QVERIFY(writer.waitForReadyRead(0) || writer.canReadLine());
        QCOMPARE(writer.readLine().trimmed(), QByteArray("committing"));
        // The wait must also be silent: no error and no question reaches the user.
        QVERIFY(dialogs.shown().isEmpty());
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitCode(), 0);
        // The folder starts without patients, so 2 means that the other process's row and this one
        // were both kept.
        QCOMPARE(folder.scalar("SELECT count(*) FROM Pacientes"), QString("2"));
    }

    // The plan must be this one step. A sort would add a step of its own, and "COVERING" means
    // that the index holds all the columns asked for, so the table itself is not read.
    void patientListsReadAnIndexInOrderWithNothingToSort()
    {
        TestDataFolder folder;
        if (folder.onServer())
            QSKIP("a check of SQLite's plan");
        TDm2 dm;
        QCOMPARE(patientListPlan(dm),
                 QStringList{"SCAN Pacientes USING COVERING INDEX Pacientes_lista"});
    }

    void lookupsByPatientOrConsultationReadAnIndex_data() { addLookups(); }
    // Runs on a newly installed folder for each statement, with no module built, so the indexes
    // must come with the installation.
    void lookupsByPatientOrConsultationReadAnIndex()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, indexes);
        TestDataFolder folder;
        checkLookupPlan(folder, statement, indexes);
    }

    void olderDatabaseGetsTheLookupIndexesWhenOpened_data() { addLookups(); }
    // Takes the indexes away, shows that the lookup suffers, and expects building a TDm2 to put
    // them back.
    void olderDatabaseGetsTheLookupIndexesWhenOpened()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, indexes);
        TestDataFolder folder;
        // A database as an earlier version wrote it, on either engine.
        for (const char *index : {"Consultas_paciente", "Exames_consulta", "Exames_paciente"})
            folder.exec(QString("DROP INDEX %1").arg(index));
        // Without this check the last one could pass for a statement that never needed the dropped
        // indexes.
        QVERIFY(lookupPlan(folder, statement).contains("full scan"));
        ScriptedDialogs dialogs;
        {
            // The block closes the module before the plan is read, so the indexes must be stored
            // in the database and not belong to its connection.
            TDm2 dm;
            QCOMPARE(dialogs.shown().size(), 0);
            QCOMPARE(openQueries(dm).size(), 18);
        }
        checkLookupPlan(folder, statement, indexes);
        // Opened again, the database is left as it is.
        const QString indexList = folder.onServer()
                                      ? "SELECT string_agg(indexdef, ';' ORDER BY indexname) FROM "
                                        "pg_indexes WHERE schemaname = current_schema()"
                                      : "SELECT group_concat(sql, ';') FROM (SELECT sql FROM "
                                        "sqlite_master WHERE type = 'index' ORDER BY name)";
        // Compares the full definitions, sorted by name, so an index that was added, lost or
        // changed by the second opening would show.
        const QString before = folder.scalar(indexList);
        TDm2 again;
        QCOMPARE(folder.scalar(indexList), before);
    }

    void olderDatabaseIsUpgradedToNameOrderWhenOpened()
    {
        TestDataFolder folder;
        if (folder.onServer())
            QSKIP("a check of med.mdb written by an earlier version");
        const QString database = folder.file("med.mdb");
        // A database as the earlier version wrote it: no name order column, triggers or index.
        sqliteExec(database, "DROP INDEX Pacientes_lista;"
                             "DROP TRIGGER Pacientes_nome_ordem_insert;"
                             "DROP TRIGGER Pacientes_nome_ordem_update;"
                             "ALTER TABLE Pacientes DROP COLUMN nome_ordem;");
        // The names go in while there is neither column nor trigger, so the upgrade has to work
        // out the order of rows already stored, not just of new ones.
        sqliteExec(database, storeNamesInPortugueseOrder().join(';'));
        ScriptedDialogs dialogs;
        TDm2 dm;
        QCOMPARE(dialogs.shown().size(), 0);
        QCOMPARE(openQueries(dm).size(), 18);
        // Read through the stock library, so the order must be stored in the file and not worked
        // out by the program.
        QCOMPARE(namesInListOrder(database), expectedNameOrder());
        QCOMPARE(patientListPlan(dm),
                 QStringList{"SCAN Pacientes USING COVERING INDEX Pacientes_lista"});
        // Opened again, a current database is left as it is.
        const QString schema =
            sqliteScalar(database, "SELECT group_concat(sql) FROM sqlite_master");
        // The second module is built only for its effect on the schema, which must be none.
        TDm2 again;
        QCOMPARE(sqliteScalar(database, "SELECT group_concat(sql) FROM sqlite_master"), schema);
    }

    void stockSqliteWritersKeepTheNameOrder()
    {
        TestDataFolder folder;
        if (folder.onServer())
            QSKIP("a check of med.mdb written by the stock sqlite3 library");
        const QString database = folder.file("med.mdb");
        ScriptedDialogs dialogs;
        TDm2 dm;
        // Written by the stock library alone, with no function of the program's loaded.
        sqliteExec(database, storeNamesInPortugueseOrder().join(';'));
        // The module is open but writes nothing here; the triggers in the database must fill in
        // the order by themselves.
        QCOMPARE(namesInListOrder(database), expectedNameOrder());
        // Covers the update trigger, as the inserts above covered the other one.
        sqliteExec(database, "UPDATE Pacientes SET nome = 'Óscar Brito' WHERE nome = 'Abel Souza'");
        QStringList expected = expectedNameOrder();
        // Abel Souza was the first name. Its replacement belongs just before Otávio Luz, because Ó
        // sorts as O and s comes before t; by plain bytes Ó would come after all the unaccented
        // letters.
        expected.removeFirst();
        expected.insert(expected.indexOf("Otávio Luz"), "Óscar Brito");
        QCOMPARE(namesInListOrder(database), expected);
    }
};

QTEST_MAIN(TestDataModule)
#include "test_data_module.moc"
