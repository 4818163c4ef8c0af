// Runs on a virtual X screen with a real window manager (openbox) started by the test: the keys
// are typed through the window system, as a receptionist types them, and the title bar's close
// box is the window manager's.
#include "consultation_window.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_memo.h"
#include "exam_window.h"
#include "patient_list_window.h"
#include "patient_picker.h"
#include "session.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "user_list_window.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {

// Picks the window under test in the data rows; openWindow() and cellOf() turn it into controls
// and values.
enum class Window { PatientList, PatientPicker, UserList };

/// A list window with the controls the keys reach.
struct ListWindow {
    // Owns the dialog, and with it the widgets that the pointers below refer to. It is empty when
    // openOnCell() could not activate the window.
    std::unique_ptr<QDialog> window;
    DBGrid *grid = nullptr;
    /// "PESQUISA"; none in the user list.
    QLineEdit *search = nullptr;
    /// "Atualizar" (or "Atualizar listagem") and the button that closes the window.
    QPushButton *refresh = nullptr;
    QPushButton *close = nullptr;
    /// The window a double-click opens, as the dialog layer records it.
    QString opens;
};

// Builds the window without showing it and gives its controls the names that the tests share,
// since each class numbers its buttons differently.
ListWindow openWindow(Window which)
{
    switch (which) {
    case Window::PatientList: {
        auto window = std::make_unique<TForm8>();
        // The window is moved in only afterwards. Braces are evaluated from left to right, so a
        // std::move in first place would leave the local pointer empty before DBGrid1 is read
        // through it.
        ListWindow list{nullptr,         window->DBGrid1, window->Edit1,
                        window->Button2, window->Button1, "clinora::TForm9"};
        list.window = std::move(window);
        return list;
    }
    case Window::PatientPicker: {
        auto window = std::make_unique<TForm10>();
        ListWindow list{nullptr,         window->DBGrid1, window->Edit1,
                        window->BitBtn1, window->Button1, "clinora::TForm11"};
        list.window = std::move(window);
        return list;
    }
    case Window::UserList: {
        auto window = std::make_unique<TForm4>();
        ListWindow list{nullptr,         window->DBGrid1, nullptr,
                        window->Button3, window->BitBtn1, "clinora::TForm5"};
        list.window = std::move(window);
        return list;
    }
    }
    // Reached only with a value outside the enumeration.
    return {};
}

// Blocks until the program ends. A program that cannot be started or that crashes gives a negative
// result and so counts as false, like a failing exit code.
bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// The decimal window id that xdotool and wmctrl accept. Asking for it creates the native window if
// there is none yet.
QString id(const QWidget &window)
{
    return QString::number(window.winId());
}

/// Keys pressed on the keyboard ("F2", "Return", "shift+Tab"), one after the other.
void pressKeys(const QStringList &keys)
{
    // A failure here marks the test as failed but returns only from this helper, so the caller
    // goes on to its next line.
    QVERIFY(run("xdotool", QStringList{"key", "--delay", "40"} + keys));
    // Qt handles no events while run() blocks, so the keys wait in the queue until this pause lets
    // the event loop deliver them.
    QTest::qWait(100);
}

/// Text typed on the keyboard.
void typeText(const QString &text)
{
    QVERIFY(run("xdotool", {"type", "--delay", "40", text}));
    QTest::qWait(100);
}

/// A click of the mouse's left button on a widget's middle, through the window system.
void clickOn(const QWidget *widget)
{
    // xdotool counts in pixels of the screen, which agree with Qt's global coordinates as long as
    // the display is not scaled. With --sync the click waits until the pointer has moved.
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    QVERIFY(run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                            "click", "1"}));
    QTest::qWait(100);
}

// Looks the column up by its title, so the tests do not depend on the order of the columns. Gives
// -1 when no title matches, and an index made from that is invalid.
int columnTitled(const DBGrid *grid, const QString &title)
{
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        if (grid->model()->headerData(column, Qt::Horizontal).toString() == title)
            return column;
    }
    return -1;
}

// The first row whose displayed text equals the given one exactly, or -1.
int rowShowing(const DBGrid *grid, int column, const QString &text)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->model()->index(row, column).data().toString() == text)
            return row;
    }
    return -1;
}

