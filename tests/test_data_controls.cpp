/*
 * Binds data-aware controls through a DataSource to datasets on a fresh data folder, drives them
 * by key strokes and calls, and checks what each control shows against what the database holds.
 * Stored values are read back with the folder's scalar() rather than from the dataset, so that
 * unsaved text cannot pass for saved. The row numbers and counts expected in the tests rest on the
 * rows that init() inserts. In each test the dataset is declared before the source and the
 * controls, so it outlives them.
 */
#include "connection.h"
#include "data_source.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_lookup_combo_box.h"
#include "db_memo.h"
#include "db_navigator.h"
#include "db_radio_group.h"
#include "errors.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

/// Controls bound to datasets on an installed data folder with two patients and two users.
class TestDataControls : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    // Rebuilt for each test. Datasets are given a raw pointer to it, so they must be gone before
    // cleanup() resets it; as locals of the test functions they are.
    std::unique_ptr<Connection> m_connection;
    // Optional so that each test gets newly built globals, though the test object itself lives
    // through the whole run.
    std::optional<TestGlobals> m_globals;

    /// Opens the text, writing to the table it declares, if any.
    std::unique_ptr<Dataset> query(const QString &text, const QString &table = {},
                                   const QString &key = {})
    {
        // The dataset is only borrowed by the sources, so the caller must keep the returned
        // pointer for as long as its controls are in use.
        auto dataset = std::make_unique<Dataset>(m_connection.get(), "ADOTeste");
        dataset->sql() << text;
        if (!table.isEmpty())
            dataset->setUpdateTable(table, key);
        dataset->open();
        return dataset;
    }

