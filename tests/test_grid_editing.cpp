/*
 * Drives the grids of the patient list, the patient picker and the user list with simulated clicks
 * and keys, then checks the database, the grid and the dialogs shown. The editing tests take one
 * path: click a cell, type into its editor, commit with a key, let the event loop run, then click
 * another row, which posts the edit to the database. Cells are found by column title and shown
 * text, not by fixed positions. init() builds the data and the data module before a test opens its
 * window, and the window, local to the test, is gone before cleanup() takes them down.
 */
#include "data_module.h"
#include "dataset.h"
#include "db_grid.h"
#include "patient_list_window.h"
#include "patient_picker.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "user_list_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

enum class Window { PatientList, PatientPicker, UserList };

/// The list windows whose grids edit cells in place.
struct ListWindow {
    // Owns the window. The grid beside it is only borrowed from the window and must not be used
    // after it is destroyed.
    std::unique_ptr<QWidget> window;
    DBGrid *grid;
};

ListWindow openWindow(Window which)
{
    switch (which) {
    case Window::PatientList: {
        auto window = std::make_unique<TForm8>();
        // Read before the move below, which leaves the local window pointer null.
        DBGrid *grid = window->DBGrid1;
        return {std::move(window), grid};
    }
    case Window::PatientPicker: {
        auto window = std::make_unique<TForm10>();
        DBGrid *grid = window->DBGrid1;
        return {std::move(window), grid};
    }
    case Window::UserList: {
        auto window = std::make_unique<TForm4>();
        DBGrid *grid = window->DBGrid1;
        return {std::move(window), grid};
    }
    }
    // Reached only with a value outside the enumeration; both pointers are then null.
    return {};
}

/// The column of a grid titled with this name.
int columnTitled(const DBGrid *grid, const QString &title)
{
    // Titles are compared exactly, case included. The first match wins, and -1 means that no
    // column has the title.
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        if (grid->model()->headerData(column, Qt::Horizontal).toString() == title)
            return column;
    }
    return -1;
}

/// The row of a grid showing this text in a column.
int rowShowing(const DBGrid *grid, int column, const QString &text)
{
    // With equal texts in several rows the first one is returned, so a test should look for a
    // value that is unique in its column.
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->model()->index(row, column).data().toString() == text)
            return row;
    }
    return -1;
}

void clickCell(DBGrid *grid, int row, int column)
{
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // grid, whose headers would shift the point. The cell has to be in view.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

/// The cell editor the grid has open, if any.
QLineEdit *cellEditor(const DBGrid *grid)
{
    // Item views make their editors children of the viewport. The result is null when no editor is
    // open.
    return grid->viewport()->findChild<QLineEdit *>();
}

/// Types into the current cell as a user does: F2 opens the cell editor, holding the cell's
/// text chosen, and the text typed replaces it.
void typeIntoCell(DBGrid *grid, const QString &text)
{
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit *editor = cellEditor(grid);
    QVERIFY(editor);
    // Goes to the editor rather than the grid. The text is left uncommitted: the caller sends
    // Return or Tab to commit it.
    QTest::keyClicks(editor, text);
}

} // namespace

