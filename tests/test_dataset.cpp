/*
 * Checks Dataset against a real database: opening at once or lazily, state changes, typed field
 * values, posts and deletes that meet changes made elsewhere, filters, shared rows and signals.
 * Each test builds its datasets through query() or editable() on one connection, then compares
 * what they show with fixed values or with what is read from the database directly. init() fills a
 * fresh folder before the connection is pointed at it, and cleanup() undoes both in reverse. A
 * rival writer is played by m_folder or by a separate process.
 */
#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "rows_read.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QDateTime>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <ctime>
#include <optional>

using namespace clinora;

/// Each test gets an installed data folder with three patients and a connection to it.
class TestDataset : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    // Declared after the folder, so that even without cleanup() the connection would be destroyed
    // before the data it points to.
    std::unique_ptr<Connection> m_connection;

    // Returns a closed dataset with one SQL line per entry and no update table, which leaves it
    // read-only. The name given here is the prefix of the dataset's own error texts, as in
    // "ADOTeste: Field 'idade' not found". The caller owns the dataset and must let it go before
    // cleanup() drops the connection.
    std::unique_ptr<Dataset> query(const QStringList &lines)
    {
        auto dataset = std::make_unique<Dataset>(m_connection.get(), "ADOTeste");
        for (const QString &line : lines)
            dataset->sql().add(line);
        return dataset;
    }

    /// A query that writes its rows to the table it declares.
    std::unique_ptr<Dataset> editable(const QStringList &lines, const QString &table,
                                      const QString &key)
    {
        // The table and key are declared while the dataset is closed; they are checked when it
        // opens, not here, as aWrongDeclarationFailsAtOpen shows.
        auto dataset = query(lines);
        dataset->setUpdateTable(table, key);
        return dataset;
    }
    std::unique_ptr<Dataset> patientsEditable(const QStringList &lines)
    {
        return editable(lines, "Pacientes", "inscricao");
    }
    std::unique_ptr<Dataset> consultationsEditable(const QStringList &lines)
    {
        return editable(lines, "Consultas", "Numero");
    }

    // The message must match in full. An exception that is not an Error is not caught here and
    // goes on to the caller.
    void expectError(const std::function<void()> &action, const QString &message)
    {
        try {
            action();
            QFAIL("no error raised");
        } catch (const Error &error) {
            QCOMPARE(error.message(), message);
        }
    }

    std::optional<TestGlobals> m_globals;

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // Keys are handed out in order of insertion: Maria gets 1, João Silva 2, ana 3, and the
        // next patient 4. Many tests count on these numbers, on João's NULL phone and on the
        // lower-case "ana", so changing a row here changes their results too.
        m_folder->exec("INSERT INTO Pacientes (nome, tel, nascimento) VALUES ('Maria', '1234', "
                       "'01/02/1980')");
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('João Silva', NULL)");
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('ana', '5555')");
        m_connection = std::make_unique<Connection>("dataset-test");
        m_connection->setLocation(m_folder->location());
    }
    void cleanup()
    {
        // The connection goes first, since it works on the folder's database; the globals, set up
        // before the others, go last.
        m_connection.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void opensAStaticCopyOfTheRows()
    {
        auto patients = query({"select inscricao, nome, tel from Pacientes", " order by nome"});
        QCOMPARE(patients->state(), DatasetState::Inactive);
        patients->open();
        QCOMPARE(patients->state(), DatasetState::Browse);
        QCOMPARE(patients->recordCount(), 3);
        QCOMPARE(patients->fieldCount(), 3);
        QStringList names;
        for (patients->first(); !patients->eof(); patients->next())
            names << patients->fieldByName("NOME").asString();
        // Byte order would put the lower-case "ana" after "Maria"; this order shows that names are
        // sorted without regard to case. The loop also asks for "NOME" although the column is
        // nome, so field lookup ignores case as well.
        QCOMPARE(names, (QStringList{"ana", "João Silva", "Maria"}));
        QVERIFY(patients->bof() == false);
        // Rows written elsewhere appear only after reopening.
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Bia')");
        QCOMPARE(patients->recordCount(), 3);
        patients->close();
        patients->open();
        QCOMPARE(patients->recordCount(), 4);
    }

    void fieldValuesAsTextIntegerAndVariant()
    {
        auto patients = query({"select * from Pacientes where nome = 'joão silva'"});
        patients->open();
        QCOMPARE(patients->recordCount(), 1);
        QCOMPARE(patients->fieldByName("inscricao").asString(), QString("2"));
        QCOMPARE(patients->fieldByName("inscricao").asInteger(), 2);
        QCOMPARE(patients->field(0).name(), QString("inscricao"));
        QCOMPARE(patients->fieldByName("tel").asString(), QString());
        // An empty text alone cannot tell NULL from '', because Qt compares a null QString and an
        // empty one as equal; isNull() makes the difference.
        QVERIFY(patients->fieldByName("tel").isNull());
        QCOMPARE(patients->fieldByName("nome").value().toString(), QString("João Silva"));
        expectError([&] { patients->fieldByName("idade"); }, "ADOTeste: Field 'idade' not found");
    }

    void parametersFoundAndBoundByName()
    {
        auto patients = query({"select nome from Pacientes", "where nome = :nome or tel = :Tel"});
        // Names come back as spelled in the SQL and in order of appearance, while paramByName
        // ignores case: "NOME" finds :nome and "tel" finds :Tel. The values compare without case
        // too, so "MARIA" matches Maria and "5555" matches ana, which makes two rows.
        QCOMPARE(patients->parameterNames(), (QStringList{"nome", "Tel"}));
        patients->paramByName("NOME").setValue("MARIA");
        patients->paramByName("tel").setValue("5555");
        patients->open();
        QCOMPARE(patients->recordCount(), 2);
        expectError([&] { patients->paramByName("x"); }, "ADOTeste: Parameter 'x' not found");
        // Replacing the text closes the dataset and finds the new parameters.
        patients->sql().clear();
        QCOMPARE(patients->state(), DatasetState::Inactive);
        patients->sql() << "select * from Pacientes where inscricao = :cod";
        QCOMPARE(patients->parameterNames(), QStringList{"cod"});
        // A null text is NULL, which equals nothing; an empty text is ''.
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('Sem telefone', '')");
        auto byPhone = query({"select nome from Pacientes where tel = :tel"});
        // QString() and QString("") are bound differently even though Qt compares them as equal.
        // João's NULL phone matches neither; the '' of "Sem telefone" matches the second, hence 0
        // rows and then 1.
        byPhone->paramByName("tel").setValue(QString());
        byPhone->open();
        QCOMPARE(byPhone->recordCount(), 0);
        byPhone->close();
        byPhone->paramByName("tel").setValue(QString(""));
        byPhone->open();
        QCOMPARE(byPhone->recordCount(), 1);
    }

    void datesAndTimesConvertFromTypedText()
    {
        auto consultations = consultationsEditable({"select * from Consultas"});
        consultations->open();
        consultations->insert();
        // Typed text is converted by the kind of the field: "13/02/2016" is read as day, month,
        // year and stored as 2016-02-13, "14:05" gains its seconds as 14:05:00, and "7" is stored
        // as an integer.
        consultations->fieldByName("Data").setAsString("13/02/2016");
        consultations->fieldByName("Hora").setAsString("14:05");
        consultations->fieldByName("Cod_pac").setAsString("7");
        consultations->post();
        QCOMPARE(m_folder->scalar("SELECT Data FROM Consultas"), QString("2016-02-13"));
        QCOMPARE(m_folder->scalar("SELECT Hora FROM Consultas"), QString("14:05:00"));
        QCOMPARE(m_folder->scalar("SELECT typeof(Cod_pac) FROM Consultas"), QString("integer"));
        // After the post the field shows the date in its typed form again, and Numero holds the
        // key assigned by the database, 1 because the table was empty.
        QCOMPARE(consultations->fieldByName("Data").asString(), QString("13/02/2016"));
        QCOMPARE(consultations->fieldByName("Numero").asString(), QString("1"));
        // Dates given to a parameter are compared as dates.
        auto byDate = query({"select Numero from Consultas where Data between :a and :b"});
        // SQL's between includes both ends, so the same day given twice finds that day's one
        // consultation.
        byDate->paramByName("a").setValue(QDate(2016, 2, 13));
        byDate->paramByName("b").setValue(QDate(2016, 2, 13));
        byDate->open();
        QCOMPARE(byDate->recordCount(), 1);
    }

    void datesShowAsWrittenWhateverTheLocalZone()
    {
        // 4 November 2018 began at 01:00 in São Paulo: the clock skipped from midnight.
        m_folder->exec("CREATE TABLE Momentos (cod INTEGER PRIMARY KEY, Data DATE, Hora TIME, "
                       "quando DATETIME)");
        // The time 00:30 did not exist in São Paulo on that date. A value passed through local
        // time could not keep it, so seeing it unchanged shows that no zone conversion takes
        // place.
        m_folder->exec("INSERT INTO Momentos (cod, Data, Hora, quando) VALUES (1, '2018-11-04', "
                       "'00:30:00', '2018-11-04 00:30:00')");
        // A null result means that TZ was not set, which differs from set but empty; the restore
        // below unsets or sets it accordingly.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        // The C library works with the zone it last read, so each change of TZ is followed by
        // tzset().
        tzset();
        auto moments = query({"select Data, Hora, quando from Momentos"});
        moments->open();
        // The texts are collected first and compared after the zone is restored, because a failing
        // QCOMPARE returns at once and would leave later tests in the wrong zone.
        const QString date = moments->fieldByName("Data").asString();
        const QString time = moments->fieldByName("Hora").asString();
        const QString dateTime = moments->fieldByName("quando").asString();
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
        QCOMPARE(date, QString("04/11/2018"));
        QCOMPARE(time, QString("00:30:00"));
        QCOMPARE(dateTime, QString("04/11/2018 00:30:00"));
    }

    void textThatDoesNotConvertWritesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("integer") << "Cod_pac"
                                 << "sete"
                                 << "'sete' is not a valid integer value";
        // This text and the next are well formed but impossible: February has no 31st day and the
        // clock has no hour 25. They must be refused rather than rolled over to a later date or
        // time.
        QTest::newRow("date") << "Data"
                              << "31/02/2016"
                              << "'31/02/2016' is not a valid date";
        QTest::newRow("time") << "Hora"
                              << "25:00"
                              << "'25:00' is not a valid time";
    }
    void textThatDoesNotConvertWritesNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto consultations = consultationsEditable({"select * from Consultas"});
        consultations->open();
        consultations->insert();
        expectError([&] { consultations->fieldByName(field).setAsString(text); }, message);
        // The refused text leaves neither a value nor a changed mark, so the pending record still
        // counts as untouched and a second insert() would drop it instead of posting it.
        QVERIFY(consultations->fieldByName(field).isNull());
        QVERIFY(!consultations->modified());
    }

    void stateRules()
    {
        // One dataset goes through the states in sequence and the steps build on each other: Maria
        // becomes Mariana by an explicit post, and Maria again by the post that next() makes.
        auto patients =
            patientsEditable({"select inscricao, nome from Pacientes order by inscricao"});
        // Record commands on a closed dataset fail.
        expectError([&] { patients->insert(); },
                    "Cannot perform this operation on a closed dataset");
        patients->open();
        // Post and field writes outside edit or insert fail with the platform error.
        expectError([&] { patients->post(); }, "Dataset not in edit or insert mode");
        expectError([&] { patients->fieldByName("nome").setAsString("X"); },
                    "Dataset not in edit or insert mode");
        // Edit, cancel: nothing written.
        patients->edit();
        QCOMPARE(patients->state(), DatasetState::Edit);
        patients->fieldByName("nome").setAsString("Mariana");
        patients->cancel();
        QCOMPARE(patients->state(), DatasetState::Browse);
        QCOMPARE(patients->fieldByName("nome").asString(), QString("Maria"));
        // Edit, post: written to the row found by its key.
        patients->edit();
        patients->fieldByName("nome").setAsString("Mariana");
        patients->post();
        QCOMPARE(m_folder->scalar("SELECT nome FROM Pacientes WHERE inscricao = 1"),
                 QString("Mariana"));
        // The key is read-only.
        patients->edit();
        expectError([&] { patients->fieldByName("inscricao").setAsString("9"); },
                    "Field 'inscricao' cannot be modified");
        patients->cancel();
        // Moving while editing posts a changed record.
        patients->edit();
        patients->fieldByName("nome").setAsString("Maria");
        patients->next();
        QCOMPARE(m_folder->scalar("SELECT nome FROM Pacientes WHERE inscricao = 1"),
                 QString("Maria"));
    }

    void insertPostsPendingChangedRecordAndDropsUnchangedOne()
    {
        auto patients = patientsEditable({"select * from Pacientes"});
        patients->open();
        patients->insert();
        patients->insert(); // unchanged: dropped
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("3"));
        patients->fieldByName("nome").setAsString("Pedro");
        patients->insert(); // changed: posted first
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("4"));
        QCOMPARE(patients->state(), DatasetState::Insert);
        // Pedro went in as the fourth patient. The record opened by the third insert() is still
        // blank and is dropped here, so both the table and the dataset end at 4.
        patients->cancel();
        QCOMPARE(patients->recordCount(), 4);
    }

    void insertReadsTheAssignedKeyBack()
    {
        // The new patient gets key 4, which this where clause leaves out. The row shown after the
        // post therefore cannot come from running the query again; it has to be found by its
        // assigned key.
        auto patients = patientsEditable({"select * from Pacientes where inscricao = 2;"});
        patients->open();
        patients->insert();
        patients->fieldByName("nome").setAsString("Novo");
        patients->post();
        QCOMPARE(patients->fieldByName("inscricao").asString(), QString("4"));
        QCOMPARE(patients->fieldByName("nome").asString(), QString("Novo"));
        // Typing after the post edits the same row.
        patients->edit();
        patients->fieldByName("tel").setAsString("999");
        patients->post();
        // Still 4 patients: the second post updated the row with key 4 instead of adding another.
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("4"));
        QCOMPARE(m_folder->scalar("SELECT tel FROM Pacientes WHERE inscricao = 4"), QString("999"));
    }

    void aSavedRowShowsWhatWasWrittenBesideComputedColumns()
    {
        // The constant um belongs to no column of Pacientes, so the save must leave it out of what
        // it writes and still keep its value in the row shown.
        auto patients =
            patientsEditable({"select inscricao, nome, 1 as um from Pacientes order by inscricao"});
        patients->open();
        patients->edit();
        patients->fieldByName("nome").setAsString("Mariana");
        patients->post();
        QCOMPARE(m_folder->scalar("SELECT nome FROM Pacientes WHERE inscricao = 1"),
                 QString("Mariana"));
        // Moving away and back shows the row as the dataset now stores it, not merely as it stood
        // while being edited.
        patients->next();
        patients->prior();
        QCOMPARE(patients->fieldByName("nome").asString(), QString("Mariana"));
        QCOMPARE(patients->fieldByName("um").asString(), QString("1"));
    }

    void deleteRules()
    {
        auto patients = patientsEditable({"select * from Pacientes order by inscricao"});
        patients->open();
        patients->insert();
        patients->remove(); // a record being inserted is only cancelled
        QCOMPARE(patients->state(), DatasetState::Browse);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("3"));
        // After the cancelled insert the cursor is back on Maria, so next() reaches João Silva.
        // Removing him makes ana, the row behind him, the current record.
        patients->next();
        patients->remove();
        // The inner query fixes the order in which group_concat meets the names; without it the
        // joined text could come out in another order.
        QCOMPARE(m_folder->scalar("SELECT group_concat(nome) FROM (SELECT nome FROM Pacientes "
                                  "ORDER BY inscricao) AS p"),
                 QString("Maria,ana"));
        QCOMPARE(patients->recordCount(), 2);
        QCOMPARE(patients->fieldByName("nome").asString(), QString("ana"));
        patients->remove();
        // ana was the last row, so her removal leaves Maria as the current record, and this call
        // empties the dataset.
        patients->remove();
        QVERIFY(patients->isEmpty());
        expectError([&] { patients->remove(); },
                    "Cannot perform this operation on an empty dataset");
        // Editing an empty dataset starts a new record.
        patients->edit();
        QCOMPARE(patients->state(), DatasetState::Insert);
    }

    /// Another workstation runs a statement on the database, in a process of its own.
    void otherWorkstation(const QString &statement)
    {
        // Waits for the helper to finish, so the change is in place when the test goes on. An exit
        // code of 0 is required; a crash or a failed start gives a negative one. Qt Test does not
        // run this slot as a test, because it takes an argument.
        QCOMPARE(QProcess::execute(DB_WRITER, {m_folder->path(), "exec", statement}), 0);
    }

    void postWritesOnlyWhatOthersLeftAlone_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("stored");
        // In each case plano starts as Unimed and is edited to Amil, while the statement in
        // "elsewhere" runs in between. "stored" is the row's final inscricao, nome, plano and tel,
        // joined by bars, and is empty when the row is gone.
        QTest::newRow("nothing changed elsewhere") << "" << true << "1|Maria|Amil|1234";
        // A change to another column does not stand in the way: the edit touches plano alone, so
        // the foreign phone 9999 and the typed Amil end up in the same row.
        QTest::newRow("another column changed")
            << "UPDATE Pacientes SET tel = '9999' WHERE inscricao = 1" << true
            << "1|Maria|Amil|9999";
        QTest::newRow("same column changed")
            << "UPDATE Pacientes SET plano = 'Bradesco' WHERE inscricao = 1" << false
            << "1|Maria|Bradesco|1234";
        // The database compares text without case, yet UNIMED in place of Unimed has to count as a
        // change, or the other station's spelling would be overwritten unnoticed.
        QTest::newRow("only its case changed")
            << "UPDATE Pacientes SET plano = 'UNIMED' WHERE inscricao = 1" << false
            << "1|Maria|UNIMED|1234";
        QTest::newRow("set empty")
            << "UPDATE Pacientes SET plano = NULL WHERE inscricao = 1" << false << "1|Maria||1234";
        QTest::newRow("row deleted") << "DELETE FROM Pacientes WHERE inscricao = 1" << false << "";
    }
    void postWritesOnlyWhatOthersLeftAlone()
    {
        QFETCH(QString, elsewhere);
        QFETCH(bool, written);
        QFETCH(QString, stored);
        m_folder->exec("UPDATE Pacientes SET plano = 'Unimed' WHERE inscricao = 1");
        auto patients = patientsEditable({"select * from Pacientes order by inscricao"});
        patients->open();
        patients->edit();
        patients->fieldByName("plano").setAsString("Amil");
        // The other write falls after the dataset has read the row and before the post, which is
        // the gap that the check has to cover.
        if (!elsewhere.isEmpty())
            otherWorkstation(elsewhere);
        if (written) {
            patients->post();
            QCOMPARE(patients->state(), DatasetState::Browse);
            // section('|', 3) takes everything from the fourth part on, here the phone. When tel
            // was changed elsewhere this is 9999, so the post must have read the row back rather
            // than kept its old copy.
            QCOMPARE(patients->fieldByName("tel").asString(), stored.section('|', 3));
        } else {
            try {
                patients->post();
                QFAIL("a row changed elsewhere was overwritten");
            } catch (const DatabaseError &error) {
                QVERIFY2(error.message().contains("alterado ou excluído em outra estação") &&
                             error.message().contains("Nada foi gravado"),
                         qPrintable(error.message()));
            }
            // What was typed stays, ready to be copied or cancelled.
            QCOMPARE(patients->state(), DatasetState::Edit);
            QCOMPARE(patients->fieldByName("plano").asString(), QString("Amil"));
            QVERIFY(patients->modified());
        }
        // ifnull is needed because joining text with a NULL gives NULL, which would hide the other
        // columns in the "set empty" case.
        QCOMPARE(m_folder->scalar("SELECT inscricao || '|' || nome || '|' || ifnull(plano, '') || "
                                  "'|' || tel FROM Pacientes WHERE inscricao = 1"),
                 stored);
    }

    void deletingARowAlreadyGoneIsAnError()
    {
        auto patients = patientsEditable({"select * from Pacientes order by inscricao"});
        patients->open();
        otherWorkstation("DELETE FROM Pacientes WHERE inscricao = 1");
        try {
            // The dataset still shows Maria, read before the other station deleted her. The delete
            // finds no such row and must say so instead of passing as done.
            patients->remove();
            QFAIL("a row already gone was reported as deleted");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.message().contains("já foi excluído em outra estação"),
                     qPrintable(error.message()));
        }
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("2"));
        // The failed delete left the cursor on Maria's row, so next() reaches João Silva; with him
        // removed, ana alone remains in the table.
        patients->next();
        patients->remove();
        QCOMPARE(m_folder->scalar("SELECT group_concat(nome) FROM Pacientes"), QString("ana"));
    }

    void joinsAreReadOnly()
    {
        m_folder->exec("INSERT INTO Consultas (Cod_pac, Data) VALUES (1, '2016-02-13')");
        auto joined = query({"SELECT numero, prontuario, cod_pac, inscricao, nome",
                             "FROM Consultas, Pacientes",
                             "WHERE numero = :aconsulta and cod_pac=inscricao;"});
        joined->paramByName("aconsulta").setValue("1");
        joined->open();
        QCOMPARE(joined->recordCount(), 1);
        QCOMPARE(joined->fieldByName("nome").asString(), QString("Maria"));
        // query() declares no table to write to, so edit() is refused before a record can be
        // changed.
        QVERIFY(!joined->canModify());
        expectError([&] { joined->edit(); }, "Cannot modify a read-only dataset");
    }

    void onlyADeclaredTableIsWritten()
    {
        auto aliased = patientsEditable(
            {"select p.inscricao, p.nome, p.tel as fone from Pacientes p order by p.inscricao"});
        // The select reaches its table and phone column through aliases, while writing still goes
        // to the declared table Pacientes and finds the row by inscricao.
        aliased->open();
        QVERIFY(aliased->canModify());
        // Kinds come from the table behind each column, aliased or not.
        QCOMPARE(aliased->fieldByName("inscricao").def().kind, FieldKind::AutoIncrement);
        QCOMPARE(aliased->fieldByName("fone").def().size, 30);
        aliased->edit();
        aliased->fieldByName("nome").setAsString("Mariana");
        aliased->post();
        aliased->next();
        aliased->remove();
        QCOMPARE(m_folder->scalar("SELECT group_concat(nome) FROM (SELECT nome FROM Pacientes "
                                  "ORDER BY inscricao) AS p"),
                 QString("Mariana,ana"));

        // Even a plain select from one table gives no right to write: without setUpdateTable the
        // dataset stays read-only and does not work out a table from the SQL.
        auto undeclared = query({"select * from Pacientes"});
        undeclared->open();
        QVERIFY(!undeclared->canModify());
        expectError([&] { undeclared->edit(); }, "Cannot modify a read-only dataset");
        expectError([&] { undeclared->remove(); }, "Cannot modify a read-only dataset");
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("2"));
    }

    void aWrongDeclarationFailsAtOpen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("key not in the table")
            << "select * from Pacientes"
            << "Pacientes"
            << "cod"
            << "ADOTeste: table 'Pacientes' has no key column 'cod'";
        // A missing table is reported in the same words as a missing key column, since either way
        // the named table offers no such column.
        QTest::newRow("no such table") << "select * from Pacientes"
                                       << "Antigos"
                                       << "inscricao"
                                       << "ADOTeste: table 'Antigos' has no key column 'inscricao'";
        // The key exists in the table here, but the select leaves it out, so a row of the result
        // could not be traced back to the one to write.
        QTest::newRow("key not in the result")
            << "select nome, tel from Pacientes"
            << "Pacientes"
            << "inscricao"
            << "ADOTeste: key field 'inscricao' of table 'Pacientes' not in the result";
    }
    void aWrongDeclarationFailsAtOpen()
    {
        QFETCH(QString, text);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, message);
        auto dataset = editable({text}, table, key);
        expectError([&] { dataset->open(); }, message);
        QVERIFY(!dataset->active());
        // A lazy open puts off reading the rows, not the checks: the same error has to come now
        // and not at the first field access.
        expectError([&] { dataset->openLazily(); }, message);
        QVERIFY(!dataset->active());
    }

    void aPostNotReadBackIsReportedAndLeavesEditing()
    {
        // Another program's trigger takes the row away as soon as it is written.
        if (m_folder->onServer()) {
            m_folder->exec("CREATE FUNCTION take_away() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "BEGIN DELETE FROM Pacientes WHERE inscricao = NEW.inscricao; RETURN "
                           "NULL; END $$");
            m_folder->exec("CREATE TRIGGER TakeAway AFTER UPDATE ON Pacientes FOR EACH ROW EXECUTE "
                           "FUNCTION take_away()");
        } else {
            m_folder->exec("CREATE TRIGGER TakeAway AFTER UPDATE ON Pacientes BEGIN "
                           "DELETE FROM Pacientes WHERE inscricao = new.inscricao; END");
        }
        auto patients = patientsEditable({"select * from Pacientes order by inscricao"});
        patients->open();
        patients->edit();
        patients->fieldByName("nome").setAsString("Mariana");
        try {
            patients->post();
            QFAIL("no error raised");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.message().startsWith("O registro foi gravado, mas não pôde ser lido"),
                     qPrintable(error.message()));
        }
        // The update itself went through, so the dataset leaves edit mode. It keeps the typed name
        // and its 3 rows, even though the trigger has taken Maria's row out of the table.
        QCOMPARE(patients->state(), DatasetState::Browse);
        QCOMPARE(patients->fieldByName("nome").asString(), QString("Mariana"));
        QCOMPARE(patients->recordCount(), 3);
    }

    void dateParametersAreDatesAndTextStaysText_data()
    {
        // A null parameter is one the direct reader leaves to the SQL driver.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("rows");
        const QString direct;
        // The added condition holds because :nada is given no value, so it changes which reader
        // fetches the rows but not which rows qualify.
        const QString driver = QStringLiteral(" and :nada is null");
        const QVariant date = QDate(2016, 2, 13);
        const QVariant typed = QStringLiteral("13/02/2016");
        QTest::newRow("date, read directly") << direct << date << 1;
        QTest::newRow("date, read by the driver") << driver << date << 1;
        // Midnight of the right day still finds nothing: the stored date is 2016-02-13, while this
        // value arrives as 2016-02-13 00:00:00, and the two are not equal.
        QTest::newRow("date and time, read directly")
            << direct << QVariant(QDateTime(QDate(2016, 2, 13), QTime(0, 0))) << 0;
        // A parameter does not interpret typed text. Set on a date field, "13/02/2016" would
        // become a date; here it is compared as it stands and equals no stored date.
        QTest::newRow("typed text, read directly") << direct << typed << 0;
        QTest::newRow("typed text, read by the driver") << driver << typed << 0;
    }
    void dateParametersAreDatesAndTextStaysText()
    {
        QFETCH(QString, extra);
        QFETCH(QVariant, value);
        QFETCH(int, rows);
        if (m_folder->onServer())
            QSKIP("the file's two ways of reading rows; a server types every parameter itself");
        m_folder->exec("INSERT INTO Consultas (Data) VALUES ('2016-02-13')");
        m_folder->exec("INSERT INTO Consultas (Data) VALUES ('2016-02-14')");
        auto byDate = query({"select Numero, :d as dado from Consultas where Data = :d" + extra});
        byDate->paramByName("d").setValue(value);
        byDate->open();
        QCOMPARE(byDate->recordCount(), rows);
        // The value arrives as the database holds its kind: ISO text, or the text as given.
        auto echo = query({"select :d as dado from Pacientes where inscricao = 1" + extra});
        echo->paramByName("d").setValue(value);
        echo->open();
        // The choice goes by the type of the value: text is expected back as given, a date in ISO
        // form, and the remaining type, a date and time, with its time part.
        const QString expected = value.metaType().id() == QMetaType::QString ? value.toString()
                                 : value.metaType().id() == QMetaType::QDate
                                     ? QStringLiteral("2016-02-13")
                                     : QStringLiteral("2016-02-13 00:00:00");
        QCOMPARE(echo->fieldByName("dado").value().toString(), expected);
    }

    void fixedFieldsKeepTheirShape()
    {
        auto consultations = query({"select Numero, Hora, Data, Anamnese from Consultas"});
        // The fixed list decides both which fields exist and their order. The select has Hora
        // second and Anamnese last; the dataset shows Numero, Data and Hora and leaves Anamnese
        // out.
        consultations->setFixedFields({{"Numero", FieldKind::AutoIncrement, 0, true, {}},
                                       {"Data", FieldKind::Date, 0, false, {}},
                                       {"Hora", FieldKind::Time, 0, false, "hh:nn"}});
        m_folder->exec("INSERT INTO Consultas (Data, Hora) VALUES ('2016-02-13', '14:05:00')");
        consultations->open();
        QCOMPARE(consultations->fieldCount(), 3);
        QCOMPARE(consultations->field(2).name(), QString("Hora"));
        // The format "hh:nn" shapes displayText() and not the value: 14:05 is shown, while
        // asString() keeps 14:05:00.
        QCOMPARE(consultations->fieldByName("Hora").displayText(), QString("14:05"));
        QCOMPARE(consultations->fieldByName("Hora").asString(), QString("14:05:00"));
        QVERIFY(!consultations->findField("Anamnese"));
        consultations->sql().clear();
        consultations->sql() << "select Numero, Data from Consultas";
        // A fixed field must be in the result. With Hora gone from the select, opening fails and
        // the dataset stays closed instead of offering an empty field.
        expectError([&] { consultations->open(); }, "ADOTeste: Field 'Hora' not found");
        QVERIFY(!consultations->active());
    }

    void filterRunsOverEveryRowWhenSwitchedOn()
    {
        auto patients = query({"select inscricao, nome from Pacientes order by nome"});
        QString prefix = "MA";
        int calls = 0;
        // The filter is handed a row number and reads column 1, nome, through storedText, so it
        // does not depend on the current record. Counting its calls shows how many rows were
        // tested.
        patients->setOnFilterRecord([&](const Dataset &data, int row) {
            ++calls;
            return data.storedText(row, 1).toUpper().startsWith(prefix);
        });
        patients->open();
        QCOMPARE(calls, 0);
        patients->setFiltered(true);
        QCOMPARE(calls, 3);
        QCOMPARE(patients->recordCount(), 1);
        QCOMPARE(patients->fieldByName("nome").asString(), QString("Maria"));
        prefix = "A";
        patients->setFiltered(false);
        patients->setFiltered(true);
        // The first pass made 3 calls and the second another 3; switching the filter off tested
        // nothing. The new prefix takes effect through the full pass that switching on makes.
        QCOMPARE(calls, 6);
        QCOMPARE(patients->recordCount(), 1);
        QCOMPARE(patients->fieldByName("nome").asString(), QString("ana"));
        // Reopening keeps filtering on.
        patients->close();
        patients->open();
        QCOMPARE(patients->recordCount(), 1);
        patients->setFiltered(false);
        QCOMPARE(patients->recordCount(), 3);
    }

    void narrowingTestsOnlyTheRowsShown()
    {
        auto patients = query({"select inscricao, nome from Pacientes order by nome"});
        QString prefix = "A";
        int calls = 0;
        patients->setOnFilterRecord([&](const Dataset &data, int row) {
            ++calls;
            return data.storedText(row, 1).toUpper().startsWith(prefix);
        });
        patients->open();
        patients->setFiltered(true);
        QCOMPARE(calls, 3);
        QCOMPARE(patients->recordCount(), 1);
        prefix = "AN";
        patients->narrowFilter();
        // The full pass tested three rows and the narrowing one more, ana, the only row still
        // shown. This gives the right rows as long as the new condition accepts nothing that the
        // earlier one refused, as with "AN" after "A".
        QCOMPARE(calls, 4);
        QCOMPARE(patients->recordCount(), 1);
        QCOMPARE(patients->fieldByName("nome").asString(), QString("ana"));
        prefix = "ANX";
        patients->narrowFilter();
        QCOMPARE(patients->recordCount(), 0);
        QVERIFY(patients->eof());
        // Only a full pass brings hidden rows back.
        prefix = "M";
        patients->narrowFilter();
        QCOMPARE(patients->recordCount(), 0);
        // Setting the filter on makes a full pass even though it was already on, so no switching
        // off is needed to bring Maria back.
        patients->setFiltered(true);
        QCOMPARE(patients->fieldByName("nome").asString(), QString("Maria"));
    }

    void aLazyOpenChecksAtOnceAndReadsTheRowsWhenFirstAsked()
    {
        auto fixed = query({"select nome from Pacientes"});
        fixed->setFixedFields(
            {{"nome", FieldKind::Text, 0, false, {}}, {"cidade", FieldKind::Text, 0, false, {}}});
        m_folder->exec("ALTER TABLE Pacientes DROP COLUMN cidade");
        expectError([&] { fixed->openLazily(); }, "ADOTeste: Field 'cidade' not found");
        QVERIFY(!fixed->active());
        auto missing = query({"select * from Antigos;"});
        // A table that does not exist is found out by the lazy open itself, before a row is asked
        // for.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, missing->openLazily());

        auto patients =
            patientsEditable({"select inscricao, nome from Pacientes", "order by nome;"});
        // The checks that follow ask for more step by step: the state and the fields need no rows,
        // the value of nome needs the first one, and recordCount() needs them all.
        patients->openLazily();
        QCOMPARE(patients->state(), DatasetState::Browse);
        QCOMPARE(patients->fieldCount(), 2);
        QVERIFY(patients->canModify());
        QCOMPARE(patients->fieldByName("nome").asString(), QString("ana"));
        QCOMPARE(patients->recordCount(), 3);
        QVERIFY(!patients->eof());
        patients->last();
        QCOMPARE(patients->fieldByName("nome").asString(), QString("Maria"));

        // The first row, once shown, stays as it was read: a delete checks it against the database.
        auto shown = patientsEditable({"select * from Pacientes"});
        shown->openLazily();
        QCOMPARE(shown->fieldByName("nome").asString(), QString("Maria"));
        m_folder->exec("DELETE FROM Pacientes WHERE inscricao = 1");
        // Maria was read before her deletion, so she is counted along with the two patients still
        // in the table, which makes 3.
        QCOMPARE(shown->recordCount(), 3);
        QCOMPARE(shown->fieldByName("nome").asString(), QString("Maria"));
        expectError([&] { shown->remove(); },
                    "Este registro já foi excluído em outra estação. Nada foi excluído aqui.");
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("2"));
        // Read empty, it stays empty: typing starts a new record rather than editing another's.
        auto none = patientsEditable({"select * from Pacientes where nome = 'Bia'"});
        none->openLazily();
        QVERIFY(none->fieldByName("nome").asString().isEmpty());
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Bia')");
        QCOMPARE(none->recordCount(), 0);
        none->edit();
        QCOMPARE(none->state(), DatasetState::Insert);

        auto editor = patientsEditable({"select * from Pacientes"});
        editor->openLazily();
        editor->insert();
        editor->fieldByName("nome").setAsString("Bia");
        editor->post();
        // The table held João Silva, ana and the Bia added above; the new Bia makes 4. The saved
        // record must not appear twice when the other rows are read after it.
        QCOMPARE(editor->recordCount(), 4);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("4"));
    }

    void aRecordIsInsertedAndEditedWithoutReadingTheOthers()
    {
        auto editor = patientsEditable({"select * from Pacientes"});
        editor->openLazily();
        // Set up after the lazy open, so that it measures what the inserts and edits below read
        // from Pacientes.
        RowsRead read(m_connection->database(), "Pacientes");
        editor->insert();
        editor->fieldByName("nome").setAsString("Bia");
        editor->post();
        editor->edit();
        editor->fieldByName("tel").setAsString("9999");
        editor->post();
        // Each save reads back the record it wrote, and nothing else.
        QCOMPARE(read.count(), 2);
        QCOMPARE(m_folder->scalar("SELECT tel FROM Pacientes WHERE nome = 'Bia'"), QString("9999"));
        // The others come when asked for, the new record first and still current.
        QCOMPARE(editor->recordCount(), 4);
        QCOMPARE(editor->fieldByName("nome").asString(), QString("Bia"));
        editor->last();
        QVERIFY(editor->fieldByName("nome").asString() != "Bia");

        // Released, the rows are read again as they are then; a pending change is saved first.
        editor->first();
        editor->edit();
        editor->fieldByName("tel").setAsString("8888");
        // ana is removed behind the dataset's back while a change to Bia is pending. Releasing the
        // rows saves that change, and the next count reads Maria, João Silva and Bia: 3.
        m_folder->exec("DELETE FROM Pacientes WHERE nome = 'ana'");
        editor->releaseRows();
        QCOMPARE(editor->state(), DatasetState::Browse);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes WHERE tel = '8888'"),
                 QString("1"));
        QCOMPARE(editor->recordCount(), 3);
        QVERIFY(editor->active());
    }

    void takesTheRowsAnotherReadForTheSameRowsWhileNothingWasWritten_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("writtenBetween");
        QTest::addColumn<bool>("taken");
        const QString rows = "select inscricao, nome from Pacientes";
        // "taken" tells whether the second dataset gets by without reading the table. It does when
        // both select the same rows and nothing was written in between; the next case shows that a
        // different order by the integer key, a line break and a semicolon do not prevent it.
        QTest::newRow("the same text") << rows << rows << false << true;
        QTest::newRow("in the order of a code")
            << rows + " order by nome" << rows + "\n order by inscricao;" << false << true;
        QTest::newRow("written between") << rows << rows << true << false;
        // The rows are the same here, but an order by nome is not made from the rows already in
        // hand, so the table is read again.
        QTest::newRow("in the order of a text")
            << rows + " order by inscricao" << rows + " order by nome" << false << false;
        QTest::newRow("other rows") << rows << rows + " where inscricao > 1" << false << false;
    }
    void takesTheRowsAnotherReadForTheSameRowsWhileNothingWasWritten()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, writtenBetween);
        QFETCH(bool, taken);
        auto reader = patientsEditable({first});
        reader->setSharesRows(true);
        reader->open();
        if (writtenBetween)
            m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Bia')");
        // Set up after the first dataset's open and the optional write, so that it counts what the
        // second one reads and nothing earlier.
        RowsRead read(m_connection->database(), "Pacientes");
        auto taker = patientsEditable({second});
        taker->setSharesRows(true);
        taker->open();
        // A server's snapshot also moves with the other databases of the test cluster.
        if (!m_folder->onServer() || !taken)
            QCOMPARE(read.count() == 0, taken);
        QStringList shown, expected;
        for (taker->first(); !taker->eof(); taker->next())
            shown << taker->field(0).asString() + ' ' + taker->field(1).asString();
        // The reference is read after the count was checked, because this query reads Pacientes
        // itself on the same connection. The comparison includes the order, so taken rows left in
        // the first dataset's order would show up here.
        QSqlQuery direct(m_connection->database());
        QVERIFY(direct.exec(second));
        while (direct.next())
            expected << direct.value(0).toString() + ' ' + direct.value(1).toString();
        QCOMPARE(shown, expected);
    }

    void signalsTellControlsWhatChanged()
    {
        auto patients = patientsEditable({"select * from Pacientes"});
        QSignalSpy rows(patients.get(), &Dataset::rowsChanged);
        QSignalSpy current(patients.get(), &Dataset::currentChanged);
        QSignalSpy fields(patients.get(), &Dataset::fieldChanged);
        patients->open();
        QCOMPARE(rows.count(), 1);
        patients->next();
        // The bound is a minimum that covers the open and the move together; extra signals are
        // allowed.
        QVERIFY(current.count() >= 2);
        patients->edit();
        patients->fieldByName("tel").setAsString("1");
        // edit() by itself announces no field change. The one signal comes from the write and
        // carries the index of the field.
        QCOMPARE(fields.count(), 1);
        QCOMPARE(fields.first().first().toInt(), patients->fieldIndex("tel"));
    }

    void storedValuesReadBackAsTheDatabaseGaveThem_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::newRow("text") << "'Amil'";
        QTest::newRow("text with accents") << "'São João'";
        QTest::newRow("text beyond one byte a letter") << "'Ŝão Paulo ☎'";
        // Latin-1 holds code points up to 255 in one byte, so 128 and 255 are the ends of its
        // range beyond ASCII. The next case, with 255 and 256, steps over that edge.
        QTest::newRow("first and last letters of one byte") << "char(128, 255)";
        QTest::newRow("first letter beyond one byte") << "char(255, 256)";
        // A reader that stopped at the first zero would return "A" instead of all three
        // characters.
        QTest::newRow("text with a zero inside") << "char(65, 0, 66)";
        QTest::newRow("empty text") << "''";
        QTest::newRow("empty bytes") << "x''";
        QTest::newRow("null") << "NULL";
        QTest::newRow("whole number") << "42";
        // This is one below minus 2 to the 53rd power, which a double cannot hold exactly, so a
        // detour through floating point would change the number.
        QTest::newRow("large negative number") << "-9007199254740993";
        QTest::newRow("real number") << "2.5";
        QTest::newRow("bytes") << "x'00ff'";
    }
    void storedValuesReadBackAsTheDatabaseGaveThem()
    {
        // A column without a declared type keeps each value as it was written.
        QFETCH(QString, literal);
        if (m_folder->onServer())
            QSKIP("a column without a declared type is the file's alone");
        m_folder->exec("CREATE TABLE Valores (cod INTEGER PRIMARY KEY, v)");
        m_folder->exec("INSERT INTO Valores (v) VALUES (" + literal + ")");
        m_folder->exec("INSERT INTO Valores (v) VALUES ('outro')");
        // A plain Qt query serves as the reference: whatever type and value it gives for the
        // literal, the dataset has to give too.
        QSqlQuery direct(m_connection->database());
        QVERIFY(direct.exec("SELECT v FROM Valores WHERE cod = 1") && direct.next());
        const QVariant expected = direct.value(0);
        // Ends the select, so that no unfinished statement is left on the connection when the
        // dataset writes to the same table.
        direct.finish();

        auto values = editable({"select cod, v from Valores order by cod"}, "Valores", "cod");
        values->open();
        const QVariant stored = values->storedValue(0, 1);
        // The types are compared on their own because QVariant equality can convert between them,
        // for example between whole and real numbers.
        QCOMPARE(stored.metaType(), expected.metaType());
        QCOMPARE(stored.isNull(), expected.isNull());
        QCOMPARE(stored, expected);
        // Equality of QString does not tell a null text from an empty one, so that difference is
        // checked separately.
        if (expected.metaType().id() == QMetaType::QString)
            QCOMPARE(stored.toString().isNull(), expected.toString().isNull());
        QCOMPARE(values->fieldByName("v").value(), expected);

        // The value read is the one the row is checked against when it is written: an empty
        // text must not turn into an empty value, nor a number into its text.
        values->edit();
        values->fieldByName("v").setValue("novo");
        values->post();
        QCOMPARE(m_folder->scalar("SELECT v FROM Valores WHERE cod = 1"), QString("novo"));
        // The second row, at index 1, shows that writing the first one left its neighbour alone.
        QCOMPARE(values->storedValue(1, 1), QVariant("outro"));
    }

    void textComparesWithoutCase()
    {
        auto users = query({"select * from Usuarios where nome = :nome"});
        // The stored name is in lower case; the upper-case parameter finds it, and the field
        // returns the stored spelling, not the one asked for.
        users->paramByName("nome").setValue("ADMIN");
        users->open();
        QCOMPARE(users->recordCount(), 1);
        QCOMPARE(users->fieldByName("nome").asString(), QString("admin"));
    }
};

// These tests show no windows, so an application object without a GUI is enough. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
