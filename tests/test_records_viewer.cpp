/*
 * Exercises the patient records window through its widgets, on a data folder that is filled anew
 * for each test. A test shows the window or clicks its way to it, moves between consultations with
 * press(), and reads the result back with shown(), exams() and titles(). The datasets behind the
 * window are reached through the global Dm2, and the database is queried directly where a stored
 * row matters. Dialogs are recorded by the scripted dialogs in m_globals, so a test can tell a
 * message, an error and a modal window apart. The window, the data module, the data folder and the
 * globals depend on one another, so init() and cleanup() build and drop them in a fixed order.
 */
#include "consultation_window.h"
#include "current_patient.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_memo.h"
#include "db_navigator.h"
#include "exam_window.h"
#include "records_viewer.h"
#include "single_windows.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace clinora;

class TestRecordsViewer : public QObject {
    Q_OBJECT

private slots:
    // The rows, the current patient and Dm2 are in place before the viewer is built. Registering
    // the viewer comes last and makes showSingleWindow() open this very instance.
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // The INSERT gives no code, but the tests count on the ones noted at the end of each
        // statement: Cod_med "2" must lead to Dra. Ana Souza and "3" to Dr. Bruno Reis.
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('ana', 1, "
                       "'Dra. Ana Souza')"); // 2
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('bruno', 1, "
                       "'Dr. Bruno Reis')"); // 3
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome) VALUES (1, 'Maria da Silva')");
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome) VALUES (2, 'José Souza')");
        // Inserted as 9, 5, 7, 12, so the order 5, 9, 12 the tests expect cannot come from the
        // order of insertion. Number 7 belongs to patient 2 and must stay out of patient 1's list.
        addConsultation(9, 1, "3", "2016-02-20", "09:30:00", "Receita de 9");
        addConsultation(5, 1, "2", "2016-02-13", "14:05:00", "Receita de 5");
        addConsultation(7, 2, "2", "2016-02-14", "10:00:00", "De outro paciente");
        addConsultation(12, 1, "2", "2016-03-01", "16:45:00", "Receita de 12");
        addExam("hemograma.pdf", 5, 1);
        addExam("raio-x.png", 5, 1);
        // Hangs on consultation 5 but on patient 2, so it stays out of the list only if the exams
        // are filtered by patient as well as by consultation.
        addExam("de outro paciente.pdf", 5, 2);
        addExam("glicemia.pdf", 9, 1);
        CurrentPatient() = {1, "Maria da Silva"};
        m_dm = std::make_unique<TDm2>();
        // Dm2 borrows the object that m_dm owns, so the tests may use it only until cleanup()
        // resets m_dm.
        Dm2 = m_dm.get();
        m_viewer = std::make_unique<TForm13>();
        registerSingleWindow(SingleWindow::RecordsViewer, m_viewer.get());
    }
    // Runs in the reverse order of init(): the window goes before the datasets it shows, the
    // datasets before the data folder, and the globals last.
    void cleanup()
    {
        m_viewer.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    // Walks 5, 9, 12, 9, 5 with Next, Last, Prior and First. After the moves the exam list and the
    // professional's name must belong to the consultation now shown, not to the one before.
    void opensOnTheOldestAndNavigates()
    {
        showSingleWindow(SingleWindow::RecordsViewer);

        QVERIFY(m_viewer->isVisible());
        // The patient's code is written into this statement, while the exams' statement below
        // keeps the :pront and :pac placeholders.
        QCOMPARE(Dm2->ADOVerConsultas->sql().lines(),
                 (QStringList{"SELECT * from Consultas", "where Cod_pac =1", "order by Numero;"}));
        QCOMPARE(Dm2->ADOVerConsultas->recordCount(), 3);
        // The stored 2016-02-13 and 14:05:00 are shown as 13/02/2016 and 14:05, and Cod_med 2 as
        // the user's medico text.
        QCOMPARE(shown(), (QStringList{"5", "13/02/2016", "14:05", "1", "Maria da Silva",
                                       "Dra. Ana Souza", "Receita de 5"}));
        QCOMPARE(exams(), (QStringList{"hemograma.pdf", "raio-x.png"}));
        // Compared line by line and character by character, so the blank after :pac counts too.
        QCOMPARE(Dm2->ADOListadeExames->sql().lines(),
                 (QStringList{"Select nome, cod, cod_pront, cod_paciente from Exames",
                              "where cod_pront = :pront and cod_paciente = :pac "}));
        QCOMPARE(titles(), (QStringList{"nome", "cod", "cod_pront", "cod_paciente"}));

        press(NavigateButton::Next);
        QCOMPARE(shown(), (QStringList{"9", "20/02/2016", "09:30", "1", "Maria da Silva",
                                       "Dr. Bruno Reis", "Receita de 9"}));
        QCOMPARE(exams(), QStringList{"glicemia.pdf"});

        press(NavigateButton::Last);
        QCOMPARE(shown().first(), QString("12"));
        QCOMPARE(m_viewer->NomeMedico->text(), QString("Dra. Ana Souza"));
        // Consultation 12 has no exams: the list must become empty instead of keeping the rows of
        // consultation 9.
        QCOMPARE(exams(), QStringList());

        press(NavigateButton::Prior);
        QCOMPARE(shown().first(), QString("9"));
        QCOMPARE(exams(), QStringList{"glicemia.pdf"});
        press(NavigateButton::First);
        QCOMPARE(shown().first(), QString("5"));
        QCOMPARE(exams(), (QStringList{"hemograma.pdf", "raio-x.png"}));
        QVERIFY(m_globals->dialogs().shown().isEmpty());
    }

    // Consultation 15 is saved for patient 1 while the window is open. It is absent from the
    // expected "same patient" list, which shows that the rows were not read again; for patient 2
    // the list has to change to 7.
    void showingWhileVisibleReloadsOnlyForAnotherPatient_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("same patient") << 1 << "Maria da Silva" << QStringList{"5", "9", "12"};
        QTest::newRow("another patient") << 2 << "José Souza" << QStringList{"7"};
    }
    void showingWhileVisibleReloadsOnlyForAnotherPatient()
    {
        QFETCH(int, second);
        QFETCH(QString, name);
        QFETCH(QStringList, numbers);
        {
            // This consultation window lives only inside the block. The viewer must still be
            // visible after it has been destroyed.
            TForm11 consultation(nullptr, 1);
            consultation.ToolButton2->click();
            consultation.ToolButton5->click();
        }
        QVERIFY(m_viewer->isVisible());
        addConsultation(15, 1, "3", "2016-03-02", "08:00:00", "Salva depois");

        TForm11 consultation(nullptr, second);
        consultation.ToolButton2->click();

        QVERIFY(m_viewer->isVisible());
        QCOMPARE(m_viewer->Edit1->text(), name);
        QStringList shownNumbers;
        // The rows are read by index instead of with the navigator, so DBEdit1 can be checked
        // below for still showing the first consultation.
        Dataset *consultations = Dm2->ADOVerConsultas;
        for (int row = 0; row < consultations->recordCount(); ++row)
            shownNumbers.append(consultations->rowText(row, consultations->fieldIndex("Numero")));
        QCOMPARE(shownNumbers, numbers);
        QCOMPARE(m_viewer->DBEdit2->text(), QString::number(second));
        QCOMPARE(m_viewer->DBEdit1->text(), numbers.first());
    }

    // Showing an open window keeps its 3 loaded rows although a fourth was saved. After Button1
    // has closed it, the next showing reads the table again and finds 4.
    void showingWhileVisibleReloadsNothing()
    {
        showSingleWindow(SingleWindow::RecordsViewer);
        addConsultation(15, 1, "3", "2016-03-02", "08:00:00", "Nova");

        showSingleWindow(SingleWindow::RecordsViewer);
        QCOMPARE(Dm2->ADOVerConsultas->recordCount(), 3);
        QCOMPARE(m_viewer->Edit1->text(), QString("Maria da Silva"));

        m_viewer->Button1->click();
        QVERIFY(!m_viewer->isVisible());
        showSingleWindow(SingleWindow::RecordsViewer);
        QCOMPARE(Dm2->ADOVerConsultas->recordCount(), 4);
        press(NavigateButton::Last);
        QCOMPARE(shown().first(), QString("15"));
        QCOMPARE(m_viewer->NomeMedico->text(), QString("Dr. Bruno Reis"));
    }

    // The message column separates a lookup that fails from one that finds nobody: 42 makes a
    // valid statement without a result, so the name stays empty and no message appears.
    void professionalLookupFailuresGoOn_data()
    {
        QTest::addColumn<QString>("codMed");
        QTest::addColumn<bool>("message");
        QTest::newRow("empty") << "NULL" << true;
        QTest::newRow("no such user") << "42" << false;
        QTest::newRow("not a code") << "'2 or 1=1'" << true;
    }
    // A failed lookup must not stop the rest: the exams of consultation 5 are still listed, and
    // the next consultation gets its professional's name.
    void professionalLookupFailuresGoOn()
    {
        QFETCH(QString, codMed);
        QFETCH(bool, message);
        if (codMed.startsWith('\'') && m_folder->onServer())
            QSKIP("a server's integer column holds no text");
        m_folder->exec("UPDATE Consultas SET Cod_med = " + codMed + " WHERE Numero = 5");

        showSingleWindow(SingleWindow::RecordsViewer);

        const QStringList messages = m_globals->dialogs().texts(ScriptedDialogs::Kind::Message);
        QCOMPARE(messages.size(), message ? 1 : 0);
        // The prefix is 37 characters long, so a size above 38 means that a reason follows it.
        if (message)
            QVERIFY2(messages.first().startsWith("Erro durante a execução da pesquisa: ") &&
                         messages.first().size() > 38,
                     qPrintable(messages.first()));
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error).isEmpty());
        QCOMPARE(m_viewer->NomeMedico->text(), QString());
        QCOMPARE(exams(), (QStringList{"hemograma.pdf", "raio-x.png"}));
        press(NavigateButton::Next);
        QCOMPARE(m_viewer->NomeMedico->text(), QString("Dr. Bruno Reis"));
    }

    // The code becomes part of the SQL text, so a value that is not an integer is left out whole.
    // The statement then ends at "cod = ", as it does for an empty code.
    void professionalStatementTakesOnlyIntegerCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("statement");
        const QString base = "SELECT medico FROM Usuarios where cod = ";
        QTest::newRow("code") << "3" << base + "3";
        QTest::newRow("empty") << "" << base;
        QTest::newRow("text") << "1 or 1=1" << base;
        QTest::newRow("statement") << "1; DROP TABLE Usuarios" << base;
    }
    void professionalStatementTakesOnlyIntegerCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, statement);
        QCOMPARE(professionalStatement(code), statement);
    }

    // With several rows the last one wins: ordered by code, the users end with Dr. Bruno Reis. No
    // row and a failed statement both empty the box, but the failure also gives a message.
    void carregaEditKeepsTheLastRow()
    {
        QLineEdit edit("antes");
        m_viewer->CarregaEdit(&edit, "SELECT medico FROM Usuarios order by cod");
        QCOMPARE(edit.text(), QString("Dr. Bruno Reis"));

        m_viewer->CarregaEdit(&edit, "SELECT medico FROM Usuarios where cod = 99");
        QCOMPARE(edit.text(), QString());

        edit.setText("antes");
        m_viewer->CarregaEdit(&edit, "SELECT medico FROM Ninguem");
        QCOMPARE(edit.text(), QString());
        // PostgreSQL folds the unquoted name to lower case, while SQLite repeats it as written.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message),
                 QStringList{QString("Erro durante a execução da pesquisa: ") +
                             (m_folder->onServer() ? "relation \"ninguem\" does not exist"
                                                   : "no such table: Ninguem")});
        // An incomplete statement makes PesquisaSQL() return false instead of throwing.
        QVERIFY(!m_viewer->PesquisaSQL("SELECT medico FROM"));
    }

    // Checks the settings first and then their effect: after typing into the memo and pressing
    // Ctrl+Delete in the grid, the dataset is still browsing and the stored rows are unchanged.
    void everythingIsReadOnly()
    {
        showSingleWindow(SingleWindow::RecordsViewer);

        QVERIFY(m_viewer->DBMemo1->isReadOnly());
        QVERIFY(m_viewer->DBMemo2->isReadOnly());
        QVERIFY(m_viewer->DBMemo1->font().bold());
        for (QWidget *box :
             QList<QWidget *>{m_viewer->DBEdit1, m_viewer->DBEdit2, m_viewer->DBEdit4,
                              m_viewer->DBEdit5, m_viewer->NomeMedico, m_viewer->Edit1})
            QVERIFY(!box->isEnabled());
        QVERIFY(m_viewer->DBEdit3->isHidden());
        // button() gives null for a button the navigator does not have.
        QVERIFY(!m_viewer->DBNavigator1->button(NavigateButton::Insert));
        QVERIFY(!m_viewer->DBNavigator1->button(NavigateButton::Delete));
        QCOMPARE(m_viewer->DBGridAbrePronts->editTriggers(), QAbstractItemView::NoEditTriggers);

        QTest::keyClicks(m_viewer->DBMemo1, "x");
        QTest::keyClick(m_viewer->DBGridAbrePronts, Qt::Key_Delete, Qt::ControlModifier);

        QCOMPARE(Dm2->ADOVerConsultas->state(), DatasetState::Browse);
        QVERIFY(m_globals->dialogs().shown().isEmpty());
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Exames"), QString("4"));
        QCOMPARE(m_folder->scalar("SELECT Prontuario FROM Consultas WHERE Numero = 5"),
                 QString("Receita de 5"));
    }

    // The window is not shown here, so these are the sizes and texts it has once constructed.
    void windowAndLabels()
    {
        QCOMPARE(m_viewer->windowTitle(), QString("Prontuários"));
        // Taller than the original by the list of printed documents under the rest.
        QCOMPARE(m_viewer->size(), QSize(757, 618));
        QCOMPARE(m_viewer->Button1->text(), QString("&Fechar"));
        QCOMPARE(m_viewer->DBGridAbrePronts->size(), QSize(251, 89));
        const QList<QPair<QLabel *, QString>> labels{
            {m_viewer->Label1, "Consulta:"},       {m_viewer->Label4, "Data:"},
            {m_viewer->Label6, "Hora:"},           {m_viewer->Label2, "Paciente:"},
            {m_viewer->Label5, "Atendido por:"},   {m_viewer->Label3, "Nome:"},
            {m_viewer->Label8, "Receituário:"},    {m_viewer->Label7, "Anamnese:"},
            {m_viewer->Label9, "Exames Anexados:"}};
        for (const auto &[label, text] : labels)
            QCOMPARE(label->text(), text);
    }

    void doubleClickOpensTheExamShown()
    {
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(picture.save(&buffer, "PNG"));
        // The fixture's exams have 'x' as arquivo. This one gets the name returned by
        // keepExamFile(), so that it can be shown; hemograma.pdf keeps 'x' and serves as the
        // failing case at the end.
        m_folder->exec(QString("UPDATE Exames SET arquivo = '%1' WHERE nome = 'raio-x.png'")
                           .arg(m_folder->keepExamFile("2.png", png)));
        showSingleWindow(SingleWindow::RecordsViewer);
        QString shownName;
        // The handler runs while the exam window is open, so the name is read from the record that
        // window works on, before BitBtn4 deletes it.
        m_globals->dialogs().onModal([&](QDialog *shown) {
            if (auto *exam = qobject_cast<TForm14 *>(shown)) {
                shownName = Dm2->ADOQueryExame->fieldByName("nome").asString();
                exam->BitBtn4->click(); // deleted in the exam window
            }
            return 0;
        });
        const QStringList names = exams();
        // dblClick() is given no row, so the exam has to be made the current one first.
        m_viewer->DBGridAbrePronts->setCurrentIndex(
            m_viewer->DBGridAbrePronts->model()->index(int(names.indexOf("raio-x.png")), 0));

        m_viewer->DBGridAbrePronts->dblClick();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::TForm14"});
        QCOMPARE(shownName, QString("raio-x.png"));
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Exames WHERE nome = 'raio-x.png'"),
                 QString("0"));
        // The deleted exam stays listed until the next navigator move.
        QCOMPARE(exams(), (QStringList{"hemograma.pdf", "raio-x.png"}));
        // The first consultation is already current, yet the move reads its exams again and the
        // deleted one disappears.
        press(NavigateButton::First);
        QCOMPARE(exams(), QStringList{"hemograma.pdf"});

        // An exam whose file cannot be shown is reported, and no exam window stays open.
        m_globals->dialogs().clear();
        m_viewer->DBGridAbrePronts->dblClick();
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).isEmpty());
        const QStringList messages = m_globals->dialogs().texts(ScriptedDialogs::Kind::Message);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("Nenhum para selecionar. Erro: "), qPrintable(messages[0]));
        QVERIFY(m_viewer->findChildren<TForm14 *>().isEmpty());
    }

    // Consultation 12 has no exam whose code could be read. The empty text fails as an integer and
    // is reported as an error, not as a message, and no exam window opens.
    void doubleClickOnAnEmptyExamListShowsTheConversionError()
    {
        showSingleWindow(SingleWindow::RecordsViewer);
        press(NavigateButton::Last);

        m_viewer->DBGridAbrePronts->dblClick();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error),
                 QStringList{"'' is not a valid integer value"});
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message).isEmpty());
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).isEmpty());
    }