class TestGridEditing : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    // Holds the database that the tests fill with exec() and read back with scalar().
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // Two patients, so that there is another row to click when one is left. The numbers 3 and
        // 7 are what the queries below look them up by, since names and phones change.
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome, tel, plano) VALUES "
                       "(3, 'Ana Souza', '1111-0000', 'Unimed'), "
                       "(7, 'Bruno Lima', '2222-0000', 'Amil')");
        // Level 0 leaves admin as the only administrator, which the tests on the last
        // administrator depend on.
        m_folder->exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('ana', '', 0)");
        m_dm = std::make_unique<TDm2>();
        // Only borrowed: m_dm keeps the ownership.
        Dm2 = m_dm.get();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the data module goes before the folder with
        // its data, and the globals last.
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void aCellCommittedByKeyIsSavedWhenTheRowIsLeft_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("oldValue");
        QTest::addColumn<QString>("newValue");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("key");
        const QString patientTel = "SELECT tel FROM Pacientes WHERE inscricao = 3";
        // Finds the user by a column other than nome, since nome is what the test changes.
        const QString userName = "SELECT nome FROM Usuarios WHERE senha = ''";
        const struct {
            const char *name;
            Window window;
            const char *column;
            const char *oldValue;
            const char *newValue;
            QString stored;
        } windows[] = {
            {"patient list", Window::PatientList, "tel", "1111-0000", "3333-4444", patientTel},
            {"patient picker", Window::PatientPicker, "tel", "1111-0000", "5555-6666", patientTel},
            {"user list", Window::UserList, "nome", "ana", "anabela", userName},
        };
        for (const auto &w : windows) {
            // Three windows by two keys make six rows, named like "patient list, Tab". The keys
            // are cast to int to match the type of the "key" column, and the test casts them back.
            for (const auto &[keyName, key] :
                 {std::pair{"Enter", int(Qt::Key_Return)}, std::pair{"Tab", int(Qt::Key_Tab)}}) {
                QTest::addRow("%s, %s", w.name, keyName)
                    << w.window << QString(w.column) << QString(w.oldValue) << QString(w.newValue)
                    << w.stored << key;
            }
        }
    }
    void aCellCommittedByKeyIsSavedWhenTheRowIsLeft()
    {
        QFETCH(Window, window);
        QFETCH(QString, column);
        QFETCH(QString, oldValue);
        QFETCH(QString, newValue);
        QFETCH(QString, stored);
        QFETCH(int, key);
        // Qt's item views warn with this word when told to close an editor that is not theirs,
        // which would otherwise pass unnoticed.
        QTest::failOnWarning(QRegularExpression("closeEditor"));
        ListWindow list = openWindow(window);
        list.window->show();
        DBGrid *grid = list.grid;
        const int cellColumn = columnTitled(grid, column);
        const int row = rowShowing(grid, cellColumn, oldValue);
        QVERIFY(row >= 0);

        clickCell(grid, row, cellColumn);
        typeIntoCell(grid, newValue);
        QTest::keyClick(cellEditor(grid), Qt::Key(key));
        // Enter commits once the editor has handled the key, as the event loop goes on.
        QCoreApplication::processEvents();

        QCOMPARE(m_globals->dialogs().shown().size(), 0);
        QCOMPARE(grid->model()->index(row, cellColumn).data().toString(), newValue);
        // Committing a cell changes only the row being edited: the grid already shows 3333-4444
        // while the database still holds 1111-0000.
        QCOMPARE(m_folder->scalar(stored), oldValue);

        // Leaving the row posts it.
        clickCell(grid, row == 0 ? 1 : 0, cellColumn);

        // Only now is the new value in the database, and neither step has shown a dialog.
        QCOMPARE(m_folder->scalar(stored), newValue);
        QCOMPARE(m_globals->dialogs().shown().size(), 0);
    }

    void theCellEditorTakesAtMostTheColumnsLength_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("oldValue");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("stored");
        QTest::newRow("patient plano")
            << Window::PatientList << "plano"
            << "Unimed" << 50 << "SELECT plano FROM Pacientes WHERE inscricao = 3";
        QTest::newRow("patient tel")
            << Window::PatientPicker << "tel"
            << "1111-0000" << 30 << "SELECT tel FROM Pacientes WHERE inscricao = 3";
        QTest::newRow("user login") << Window::UserList << "nome"
                                    << "ana" << 50 << "SELECT nome FROM Usuarios WHERE senha = ''";
    }
    void theCellEditorTakesAtMostTheColumnsLength()
    {
        QFETCH(Window, window);
        QFETCH(QString, column);
        QFETCH(QString, oldValue);
        QFETCH(int, length);
        QFETCH(QString, stored);
        ListWindow list = openWindow(window);
        list.window->show();
        DBGrid *grid = list.grid;
        const int cellColumn = columnTitled(grid, column);
        const int row = rowShowing(grid, cellColumn, oldValue);
        QVERIFY(row >= 0);
        // Longer than both limits tested, 50 and 30, so the text has to be cut in every row.
        const QString typed = QString("x").repeated(80);

        clickCell(grid, row, cellColumn);
        typeIntoCell(grid, typed);
        // Checked before the commit: the editor itself stops taking characters, so for tel it
        // holds 30 of the 80 typed.
        QCOMPARE(cellEditor(grid)->text(), typed.left(length));
        QTest::keyClick(cellEditor(grid), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Row 0 is left for row 1, and another row for row 0, so the list needs at least two rows.
        clickCell(grid, row == 0 ? 1 : 0, cellColumn);

        QCOMPARE(m_folder->scalar(stored), typed.left(length));
        QCOMPARE(m_globals->dialogs().shown().size(), 0);
    }

    // An empty refusal means that the edit is accepted. The stored column is what the database and
    // the grid must hold afterwards: the old value after a refusal, the new one otherwise.
    void aUserCellFollowsTheEditorsRules_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("stored");
        const QString badLevel = "O nível deve ser 0 (usuário comum) ou 1 (administrador).";
        QTest::newRow("a level that is no number") << "ana"
                                                   << "nivel"
                                                   << "abc" << badLevel << "0";
        QTest::newRow("a level the program does not know") << "ana"
                                                           << "nivel"
                                                           << "2" << badLevel << "0";
        QTest::newRow("the last administrator made an ordinary user")
            << "admin"
            << "nivel"
            << "0"
            << "Não é possível tirar o nível de administrador do último administrador do sistema."
            << "1";
        // The login has to be compared without its outer spaces and without regard to case, or "
        // ADMIN " would pass as different from "admin".
        QTest::newRow("another user's login, in capitals and with spaces")
            << "ana"
            << "nome"
            << " ADMIN "
            << "Já existe um usuário com este login."
            << "ana";
        QTest::newRow("a new administrator") << "ana"
                                             << "nivel"
                                             << "1"
                                             << ""
                                             << "1";
        // Outer spaces go and inner runs shrink to one: "  ana   lima " becomes "ana lima".
        QTest::newRow("a login of its own, its stray spaces taken out") << "ana"
                                                                        << "nome"
                                                                        << "  ana   lima "
                                                                        << ""
                                                                        << "ana lima";
    }
    void aUserCellFollowsTheEditorsRules()
    {
        QFETCH(QString, login);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        // Fetched before the edit, because the login may be what changes. The code still finds the
        // user afterwards.
        const QString code =
            m_folder->scalar("SELECT cod FROM Usuarios WHERE nome = '" + login + "'");
        ListWindow list = openWindow(Window::UserList);
        list.window->show();
        DBGrid *grid = list.grid;
        const int cellColumn = columnTitled(grid, column);
        // The row is found by login even when the cell to edit is in another column such as nivel,
        // where values may repeat.
        const int row = rowShowing(grid, columnTitled(grid, "nome"), login);
        QVERIFY(row >= 0);

        clickCell(grid, row, cellColumn);
        typeIntoCell(grid, typed);
        QTest::keyClick(cellEditor(grid), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Leaving the row posts what it holds.
        clickCell(grid, row == 0 ? 1 : 0, cellColumn);

        // The whole list is compared, so a refusal must warn exactly once over both the commit and
        // the leaving of the row, and an accepted edit not at all.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Warning),
                 refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error), QStringList{});
        QCOMPARE(m_folder->scalar("SELECT " + column + " FROM Usuarios WHERE cod = " + code),
                 stored);
        // After a refusal the grid must show the old value again too, not the text that was typed.
        QCOMPARE(grid->model()->index(row, cellColumn).data().toString(), stored);
    }

    void aPatientCellIsStoredWithoutStraySpaces()
    {
        ListWindow list = openWindow(Window::PatientList);
        list.window->show();
        DBGrid *grid = list.grid;
        const int cellColumn = columnTitled(grid, "nome");
        const int row = rowShowing(grid, cellColumn, "Bruno Lima");

        clickCell(grid, row, cellColumn);
        typeIntoCell(grid, "  Julio do   Reis Albuquerque ");
        QTest::keyClick(cellEditor(grid), Qt::Key_Return);
        QCoreApplication::processEvents();
        clickCell(grid, row == 0 ? 1 : 0, cellColumn);

        // Looked up by number, as the name is what changed: the two leading spaces and the
        // trailing one are gone, and the three before "Reis" are one.
        QCOMPARE(m_folder->scalar("SELECT nome FROM Pacientes WHERE inscricao = 7"),
                 QString("Julio do Reis Albuquerque"));
    }

    void ctrlDeleteKeepsRowsThatMustStay_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("count");
        // The counts in the message come from the test's data: one consultation is inserted for
        // patient 3, and no exam.
        const QString withRecords = "Este paciente não pode ser removido: há 1 consulta(s) e 0 "
                                    "exame(s) registrados para ele.";
        const QString patientCount = "SELECT count(*) FROM Pacientes WHERE inscricao = 3";
        QTest::newRow("patient list, patient with a consultation")
            << Window::PatientList << "nome"
            << "Ana Souza" << withRecords << patientCount;
        QTest::newRow("patient picker, patient with a consultation")
            << Window::PatientPicker << "nome"
            << "Ana Souza" << withRecords << patientCount;
        // The query counts administrators rather than naming one, so the result 1 shows that the
        // only one is still there.
        QTest::newRow("user list, last administrator")
            << Window::UserList << "nome"
            << "admin"
            << "Não é possível remover o último administrador do sistema."
            << "SELECT count(*) FROM Usuarios WHERE nivel = 1";
    }
    void ctrlDeleteKeepsRowsThatMustStay()
    {
        QFETCH(Window, window);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QFETCH(QString, count);
        // Added before the window opens, and for the user list as well, where it plays no part.
        m_folder->exec(
            "INSERT INTO Consultas (Data, Cod_med, Cod_pac) VALUES ('2016-02-13', 1, 3)");
        ListWindow list = openWindow(window);
        list.window->show();
        DBGrid *grid = list.grid;
        const int cellColumn = columnTitled(grid, column);
        const int row = rowShowing(grid, cellColumn, value);
        QVERIFY(row >= 0);

        clickCell(grid, row, cellColumn);
        // Sent to the grid with no cell editor open, so that the key acts on the row and not on
        // text.
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Warning), QStringList{refusal});
        // The refusal comes instead of the question: the user is not asked to confirm a deletion
        // that cannot be done.
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::ConfirmDelete).isEmpty());
        QCOMPARE(m_folder->scalar(count), QString("1"));
        // The row must also stay in the grid, at the same place.
        QCOMPARE(rowShowing(grid, cellColumn, value), row);
    }
};

// The tests open widgets, so they need the QApplication that this macro creates.
QTEST_MAIN(TestGridEditing)
#include "test_grid_editing.moc"
