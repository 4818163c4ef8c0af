/*
 * Drives the consultation window, TForm11, through its real controls and checks three things after
 * each step: what the window shows, what state the shared datasets of Dm2 are in, and what the
 * database holds. A fixture rebuilds the globals, the data folder and the data module around each
 * test, so records and queued dialog answers do not carry over. Message boxes and modal windows go
 * through scripted dialogs, so an answer or a modal callback has to be set before the click that
 * needs it. Private helpers fill tables and read grids, geometry and process memory for the tests.
 */
#include "clock.h"
#include "closing_checks.h"
#include "connection.h"
#include "consultation_window.h"
#include "current_patient.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_memo.h"
#include "exam_window.h"
#include "prescription_report.h"
#include "rows_read.h"
#include "session.h"
#include "single_windows.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace clinora;

namespace {
// These texts are compared whole with what the dialogs recorded, so a change of wording or accent
// in the window has to be made here too.
const QString NotSavedQuestion = "A consulta ainda não foi salva. Deseja sair agora?";
const QString AttachWarning =
    "Para anexar exames é necessário primeiro que a consulta esteja salva.";
const QString PrintWarning =
    "Por favor salve primeiro a consulta para que a impressão possa ser realizada.";
// Compared line by line with the SQL text of the exam query, so the space that ends the second
// line is part of the expected value.
const QStringList ExamListText{"Select nome, cod, cod_pront, cod_paciente from Exames",
                               "where cod_pront = :pront and cod_paciente = :pac "};

QByteArray greenPicture()
{
    // The PNG is made in memory. The buffer needs no explicit open, because Qt's image writer
    // opens a closed device for writing, and the bytes land in the array the buffer wraps.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    return png;
}
} // namespace

class TestConsultationWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The order matters: the
    // globals come first because the clock and the session are set on top of them, the folder is
    // filled before the data module is created, and Dm2 has to point to that module before a test
    // builds a window.
    void init()
    {
        m_globals.emplace();
        // A fixed clock makes the starting date and time predictable. The 42 seconds are there to
        // be dropped: the window shows 14:05 and the row stores 14:05:00.
        setClock([] { return QDateTime(QDate(2016, 2, 13), QTime(14, 5, 42)); });
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('dra.ana', 1, 'Ana')");
        m_folder->exec(
            "INSERT INTO Usuarios (nome, nivel, medico, crm, conselho, uf) VALUES ('dr.bruno', 1, "
            "'Bruno', '654321', 'CRM', 'RJ')");
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome) VALUES (3, 'Carla Dias')");
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome) VALUES (7, 'Maria da Silva')");
        // The 3 is the code that a new consultation carries as its doctor, seen later in DBEdit6
        // and in Cod_med. The name appears in the window title.
        Session() = {3, "dr.bruno", true};
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        // A bare dialog stands in the records viewer's place, so a test can tell that the viewer
        // was opened just by asking whether this dialog is visible.
        m_viewer = std::make_unique<QDialog>();
        registerSingleWindow(SingleWindow::RecordsViewer, m_viewer.get());
    }
    // Undoes init in reverse, so the data module is destroyed while the folder it was created over
    // still exists, and the globals go last.
    void cleanup()
    {
        m_viewer.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    // Follows one record through its whole life: Insert when the window is built, a row after the
    // first save, Edit on further typing, and Browse once there is nothing left to write.
    void constructionStartsTheRecordAndSaveStoresIt()
    {
        TForm11 window(nullptr, 7);

        QCOMPARE(window.DBEdit2->text(), QString("7"));
        QCOMPARE(window.DBEdit4->text(), QString("13/02/2016"));
        QCOMPARE(window.DBEdit3->text(), QString("14:05"));
        QCOMPARE(window.DBEdit6->text(), QString("3"));
        // The consultation number stays empty until the save, since the row that carries it does
        // not exist yet. Afterwards the box has to show the stored Numero.
        QCOMPARE(window.DBEdit1->text(), QString());
        QCOMPARE(window.windowTitle(), QString("Consultas - Usuário: dr.bruno"));
        QCOMPARE(window.Edit1->text(), QString("Maria da Silva"));
        QCOMPARE(CurrentPatient().CurrentPatientCode, 7);
        QCOMPARE(CurrentPatient().CurrentPatientName, QString("Maria da Silva"));
        QCOMPARE(Dm2->ADOConsultaPac->sql().lines(),
                 (QStringList{"SELECT nome from Pacientes", "where inscricao =7;"}));
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Insert);
        QVERIFY(!Dm2->ADOQueryListPronts->active());
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        // The new record lives only in the dataset at this point. Building the window must not
        // write a row, or a consultation that is abandoned would leave one behind.
        QCOMPARE(count("Consultas"), 0);

        QTest::keyClicks(window.DBMemo1, "Dipirona 500 mg");
        QTest::keyClicks(window.DBMemo2, "Febre ha dois dias");
        window.ToolButton1->click();

        QVERIFY(m_globals->dialogs().shown().isEmpty());
        QCOMPARE(count("Consultas"), 1);
        const QString number = m_folder->scalar("SELECT Numero FROM Consultas");
        QCOMPARE(window.DBEdit1->text(), number);
        // Joining the columns with bars checks six values in one query. In SQL a NULL in any of
        // them makes the whole result NULL, so a column left unset fails the comparison too.
        QCOMPARE(m_folder->scalar("SELECT Cod_pac || '|' || Cod_med || '|' || Data || '|' || "
                                  "Hora || '|' || Prontuario || '|' || Anamnese FROM Consultas"),
                 QString("7|3|2016-02-13|14:05:00|Dipirona 500 mg|Febre ha dois dias"));
        // SQLite can keep text in a column meant for numbers, and the joined string above would
        // look the same. The typeof check proves that both codes were stored as integers.
        QCOMPARE(m_folder->scalar("SELECT typeof(Cod_pac) || typeof(Cod_med) FROM Consultas"),
                 QString("integerinteger"));
        QCOMPARE(window.DBEdit3->text(), QString("14:05"));

        // Typing after a save edits the same row.
        QTest::keyClicks(window.DBMemo1, " 8/8h");
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Edit);
        window.ToolButton1->click();
        QCOMPARE(count("Consultas"), 1);
        // The same number with longer text shows that the second save updated the row. An insert
        // would have given a second row and another number.
        QCOMPARE(m_folder->scalar("SELECT Numero || '|' || Prontuario FROM Consultas"),
                 number + "|Dipirona 500 mg 8/8h");

        // Nothing left to save: nothing is written, and nothing is said.
        window.ToolButton1->click();
        QVERIFY(m_globals->dialogs().shown().isEmpty());
        QCOMPARE(count("Consultas"), 1);
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Browse);
    }

    void controlsAndHints()
    {
        TForm11 window(nullptr, 7);
        // The buttons and the hints are matched by position, so the two lists must keep the same
        // order and length.
        const QList<QToolButton *> buttons{window.ToolButton1, window.ToolButton2,
                                           window.ToolButton3, window.ToolButton4,
                                           window.ToolButton5};
        const QStringList hints{
            "Salvar prontuário atual", "Abrir prontuários salvos do paciente atual",
            "Anexa exames do paciente nesta consulta", "Imprime o receituário para o paciente",
            "Encerra a consulta atual"};
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->toolTip(), hints[i]);
            QCOMPARE(buttons[i]->size(), QSize(71, 70));
            QCOMPARE(buttons[i]->iconSize(), QSize(64, 64));
        }
        QCOMPARE(window.GroupBox1->title(), QString("Dados básicos da consulta:"));
        const QList<QPair<QLabel *, QString>> labels{
            {window.Label1, "Cod. Consulta:"}, {window.Label2, "Cod. Paciente:"},
            {window.Label4, "Data:"},          {window.Label8, "Hora:"},
            {window.Label3, "PACIENTE:"},      {window.Label6, "RECEITUÁRIO:"},
            {window.Label5, "ANAMNESE:"},      {window.Label7, "LISTAGEM DE EXAMES ANEXADOS:"}};
        for (const auto &[label, text] : labels)
            QCOMPARE(label->text(), text);
        QCOMPARE(window.Button1->text(), QString("Uso INTERNO"));
        QCOMPARE(window.Button2->text(), QString("Uso EXTERNO"));
        QCOMPARE(window.Button3->text(), QString("Atualizar listagem de exames"));
        // Refreshing the exam list makes sense only once the list has been loaded, so the button
        // starts disabled. The attach test checks that it becomes enabled.
        QVERIFY(!window.Button3->isEnabled());
        for (DBEdit *box :
             {window.DBEdit1, window.DBEdit2, window.DBEdit4, window.DBEdit3, window.DBEdit6})
            QVERIFY(!box->isEnabled());
        QVERIFY(window.DBEdit6->isHidden());
        QVERIFY(window.DBEdit5->isHidden());
        QCOMPARE(window.DBMemo1->font().pointSize(), 12);
        QCOMPARE(window.DBGridPronts->width(), 210);
        QCOMPARE(window.DBGridPronts->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // Compares the geometry before and after the window grows by 200 pixels in width and 100 in
    // height, which shows the edges each control is anchored to.
    void resizingStretchesAndKeepsTheBottom()
    {
        TForm11 window(nullptr, 7);
        // The window starts out maximized, and a size set in that state would not be the one
        // measured, so the state is cleared first.
        window.setWindowState(Qt::WindowNoState);
        window.resize(809, 553);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The size is set again once the window is on screen, because showing it may have changed
        // the size. The first set of rectangles must belong to 809 by 553 for the differences to
        // come out as 200 and 100.
        window.resize(809, 553);
        // Every tool button is on the bar at the design size, none hidden in an overflow menu.
        for (QToolButton *button : {window.ToolButton1, window.ToolButton2, window.ToolButton3,
                                    window.ToolButton4, window.ToolButton5})
            QVERIFY(button->isVisible());
        const auto before = geometries(window);

        window.resize(1009, 653);

        // The indexes follow the order of the list in geometries(). adjusted(0, 0, 200, 100) keeps
        // the top left corner and moves the right and bottom edges, so the control stretches,
        // while translated(0, 100) moves the control down at the same size.
        const auto after = geometries(window);
        QCOMPARE(after[0], before[0].adjusted(0, 0, 200, 0));   // group box: wider
        QCOMPARE(after[1], before[1].adjusted(0, 0, 200, 100)); // prescription: both
        QCOMPARE(after[2], before[2].adjusted(0, 0, 0, 100));   // exam grid: taller
        QCOMPARE(after[3], before[3].translated(0, 100));       // anamnesis
        QCOMPARE(after[4], before[4].translated(0, 100));       // its label
        QCOMPARE(after[5], before[5].translated(0, 100));       // refresh button
        QCOMPARE(after[6], before[6]);                          // "Uso INTERNO"
        window.hide();
    }

    void unknownPatientGivesAnEmptyName()
    {
        // Another patient is made current first, so a name left over from an earlier consultation
        // would show up here instead of the empty one.
        CurrentPatient() = {3, "Carla Dias"};
        TForm11 window(nullptr, 99);

        QCOMPARE(window.Edit1->text(), QString());
        QCOMPARE(CurrentPatient().CurrentPatientCode, 99);
        QCOMPARE(CurrentPatient().CurrentPatientName, QString());
        window.ToolButton1->click();
        // A code with no row in Pacientes does not stop the save: 99 is stored as it was given to
        // the window.
        QCOMPARE(m_folder->scalar("SELECT Cod_pac FROM Consultas"), QString("99"));
    }

    void aConsultationQueryLeftClosedIsOpenedForTheNewRecord()
    {
        // As a failed start-up leaves it: a save must not silently write nothing.
        Dm2->ADOConsulta->close();
        TForm11 window(nullptr, 7);

        // The constructor has to open the closed query before it can insert. Reaching Insert here
        // shows that it did, and the save below shows that the record is really written.
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Insert);
        window.ToolButton1->click();
        QCOMPARE(count("Consultas"), 1);
        QCOMPARE(window.DBEdit1->text(), m_folder->scalar("SELECT Numero FROM Consultas"));
    }

    void aConsultationReadsOnlyItsOwnRecord()
    {
        addConsultations(30);
        // Counts the rows of Consultas read over the data module's connection. With 30 older rows
        // in the table, a window that loaded the whole register would go far beyond the 3 expected
        // below.
        RowsRead read(Dm2->ADOConnection1->database(), "Consultas");
        {
            // The inner block destroys the window before the later checks, so they see the shared
            // query as a finished consultation leaves it.
            TForm11 window(nullptr, 7);
            QTest::keyClicks(window.DBMemo1, "Dipirona");
            window.ToolButton1->click();
            QTest::keyClicks(window.DBMemo2, "Febre");
            window.ToolButton1->click();
            // The first row, which the record's boxes show as they are bound, and the new record,
            // read back after each save.
            QCOMPARE(read.count(), 3);
            QVERIFY(m_globals->dialogs().shown().isEmpty());
            window.ToolButton5->click();
        }
        QCOMPARE(count("Consultas"), 31);
        // The shared query keeps its text, and nothing of the consultation ended: what it reads
        // next is the register as it is then.
        m_folder->exec("DELETE FROM Consultas WHERE Cod_pac = 7");
        QCOMPARE(Dm2->ADOConsulta->sql().lines(), QStringList{"Select * from Consultas"});
        // The 31 rows less the one just deleted behind the dataset's back make 30. A count of 31
        // would mean that the dataset still held rows from before the deletion.
        QCOMPARE(Dm2->ADOConsulta->recordCount(), 30);
    }

    void endingTheFirstConsultationLeavesTheMemoryAsItWas()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator keeps what is freed");
