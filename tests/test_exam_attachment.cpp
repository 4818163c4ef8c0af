/*
 * Attaches exam files through ExamAttachment against a new data folder per test and compares the
 * database, the kept files and the dataset's state with what a save or a failure should leave.
 * init() sets the exam counter to 41 and opens m_exams. startExam() then puts that dataset in
 * Insert, and attach() takes a number, keeps the file and posts the pending row. The same checks
 * serve two storage modes: helpers such as keptFiles() and stored() branch on onServer(), so the
 * tests can compare plain names. Results are read through m_folder, not through m_connection,
 * whose session some tests cut.
 */
#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "exam_attachment.h"
#include "exam_files.h"
#include "field.h"
#include "test_data_folder.h"
#include "test_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace clinora;

/// Attaching an exam's file without the exam window: numbering, the file kept (in the "ex"
/// folder, or on the server) and the row posted, and what a failure leaves behind, seen in the
/// data folder and the database.
class TestExamAttachment : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    // Declared before m_exams, which holds a raw pointer to it, so that plain member destruction
    // would also end the dataset first.
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Dataset> m_exams;
    // Lives as long as the test object and is not renewed by init(), so a source written again
    // under the same name replaces the earlier test's file.
    QTemporaryDir m_sources;

    QString examPath(const QString &name) const { return m_folder->file("ex/" + name); }
    QStringList examFolderFiles() const
    {
        // A missing folder gives an empty list, which the test that removes "ex" relies on.
        // Sorting by name gives the comparisons a fixed order.
        return QDir(m_folder->file("ex")).entryList(QDir::Files, QDir::Name);
    }
    /// The names of the exam files kept: in the "ex" folder, or on the server.
    QStringList keptFiles()
    {
        if (!m_folder->onServer())
            return examFolderFiles();
        QStringList names;
        QSqlQuery query = run("SELECT arquivo FROM arquivos_exames ORDER BY arquivo");
        while (query.next())
            names.append(query.value(0).toString());
        return names;
    }
    // On the server a name that is not kept gives an empty array, the same as an empty file. The
    // name is pasted into the statement, so it must hold no single quote.
    QByteArray keptContent(const QString &name)
    {
        if (!m_folder->onServer())
            return m_folder->readFile("ex/" + name);
        QSqlQuery query =
            run(QString("SELECT conteudo FROM arquivos_exames WHERE arquivo = '%1'").arg(name));
        return query.next() ? query.value(0).toByteArray() : QByteArray();
    }
    /// What an exam row names for the file of this name.
    QString stored(const QString &name) const
    {
        // For "42.pdf" a server's row holds just that, while in folder mode the row holds the full
        // path inside "ex".
        return m_folder->onServer() ? name : examPath(name);
    }
    /// The last exam number given.
    int lastNumber()
    {
        // Reading last_value does not draw a number from the sequence, so a check cannot change
        // what the next attach gets.
        if (m_folder->onServer())
            return m_folder->scalar("SELECT last_value FROM numeracao_exames").toInt();
        // trimmed() takes off the line end, so "41\r\n" reads as 41. Text that is no number reads
        // as 0.
        return m_folder->readFile("cont.cfg").trimmed().toInt();
    }
    /// Keeps a file as an earlier exam's, without its row.
    void keepFile(const QString &name)
    {
        // The insert names no columns, so it depends on the table's order: file name first,
        // content second.
        if (m_folder->onServer())
            m_folder->exec(
                QString("INSERT INTO arquivos_exames VALUES ('%1', 'antigo')").arg(name));
        else
            m_folder->writeFile("ex/" + name, "antigo");
    }
    // Throws on a failed statement, so that a mistake in the SQL cannot pass for an empty result.
    QSqlQuery run(const QString &statement)
    {
        QSqlQuery query(m_folder->database());
        if (!query.exec(statement))
            throw std::runtime_error(query.lastError().text().toStdString());
        return query;
    }
    int examRows() { return m_folder->scalar("select count(*) from Exames").toInt(); }
    // pg_backend_pid() answers for the session that runs it, so the query must go through the
    // connection in question and not through m_folder.
    int backendOf(Connection &connection)
    {
        QSqlQuery query(connection.database());
        if (!query.exec("SELECT pg_backend_pid()") || !query.next())
            qFatal("no backend");
        return query.value(0).toInt();
    }
    /// Ends a server session as a server restart or a cut network would, and waits until it is
    /// gone.
    void terminate(int backend)
    {
        // The call signals the backend and can return before that process has ended, hence the
        // wait below. It goes through m_folder because a session that kills itself could not poll
        // afterwards.
        m_folder->exec(QString("SELECT pg_terminate_backend(%1)").arg(backend));
        QElapsedTimer waited;
        waited.start();
        const QString gone =
            QString("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(backend);
        // Gives up after 10 seconds without failing; the checks of the calling test then show that
        // the session was still alive.
        while (m_folder->scalar(gone) != "0" && waited.elapsed() < 10000)
            QTest::qWait(10);
    }
    // Writes a file to attach and returns its full path. The QFile closes as the function returns,
    // so the bytes are on disk before attach() reads them.
    QString source(const QString &name, const QByteArray &content = "exame")
    {
        QString path = m_sources.filePath(name);
        QFile file(path);
        // qFatal ends the whole run. QVERIFY is no use here, since it returns without a value and
        // this function has to return a path.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write the source file");
        return path;
    }
    /// A new exam row being inserted, titled, for consultation 1 of patient 1.
    void startExam(const QString &title)
    {
        // The row stays unposted and "arquivo" stays unset: attach() fills that field and posts.
        m_exams->insert();
        m_exams->fieldByName("nome").setValue(title);
        m_exams->fieldByName("cod_pront").setValue(1);
        m_exams->fieldByName("cod_paciente").setValue(1);
    }

private slots:
    void init()
    {
        // The folder comes first because the counter, the connection's location and the dataset's
        // table are all found through it.
        m_folder = std::make_unique<TestDataFolder>();
        // Both engines give 42 next.
        m_folder->writeFile("cont.cfg", "41\r\n");
        // After setval with 41 the sequence counts 41 as used, so the next draw gives 42, just as
        // "41" in cont.cfg does.
        if (m_folder->onServer())
            m_folder->exec("SELECT setval('numeracao_exames', 41)");
        m_connection = std::make_unique<Connection>("attachment-test");
        m_connection->setLocation(m_folder->location());
        m_exams = std::make_unique<Dataset>(m_connection.get(), "Exams");
        m_exams->sql() << "select * from Exames";
        m_exams->setUpdateTable("Exames", "cod");
        m_exams->open();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the dataset points to the connection, and the
        // connection has the folder's database open.
        m_exams.reset();
        m_connection.reset();
        m_folder.reset();
    }

    void attachingKeepsTheFileUnderTheNextNumberAndPostsTheRow()
    {
        // Bytes of every value, so that nothing is taken for text on the way.
        QByteArray content;
        // Three rounds of 0 to 255 make 768 bytes. The very first is zero, so content handled as a
        // C string would come out empty.
        for (int i = 0; i < 3 * 256; ++i)
            content.append(char(i % 256));
        ExamAttachment attachment(m_exams.get(), m_folder->path());
        startExam("Raio X");
        // An empty result means saved; otherwise attach() returns the text to show the user. The
        // extension keeps its capitals, so "laudo.PDF" becomes "42.PDF".
        QCOMPARE(attachment.attach(source("laudo.PDF", content)), QString());
        QCOMPARE(keptFiles(), QStringList{"42.PDF"});
        QCOMPARE(keptContent("42.PDF"), content);
        QCOMPARE(m_exams->state(), DatasetState::Browse);
        QCOMPARE(m_folder->scalar("select nome || '|' || arquivo from Exames"),
                 "Raio X|" + stored("42.PDF"));
        QCOMPARE(lastNumber(), 42);
        if (m_folder->onServer()) {
            // No workstation's folder or counter is any part of it.
            QCOMPARE(examFolderFiles(), QStringList());
            QCOMPARE(m_folder->readFile("cont.cfg"), QByteArray("41\r\n"));
        }
    }

    void takingANumberSkipsNamesTaken_data()
    {
        // The counter stands at 41 in these rows, so 42 is tried first and the last column tells
        // where the search stops.
        QTest::addColumn<QStringList>("files");    // kept, without a row
        QTest::addColumn<QStringList>("rowFiles"); // what exam rows name, their files gone
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("number");
        QTest::newRow("nothing taken") << QStringList() << QStringList() << ".jpg" << 42;
        QTest::newRow("file taken") << QStringList{"42.jpg"} << QStringList() << ".jpg" << 43;
        // Names that differ just in case count as the same, because on a file system that ignores
        // case they would be one file.
        QTest::newRow("file taken, other case")
            << QStringList{"42.JPG"} << QStringList() << ".jpg" << 43;
        // The whole name is compared, not the number: "42.jpg" does not block "42.pdf".
        QTest::newRow("other extension free")
            << QStringList{"42.jpg"} << QStringList() << ".pdf" << 42;
        // 42 is blocked by a row and 43 by a kept file, so both must be looked at for each
        // candidate, and 44 is the first free one.
        QTest::newRow("row names a removed file")
            << QStringList{"43.pdf"} << QStringList{"ex:42.pdf"} << ".pdf" << 44;
        QTest::newRow("row names the bare name, other case")
            << QStringList() << QStringList{"42.PDF"} << ".pdf" << 43;
        // Just the last part of a path counts, also when its separators are backslashes.
        QTest::newRow("row names another computer's folder")
            << QStringList() << QStringList{"C:\\ProgramData\\Tarvexsoft\\Clinora\\ex\\42.pdf"}
            << ".pdf" << 43;
        // "142.pdf" ends in "42.pdf", so a search by ending alone would wrongly pass on to 43.
        QTest::newRow("a longer name with the same end is not taken")
            << QStringList() << QStringList{"142.pdf", "x42.pdf"} << ".pdf" << 42;
    }
    void takingANumberSkipsNamesTaken()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rowFiles);
        QFETCH(QString, extension);
        QFETCH(int, number);
        for (const QString &name : files)
            keepFile(name);
        for (QString name : rowFiles) {
            // "ex:" marks a name to be written the way this storage mode's rows hold it, which is
            // known only once the folder exists. The loop variable is a copy, so it can be changed
            // here.
            if (name.startsWith("ex:"))
                name = stored(name.mid(3));
            m_folder->exec(
                QString("INSERT INTO Exames (nome, arquivo) VALUES ('x', '%1')").arg(name));
        }
        ExamAttachment attachment(m_exams.get(), m_folder->path());
        QCOMPARE(attachment.takeFreeNumber(extension), number);
        // The counter moves along with the skipped numbers: when 42 and 43 are taken, it stands at
        // 44 afterwards.
        QCOMPARE(lastNumber(), number);
        // The number is never offered again.
        QVERIFY(attachment.takeFreeNumber(extension) > number);
    }

    void aFileThatCannotBeReadPostsNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("attached");   // on a server, which needs no "ex" folder
        QTest::addColumn<QString>("message"); // %1 the source, %2 the "ex" folder
        QTest::newRow("source missing")
            << "source" << false << "O arquivo \"%1\" não existe mais. Escolha-o de novo.";
        QTest::newRow("no source chosen") << "none" << false << "Escolha o arquivo do exame.";
        // On a server the missing folder is no failure: the file goes to the database, attach()
        // succeeds and the expected message is empty.
        const bool server = !testServer().isEmpty();
        QTest::newRow("ex folder missing")
            << "folder" << server
            << (server ? QString()
                       : QString("A pasta \"%2\", onde os exames são guardados, não existe. Peça "
                                 "a quem instalou o Clinora que a crie."));
    }
    void aFileThatCannotBeReadPostsNothing()
    {
        QFETCH(QString, failure);
        QFETCH(bool, attached);
        QFETCH(QString, message);
        // Written in all three cases, so that the failure under test is the one thing wrong.
        QString path = source("foto.jpg");
        if (failure == "source")
            path = m_sources.filePath("apagado.jpg");
        else if (failure == "none")
            path.clear();
        else
            QVERIFY(QDir(m_folder->file("ex")).removeRecursively());
        ExamAttachment attachment(m_exams.get(), m_folder->path());
        startExam("Hemograma");
        // replace() is used because some messages hold neither mark, which arg() would warn about.
        QCOMPARE(attachment.attach(path),
                 QString(message).replace("%1", path).replace("%2", m_folder->file("ex")));
        QCOMPARE(examRows(), attached ? 1 : 0);
        QCOMPARE(keptFiles(), attached ? QStringList{"42.jpg"} : QStringList());
        // A refusal leaves the row in Insert, so the user can choose another file and save the
        // same exam.
        QCOMPARE(m_exams->state(), attached ? DatasetState::Browse : DatasetState::Insert);
        // A file refused before it is copied takes no number.
        QCOMPARE(lastNumber(), attached ? 42 : 41);
    }

    void aRefusedPostLeavesNeitherRowNorFile_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::newRow("the exam's row") << "INSERT ON Exames";
        // On the server the file is a row too, so the first of the two writes can be refused as
        // well as the second.
        if (!testServer().isEmpty())
            QTest::newRow("the file's row") << "INSERT ON arquivos_exames";
    }
    void aRefusedPostLeavesNeitherRowNorFile()
    {
        QFETCH(QString, refused);
        // Recusa works as a switch: while it holds its row the insert fails with "recusado", and
        // once that row is deleted below the same insert goes through.
        m_folder->exec("CREATE TABLE Recusa (x INTEGER)");
        m_folder->exec("INSERT INTO Recusa VALUES (1)");
        m_folder->refuseWrites(refused, "recusado", true);
        ExamAttachment attachment(m_exams.get(), m_folder->path());
        startExam("Raio X");
        try {
            attachment.attach(source("rx.pdf"));
            QFAIL("the refused post was not reported");
        } catch (const Error &error) {
            QCOMPARE(error.message(), QString("recusado"));
        }
        QCOMPARE(keptFiles(), QStringList());
        QCOMPARE(examFolderFiles(), QStringList());
        QCOMPARE(examRows(), 0);
        QCOMPARE(m_exams->state(), DatasetState::Insert);
        // The file's name is taken out of the pending row again, while what the user typed stays.
        QVERIFY(m_exams->fieldByName("arquivo").value().isNull());
        QCOMPARE(m_exams->fieldByName("nome").asString(), QString("Raio X"));

        // Saved once the database takes it, under a number not offered before.
        m_folder->exec("DELETE FROM Recusa");
        // The refused attempt used up 42, so this save gets 43.
        QCOMPARE(attachment.attach(source("rx.pdf")), QString());
        QCOMPARE(keptFiles(), QStringList{"43.pdf"});
        QCOMPARE(m_folder->scalar("select nome || '|' || arquivo from Exames"),
                 "Raio X|" + stored("43.pdf"));
    }

    void aCommitRefusedLeavesNeitherRowAndTheExamToSaveAgain()
    {
        if (!m_folder->onServer())
            QSKIP("a server's transaction");
        // A rule checked as the transaction commits, after the post went through.
        m_folder->exec("CREATE TABLE Recusa (x INTEGER)");
        m_folder->exec("INSERT INTO Recusa VALUES (1)");
        // The function raises while Recusa holds a row. It can return NULL because the result of
        // an AFTER row trigger is ignored.
        m_folder->exec("CREATE FUNCTION recusa_no_fim() RETURNS trigger LANGUAGE plpgsql AS $$ "
                       "BEGIN IF EXISTS (SELECT 1 FROM Recusa) THEN RAISE EXCEPTION 'recusado'; "
                       "END IF; RETURN NULL; END $$");
        // INITIALLY DEFERRED puts the check off until the commit. The insert itself succeeds, so
        // the failure comes when the dataset has already posted.
        m_folder->exec("CREATE CONSTRAINT TRIGGER recusa_no_fim AFTER INSERT ON Exames "
                       "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
                       "recusa_no_fim()");
        ExamAttachment attachment(m_exams.get(), m_folder->path());
        startExam("Raio X");
        m_exams->fieldByName("descricao").setValue("Torax PA");
        try {
            attachment.attach(source("rx.pdf"));
            QFAIL("the refused commit was not reported");
        } catch (const Error &error) {
            QCOMPARE(error.message(), QString("recusado"));
        }
        QCOMPARE(keptFiles(), QStringList());
        QCOMPARE(examRows(), 0);
        // The post had gone through, so the dataset must be brought back to Insert with its typed
        // values for a second try.
        QCOMPARE(m_exams->state(), DatasetState::Insert);
        QVERIFY(m_exams->fieldByName("arquivo").value().isNull());
        QCOMPARE(m_exams->fieldByName("nome").asString(), QString("Raio X"));
        QCOMPARE(m_exams->fieldByName("descricao").asString(), QString("Torax PA"));
        QCOMPARE(m_exams->fieldByName("cod_pront").asInteger(), 1);

        m_folder->exec("DELETE FROM Recusa");
        QCOMPARE(attachment.attach(source("rx.pdf")), QString());
        // Drawing from a sequence is not undone by a rollback, so 42 stays spent and the file
        // becomes 43.
        QCOMPARE(keptFiles(), QStringList{"43.pdf"});
        QCOMPARE(m_folder->scalar("select nome || '|' || descricao || '|' || arquivo from Exames"),
                 QString("Raio X|Torax PA|43.pdf"));
    }

    void aConnectionLostWhileSavingLeavesNeitherRow()
    {
        if (!m_folder->onServer())
            QSKIP("a server's connection");
        // Asked for before the save starts, because the slot below needs the number while the
        // connection is busy with the transaction.
        const int backend = backendOf(*m_connection);
        // The file's row is written by now; the exam's row not yet.
        const QMetaObject::Connection cut =
            connect(m_exams.get(), &Dataset::fieldChanged, this, [&](int field) {
                // Setting "arquivo" marks the point between the two writes. The null test leaves
                // out the change that clears the field again after the failure.
                if (field == m_exams->fieldIndex("arquivo") &&
                    !m_exams->field(field).value().isNull())
                    terminate(backend);
            });
        ExamAttachment attachment(m_exams.get(), m_folder->path());
        startExam("Raio X");
        try {
            attachment.attach(source("rx.pdf"));
            QFAIL("the lost connection was not reported");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains("conexão"), qPrintable(error.message()));
        }
        // Without this the second attach() would run the slot again when it sets "arquivo".
        disconnect(cut);
        QCOMPARE(keptFiles(), QStringList());
        QCOMPARE(examRows(), 0);
        QCOMPARE(m_exams->state(), DatasetState::Insert);
        QCOMPARE(m_exams->fieldByName("nome").asString(), QString("Raio X"));

        // The next save connects again.
        QCOMPARE(attachment.attach(source("rx.pdf")), QString());
        QCOMPARE(keptFiles(), QStringList{"43.pdf"});
        QCOMPARE(examRows(), 1);
    }

    void aLostConnectionIsNotOpenedAgainWithinATransaction()
    {
        if (!m_folder->onServer())
            QSKIP("a server's connection");
        startExam("Raio X");
        {
            // The inner block sets the transaction's life: its end must come before the checks
            // below, since reconnecting is refused until then.
            Transaction transaction(m_connection.get());
            // Written but not committed, so the server drops it together with the session.
            storeServerExamFile(m_connection.get(), "42.pdf", "exame");
            terminate(backendOf(*m_connection));
            // The loss is noticed by the next statement...
            QVERIFY_THROWS_EXCEPTION(Error, serverHoldsExamFile(m_connection.get(), "42.pdf"));
            // ...and what follows in the transaction is refused, not written alone on a new
            // connection.
            QVERIFY_THROWS_EXCEPTION(Error, m_exams->post());
            // The commit must fail too: the server rolled the work back when the session ended,
            // and a quiet success would report a save that did not happen.
            QVERIFY_THROWS_EXCEPTION(Error, transaction.commit());
        }
        QCOMPARE(examRows(), 0);
        QCOMPARE(keptFiles(), QStringList());
        QCOMPARE(m_exams->state(), DatasetState::Insert);
        // Once the transaction is over, the next statement connects again.
        QVERIFY(!serverHoldsExamFile(m_connection.get(), "42.pdf"));
    }

    // Deleting an exam whose row names a file outside the data folder's "ex" never removes it.
    void deletingNeverRemovesAFileOutsideTheExamFolder()
    {
        if (m_folder->onServer())
            QSKIP("the file mode's exam folder");
        const QString secret = source("segredo.txt", "segredo");
        removeExamFile(m_connection.get(), secret, m_folder->path());
        // The same file given as a path climbing out of "ex" with "..". Neither form may reach it.
        removeExamFile(m_connection.get(), QDir(m_folder->file("ex")).relativeFilePath(secret),
                       m_folder->path());
        QVERIFY(QFile::exists(secret));
        // Now "ex" holds a file of that name. The outside path leads to this one being deleted,
        // which shows that removal goes by the last part of the path, looked up in "ex".
        m_folder->writeFile("ex/segredo.txt", "o do exame");
        removeExamFile(m_connection.get(), secret, m_folder->path());
        QVERIFY(QFile::exists(secret));
        QVERIFY(!QFile::exists(m_folder->file("ex/segredo.txt")));
    }
};

// Runs with an event loop but no display. The .moc include is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestExamAttachment)
#include "test_exam_attachment.moc"
