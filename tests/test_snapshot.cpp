/*
 * Checks the copying of a live database for a backup, the test that a file is a Clinora database,
 * the recovery of one left half-written, and the choice of exam files. Tests build a
 * TestDataFolder of their own, put its med.mdb into the state they need, and then call the
 * function under test. Results are mostly read from the files themselves through sqliteScalar, so
 * a wrong copy cannot hide behind the code that made it. A snapshot lasts as long as its
 * DatabaseSnapshot object, so its file must be read while that object is in scope.
 */
#include "errors.h"
#include "snapshot.h"
#include "sqlite_fixtures.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace clinora;

class TestSnapshot : public QObject {
    Q_OBJECT

private:
    // Names count from 0: with a count of 50 the last patient is "Paciente 49".
    static void addPatients(TestDataFolder &folder, int count)
    {
        for (int i = 0; i < count; ++i)
            folder.exec(QString("INSERT INTO Pacientes (nome) VALUES ('Paciente %1')").arg(i));
    }

    // An optional, so that init and cleanup can build and destroy it around each test function and
    // each data row.
    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void snapshotHoldsTheDatabaseUnderItsOwnName()
    {
        TestDataFolder folder;
        addPatients(folder, 50);
        QString copy;
        {
            // The inner block ends the snapshot's life before the checks below it; its path is
            // kept in copy to look for what remains.
            const DatabaseSnapshot snapshot(folder.file("med.mdb"), folder.file("backup.zip"));
            copy = snapshot.path();
            QCOMPARE(QFileInfo(copy).fileName(), QString("med.mdb"));
            // Beside the database, where the next start finds it if the backup is cut short.
            QVERIFY(QFileInfo(copy).path().startsWith(folder.file(".backup-")));
            QCOMPARE(sqliteScalar(copy, "SELECT count(*) FROM Pacientes"), QString("50"));
            // The highest inscricao belongs to the last patient added, so the copy reaches to the
            // end of the table.
            QCOMPARE(sqliteScalar(copy, "SELECT nome FROM Pacientes ORDER BY inscricao DESC"),
                     QString("Paciente 49"));
            QCOMPARE(sqliteScalar(copy, "PRAGMA integrity_check"), QString("ok"));
            // Needs no assertion around it: a file that is refused throws DatabaseError, which
            // fails the test.
            checkClinoraDatabaseFile(copy);
        }
        // Both the copy and the folder made for it go with the object.
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(!QFileInfo::exists(QFileInfo(copy).path()));
    }

    // Only what a backup cut short left is removed: a backup still running keeps its snapshot
    // and the archive it is writing.
    void leftoversOfARunningBackupStay()
    {
        TestDataFolder folder;
        QTemporaryDir destination;
        const QString archive = destination.filePath("medbackup_14022016_0905.zip");
        // Stands for an archive half written: the archive's name with a suffix, in a folder
        // outside the data folder.
        QFile partial(archive + ".Ab12Cd");
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.close();
        // Must still be alive when removeBackupLeftovers runs, since a living snapshot is what
        // marks the backup as running.
        const DatabaseSnapshot snapshot(folder.file("med.mdb"), archive);
        removeBackupLeftovers(folder.path());
        QVERIFY(QFileInfo::exists(snapshot.path()));
        QVERIFY(partial.exists());
    }

    void snapshotLeavesOutWhatIsNotCommitted()
    {
        TestDataFolder folder;
        addPatients(folder, 3);
        QSqlDatabase db = folder.database();
        // The fourth patient is inserted but not committed when the snapshot is taken, so the copy
        // counts 3 and the database, after the commit, 4.
        QVERIFY(db.transaction());
        folder.exec("INSERT INTO Pacientes (nome) VALUES ('não confirmado')");
        const DatabaseSnapshot snapshot(folder.file("med.mdb"), folder.file("backup.zip"));
        // The snapshot object still exists here, so this also shows that it holds no lock that
        // would stop a writer from committing.
        QVERIFY(db.commit());
        QCOMPARE(sqliteScalar(snapshot.path(), "SELECT count(*) FROM Pacientes"), QString("3"));
        QCOMPARE(folder.scalar("SELECT count(*) FROM Pacientes"), QString("4"));
    }