#endif
        // A clinic's history of about 64 MB.
        addConsultations(1, QString(2000, 'x'));
        // Each pass copies the whole table onto itself, so the single row becomes 2, 4, 8 and,
        // after 15 passes, 32768. The consultation saved below brings the final count to 32769.
        for (int doubling = 0; doubling < 15; ++doubling)
            m_folder->exec("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Prontuario, Anamnese, "
                           "Hora) SELECT Data, Cod_med, Cod_pac, Prontuario, Anamnese, Hora FROM "
                           "Consultas");
        // Read after the history is in place, so memory used to build it belongs to the starting
        // figure and not to the growth.
        const long before = residentKb();
        {
            TForm11 window(nullptr, 7);
            QTest::keyClicks(window.DBMemo1, "Dipirona");
            window.ToolButton1->click();
            window.ToolButton5->click();
        }
        // The window's own controls, fonts and pictures take about 8 MB the first time.
        const long grown = residentKb() - before;
        // Both figures are in kilobytes, so the limit of 32 * 1024 is 32 MB. It leaves room for
        // what the window itself takes the first time, but not for the history to stay loaded.
        QVERIFY2(grown < 32L * 1024, qPrintable(QString("%1 KB more resident").arg(grown)));
        QCOMPARE(count("Consultas"), 32769);
    }

    // Qt Test pairs this with the test of the same name less the _data ending and runs that test
    // once for each row, with init and cleanup around each run.
    void headingsAppendExactly_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("heading");
        QTest::newRow("Uso INTERNO") << "Button1"
                                     << "Uso INT:";
        QTest::newRow("Uso EXTERNO") << "Button2"
                                     << "Uso EXT:";
    }
    void headingsAppendExactly()
    {
        QFETCH(QString, button);
        QFETCH(QString, heading);
        TForm11 window(nullptr, 7);
        auto *push = button == "Button1" ? window.Button1 : window.Button2;

        push->click();

        // The heading goes on a line of its own, followed by an empty line and a single space
        // where typing continues. Line breaks are CR LF, in the memo's text() and in the stored
        // row alike.
        const QString expected = "\r\n" + heading + "\r\n\r\n ";
        QCOMPARE(window.DBMemo1->text(), expected);
        // toPlainText() has one character for a line break where text() has two, and cursor
        // positions count in the same way. For "Uso INT:" the end is at 1 + 8 + 2 + 1 = 12,
        // although text() is 15 characters long.
        QCOMPARE(window.DBMemo1->textCursor().position(), window.DBMemo1->toPlainText().size());
        window.ToolButton1->click();
        QCOMPARE(m_folder->scalar("SELECT Prontuario FROM Consultas").toUtf8(), expected.toUtf8());

        // After a save the heading alone puts the record into editing, and the next save
        // writes it.
        push->click();
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Edit);
        window.ToolButton1->click();
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error).isEmpty());
        // The heading is added after what is already there, so two clicks store the block twice.
        // Finding it only once would mean that the second save wrote nothing or that the text was
        // replaced.
        QCOMPARE(m_folder->scalar("SELECT Prontuario FROM Consultas"), expected + expected);
    }

    void printAndAttachBeforeSavingWarn_data()
    {
        // The number selects the tool button: 3 attaches an exam and 4 prints.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("warning");
        QTest::newRow("attach") << 3 << AttachWarning;
        QTest::newRow("print") << 4 << PrintWarning;
    }
    void printAndAttachBeforeSavingWarn()
    {
        QFETCH(int, button);
        QFETCH(QString, warning);
        TForm11 window(nullptr, 7);
        QTest::keyClicks(window.DBMemo1, "Dipirona");
        // The report's SQL is kept to be compared after the click. Together with the absence of a
        // TForm18 child, it shows that printing stopped at the warning, before the report was
        // prepared.
        const QStringList printText = Dm2->ADORelatConsulta->sql().lines();

        (button == 3 ? window.ToolButton3 : window.ToolButton4)->click();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Warning), QStringList{warning});
        QCOMPARE(m_globals->dialogs().shown().size(), 1);
        QVERIFY(!window.Button3->isEnabled());
        QVERIFY(!Dm2->ADOQueryListPronts->active());
        QCOMPARE(Dm2->ADORelatConsulta->sql().lines(), printText);
        QVERIFY(window.findChildren<TForm18 *>().isEmpty());
        // A refused action must leave the consultation as it was: still a new record, with its
        // text in the memo and no row in the table.
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Insert);
        QCOMPARE(window.DBMemo1->text(), QString("Dipirona"));
        QCOMPARE(count("Consultas"), 0);
    }

    void endBeforeSavingAsks()
    {
        TForm11 window(nullptr, 7);
        QSignalSpy finished(&window, &QDialog::finished);
        QTest::keyClicks(window.DBMemo1, "Dipirona");

        // The answer is queued before the click because the question is asked while the click is
        // being handled. Answering no has to leave the window open and its datasets untouched.
        m_globals->dialogs().answerQuestion(false);
        window.ToolButton5->click();
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Question),
                 QStringList{NotSavedQuestion});
        QCOMPARE(finished.size(), 0);
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Insert);
        QVERIFY(Dm2->ADOConsultaPac->active());
        QCOMPARE(window.DBMemo1->text(), QString("Dipirona"));

        m_globals->dialogs().answerQuestion(true);
        window.ToolButton5->click();
        QCOMPARE(finished.size(), 1);
        // Leaving cancels the pending insert, so the dataset returns to Browse and the typed text
        // never becomes a row.
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Browse);
        QVERIFY(!Dm2->ADOConsultaPac->active());
        QVERIFY(!Dm2->ADORelatConsulta->active());
        QCOMPARE(count("Consultas"), 0);
    }

    void endingAfterASaveAsksToSaveLaterTyping_data()
    {
        // The helper comes first because the row added below it needs the columns to exist
        // already. In the expected text, what stands before the bar is the prescription and what
        // follows it is the anamnesis.
        addAskToSaveRows({"end button", "close box"}, QStringLiteral("note"),
                         QStringLiteral("Dipirona|Nota tardia"), QStringLiteral("Dipirona|"));
        QTest::newRow("a heading inserted") << "end button"
                                            << "heading" << int(SaveAnswer::Yes) << true << true
                                            << "Dipirona\r\nUso INT:\r\n\r\n |";
    }
    void endingAfterASaveAsksToSaveLaterTyping()
    {
        QFETCH(QString, closing);
        QFETCH(QString, typing);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        // The first save is made before the later typing, so the record is already a row. What is
        // at stake on closing is only the change made since then.
        auto window = std::make_unique<TForm11>(nullptr, 7);
        QSignalSpy finished(window.get(), &QDialog::finished);
        window->show();
        QTest::keyClicks(window->DBMemo1, "Dipirona");
        window->ToolButton1->click();
        if (typing == "note")
            QTest::keyClicks(window->DBMemo2, "Nota tardia");
        else if (typing == "heading")
            window->Button1->click();
        // Only the answer that will be taken is queued.
        if (asked)
            m_globals->dialogs().answerAskToSave(SaveAnswer(answer));

        closeAsTheUser(closing, window.get(), window->ToolButton5, window->DBMemo1);

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::AskToSave), askedToSave(asked));
        // The question about a consultation not yet saved belongs to records without a row. Here
        // there is one, so only the offer to save may appear.
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Question).isEmpty());
        QCOMPARE(finished.size(), closed ? 1 : 0);
        QCOMPARE(window->isVisible(), !closed);
        // ifnull turns an anamnesis never written into an empty string. Without it the NULL would
        // swallow the prescription as well, and the comparison could not show what was stored.
        QCOMPARE(
            m_folder->scalar("SELECT Prontuario || '|' || ifnull(Anamnese, '') FROM Consultas"),
            stored);
        QCOMPARE(count("Consultas"), 1);
        if (!closed)
            QCOMPARE(window->DBMemo2->text(), QString("Nota tardia"));
    }

    void closeBoxOnAConsultationNeverSavedAsksWhenSomethingWasTyped_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("leave");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // No answer is queued when no question is expected, so the leave value has no effect in
        // this row.
        QTest::newRow("nothing typed") << false << true << false << true;
        QTest::newRow("typed, leave") << true << true << true << true;
        QTest::newRow("typed, stay") << true << false << true << false;
    }
    void closeBoxOnAConsultationNeverSavedAsksWhenSomethingWasTyped()
    {
        QFETCH(bool, typed);
        QFETCH(bool, leave);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        auto window = std::make_unique<TForm11>(nullptr, 7);
        QSignalSpy finished(window.get(), &QDialog::finished);
        window->show();
        if (typed)
            QTest::keyClicks(window->DBMemo2, "Febre");
        if (asked)
            m_globals->dialogs().answerQuestion(leave);

        window->close();

        // The close box asks the same question as the end button, but only if something was typed.
        // An untouched new record closes silently and leaves no row.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Question),
                 asked ? QStringList{NotSavedQuestion} : QStringList());
        QCOMPARE(finished.size(), closed ? 1 : 0);
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(count("Consultas"), 0);
        if (!closed)
            QCOMPARE(window->DBMemo2->text(), QString("Febre"));
    }

    void thePatientNameCannotBeTypedInto()
    {
        TForm11 window(nullptr, 7);

        QTest::keyClicks(window.Edit1, "X");
        QTest::keyClick(window.Edit1, Qt::Key_Backspace);

        QVERIFY(window.Edit1->isReadOnly());
        QCOMPARE(window.Edit1->text(), QString("Maria da Silva"));
    }

    void closeBoxDropsUnsavedTypingAndEscapeKeepsTheWindow()
    {
        auto window = std::make_unique<TForm11>(nullptr, 7);
        QSignalSpy finished(window.get(), &QDialog::finished);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::keyClicks(window->DBMemo1, "Dipirona");
        window->ToolButton1->click();
        QTest::keyClicks(window->DBMemo2, "meio digitado");

        // In a dialog, Return in a line edit can press a default button. The memo must still hold
        // only the drug name, which shows that no heading button was set off.
        QTest::keyClick(window->Edit1, Qt::Key_Return);
        QCOMPARE(window->DBMemo1->text(), QString("Dipirona"));
        // A QDialog closes on Escape unless it is told otherwise. Here a stray key must not end
        // the consultation, so the window stays visible and finished is not emitted.
        QTest::keyClick(window->DBMemo2, Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QCOMPARE(finished.size(), 0);

        window->close();
        QCOMPARE(finished.size(), 1);
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Question).isEmpty());
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Browse);
        QVERIFY(!Dm2->ADOConsultaPac->active());
        // The first window is destroyed before the next is built, as both work on the same
        // ADOConsulta in Dm2.
        window.reset();

        // The next consultation starts clean and posts only its own record.
        TForm11 next(nullptr, 3);
        QCOMPARE(next.DBMemo2->text(), QString());
        next.ToolButton1->click();
        // The dash marks an anamnesis that is NULL. group_concat skips NULL values, so without
        // ifnull both records would vanish from the list. The expected "7:-,3:-" shows that the
        // half-typed note reached neither row.
        QCOMPARE(m_folder->scalar("SELECT group_concat(Cod_pac || ':' || ifnull(Anamnese, '-')) "
                                  "FROM Consultas"),
                 QString("7:-,3:-"));
    }

    void savedRecordsOpenTheViewerOnlyWhenThereAreSome()
    {
        TForm11 window(nullptr, 7);

        window.ToolButton2->click();
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message),
                 QStringList{"Não há nenhum prontuário deste paciente cadastrado no sistema."});
        QCOMPARE(Dm2->ADOQueryPronts->sql().lines(),
                 (QStringList{"SELECT Numero from Consultas", "where Cod_pac =7;"}));
        // With no row for the patient, the click ends in the message and the viewer stays hidden.
        // After the save the same button opens it, and the message count stays at 1.
        QVERIFY(!m_viewer->isVisible());

        window.ToolButton1->click();
        window.ToolButton2->click();
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message).size(), 1);
        QVERIFY(m_viewer->isVisible());
        QVERIFY(!m_viewer->isModal());
    }

    void attachAfterSavingLoadsTheExamList()
    {
        TForm11 window(nullptr, 7);
        window.ToolButton1->click();
        const QString number = window.DBEdit1->text();
        // Only the first exam matches both the consultation and the patient. Each of the other two
        // differs in one of them, so a filter that ignored either would let an extra name into the
        // grid.
        addExam("raio-x.png", number, 7);
        addExam("de outro paciente.pdf", number, 3);
        addExam("de outra consulta.pdf", "999", 7);

        // Attaching opens the exam window on a new exam of this consultation.
        QString examConsultation;
        m_globals->dialogs().onModal([&](QDialog *shown) {
            auto *exam = qobject_cast<TForm14 *>(shown);
            if (exam && Dm2->ADOQueryExame->state() == DatasetState::Insert)
                examConsultation = exam->DBEdit4->text();
            // The callback is the place to look at the exam window, since it is called with the
            // dialog while the click is still being handled. The number is copied out to be
            // checked afterwards.
            return 0;
        });
        window.ToolButton3->click();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::TForm14"});
        QCOMPARE(examConsultation, number);
        QVERIFY(window.Button3->isEnabled());
        Dataset *exams = Dm2->ADOQueryListPronts;
        QCOMPARE(exams->sql().lines(), ExamListText);
        QCOMPARE(exams->paramByName("pront").value.toInt(), number.toInt());
        QCOMPARE(exams->paramByName("pac").value.toInt(), 7);
        QCOMPARE(columnTitles(window.DBGridPronts),
                 (QStringList{"nome", "cod", "cod_pront", "cod_paciente"}));
        // One name out of three shows that both parameters take part in the filter.
        QCOMPARE(gridColumn(window.DBGridPronts, 0), QStringList{"raio-x.png"});

        // Rows added or deleted elsewhere show only after a refresh.
        addExam("sangue.pdf", number, 7);
        m_folder->exec("DELETE FROM Exames WHERE nome = 'raio-x.png'");
        QCOMPARE(gridColumn(window.DBGridPronts, 0), QStringList{"raio-x.png"});
        window.Button3->click();
        QCOMPARE(gridColumn(window.DBGridPronts, 0), QStringList{"sangue.pdf"});
    }

    void examGridOpensTheExamByItsCode()
    {
        TForm11 window(nullptr, 7);
        window.ToolButton1->click();
        addExam("raio-x.png", window.DBEdit1->text(), 7);
        // The exam row was added with a made-up file name. The update points it at a file that is
        // really kept in the folder, and needs no WHERE because the table has just this one row.
        m_folder->exec(QString("UPDATE Exames SET arquivo = '%1'")
                           .arg(m_folder->keepExamFile("1.png", greenPicture())));
        const QString code = m_folder->scalar("SELECT cod FROM Exames");
        window.ToolButton3->click();
        // Attaching has already recorded a modal window. Clearing the record makes the check below
        // count only the one opened by the double click.
        m_globals->dialogs().clear();

        QString shownCode;
        bool pictureShown = false;
        m_globals->dialogs().onModal([&](QDialog *shown) {
            auto *exam = qobject_cast<TForm14 *>(shown);
            // The code and the picture are read while the exam window is up: the code shows that
            // the right record was opened, the picture that its file was found and decoded.
            shownCode = Dm2->ADOQueryExame->fieldByName("cod").asString();
            pictureShown = exam && !exam->Image1->pixmap().isNull();
            return 0;
        });
        window.DBGridPronts->dblClick();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::TForm14"});
        QCOMPARE(shownCode, code);
        QVERIFY(pictureShown);

        // The list shows exams; it does not delete them.
        QTest::keyClick(window.DBGridPronts, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Exames"), QString("1"));
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::ConfirmDelete).isEmpty());

        // An exam whose file is gone is reported, and no window opens.
        m_folder->removeExamFile("1.png");
        m_globals->dialogs().clear();
        window.DBGridPronts->dblClick();
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).isEmpty());
        const QStringList messages = m_globals->dialogs().texts(ScriptedDialogs::Kind::Message);
        QCOMPARE(messages.size(), 1);
        // Only the beginning of the message is compared, so the details that follow it are free to
        // differ.
        QVERIFY2(
            messages[0].startsWith("Nenhum para selecionar. Erro: Não foi possível abrir a imagem"),
            qPrintable(messages[0]));
    }

    // Covers the two ways a double click can have no exam to open. Before attaching, the exam
    // query is closed. After attaching, it is open but empty, so the code reads as '' and cannot
    // be turned into a number. Each arrives as an ordinary message, not as an error.
    void examGridDoubleClickErrorsAreReported()
    {
        TForm11 window(nullptr, 7);

        window.DBGridPronts->dblClick();
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message),
                 QStringList{"Nenhum para selecionar. Erro: Cannot perform this operation on a "
                             "closed dataset"});

        m_globals->dialogs().clear();
        window.ToolButton1->click();
        window.ToolButton3->click();
        window.DBGridPronts->dblClick();
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message),
                 QStringList{"Nenhum para selecionar. Erro: '' is not a valid integer value"});
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error).isEmpty());
    }

    void printSavesWhatWasTypedSinceTheLastSave_data()
    {
        QTest::addColumn<QString>("typing"); // after the first save
        QTest::addColumn<bool>("refused");   // the database refuses the second save
        QTest::addColumn<QString>("printed");
        QTest::newRow("nothing typed") << "" << false << "Dipirona";
        QTest::newRow("a drug typed") << " 8/8h" << false << "Dipirona 8/8h";
        QTest::newRow("a heading inserted")
            << "heading" << false << "Dipirona\r\nUso INT:\r\n\r\n ";
        // In this row the printed text is not used: the stored prescription must still be
        // "Dipirona", because the second save does not go through.
        QTest::newRow("the save refused") << " 8/8h" << true << "";
    }
    void printSavesWhatWasTypedSinceTheLastSave()
    {
        QFETCH(QString, typing);
        QFETCH(bool, refused);
        QFETCH(QString, printed);
        writeLogo();
        TForm11 window(nullptr, 7);
        QTest::keyClicks(window.DBMemo1, "Dipirona");
        window.ToolButton1->click();
        if (typing == "heading")
            window.Button1->click();
        else
            QTest::keyClicks(window.DBMemo1, typing);
        // Writes are refused only after the first save, so the record exists and it is the update
        // made by the print button that fails.
        if (refused)
            m_folder->refuseWrites("UPDATE ON Consultas", "recusado");

        window.ToolButton4->click();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error),
                 refused ? QStringList{"recusado"} : QStringList());
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 refused ? QStringList() : QStringList{"clinora::ReportPreviewDialog"});
        // A failed save must stop the printing, or the paper would lack what the screen shows. So
        // no report form is created, and the edit stays pending.
        QCOMPARE(window.findChildren<TForm18 *>().size(), refused ? 0 : 1);
        QCOMPARE(m_folder->scalar("SELECT Prontuario FROM Consultas"),
                 refused ? QString("Dipirona") : printed);
        if (refused) {
            // What was typed is still there to be saved.
            QCOMPARE(window.DBMemo1->text(), QString("Dipirona 8/8h"));
            QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Edit);
            return;
        }
        Dataset *report = Dm2->ADORelatConsulta;
        QCOMPARE(report->paramByName("aconsulta").value.toString(), window.DBEdit1->text());
        // The report reads the record from the database, so finding the later typing here shows
        // that the save was done before the report was opened.
        QCOMPARE(report->fieldByName("prontuario").asString(), printed);
        QCOMPARE(report->fieldByName("nome").asString(), QString("Maria da Silva"));
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Browse);
    }