private slots:
    void init()
    {
        // The globals come up before the folder and the connection, and cleanup() takes the three
        // down in reverse.
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // The folder starts with no patients, so Maria gets inscricao 1 and Pedro 2; the tests
        // look Pedro up by that number.
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('Maria', '1234')");
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('Pedro', '5678')");
        // The folder already holds one user, so ana becomes cod 2, the key that the lookup test
        // expects.
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('ana', 0, 'Dra. Ana')");
        m_connection = std::make_unique<Connection>("controls-test");
        m_connection->setLocation(m_folder->location());
    }
    // Runs after each test, failed ones included. The connection goes first because it points at
    // the database inside the folder.
    void cleanup()
    {
        m_connection.reset();
        m_folder.reset();
        m_globals.reset();
    }

    // Two edits share one row, to show that a single post gathers typed text and text set by the
    // program alike.
    void editShowsTypesAndWritesBack()
    {
        auto patients =
            query("select * from Pacientes order by inscricao", "Pacientes", "inscricao");
        DataSource source(patients.get());
        DBEdit name;
        name.bind(&source, "nome");
        DBEdit phone;
        phone.bind(&source, "tel");
        QCOMPARE(name.text(), QString("Maria"));
        // The test sets no limit itself; 100 is what an edit bound to nome must report.
        QCOMPARE(name.maxLength(), 100);
        patients->next();
        QCOMPARE(name.text(), QString("Pedro"));
        // No edit() is called: the first key must put the dataset in the Edit state. The keys land
        // after the existing text, so Pedro becomes Pedrozinho.
        QTest::keyClicks(&name, "zinho");
        QCOMPARE(patients->state(), DatasetState::Edit);
        QCOMPARE(name.text(), QString("Pedrozinho"));
        // Text the program sets is written at the next post while editing.
        phone.setText("9999");
        patients->post();
        QCOMPARE(m_folder->scalar("SELECT nome || '/' || tel FROM Pacientes WHERE inscricao = 2"),
                 QString("Pedrozinho/9999"));
        // Outside editing, text set by the program is not written.
        phone.setText("0000");
        QCOMPARE(m_folder->scalar("SELECT tel FROM Pacientes WHERE inscricao = 2"),
                 QString("9999"));
        // Moving to another row saves what was typed, as a post would.
        QTest::keyClicks(&name, "!");
        // There is no post() here, so the "!" can only reach the database if leaving the row saves
        // it.
        patients->first();
        QCOMPARE(m_folder->scalar("SELECT nome FROM Pacientes WHERE inscricao = 2"),
                 QString("Pedrozinho!"));
    }

    // The clinica table has no row to edit, so the first key typed has to start an insert instead.
    void typingIntoAnEmptyDatasetInserts()
    {
        auto clinic = query("select * from clinica", "clinica", "id");
        DataSource source(clinic.get());
        DBEdit name;
        name.bind(&source, "nome");
        QTest::keyClicks(&name, "Clinica Boa Saude");
        QCOMPARE(clinic->state(), DatasetState::Insert);
        clinic->post();
        QCOMPARE(m_folder->scalar("SELECT nome FROM clinica"), QString("Clinica Boa Saude"));
    }

    // setText() accepts the bad text, and the error comes only when post() converts it. The
    // dataset must stay in Insert, with the entry still open and no row stored.
    void badTextInAnEditFailsThePostAndWritesNothing()
    {
        auto consultations = query("select * from Consultas", "Consultas", "Numero");
        DataSource source(consultations.get());
        DBEdit patient;
        patient.bind(&source, "Cod_pac");
        // The insert comes before setText() because text set by the program is written only while
        // the dataset is being edited.
        consultations->insert();
        patient.setText("sete");
        QVERIFY_THROWS_EXCEPTION(ConvertError, consultations->post());
        QCOMPARE(consultations->state(), DatasetState::Insert);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Consultas"), QString("0"));
    }

    // Unlike the plain edit, a memo whose text is set by the program starts an edit by itself.
    void memoKeepsCrLfAndProgramChangesEdit()
    {
        m_folder->exec("INSERT INTO Consultas (Cod_pac, Prontuario) VALUES (1, 'a')");
        auto consultations = query("select * from Consultas", "Consultas", "Numero");
        DataSource source(consultations.get());
        DBMemo memo;
        memo.bind(&source, "Prontuario");
        QCOMPARE(memo.text(), QString("a"));
        // The blank line and the last space are there to catch trimming or a change of line ends:
        // the stored text must match to the character.
        memo.setText(memo.text() + "\r\nUso INT:\r\n\r\n ");
        QCOMPARE(consultations->state(), DatasetState::Edit);
        consultations->post();
        QCOMPARE(m_folder->scalar("SELECT Prontuario FROM Consultas"),
                 QString("a\r\nUso INT:\r\n\r\n "));
        QTest::keyClicks(&memo, "x");
        QCOMPARE(consultations->state(), DatasetState::Edit);
    }

    void radioGroupSelectsByValue()
    {
        // With two buttons the valid values are 0 and 1, so 2 matches neither and ana's row must
        // show no choice, index -1.
        m_folder->exec("UPDATE Usuarios SET nivel = 2 WHERE nome = 'ana'");
        auto users = query("select * from Usuarios order by cod", "Usuarios", "cod");
        DataSource source(users.get());
        DBRadioGroup level("Nível de acesso:", {"Usuario comum", "Administrador"});
        level.bind(&source, "nivel");
        // A second group on the same field, bound after the first, is never written back stale.
        DBRadioGroup other("Nível de acesso:", {"Usuario comum", "Administrador"});
        other.bind(&source, "nivel");
        QCOMPARE(level.itemIndex(), 1);
        users->next();
        QCOMPARE(level.itemIndex(), -1);
        // Both groups change the field before the post. Writing them back in the order they were
        // bound would store 0 and then 1; the last choice made, 0, must win.
        other.setItemIndex(1);
        level.setItemIndex(0);
        QCOMPARE(users->state(), DatasetState::Edit);
        users->post();
        QCOMPARE(m_folder->scalar("SELECT nivel FROM Usuarios WHERE nome = 'ana'"), QString("0"));
        // The other group must follow the field back from 1 to 0.
        QCOMPARE(other.itemIndex(), 0);
    }

    // The steps build on one another: each starts from the current row and the data that the one
    // before it left.
    void gridShowsEditsDeletesAndDraws()
    {
        // Sorting by nome puts Maria in row 0 and Pedro in row 1; the columns are 0 inscricao, 1
        // nome and 2 tel.
        auto patients = query("select inscricao, nome, tel from Pacientes order by nome",
                              "Pacientes", "inscricao");
        DataSource source(patients.get());
        DBGrid grid(&source);
        grid.resize(400, 200);
        QCOMPARE(grid.model()->columnCount(), 3);
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QString("nome"));
        QCOMPARE(grid.model()->rowCount(), 2);
        // Rows are as tall as the grid's font needs, also after the font changes.
        grid.setFont(QFont("Tahoma", 20));
        QCOMPARE(grid.rowHeight(0), QFontMetrics(grid.font()).height() + 6);
        // Choosing a row moves the dataset.
        grid.setCurrentIndex(grid.model()->index(1, 1));
        // columnField() takes a column and no row, so getting Pedro shows that the dataset moved
        // along with the grid.
        QCOMPARE(grid.columnField(1).asString(), QString("Pedro"));
        // An in-place edit is saved when the row changes.
        QVERIFY(grid.model()->setData(grid.model()->index(1, 2), "1111", Qt::EditRole));
        QCOMPARE(patients->state(), DatasetState::Edit);
        grid.setCurrentIndex(grid.model()->index(0, 1));
        QCOMPARE(m_folder->scalar("SELECT tel FROM Pacientes WHERE nome = 'Pedro'"),
                 QString("1111"));
        // The draw-cell callback runs for each painted cell, after the normal drawing.
        QStringList drawn;
        grid.setOnDrawColumnCell([&](const GridCell &cell) { drawn << cell.text; });
        grid.show();
        // A window that is not exposed may not paint. Once it is, repaint() draws before it
        // returns, so the list is filled when it is checked.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.viewport()->repaint();
        QVERIFY(drawn.contains("Maria") && drawn.contains("1111"));
        // Double-click runs the callback, even on an empty grid.
        int clicks = 0;
        grid.setOnDblClick([&] { ++clicks; });
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // Ctrl+Delete asks first; Cancel keeps the row.
        m_globals->dialogs().answerConfirmDelete(false);
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("2"));
        // The refusal counted for one question only; this one is accepted and the row goes.
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("1"));
        QCOMPARE(m_globals->dialogs().texts(Kind::ConfirmDelete).size(), 2);
        QCOMPARE(grid.model()->rowCount(), 1);
        // A read-only grid neither deletes nor starts an in-place edit.
        grid.setReadOnly(true);
        grid.setCurrentIndex(grid.model()->index(0, 1));
        QTest::keyClick(&grid, Qt::Key_X);
        // Qt's item views create an in-place editor as a child of the viewport, so finding no line
        // edit there means that no editing began.
        QVERIFY(!grid.viewport()->findChild<QLineEdit *>());
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        // The count is still 2: a read-only grid does not even ask.
        QCOMPARE(m_globals->dialogs().texts(Kind::ConfirmDelete).size(), 2);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("1"));
    }

    void gridColumnOfAClosedDatasetFails()
    {
        Dataset closed(m_connection.get(), "ADOQueryListPronts");
        DataSource source(&closed);
        DBGrid grid(&source);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, grid.columnField(1));
    }

    // The navigator is built with Insert and Post only, yet btnClick() must also carry out Last
    // and Delete.
    void navigatorCommands()
    {
        // Built by hand because query() would open it, and the first click needs a closed dataset.
        Dataset patients(m_connection.get(), "ADOTeste");
        patients.sql() << "select * from Pacientes order by inscricao";
        patients.setUpdateTable("Pacientes", "inscricao");
        DataSource source(&patients);
        DBNavigator navigator(&source, {NavigateButton::Insert, NavigateButton::Post});
        QList<NavigateButton> clicked;
        navigator.setOnClick([&](NavigateButton b) { clicked << b; });
        navigator.btnClick(NavigateButton::Post); // closed: nothing
        QVERIFY(clicked.isEmpty());
        patients.open();
        // With no edit under way Post throws, and the callback does not run for it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, navigator.btnClick(NavigateButton::Post));
        navigator.btnClick(NavigateButton::Last);
        QCOMPARE(patients.fieldByName("nome").asString(), QString("Pedro"));
        m_globals->dialogs().answerConfirmDelete(false);
        navigator.btnClick(NavigateButton::Delete);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("2"));
        navigator.setConfirmDelete(false);
        // With confirmation off the row goes at once, so the count of questions below stays at 1.
        navigator.btnClick(NavigateButton::Delete);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Pacientes"), QString("1"));
        QCOMPARE(m_globals->dialogs().texts(Kind::ConfirmDelete).size(), 1);
        // The cancelled Delete is reported like the one that went through; neither Post appears.
        QCOMPARE(clicked, (QList<NavigateButton>{NavigateButton::Last, NavigateButton::Delete,
                                                 NavigateButton::Delete}));
    }

    void lookupOffersTheListRows()
    {
        auto users = query("select * from Usuarios order by cod", "Usuarios", "cod");
        DataSource source(users.get());
        DBLookupComboBox combo;
        combo.setListSource(&source, "cod", "medico");
        QCOMPARE(combo.count(), 2);
        // Filling the list selects nothing, so the key stays empty until a choice is made.
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.keyValue(), QString());
        combo.setCurrentIndex(1);
        QCOMPARE(combo.currentText(), QString("Dra. Ana"));
        QCOMPARE(combo.keyValue(), QString("2"));

        // Closing the list keeps the choice; reopening shows its row again.
        users->close();
        QCOMPARE(combo.count(), 0);
        // The list is empty here, so the key must be held apart from it; that lets the row be
        // found again on reopening.
        QCOMPARE(combo.keyValue(), QString("2"));
        users->open();
        QCOMPARE(combo.currentText(), QString("Dra. Ana"));
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestDataControls)
#include "test_data_controls.moc"