// Item views make their cell editors children of the viewport, so a line edit found there means
// that a cell is being edited; null means that none is.
QLineEdit *cellEditor(const DBGrid *grid)
{
    return grid->viewport()->findChild<QLineEdit *>();
}

// An open cell editor counts as inside. The grid is compared separately because isAncestorOf() is
// false for the widget itself, and without any focus the answer is false.
bool insideGrid(const DBGrid *grid)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == grid || grid->isAncestorOf(focus));
}

/// The cell of one value to change, in each window.
struct Cell {
    // The title of the column; together with oldValue it leads openOnCell() to the cell.
    const char *column;
    const char *oldValue;
    const char *newValue;
    // Query that reads the value back from the database. It picks the row by a column that the
    // test leaves alone, so it finds the row before and after the change.
    const char *stored;
};

Cell cellOf(Window window)
{
    if (window == Window::UserList)
        return {"nome", "ana", "anabela", "SELECT nome FROM Usuarios WHERE senha = ''"};
    // The patient list and the picker show the same table, so they share the cell: the telephone
    // of patient 3, Ana Souza.
    return {"tel", "1111-0000", "3333-4444", "SELECT tel FROM Pacientes WHERE inscricao = 3"};
}

} // namespace

// One window manager serves the whole run, while globals, data folder and data module are made
// anew for each test. The tests send real keys and then compare three things: the widgets, the
// dialogs recorded in m_globals and the rows in the database.
class TestKeyboard : public QObject {
    Q_OBJECT

    QProcess m_windowManager;
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    // Owns the data module; the global Dm2 only points to it.
    std::unique_ptr<TDm2> m_dm;
    // The patients as init() left them, compared later to show that a test wrote nothing.
    QStringList m_patients;

    /// Shows a window and gives it the focus, as a click on it would.
    static bool showActive(QWidget &window)
    {
        // The order matters: the window must be on the screen before the window manager can
        // activate it by its id, and Qt learns of the activation only through a later event. The
        // first step that fails gives false.
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        if (!run("xdotool", {"windowactivate", "--sync", id(window)}))
            return false;
        return QTest::qWaitForWindowActive(&window);
    }

    // Reads the database and not the grid, so a change that is typed but not yet posted does not
    // appear. A row looks like "3|Ana Souza|1111-0000|Unimed", and the fixed order makes two lists
    // comparable.
    QStringList storedPatients()
    {
        QStringList rows;
        QSqlQuery query(m_folder->database());
        query.exec("SELECT inscricao, nome, tel, plano FROM Pacientes ORDER BY inscricao");
        while (query.next()) {
            rows << QStringList{query.value(0).toString(), query.value(1).toString(),
                                query.value(2).toString(), query.value(3).toString()}
                        .join(u'|');
        }
        return rows;
    }

    // Shared rows for the tests that need nothing but the window. The user list is left out where
    // a test types into the search, which it lacks.
    static void addWindows(bool withUsers)
    {
        QTest::addColumn<Window>("window");
        QTest::newRow("patient list") << Window::PatientList;
        QTest::newRow("patient picker") << Window::PatientPicker;
        if (withUsers)
            QTest::newRow("user list") << Window::UserList;
    }

    /// Opens the window active, its grid's current cell on the value of cellOf().
    ListWindow openOnCell(Window which)
    {
        ListWindow list = openWindow(which);
        // The empty result has no window, which the callers check before they touch the grid.
        if (!showActive(*list.window))
            return {};
        const Cell cell = cellOf(which);
        const int column = columnTitled(list.grid, cell.column);
        // The current cell is set before the focus, so the first key already meets the cell under
        // test.
        list.grid->setCurrentIndex(
            list.grid->model()->index(rowShowing(list.grid, column, cell.oldValue), column));
        list.grid->setFocus(Qt::MouseFocusReason);
        return list;
    }

private slots:
    void initTestCase()
    {
        // Started without a session manager, which the virtual screen does not need.
        m_windowManager.start("openbox", {"--sm-disable"});
        QVERIFY(m_windowManager.waitForStarted());
        // A started process does not yet manage windows. wmctrl -m succeeds only once a window
        // manager answers, so it is asked again for up to ten seconds.
        QVERIFY(QTest::qWaitFor([] { return run("wmctrl", {"-m"}); }, 10000));
    }