private:
    /// Consultations of patient 3, as other days left them.
    void addConsultations(int howMany, const QString &text = "Paracetamol 750 mg")
    {
        QSqlQuery insert(m_folder->database());
        // A QVERIFY that fails in a helper returns from the helper only. The test is marked as
        // failed, but its remaining lines still run.
        QVERIFY(insert.prepare("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Prontuario, "
                               "Anamnese, Hora) VALUES ('2015-03-02', 1, 3, ?, ?, '10:00:00')"));
        for (int i = 0; i < howMany; ++i) {
            // The same text is bound twice, once for Prontuario and once for Anamnese. Positional
            // binding starts again from the first placeholder after each exec, so the statement is
            // prepared just once.
            insert.addBindValue(text);
            insert.addBindValue(text);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
    }

    // Takes the resident set size from Linux's process status, where the line looks like "VmRSS:
    // 51200 kB". Cutting the 6 characters of the label, trimming and taking the first word gives
    // 51200. The result is 0 if the file cannot be opened or has no such line.
    static long residentKb()
    {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLong();
        }
        return 0;
    }

    int count(const QString &table)
    {
        // The table name goes into the SQL as it stands, so it has to be a plain table name
        // written in the test.
        return m_folder->scalar("SELECT count(*) FROM " + table).toInt();
    }

    void addExam(const QString &name, const QString &consultation, int patient)
    {
        // The first arg call fills %1 and %2 together, so a percent sign in the name is not taken
        // for a placeholder, and the second fills %3. The consultation goes in without quotes and
        // must be the text of a number, such as "999". A name must not contain a single quote.
        m_folder->exec(QString("INSERT INTO Exames (nome, arquivo, cod_pront, cod_paciente) "
                               "VALUES ('%1', '1.pdf', %2, %3)")
                           .arg(name, consultation)
                           .arg(patient));
    }

    void writeLogo()
    {
        QImage logo(40, 30, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        const QString path = m_folder->file("logo.png");
        QVERIFY(logo.save(path));
        // The configuration file holds nothing but the path of the picture, ended by CR LF, so the
        // picture is saved first and its path written afterwards.
        m_folder->writeFile("logo.cfg", path.toUtf8() + "\r\n");
    }

    static QStringList columnTitles(DBGrid *grid)
    {
        QStringList titles;
        // Titles come from the model's horizontal header, in model order, so they reflect the
        // fields the query returned.
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            titles.append(grid->model()->headerData(column, Qt::Horizontal).toString());
        return titles;
    }

    static QStringList gridColumn(DBGrid *grid, int column)
    {
        QStringList values;
        // Reads what the grid's model holds at this moment and runs no query of its own. That is
        // how a test can tell a list that has not been refreshed from the table behind it.
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            values.append(grid->model()->index(row, column).data().toString());
        return values;
    }

    static QList<QRect> geometries(const TForm11 &window)
    {
        // The resize test refers to these rectangles by index, so a control added here belongs at
        // the end. Positions are relative to each control's parent.
        return {window.GroupBox1->geometry(),    window.DBMemo1->geometry(),
                window.DBGridPronts->geometry(), window.DBMemo2->geometry(),
                window.Label5->geometry(),       window.Button3->geometry(),
                window.Button1->geometry()};
    }

    // Held in an optional and in smart pointers so that init can build new ones for each test and
    // cleanup can destroy them at a chosen moment, instead of when the test object ends.
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<QDialog> m_viewer;
};

// Supplies main() with an application object, which widgets need before they can be created. The
// include after it brings in the moc output, needed because a class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(TestConsultationWindow)
#include "test_consultation_window.moc"
