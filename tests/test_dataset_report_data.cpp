/*
 * Checks how DatasetReportData walks an open dataset and reads its fields, both as stored values
 * and as display texts. Each test starts from a fresh data folder with three patients and one
 * consultation, a TDm2 reached through Dm2, and a patient dataset already open and sorted by name.
 * A test wraps that dataset, or one of its own, in a DatasetReportData, moves with first() and
 * next() until eof(), and compares what it reads with the rows put in by init().
 */
#include "data_module.h"
#include "dataset.h"
#include "dataset_report_data.h"
#include "errors.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;

class TestDatasetReportData : public QObject {
    Q_OBJECT

private slots:
    // The rows go in before the dataset is opened, so open() finds all three. They are inserted as
    // Carla, Ana, Bruno, which is not the name order, so a walk in insertion order would fail the
    // tests.
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('Carla Dias', '3333-0003')");
        // Ana Lima comes first by name and has no phone, so the null test finds its column on the
        // first row.
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('Ana Lima', NULL)");
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('Bruno Reis', '3333-0002')");
        // Cod_pac 2 is Ana Lima, the second patient inserted; the join further down depends on it.
        m_folder->exec("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Prontuario, Hora) "
                       "VALUES ('2016-02-13', 1, 2, 'Dipirona', '14:05:00')");
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        m_patients = std::make_unique<Dataset>(Dm2->ADOConnection1, "ADODataSet1");
        m_patients->sql() << "select * from Pacientes"
                          << "order by nome";
        m_patients->open();
    }
    // Runs in the reverse of init(): the dataset uses the connection of the data module, so it
    // goes first.
    void cleanup()
    {
        m_patients.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void walksTheVisibleRowsFromTheFirst()
    {
        // Starting on the last row shows that first() really goes back; a walk from where the
        // dataset stood would give Carla Dias alone.
        m_patients->last();
        DatasetReportData data(m_patients.get());

        QStringList names;
        for (data.first(); !data.eof(); data.next())
            names.append(data.displayText("nome"));

        QCOMPARE(names, (QStringList{"Ana Lima", "Bruno Reis", "Carla Dias"}));
        QCOMPARE(data.recordCount(), 3);
    }

    void walksOnlyTheRowsTheFilterPasses()
    {
        // The filter is given a row number and reads the text stored in that row, not in the
        // current one. Bruno Reis is dropped, which leaves 3 - 1 = 2 rows to walk and to count.
        m_patients->setOnFilterRecord([](const Dataset &dataset, int row) {
            return !dataset.storedText(row, dataset.fieldIndex("nome")).startsWith("B");
        });
        m_patients->setFiltered(true);
        DatasetReportData data(m_patients.get());

        QStringList names;
        for (data.first(); !data.eof(); data.next())
            names.append(data.value("nome").toString());

        QCOMPARE(names, (QStringList{"Ana Lima", "Carla Dias"}));
        QCOMPARE(data.recordCount(), 2);
    }

    void fieldNamesMatchWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("lower") << "nome";
        QTest::newRow("upper") << "NOME";
        QTest::newRow("mixed") << "Nome";
    }
    void fieldNamesMatchWithoutRegardToCase()
    {
        QFETCH(QString, field);
        DatasetReportData data(m_patients.get());
        data.first();

        QCOMPARE(data.displayText(field), QString("Ana Lima"));
        QCOMPARE(data.value(field).toString(), QString("Ana Lima"));
    }

    void displayTextFollowsTheFieldsFormat()
    {
        // ADOConsulta declares Hora with the display format hh:nn.
        DatasetReportData consultation(Dm2->ADOConsulta);
        consultation.first();
        QCOMPARE(consultation.displayText("Data"), QString("13/02/2016"));
        QCOMPARE(consultation.displayText("Hora"), QString("14:05"));
        // The value keeps the seconds that the display text leaves out.
        QCOMPARE(consultation.value("Hora").toString(), QString("14:05:00"));
        QCOMPARE(consultation.displayText("Cod_pac"), QString("2"));

        // A join reads the column kinds from its tables: the date shows as dd/mm/yyyy.
        Dataset joined(Dm2->ADOConnection1, "joined");
        joined.sql() << "SELECT Consultas.Data, Consultas.Numero, Pacientes.nome"
                     << "FROM Pacientes INNER JOIN Consultas ON "
                        "Pacientes.inscricao=Consultas.Cod_pac";
        joined.open();
        // Declared after joined, so it is destroyed before the dataset it points to.
        DatasetReportData data(&joined);
        data.first();
        QCOMPARE(data.displayText("data"), QString("13/02/2016"));
        QCOMPARE(data.displayText("nome"), QString("Ana Lima"));
        QCOMPARE(data.displayText("numero"), QString("1"));
    }

    void nullColumnIsANullValueAndAnEmptyText()
    {
        DatasetReportData data(m_patients.get());
        data.first();

        QCOMPARE(data.value("tel"), QVariant());
        QCOMPARE(data.displayText("tel"), QString());
    }

    void noCurrentRowAfterTheLast()
    {
        DatasetReportData data(m_patients.get());
        data.first();
        data.next();
        data.next();
        // Two steps from the first row reach the third, which is still a row; only the third step
        // ends the walk.
        QVERIFY(!data.eof());
        QCOMPARE(data.displayText("nome"), QString("Carla Dias"));

        data.next();

        QVERIFY(data.eof());
        QCOMPARE(data.value("nome"), QVariant());
        QCOMPARE(data.displayText("nome"), QString());
        data.first();
        QCOMPARE(data.displayText("nome"), QString("Ana Lima"));
    }

    void emptyDatasetHasNoRowAndNeverThrows()
    {
        Dataset none(Dm2->ADOConnection1, "none");
        none.sql() << "select * from Pacientes where inscricao = -1";
        none.open();
        DatasetReportData data(&none);

        data.first();

        QVERIFY(data.eof());
        QCOMPARE(data.recordCount(), 0);
        QCOMPARE(data.value("nome"), QVariant());
        QCOMPARE(data.displayText("nome"), QString());
        // Stepping on with no rows must leave the walk at its end.
        data.next();
        QVERIFY(data.eof());
    }

    void unknownFieldRaisesADatabaseError()
    {
        DatasetReportData data(m_patients.get());
        data.first();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, data.value("paciente"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, data.displayText("paciente"));
        // Three steps leave no current row. A known field then reads as an empty text, but an
        // unknown one must still raise.
        for (int i = 0; i < 3; ++i)
            data.next();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, data.displayText("paciente"));
        try {
            data.value("paciente");
            QFAIL("no error raised");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.message().contains("paciente"), qPrintable(error.message()));
        }
    }

    void withoutAWalkTheCurrentRecordIsRead()
    {
        // A report without a dataset reads a shared dataset where a window left it.
        m_patients->moveTo(1);
        // Wrapping the dataset must not move it: row 1, counted from zero, is Bruno Reis.
        DatasetReportData data(m_patients.get());

        QCOMPARE(data.displayText("nome"), QString("Bruno Reis"));
    }

private:
    // Declared in the order init() fills them, so destruction without cleanup() also runs from the
    // dataset back to the globals.
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<Dataset> m_patients;
};

QTEST_MAIN(TestDatasetReportData)
#include "test_dataset_report_data.moc"
