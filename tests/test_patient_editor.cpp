/*
 * Drives the patient editor with mouse clicks and key events, then checks the outcome in the
 * form's widgets, in the shared dataset reached through the global Dm2, and in the stored rows.
 * Each test starts from the same two patients and one consultation, which init() writes before it
 * builds the data module; cleanup() takes everything down in reverse. Dialogs go through the
 * scripted ones in TestGlobals, so a test queues its answers before the click that raises the
 * question and reads the texts afterwards. Opening with a patient's code edits that patient, while
 * code 0 starts a new one.
 */
#include "closing_checks.h"
#include "current_patient.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_navigator.h"
#include "guarded.h"
#include "patient_editor.h"
#include "single_windows.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {

/// Stands in for the records viewer: counts how often it was shown.
class RecordsViewer : public QWidget {
public:
    // Grows with each show event. Raising a window that is already visible sends none, which lets
    // a test tell a window brought forward from one shown again.
    int showings = 0;

protected:
    void showEvent(QShowEvent *) override { ++showings; }
};

/// Key presses carrying each character, accented ones included.
void typeKeys(QWidget *widget, const QString &text)
{
    // The character travels as the event's text, so no key code has to exist for it. An empty
    // string sends no event at all, so it cannot erase a selection; tests that blank a field press
    // Backspace first.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestPatientEditor : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    // Owned here, while the global Dm2 points at the same object. An editor must be gone before
    // this is reset; the tests keep theirs in local variables, destroyed before cleanup() runs.
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<RecordsViewer> m_viewer;

    // Reads the stored value instead of what the form shows. Results come back as text, so even
    // counts are compared with strings such as "2".
    QString scalar(const QString &statement) { return m_folder->scalar(statement); }
    QString patientCount() { return scalar("SELECT COUNT(*) FROM Pacientes"); }

    // Position i holds the edit numbered i + 1, and labels() follows the same order. Data rows
    // rely on these positions: 2 is the name (DBEdit3) and 7 the phone (DBEdit8).
    static QList<DBEdit *> fields(const TForm9 &editor)
    {
        return {editor.DBEdit1,  editor.DBEdit2,  editor.DBEdit3, editor.DBEdit4, editor.DBEdit5,
                editor.DBEdit6,  editor.DBEdit7,  editor.DBEdit8, editor.DBEdit9, editor.DBEdit10,
                editor.DBEdit11, editor.DBEdit12, editor.DBEdit13};
    }
    static QList<QLabel *> labels(const TForm9 &editor)
    {
        return {editor.Label1,  editor.Label2,  editor.Label3, editor.Label4, editor.Label5,
                editor.Label6,  editor.Label7,  editor.Label8, editor.Label9, editor.Label10,
                editor.Label11, editor.Label12, editor.Label13};
    }
    static QStringList shownValues(const TForm9 &editor)
    {
        QStringList values;
        for (const DBEdit *edit : fields(editor))
            values.append(edit->text());
        return values;
    }

    /// Types into a bound field as the user does, replacing what it shows.
    static void retype(DBEdit *edit, const QString &text)
    {
        // Selecting first makes the first character typed replace the old text; without it the
        // keys would be inserted into the existing value. An empty text would leave the field as
        // it was.
        edit->selectAll();
        typeKeys(edit, text);
    }

    /// An editor opened the way the patient list opens it, on screen.
    std::unique_ptr<TForm9> open(int code)
    {
        auto editor = std::make_unique<TForm9>(nullptr, code);
        // Needed for the visibility checks: a child's isVisible() is true only when its window has
        // been shown too.
        editor->show();
        return editor;
    }

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // The rows go in before the data module exists, so anything it reads while being built
        // already finds them. Patient 12 has every one of the thirteen fields filled, so a swapped
        // binding shows up.
        m_folder->exec(
            "INSERT INTO Pacientes (inscricao, nome, rua, bairro, cidade, cep, tel, cpf, "
            "identidade, mae, pai, plano, nascimento) VALUES (12, 'João Silva', "
            "'Rua A, 1', 'Centro', 'Recife', '50000-000', '3333-1111', "
            "'123.456.789-00', '1234567', 'Ana Silva', 'Pedro Silva', 'Unimed', "
            "'02/03/1980')");
        // Patient 13 has a name and no consultation, which makes it the one that can be removed.
        // With two patients stored, the counts expected later are 3 after an addition and 1 after
        // a removal.
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome) VALUES (13, 'Carla Dias')");
        // This consultation blocks the removal of patient 12 and gives it records to open in the
        // viewer.
        m_folder->exec("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Hora) "
                       "VALUES ('2016-02-10', 1, 12, '09:00:00')");
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        m_viewer = std::make_unique<RecordsViewer>();
        // The registry gets a plain pointer; m_viewer keeps the ownership.
        registerSingleWindow(SingleWindow::RecordsViewer, m_viewer.get());
    }
    void cleanup()
    {
        // Reverse of the order in init(), so no object outlives one that it may still use.
        m_viewer.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void editingShowsThePatientWithRemover()
    {
        const auto editor = open(12);

        QCOMPARE(editor->windowTitle(), QString("Pacientes"));
        QCOMPARE(editor->PatientCode, 12);
        QVERIFY(editor->BitBtn2->isVisible());
        QCOMPARE(shownValues(*editor),
                 (QStringList{"12", "Unimed", "João Silva", "Rua A, 1", "Centro", "Recife",
                              "50000-000", "3333-1111", "123.456.789-00", "1234567", "Ana Silva",
                              "Pedro Silva", "02/03/1980"}));
        // Opening an editor rewrites the query of the shared dataset for its own patient, so a
        // later opening replaces what an earlier one selected.
        QCOMPARE(Dm2->ADOEditPacientes->sql().lines(),
                 (QStringList{"SELECT * from Pacientes", "where inscricao =12;"}));
        // Showing a patient does not start an edit; that begins with the first change typed.
        QCOMPARE(Dm2->ADOEditPacientes->state(), DatasetState::Browse);
        QVERIFY(m_globals->dialogs().shown().isEmpty());
    }

    void fieldsAndButtonsCarryTheirCaptions()
    {
        // This form is not shown, so isVisible() would be false for all its children. The
        // navigator is therefore checked further down with isHidden(), which is true for a child
        // only when it was hidden itself.
        const TForm9 editor(nullptr);

        QStringList captions;
        QStringList columns;
        // Walks labels and edits in step, so a caption paired with the wrong column is caught: at
        // i = 2, "Nome:" must stand beside the column "nome".
        for (int i = 0; i < 13; ++i) {
            captions.append(labels(editor)[i]->text());
            columns.append(fields(editor)[i]->dataField());
            QCOMPARE(fields(editor)[i]->dataSource(), Dm2->DataSource7);
        }
        QCOMPARE(captions, (QStringList{"Codigo:", "Plano de saúde:", "Nome:", "Rua:", "Bairro:",
                                        "Cidade:", "CEP:", "Tel:", "CPF:", "RG:", "Mãe:", "Pai:",
                                        "Data de Nascimento (dd/mm/aaaa):"}));
        QCOMPARE(columns,
                 (QStringList{"inscricao", "plano", "nome", "rua", "bairro", "cidade", "cep", "tel",
                              "cpf", "identidade", "mae", "pai", "nascimento"}));
        QVERIFY(!editor.DBEdit1->isEnabled());
        QVERIFY(editor.DBEdit3->font().bold());
        QVERIFY(editor.Label3->font().bold());
        QCOMPARE(editor.DBEdit3->maxLength(), 100);
        // The ampersand makes S the button's shortcut letter, and text() returns it along with the
        // caption.
        QCOMPARE(editor.BitBtn1->text(), QString("&SALVAR ALTERAÇÕES"));
        QCOMPARE(editor.BitBtn3->text(), QString("Prontuários"));
        QCOMPARE(editor.BitBtn2->text(), QString("Remover"));
        QCOMPARE(editor.Button1->text(), QString("Fechar"));
        QVERIFY(editor.DBNavigator1->isHidden());
        QCOMPARE(editor.size(), QSize(742, 536));
    }

    void theStartUpInstanceLeavesTheDatasetAlone()
    {
        // Taken before the form is built, as the comparison is with the query that the data module
        // set up, whatever its text is.
        const QStringList before = Dm2->ADOEditPacientes->sql().lines();

        const TForm9 editor(nullptr);

        QCOMPARE(editor.PatientCode, 0);
        QCOMPARE(Dm2->ADOEditPacientes->sql().lines(), before);
        QCOMPARE(Dm2->ADOEditPacientes->state(), DatasetState::Browse);
    }

    void addingShowsEmptyFieldsWithoutRemover()
    {
        const auto editor = open(0);

        QCOMPARE(editor->windowTitle(), QString("Adicionar Novo Paciente"));
        QCOMPARE(editor->PatientCode, 0);
        QVERIFY(editor->BitBtn2->isHidden());
        // The code field is blank as well: a new patient has no number until it is saved.
        QCOMPARE(shownValues(*editor), QStringList(13, QString()));
        // The new record is begun on opening, not on the first key, so a form left untouched
        // already has an insertion pending.
        QCOMPARE(Dm2->ADOEditPacientes->state(), DatasetState::Insert);
    }

    void savingWithoutTypingIsRefused()
    {
        const auto editor = open(12);

        // No key was pressed, so the dataset is still browsing and has nothing to post. The save
        // ends in an error dialog and the form stays open.
        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);

        QCOMPARE(m_globals->dialogs().texts(Kind::Error),
                 QStringList{"Dataset not in edit or insert mode"});
        QVERIFY(editor->isVisible());
        QCOMPARE(scalar("SELECT nome FROM Pacientes WHERE inscricao = 12"), QString("João Silva"));
    }

    void savingWritesWhatWasTyped()
    {
        const auto editor = open(12);
        retype(editor->DBEdit3, "Joao da Silva");
        retype(editor->DBEdit13, "03/04/1981");

        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);

        QVERIFY(m_globals->dialogs().shown().isEmpty());
        QVERIFY(editor->isVisible());
        // The phone was not typed into; reading it along with the two changed columns shows that
        // saving leaves the other values as they were.
        QCOMPARE(scalar("SELECT nome || '|' || nascimento || '|' || tel FROM Pacientes "
                        "WHERE inscricao = 12"),
                 QString("Joao da Silva|03/04/1981|3333-1111"));
    }

    // Another workstation changed the patient's plan while it was open here: saving must neither
    // overwrite that change nor lose what was typed.
    void savingOverAChangeMadeElsewhereIsRefused_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plan changed")
            << "UPDATE Pacientes SET plano = 'Bradesco' WHERE inscricao = 12"
            << "Bradesco";
        // Here the row itself is gone, so a save must neither succeed silently nor write the
        // patient back.
        QTest::newRow("patient removed") << "DELETE FROM Pacientes WHERE inscricao = 12"
                                         << "";
    }
    void savingOverAChangeMadeElsewhereIsRefused()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, stored);
        const auto editor = open(12);
        retype(editor->DBEdit2, "Amil");
        // A separate process plays the other workstation, after the editor has loaded its record
        // and typing has begun. execute() waits for it to end and returns its exit code, so 0
        // confirms that the change was made before the save is clicked.
        QCOMPARE(QProcess::execute(DB_WRITER, {m_folder->path(), "exec", elsewhere}), 0);

        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);

        const QStringList errors = m_globals->dialogs().texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        // Indexing is safe because the size check above leaves the test when it fails.
        QVERIFY2(errors[0].contains("alterado ou excluído em outra estação"),
                 qPrintable(errors[0]));
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->DBEdit2->text(), QString("Amil"));
        // Still in editing, so the refused text remains in the record and on screen for the user
        // to deal with.
        QCOMPARE(Dm2->ADOEditPacientes->state(), DatasetState::Edit);
        QCOMPARE(scalar("SELECT plano FROM Pacientes WHERE inscricao = 12"), stored);
    }

    void addingSavesANewPatientAndBecomesItsEditor()
    {
        const auto editor = open(0);
        retype(editor->DBEdit3, "Beatriz Nunes");
        retype(editor->DBEdit8, "8888-0000");

        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);

        QVERIFY(m_globals->dialogs().shown().isEmpty());
        const QString code = scalar("SELECT inscricao FROM Pacientes WHERE nome = 'Beatriz Nunes'");
        // Codes 12 and 13 are taken by init(), so the new patient's must be higher than both.
        QVERIFY(code.toInt() > 13);
        QCOMPARE(editor->DBEdit1->text(), code);
        QCOMPARE(editor->windowTitle(), QString("Pacientes"));
        QCOMPARE(editor->PatientCode, code.toInt());
        QVERIFY(editor->BitBtn2->isVisible());

        // Typing now changes the patient just saved; no second patient is written over it.
        retype(editor->DBEdit3, "Beatriz N. Lima");
        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
        QVERIFY(m_globals->dialogs().shown().isEmpty());
        QCOMPARE(scalar("SELECT nome FROM Pacientes WHERE inscricao = " + code),
                 QString("Beatriz N. Lima"));
        // Two patients from init() plus Beatriz: the second save updated her row. A form still in
        // adding mode would have made this 4.
        QCOMPARE(patientCount(), QString("3"));

        // Its records are looked up under its own code.
        QTest::mouseClick(editor->BitBtn3, Qt::LeftButton);
        QCOMPARE(m_globals->dialogs().texts(Kind::Message),
                 QStringList{"Não há nenhum prontuário deste paciente cadastrado no sistema."});
        QCOMPARE(Dm2->ADOQueryPronts->sql().lines().last(), "where Cod_pac =" + code + ";");
        QCOMPARE(m_viewer->showings, 0);
    }

    void aPatientWithoutANameIsRefused_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        // Field -1 leaves the form untouched; other values are positions in fields(). A null text
        // means the field is only erased.
        QTest::newRow("empty add form") << 0 << -1 << QString();
        QTest::newRow("add form with a phone only") << 0 << 7 << "8888-0000";
        // Spaces alone do not count as a name.
        QTest::newRow("add form with a blank name") << 0 << 2 << "   ";
        QTest::newRow("name erased") << 12 << 2 << QString();
    }
    void aPatientWithoutANameIsRefused()
    {
        QFETCH(int, code);
        QFETCH(int, field);
        QFETCH(QString, typed);
        const auto editor = open(code);
        if (field >= 0) {
            DBEdit *edit = fields(*editor)[field];
            edit->selectAll();
            // Erasing has its own key press because typeKeys() does nothing for an empty text, and
            // the "name erased" row has to empty the field.
            QTest::keyClick(edit, Qt::Key_Backspace);
            typeKeys(edit, typed);
        }

        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);

        QCOMPARE(m_globals->dialogs().texts(Kind::Warning),
                 QStringList{"Informe o nome do paciente antes de salvar."});
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        QVERIFY(editor->isVisible());
        // No row of the table may add a patient; the check after it covers the erased name, which
        // must not reach patient 12.
        QCOMPARE(patientCount(), QString("2"));
        QCOMPARE(scalar("SELECT nome FROM Pacientes WHERE inscricao = 12"), QString("João Silva"));
    }

    void aPatientWithRecordsCannotBeRemoved_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("a consultation")
            << 12
            << "Este paciente não pode ser removido: há 1 consulta(s) e 0 exame(s) registrados "
               "para ele.";
        QTest::newRow("an exam")
            << 13
            << "Este paciente não pode ser removido: há 0 consulta(s) e 1 exame(s) registrados "
               "para ele.";
    }
    void aPatientWithRecordsCannotBeRemoved()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        // Inserted for both rows, yet it belongs to patient 13 only. Patient 12 thus has 1
        // consultation and 0 exams, and patient 13 has 0 and 1, so counting under the wrong code
        // would change the message.
        m_folder->exec("INSERT INTO Exames (cod_pront, cod_paciente, nome, arquivo) "
                       "VALUES (40, 13, 'RX', 'x.pdf')");
        const auto editor = open(code);

        QTest::mouseClick(editor->BitBtn2, Qt::LeftButton);

        QCOMPARE(m_globals->dialogs().texts(Kind::Warning), QStringList{message});
        // The refusal comes in place of the question: the user is not asked to confirm a removal
        // that cannot happen.
        QVERIFY(m_globals->dialogs().texts(Kind::ConfirmDelete).isEmpty());
        QCOMPARE(patientCount(), QString("2"));
        QCOMPARE(editor->DBEdit1->text(), QString::number(code));
        QVERIFY(!editor->DBEdit3->isReadOnly());
    }

    void removingAsksFirst()
    {
        const auto editor = open(13);
        // Answers are used in the order queued: the first click on Remover is declined, the second
        // accepted.
        m_globals->dialogs().answerConfirmDelete(false);
        m_globals->dialogs().answerConfirmDelete(true);

        QTest::mouseClick(editor->BitBtn2, Qt::LeftButton);

        QCOMPARE(m_globals->dialogs().texts(Kind::ConfirmDelete).size(), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM Pacientes WHERE inscricao = 13"), QString("1"));
        QCOMPARE(editor->DBEdit3->text(), QString("Carla Dias"));
        QVERIFY(!editor->DBEdit3->isReadOnly());

        QTest::mouseClick(editor->BitBtn2, Qt::LeftButton);

        // The list of dialogs accumulates over the test, so 2 means one question for each click.
        QCOMPARE(m_globals->dialogs().texts(Kind::ConfirmDelete).size(), 2);
        QCOMPARE(scalar("SELECT COUNT(*) FROM Pacientes WHERE inscricao = 13"), QString("0"));
        QVERIFY(editor->isVisible());
        QCOMPARE(shownValues(*editor), QStringList(13, QString()));
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());

        // The editor says so, and leaves the focus where typing changes nothing.
        QCOMPARE(m_globals->dialogs().texts(Kind::Information),
                 QStringList{"O cadastro do paciente foi removido."});
        QCOMPARE(editor->windowTitle(), QString("Pacientes - cadastro removido"));
        // focusWidget() gives the child that last received focus within the form, so the check
        // does not depend on the window being active.
        QCOMPARE(editor->focusWidget(), editor->Button1);
        // The blank fields belong to no patient: typing and saving there adds none.
        for (DBEdit *field : fields(*editor))
            QVERIFY(field->isReadOnly());
        typeKeys(editor->DBEdit3, "Fantasma");
        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(editor->Button1, Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        QCOMPARE(patientCount(), QString("1"));
        QVERIFY(m_globals->dialogs().texts(Kind::AskToSave).isEmpty());
    }

    void aPatientRemovedElsewhereIsToldOfAndNotSavedAgain()
    {
        m_folder->exec("DELETE FROM Pacientes WHERE inscricao = 13");

        // The row vanished before the opening, so building the editor itself has to fail.
        // runGuarded() returns false, and the reason appears as an error dialog.
        QVERIFY(!runGuarded([] { TForm9 editor(nullptr, 13); }));

        QCOMPARE(m_globals->dialogs().texts(Kind::Error),
                 QStringList{"Este paciente não existe mais: foi removido em outra estação. "
                             "Clique em \"Atualizar\" para ver a lista como está agora."});
        QCOMPARE(patientCount(), QString("1"));
    }

    void closingWithUnsavedTypingAsksFirst_data()
    {
        addAskToSaveRows({"Esc", "Fechar", "title bar"}, QStringLiteral("Joao Lima"),
                         QStringLiteral("Joao Lima"), QStringLiteral("João Silva"));
        // Added to the shared rows: the name is erased and the user answers Yes, but a patient
        // without a name cannot be saved. The form must then stay open, with the old name still
        // stored.
        QTest::newRow("Sim, refused save")
            << "Fechar"
            << "" << int(SaveAnswer::Yes) << true << false << "João Silva";
    }
    void closingWithUnsavedTypingAsksFirst()
    {
        QFETCH(QString, closing);
        QFETCH(QString, typing);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        const auto editor = open(12);
        // A null text stands for closing without touching the field. Any other text first erases
        // the name and then types, so erasing alone is also a change.
        if (!typing.isNull()) {
            editor->DBEdit3->selectAll();
            QTest::keyClick(editor->DBEdit3, Qt::Key_Backspace);
            typeKeys(editor->DBEdit3, typing);
        }
        // Queued before closing, since the question is raised and answered while the form closes.
        // The data column holds an int, hence the cast back.
        m_globals->dialogs().answerAskToSave(SaveAnswer(answer));

        closeAsTheUser(closing, editor.get(), editor->Button1, editor->DBEdit3);

        QCOMPARE(m_globals->dialogs().texts(Kind::AskToSave), askedToSave(asked));
        QCOMPARE(editor->isVisible(), !closed);
        QCOMPARE(scalar("SELECT nome FROM Pacientes WHERE inscricao = 12"), stored);
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        // A form that stayed open must still show what was typed; one that closed must leave no
        // edit pending in the shared dataset.
        if (!closed)
            QCOMPARE(editor->DBEdit3->text(), typing);
        else
            QCOMPARE(Dm2->ADOEditPacientes->state(), DatasetState::Browse);
    }

    void recordsOfAPatientWithoutConsultations()
    {
        const auto editor = open(13);

        QTest::mouseClick(editor->BitBtn3, Qt::LeftButton);

        QCOMPARE(m_globals->dialogs().texts(Kind::Message),
                 QStringList{"Não há nenhum prontuário deste paciente cadastrado no sistema."});
        QCOMPARE(Dm2->ADOQueryPronts->sql().lines(),
                 (QStringList{"SELECT Numero from Consultas", "where Cod_pac =13;"}));
        // With no records to show, the patient is not handed over: the code stays 0 and the name
        // empty.
        QCOMPARE(CurrentPatient().CurrentPatientCode, 0);
        QVERIFY(CurrentPatient().CurrentPatientName.isEmpty());
        QCOMPARE(m_viewer->showings, 0);
    }

    void recordsHandTheShownNameToTheViewer()
    {
        const auto editor = open(12);
        retype(editor->DBEdit3, "João S. Lima");

        QTest::mouseClick(editor->BitBtn3, Qt::LeftButton);

        QVERIFY(m_globals->dialogs().shown().isEmpty());
        QCOMPARE(CurrentPatient().CurrentPatientCode, 12);
        // The name comes from the field, not from the database, which still holds the old one.
        QCOMPARE(CurrentPatient().CurrentPatientName, QString("João S. Lima"));
        QVERIFY(m_viewer->isVisible());
        QCOMPARE(m_viewer->showings, 1);
        // Nothing was saved by it.
        QCOMPARE(scalar("SELECT nome FROM Pacientes WHERE inscricao = 12"), QString("João Silva"));

        // A viewer already open is brought forward, not shown anew.
        QTest::mouseClick(editor->BitBtn3, Qt::LeftButton);
        QCOMPARE(m_viewer->showings, 1);
    }

    /// Half-typed changes must not reach the database through a later use of the shared dataset.
    void closingDiscardsWhatWasNotSaved_data()
    {
        // Crosses the two kinds of pending record, an edit and an insertion, with two ways of
        // closing, since each pair must end with the dataset browsing.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("titleBar");
        QTest::newRow("edited, Fechar") << 12 << false;
        QTest::newRow("edited, title bar") << 12 << true;
        QTest::newRow("added, Fechar") << 0 << false;
        QTest::newRow("added, title bar") << 0 << true;
    }
    void closingDiscardsWhatWasNotSaved()
    {
        QFETCH(int, code);
        QFETCH(bool, titleBar);
        // A birth date of date type refuses what is not a date: the save fails after the name has
        // been taken into the record, which stays in editing.
        m_folder->exec("ALTER TABLE Pacientes DROP COLUMN nascimento");
        m_folder->exec("ALTER TABLE Pacientes ADD COLUMN nascimento DATE");
        // Reopened so that the dataset takes up the column's new type; it was opened while the
        // column was still the old one.
        Dm2->ADOEditPacientes->close();
        Dm2->ADOEditPacientes->open();
        {
            const auto editor = open(code);
            retype(editor->DBEdit3, "Meio Digitado");
            // Has the expected day/month/year shape, but February has no 31st day, so only a check
            // of the date itself can refuse it.
            retype(editor->DBEdit13, "31/02/1980");
            QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            QCOMPARE(m_globals->dialogs().texts(Kind::Error),
                     QStringList{"'31/02/1980' is not a valid date"});
            QVERIFY(editor->isVisible());
            QCOMPARE(editor->DBEdit3->text(), QString("Meio Digitado"));
            // Confirms the setup: the failed save left a changed record behind, so there is
            // something for the closing to discard.
            QVERIFY(Dm2->ADOEditPacientes->modified());

            if (titleBar)
                editor->close();
            else
                QTest::mouseClick(editor->Button1, Qt::LeftButton);

            QVERIFY(!editor->isVisible());
            QCOMPARE(Dm2->ADOEditPacientes->state(), DatasetState::Browse);
        }

        // The next opening adds a patient; starting its record would post a pending change.
        const auto next = open(0);
        QCOMPARE(shownValues(*next), QStringList(13, QString()));
        retype(next->DBEdit3, "Beatriz Nunes");
        QTest::mouseClick(next->BitBtn1, Qt::LeftButton);

        // Still the one error from the failed save, so the second editor saved without trouble.
        QCOMPARE(m_globals->dialogs().texts(Kind::Error).size(), 1);
        // A leftover record posted by the second opening would turn up under this name.
        QCOMPARE(scalar("SELECT COUNT(*) FROM Pacientes WHERE nome = 'Meio Digitado'"),
                 QString("0"));
        QCOMPARE(scalar("SELECT nome FROM Pacientes WHERE inscricao = 12"), QString("João Silva"));
        // Two patients from init() plus the one added by the second editor.
        QCOMPARE(patientCount(), QString("3"));
    }
};

// Creates the application object that widgets need and runs the private slots. The .moc include
// after it is required because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestPatientEditor)
#include "test_patient_editor.moc"