    void cleanupTestCase()
    {
        m_windowManager.terminate();
        // Waits for the end, so that the QProcess is not destroyed while its program still runs.
        m_windowManager.waitForFinished();
    }

    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // The keys have gaps, so a row number taken for a key would show: row 0 is not patient 0.
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome, tel, plano) VALUES "
                       "(3, 'Ana Souza', '1111-0000', 'Unimed'), "
                       "(7, 'Bruno Lima', '2222-0000', 'Amil'), "
                       "(9, 'Marta Reis', '4444-0000', 'Amil')");
        m_folder->exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('ana', '', 0)");
        // Made after the rows are in place, and Dm2 is set before a test opens its first window.
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        m_patients = storedPatients();
    }

    void cleanup()
    {
        // The reverse of init(): the data module goes before the folder that holds its database.
        // The windows are locals of the tests and are gone by now.
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void aNameTypedAfterOpeningSearchesAndChangesNothing_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("searched");
        // Four rows for each of the two windows with a search box, each a text to type and the
        // keys that follow it.
        for (const auto &[name, window] : {std::pair{"patient list", Window::PatientList},
                                           std::pair{"patient picker", Window::PatientPicker}}) {
            QTest::addRow("%s, Ma Down", name) << window << QStringList{"Down"} << "Ma";
            QTest::addRow("%s, Ma Down Down", name)
                << window << QStringList{"Down", "Down"} << "Ma";
            QTest::addRow("%s, Bru Tab Down", name)
                << window << QStringList{"Tab", "Down"} << "Bru";
            QTest::addRow("%s, Ana Return", name) << window << QStringList{"Return"} << "Ana";
        }
    }
    void aNameTypedAfterOpeningSearchesAndChangesNothing()
    {
        QFETCH(Window, window);
        QFETCH(QStringList, keys);
        QFETCH(QString, searched);
        ListWindow list = openWindow(window);
        QVERIFY(showActive(*list.window));
        // Nothing was clicked, so the window itself must have put the focus in the search.
        QCOMPARE(QApplication::focusWidget(), list.search);

        typeText(searched);
        pressKeys(keys);

        QCOMPARE(list.search->text(), searched);
        // One patient is left for each text. "Ma" must leave Marta Reis alone, although Bruno Lima
        // has the same letters in small type at the end of the name.
        QCOMPARE(list.grid->model()->rowCount(), 1);
        // An open editor would mean that a key after the search had begun to change a cell.
        QVERIFY(!cellEditor(list.grid));
        QCOMPARE(storedPatients(), m_patients);
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{});
    }

    void printableKeysInTheGridGoToTheSearch_data() { addWindows(false); }
    void printableKeysInTheGridGoToTheSearch()
    {
        QFETCH(Window, window);
        ListWindow list = openOnCell(window);
        QVERIFY(list.window);

        // The current cell is an editable telephone. The whole "Bru" must arrive in the search, so
        // the first letter, which moves the focus, may not be lost or end in the cell.
        typeText("Bru");

        QCOMPARE(QApplication::focusWidget(), list.search);
        QCOMPARE(list.search->text(), QString("Bru"));
        QCOMPARE(list.grid->model()->rowCount(), 1);
        QVERIFY(!cellEditor(list.grid));
        QCOMPARE(storedPatients(), m_patients);
    }

    void tabLeavesTheGrid_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("editing");
        for (const auto &[name, window] : {std::pair{"patient list", Window::PatientList},
                                           std::pair{"patient picker", Window::PatientPicker},
                                           std::pair{"user list", Window::UserList}}) {
            // Both directions, each with and without an open editor: four rows for each window.
            for (const char *key : {"Tab", "shift+Tab"}) {
                QTest::addRow("%s, %s", name, key) << window << QString(key) << false;
                QTest::addRow("%s, %s in a cell editor", name, key)
                    << window << QString(key) << true;
            }
        }
    }
    void tabLeavesTheGrid()
    {
        QFETCH(Window, window);
        QFETCH(QString, key);
        QFETCH(bool, editing);
        ListWindow list = openOnCell(window);
        QVERIFY(list.window);
        const Cell cell = cellOf(window);
        // Taken before the key, so the same cell is read afterwards wherever the focus has gone.
        const QModelIndex index = list.grid->currentIndex();
        if (editing) {
            pressKeys({"F2"});
            QVERIFY(cellEditor(list.grid));
            // Typing must replace the old value: if it were added to it, the cell would read
            // 1111-00003333-4444 and the comparison below would fail.
            typeText(cell.newValue);
        }

        pressKeys({key});

        QVERIFY(!insideGrid(list.grid));
        QVERIFY(list.window->isAncestorOf(QApplication::focusWidget()));
        // Only Tab has a fixed target, the search. With shift+Tab, or in the user list, it is
        // enough that the focus is on another control of the window.
        if (key == "Tab" && list.search)
            QCOMPARE(QApplication::focusWidget(), list.search);
        QVERIFY(!cellEditor(list.grid));
        // What was typed stays in the row.
        QCOMPARE(index.data().toString(), QString(editing ? cell.newValue : cell.oldValue));
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{});
    }

    void enterOpensTheRow_data() { addWindows(true); }
    void enterOpensTheRow()
    {
        QFETCH(Window, window);
        ListWindow list = openOnCell(window);
        QVERIFY(list.window);

        pressKeys({"Return"});

        // Exactly one modal dialog, of the class this window opens for a row; no editor may open
        // instead.
        QCOMPARE(m_globals->dialogs().texts(Kind::Modal), QStringList{list.opens});
        QVERIFY(!cellEditor(list.grid));
        QCOMPARE(storedPatients(), m_patients);
    }

    void aTypedCellIsSavedWhenTheWindowClosesOrRefreshes_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("way");
        for (const auto &[name, window] : {std::pair{"patient list", Window::PatientList},
                                           std::pair{"patient picker", Window::PatientPicker},
                                           std::pair{"user list", Window::UserList}}) {
            for (const char *way : {"close button", "Esc", "title bar", "refresh"})
                QTest::addRow("%s, %s", name, way) << window << QString(way);
        }
    }
    void aTypedCellIsSavedWhenTheWindowClosesOrRefreshes()
    {
        QFETCH(Window, window);
        QFETCH(QString, way);
        ListWindow list = openOnCell(window);
        QVERIFY(list.window);
        const Cell cell = cellOf(window);

        pressKeys({"F2"});
        typeText(cell.newValue);
        // With an editor open, Return only ends the typing. It does not open the row as it does
        // without one, which the check for no dialogs at all confirms below.
        pressKeys({"Return"});
        QCOMPARE(list.grid->currentIndex().data().toString(), QString(cell.newValue));
        // Each way must lead to the same saving. wmctrl -c asks the window manager to close the
        // window politely, as its close box does, and does not kill it.
        if (way == "close button")
            clickOn(list.close);
        else if (way == "Esc")
            pressKeys({"Escape"});
        else if (way == "title bar")
            QVERIFY(run("wmctrl", {"-i", "-c", id(*list.window)}));
        else
            clickOn(list.refresh);

        const bool closes = way != "refresh";
        // When closing, this waits until the window is hidden; after a refresh it must be visible,
        // which holds at once. The dialog object itself lives on in list, so it can still be
        // asked.
        QVERIFY(QTest::qWaitFor([&] { return list.window->isVisible() != closes; }, 5000));
        QCOMPARE(m_folder->scalar(cell.stored), QString(cell.newValue));
        QCOMPARE(m_globals->dialogs().shown().size(), 0);
        if (!closes) {
            // A refresh may move rows, so the new value is searched for by its text and not at the
            // old index.
            const int column = columnTitled(list.grid, cell.column);
            QVERIFY(rowShowing(list.grid, column, cell.newValue) >= 0);
        }
    }

    void aRefusedPostKeepsTheWindowOpenWithTheTyping_data() { addWindows(true); }
    void aRefusedPostKeepsTheWindowOpenWithTheTyping()
    {
        QFETCH(Window, window);
        ListWindow list = openOnCell(window);
        QVERIFY(list.window);
        const Cell cell = cellOf(window);
        pressKeys({"F2"});
        typeText(cell.newValue);
        // The value is now in the grid but not yet posted, so the change made below by another
        // connection meets an open edit.
        pressKeys({"Return"});
        // Another workstation changes the same row meanwhile.
        const QString elsewhere = "outro";
        if (window == Window::UserList)
            m_folder->exec("UPDATE Usuarios SET nome = 'outro' WHERE senha = ''");
        else
            m_folder->exec("UPDATE Pacientes SET tel = 'outro' WHERE inscricao = 3");

        // Closing tries to post the row, which no longer matches what the window read. One error
        // must appear, the window and the typing must stay, and the other workstation's value must
        // not be overwritten.
        pressKeys({"Escape"});

        QCOMPARE(m_globals->dialogs().texts(Kind::Error).size(), 1);
        QVERIFY(list.window->isVisible());
        QCOMPARE(list.grid->currentIndex().data().toString(), QString(cell.newValue));
        QCOMPARE(m_folder->scalar(cell.stored), elsewhere);
    }

    void tabLeavesAMultiLineBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        for (const char *box : {"prescription", "anamnesis", "exam description"}) {
            for (const char *key : {"Tab", "shift+Tab"})
                QTest::addRow("%s, %s", box, key) << QString(box) << QString(key);
        }
    }
    void tabLeavesAMultiLineBox()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        // The session is filled before the window is built.
        Session() = {1, "admin", true};
        std::unique_ptr<QDialog> window;
        DBMemo *memo = nullptr;
        if (box == "exam description") {
            auto exam = std::make_unique<TForm14>(nullptr, 1, 0);
            // The plain pointer stays valid after the move, since only the ownership of the window
            // passes on and not the widget.
            memo = exam->DBMemo1;
            window = std::move(exam);
        } else {
            auto consultation = std::make_unique<TForm11>(nullptr, 3);
            memo = box == "prescription" ? consultation->DBMemo1 : consultation->DBMemo2;
            window = std::move(consultation);
        }
        QVERIFY(showActive(*window));
        memo->setFocus(Qt::MouseFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return memo->hasFocus(); }));

        typeText("Dipirona");
        pressKeys({key});
        // Typed to see where the focus went. The box must hold exactly "Dipirona", so neither a
        // tab character nor these letters may have reached it.
        typeText("Dor");

        QCOMPARE(memo->toPlainText(), QString("Dipirona"));
        QVERIFY(!memo->hasFocus());
        QVERIFY(window->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{});
    }

    void theConsultationSavesWithCtrlSAndPrintsWithCtrlP()
    {
        QImage logo(40, 30, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QVERIFY(logo.save(m_folder->file("logo.png")));
        // The file holds the picture's path on one line ended by a carriage return and a line
        // feed.
        m_folder->writeFile("logo.cfg", m_folder->file("logo.png").toUtf8() + "\r\n");
        // A prescription is printed only with its signer's name and council.
        m_folder->exec("UPDATE Usuarios SET medico = 'Ana Souza', crm = '123456', conselho = "
                       "'CRM', uf = 'SP' WHERE cod = 1");
        Session() = {1, "admin", true};
        // The second argument is the patient: the consultation saved below is found by Cod_pac =
        // 3.
        TForm11 window(nullptr, 3);
        // Named for screen readers, each button's hint its tooltip.
        const QList<QToolButton *> buttons{window.ToolButton1, window.ToolButton2,
                                           window.ToolButton3, window.ToolButton4,
                                           window.ToolButton5};
        QStringList names;
        for (const QToolButton *button : buttons) {
            names << button->accessibleName();
            QCOMPARE(button->accessibleDescription(), button->toolTip());
        }
        QCOMPARE(names, (QStringList{"Salvar", "Prontuários", "Anexar exames",
                                     "Imprimir receituário", "Encerrar consulta"}));
        QVERIFY(showActive(window));
        window.DBMemo1->setFocus(Qt::MouseFocusReason);
        typeText("Dipirona");

        pressKeys({"ctrl+s"});

        // A shortcut presses its button as a click does, which takes a moment.
        QVERIFY(QTest::qWaitFor([&] { return !window.DBEdit1->text().isEmpty(); }, 5000));
        // Read from the database, so the text has really been stored and does not merely stand in
        // the box.
        QCOMPARE(m_folder->scalar("SELECT Prontuario FROM Consultas WHERE Cod_pac = 3"),
                 QString("Dipirona"));

        pressKeys({"ctrl+p"});
        // Waits for the first modal dialog, which must then be the preview and the only one.
        QVERIFY(QTest::qWaitFor([&] { return !m_globals->dialogs().texts(Kind::Modal).isEmpty(); },
                                5000));

        QCOMPARE(m_globals->dialogs().texts(Kind::Modal),
                 QStringList{"clinora::ReportPreviewDialog"});
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{});
    }
};

// Widgets need a full QApplication, and with it a display.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