private:
    // The professional goes into the statement unquoted, the date, time and texts between single
    // quotes, so these must hold no quote themselves. The number fills both places marked %1: for
    // 5 the anamnesis is "Anamnese de 5".
    void addConsultation(int number, int patient, const QString &professional, const QString &date,
                         const QString &time, const QString &text)
    {
        m_folder->exec(QString("INSERT INTO Consultas (Numero, Cod_pac, Cod_med, Data, Hora, "
                               "Prontuario, Anamnese) VALUES (%1, %2, %3, '%4', '%5', '%6', "
                               "'Anamnese de %1')")
                           .arg(number)
                           .arg(patient)
                           .arg(professional, date, time, text));
    }

    // The arquivo is 'x' for each exam added here; a test that needs a picture updates the row.
    void addExam(const QString &name, int consultation, int patient)
    {
        m_folder->exec(QString("INSERT INTO Exames (nome, arquivo, cod_pront, cod_paciente) "
                               "VALUES ('%1', 'x', %2, %3)")
                           .arg(name)
                           .arg(consultation)
                           .arg(patient));
    }

    // The button must be one the navigator has, as the pointer is used unchecked.
    void press(NavigateButton button) { m_viewer->DBNavigator1->button(button)->click(); }

    // In this order: number, date, time, patient's code, patient's name, professional,
    // prescription.
    QStringList shown() const
    {
        return {m_viewer->DBEdit1->text(), m_viewer->DBEdit4->text(), m_viewer->DBEdit5->text(),
                m_viewer->DBEdit2->text(), m_viewer->Edit1->text(),   m_viewer->NomeMedico->text(),
                m_viewer->DBMemo1->text()};
    }

    // Column 0 is nome, the first field the exams' statement selects.
    QStringList exams() const
    {
        QStringList names;
        const QAbstractItemModel *model = m_viewer->DBGridAbrePronts->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }

    QStringList titles() const
    {
        QStringList names;
        const QAbstractItemModel *model = m_viewer->DBGridAbrePronts->model();
        for (int column = 0; column < model->columnCount(); ++column)
            names.append(model->headerData(column, Qt::Horizontal).toString());
        return names;
    }

    // Declared in the order init() fills them, so even without cleanup() they would be destroyed
    // from the viewer back to the globals.
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<TForm13> m_viewer;
};

// The Q_OBJECT class is defined in this .cpp, so the moc output must be included after it.
QTEST_MAIN(TestRecordsViewer)
#include "test_records_viewer.moc"