    void snapshotOfMissingDatabaseFails()
    {
        TestDataFolder folder;
        QFile::remove(folder.file("med.mdb"));
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, DatabaseSnapshot(folder.file("med.mdb"), folder.file("backup.zip")));
    }

    void snapshotRecoversWhatADeadWriterLeft()
    {
        TestDataFolder folder;
        addPatients(folder, 20);
        // Leaves the file as a writer killed in mid-transaction would: rows named 'sujo' already
        // in it, and a journal that can undo them. The copy must hold the state after the undo.
        leaveHotJournal(folder.file("med.mdb"));
        const DatabaseSnapshot snapshot(folder.file("med.mdb"), folder.file("backup.zip"));
        QCOMPARE(
            sqliteScalar(snapshot.path(), "SELECT count(*) FROM Pacientes WHERE nome = 'sujo'"),
            QString("0"));
        QCOMPARE(sqliteScalar(snapshot.path(), "PRAGMA integrity_check"), QString("ok"));
    }

    void clinoraDatabaseCheck_data()
    {
        QTest::addColumn<QString>("kind");
        // Databases of earlier versions count as valid although they lack later tables and
        // columns; one that lacks Exames or Consultas.Cod_med does not.
        QTest::addColumn<bool>("valid");
        QTest::newRow("installed") << "installed" << true;
        QTest::newRow("earlier version, no name order") << "earlier" << true;
        QTest::newRow("earlier version, no documents") << "no documents" << true;
        QTest::newRow("text") << "text" << false;
        QTest::newRow("empty file") << "empty" << false;
        QTest::newRow("other database") << "other" << false;
        QTest::newRow("table missing") << "partial" << false;
        QTest::newRow("column missing") << "column" << false;
        QTest::newRow("pages damaged") << "damaged" << false;
        QTest::newRow("missing file") << "missing" << false;
    }
    void clinoraDatabaseCheck()
    {
        QFETCH(QString, kind);
        QFETCH(bool, valid);
        TestDataFolder folder;
        const QString path = folder.file("med.mdb");
        // Starts from the installed database and changes it as the kind says. "installed" matches
        // no branch and is checked as it stands.
        if (kind == "text")
            folder.writeFile("med.mdb", "isto não é um banco de dados, mas é longo o bastante "
                                        "para ter um cabeçalho de cem bytes, ou quase isso...");
        else if (kind == "empty")
            folder.writeFile("med.mdb", "");
        else if (kind == "other") {
            // Without the removal the new table would merely be added to the installed database,
            // which would still be valid.
            QFile::remove(path);
            sqliteExec(path, "CREATE TABLE Outra (id INTEGER)");
        } else if (kind == "partial")
            sqliteExec(path, "DROP TABLE Exames");
        else if (kind == "missing")
            QFile::remove(path);
        else if (kind == "column")
            sqliteExec(path, "ALTER TABLE Consultas DROP COLUMN Cod_med");
        else if (kind == "earlier") {
            // SQLite refuses to drop a column that an index or a trigger still uses, so those go
            // first.
            sqliteExec(path, "DROP INDEX Pacientes_lista");
            sqliteExec(path, "DROP TRIGGER Pacientes_nome_ordem_insert");
            sqliteExec(path, "DROP TRIGGER Pacientes_nome_ordem_update");
            sqliteExec(path, "ALTER TABLE Pacientes DROP COLUMN nome_ordem");
        } else if (kind == "no documents") {
            sqliteExec(path, "DROP TABLE Documentos");
            sqliteExec(path, "DROP TABLE Modelos");
            sqliteExec(path, "ALTER TABLE Usuarios DROP COLUMN conselho");
            sqliteExec(path, "ALTER TABLE Usuarios DROP COLUMN uf");
        } else if (kind == "damaged")
            damagePagesAfterTheSecond(path);
        // Read after the changes above, so a difference can come only from the check. For a
        // missing file both times are invalid and compare equal.
        const QDateTime modified = QFileInfo(path).lastModified();
        if (valid) {
            checkClinoraDatabaseFile(path);
        } else {
            QVERIFY_THROWS_EXCEPTION(DatabaseError, checkClinoraDatabaseFile(path));
        }
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        // The check must leave no journal or other side file beside the database.
        QCOMPARE(QDir(folder.path()).entryList({"med.mdb-*"}, QDir::Files), QStringList());
    }

    void recoveryRollsBackAndRemovesTheJournal()
    {
        TestDataFolder folder;
        addPatients(folder, 20);
        const QString path = folder.file("med.mdb");
        leaveHotJournal(path);
        // Without a filled journal there would be nothing to roll back, and the checks after the
        // recovery would prove nothing.
        QVERIFY(QFileInfo(path + "-journal").size() > 0);
        QVERIFY(
            sqliteScalar(path, "SELECT count(*) FROM Pacientes WHERE nome = 'sujo'", true).toInt() >
            0);
        QVERIFY(recoverDatabase(path));
        QVERIFY(!QFileInfo::exists(path + "-journal"));
        // An ordinary SQLite read would itself roll back the journal. Read with true, the 'sujo'
        // rows were still visible above, so their absence here is the work of recoverDatabase.
        QCOMPARE(sqliteScalar(path, "SELECT count(*) FROM Pacientes WHERE nome = 'sujo'", true),
                 QString("0"));
        // The 20 patients committed before the broken write are still there, no more and no fewer.
        QCOMPARE(sqliteScalar(path, "SELECT count(*) FROM Pacientes", true), QString("20"));
        QCOMPARE(sqliteScalar(path, "PRAGMA integrity_check"), QString("ok"));
    }

    void recoveryOfWhatIsNoDatabaseFails()
    {
        TestDataFolder folder;
        // A missing file and one that is no database are both reported by false, not by an
        // exception.
        QVERIFY(!recoverDatabase(folder.file("nada.mdb")));
        folder.writeFile("med.mdb", QByteArray(4096, 'x'));
        QVERIFY(!recoverDatabase(folder.file("med.mdb")));
    }

    // An exam row's file is found by its bare name in the data folder's "ex" and nowhere else,
    // whatever the row names: a restored database cannot point the program at another file.
    void examFilesLieOnlyInTheExamFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("located"); // inside "ex"; empty: none
        QTest::newRow("written here") << "/var/lib/Tarvexsoft/Clinora/ex/12.pdf"
                                      << "12.pdf";
        // Backslashes separate folders on Linux too, so a path written on Windows still yields
        // "3.JPG", its capitals kept.
        QTest::newRow("written on Windows") << "C:\\ProgramData\\Clinora\\ex\\3.JPG"
                                            << "3.JPG";
        QTest::newRow("bare name") << "7.jpg"
                                   << "7.jpg";
        // Not rejected, but looked for as "shadow" inside "ex".
        QTest::newRow("a file of the system") << "/etc/shadow"
                                              << "shadow";
        QTest::newRow("climbing out") << "../../segredo.txt"
                                      << "segredo.txt";
        // There is no separator here, and the colon is not dropped to leave "segredo.txt": the row
        // names no file.
        QTest::newRow("drive letter") << "C:segredo.txt"
                                      << "";
        // The last part is "..", which under "ex" would mean the data folder itself.
        QTest::newRow("parent folder") << "ex/.."
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void examFilesLieOnlyInTheExamFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, located);
        TestDataFolder folder;
        const QString inExamFolder = QDir(folder.path()).filePath("ex/" + located);
        // The test creates none of these files: the path is worked out from the stored text alone.
        QCOMPARE(locatedExamFile(stored, folder.path()),
                 located.isEmpty() ? QString() : QDir::toNativeSeparators(inExamFolder));
    }

    // The backup of a database whose rows name files outside "ex" takes none of them.
    void backupTakesNoFileFromOutsideTheExamFolder()
    {
        TestDataFolder folder;
        QTemporaryDir outside;
        const QString secret = outside.filePath("segredo.txt");
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("segredo");
        file.close();
        folder.writeFile("ex/1.pdf", "exame");
        const QString exams = QDir(folder.path()).filePath("ex");
        // The same outside file by a path that climbs out of "ex", so the rows try both an
        // absolute and a relative way to it.
        const QString relative = QDir(exams).relativeFilePath(secret);
        // Written straight into the table, as a restored database could bring them: two rows lead
        // to the outside file and the third to a real exam.
        sqliteExec(folder.file("med.mdb"),
                   QString("INSERT INTO Exames (nome, arquivo) VALUES ('a', '%1'), ('b', '%2'), "
                           "('c', '%3')")
                       .arg(secret, relative, QDir::toNativeSeparators(exams + "/1.pdf")));
        if (folder.onServer())
            QSKIP("a file database's rows");
        // By their bare names the first two rows would be "segredo.txt" in "ex", where there is no
        // such file, so only the third gives one.
        QCOMPARE(examFilesToBackUp(folder.file("med.mdb"), folder.path()),
                 QStringList{QDir::toNativeSeparators(exams + "/1.pdf")});
    }
};

QTEST_GUILESS_MAIN(TestSnapshot)
#include "test_snapshot.moc"
