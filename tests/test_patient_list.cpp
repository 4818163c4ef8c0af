/*
 * Drives the patient list window, TForm8, through its own widgets, with six patients stored before
 * each test. A test writes rows through m_folder, acts on the window by typing, clicking or
 * dblClick(), then reads the outcome from the grid's model, from grabbed pixels, or straight from
 * the database with m_folder->scalar(). Dialogs are scripted: handlers and answers are handed to
 * m_globals->dialogs() before the action that opens them, and the dialogs shown are checked
 * afterwards. The order of setting up matters, because the global Dm2 points into the fixture and
 * the window is built after it.
 */
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "patient_editor.h"
#include "patient_list_window.h"
#include "portuguese_names.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {

// Neither accents nor case count in this order: "Álvaro" stands between "Ajonas" and "Carlos", and
// "João" comes before "JOSÉ" because a precedes s. Sorting by character codes would put "JOSÉ"
// before "João" and "Álvaro" last.
const QStringList AllByName{"Ajonas Pereira", "Álvaro Dias", "Carlos Souza",
                            "João Silva",     "JOSÉ",        "Maria Lima"};

// Looks for one pixel of exactly 255, 0, 0. Blended pixels at the edges of letters do not count,
// so a match needs at least one fully covered pixel. An empty image gives false.
bool hasRed(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) == 255 && qGreen(pixel) == 0 && qBlue(pixel) == 0)
                return true;
        }
    }
    return false;
}

/// Key presses carrying each character, accented ones included.
void typeKeys(QWidget *widget, const QString &text)
{
    // The character travels as the event's text, which is what a line edit inserts, so an accented
    // letter needs no key code of its own. Each character is a separate press and release, and so
    // a separate change of the text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each of its data rows, so no
// test sees the rows or windows left by another.
class TestPatientList : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    // Owns the data module that the global Dm2 points to from init() on.
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<TForm8> m_form;

    // Asked of the grid on each call instead of being kept, so the helpers read whatever model the
    // grid has at that moment.
    QAbstractItemModel *model() const { return m_form->DBGrid1->model(); }

    // Reads column 1, the name, in the order of the rows shown, so both the sorting and the
    // narrowing by the search can be checked on the result.
    QStringList names() const
    {
        QStringList shown;
        for (int row = 0; row < model()->rowCount(); ++row)
            shown.append(model()->index(row, 1).data().toString());
        return shown;
    }

    // Gives -1 for a name that is not shown. A row's position changes with the search, so call
    // this after the search is set.
    int rowOf(const QString &name) const { return int(names().indexOf(name)); }

    // visualRect() gives viewport coordinates, so the viewport is grabbed and not the grid, whose
    // headers would shift the picture. The cell has to be in sight.
    QImage cellImage(int row, int column) const
    {
        DBGrid *grid = m_form->DBGrid1;
        const QRect cell = grid->visualRect(model()->index(row, column));
        return grid->viewport()->grab(cell).toImage();
    }

    // Reads the database and not the window, so a check on it tells what was really saved.
    QString patientName(int code)
    {
        return m_folder->scalar(
            QString("SELECT nome FROM Pacientes WHERE inscricao = %1").arg(code));
    }

    // Replaces the whole text in one change, so the list is filtered once, where typeKeys()
    // filters it letter by letter.
    void search(const QString &text) { m_form->Edit1->setText(text); }

    /// Types into a bound field as the user does, replacing what it shows.
    static void retype(DBEdit *edit, const QString &text)
    {
        // With the old text selected, the first key replaces it; otherwise the new text would be
        // added to the old.
        edit->selectAll();
        typeKeys(edit, text);
    }

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // The rows go in out of name order, so a sorted list shows that the window sorts. They
        // cover null and empty columns, accents, and codes that begin alike, 12 and 120.
        for (const char *row :
             {"(3, 'Ajonas Pereira', '9912-0000', 'Bradesco')", "(4, 'JOSÉ', NULL, NULL)",
              "(7, 'Maria Lima', '1234-5678', 'Particular')",
              "(12, 'João Silva', '3333-1111', 'Unimed')",
              "(120, 'Carlos Souza', '1200-0000', 'Amil')", "(5, 'Álvaro Dias', '7777-0000', '')"})
            m_folder->exec(QString("INSERT INTO Pacientes (inscricao, nome, tel, plano) VALUES ") +
                           row);
        m_dm = std::make_unique<TDm2>();
        // Set before the window is built and shown, so that code going through the global finds
        // the data module this test owns.
        Dm2 = m_dm.get();
        m_form = std::make_unique<TForm8>();
        m_form->show();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the window goes before the data module, and
        // that before the folder holding the data. Qt Test calls this after a failed test too.
        m_form.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void showsEveryPatientOrderedByName()
    {
        QCOMPARE(m_form->windowTitle(), QString("Pacientes"));
        QCOMPARE(m_form->size(), QSize(799, 427));
        QVERIFY(m_form->windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(m_form->Label2->text(), QString("Selecione um paciente para edição dos dados com "
                                                 "um duplo clique no registro que deseja "
                                                 "modificar."));
        QCOMPARE(m_form->Label1->text(), QString("PESQUISA:"));
        QVERIFY(m_form->Edit1->text().isEmpty());
        QVERIFY(m_form->Edit1->font().bold());
        QCOMPARE(m_form->BitBtn1->text(), QString("&Adicionar paciente"));
        QCOMPARE(m_form->BitBtn2->text(), QString("&Editar dados do paciente"));
        // isHidden() is true for a button hidden on purpose, not for one that is merely out of
        // sight with its window. The button still answers click(), as a later test relies on.
        QVERIFY(m_form->BitBtn2->isHidden());
        QCOMPARE(m_form->Button2->text(), QString("Atualizar"));
        QCOMPARE(m_form->Button1->text(), QString("&Fechar"));

        QStringList titles;
        for (int column = 0; column < model()->columnCount(); ++column)
            titles.append(model()->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(titles, (QStringList{"inscricao", "nome", "tel", "plano"}));
        QCOMPARE(names(), AllByName);
        // The code read in the row of a name shows that sorting moved whole rows and not only the
        // name column.
        QCOMPARE(model()->index(rowOf("Carlos Souza"), 0).data().toString(), QString("120"));
        QVERIFY(m_globals->dialogs().shown().isEmpty());
    }

    /// A larger window gives the grid the room: more rows in sight.
    void resizingGrowsTheList()
    {
        // The grid's starting size is taken once the window is on screen, so that the layout has
        // been applied and the comparison has a true base.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const QSize grid = m_form->DBGrid1->size();
        m_form->resize(1200, 900);
        QTRY_COMPARE(m_form->size(), QSize(1200, 900));
        // The window grows by 401 in width and 473 in height, from 799 by 427. Asking for more
        // than 350 and 400 leaves some slack, yet shows that nearly all the new room goes to the
        // grid.
        QTRY_VERIFY(m_form->DBGrid1->height() > grid.height() + 400);
        QVERIFY(m_form->DBGrid1->width() > grid.width() + 350);
    }

    void theSearchBoxLooksAsAPlainBox()
    {
        // A box of the application's own style beside it, on the same window.
        QLineEdit *box = m_form->Edit1;
        // A child of the same window, so both boxes inherit the same palette and style. The window
        // owns it and deletes it.
        auto *plain = new QLineEdit(m_form.get());
        plain->setFont(box->font());
        // Same size as the search box, placed its height plus 4 pixels higher so that the two do
        // not overlap.
        plain->setGeometry(box->geometry().translated(0, -box->height() - 4));
        plain->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Empty, with a text, and with the focus (the cursor shown, not blinking).
        QApplication::setCursorFlashTime(0);
        // Four cases: without and with the focus, each with an empty box and with "mar".
        for (const bool focused : {false, true}) {
            for (const QString &text : {QString(), QString("mar")}) {
                box->setText(text);
                plain->setText(text);
                if (focused)
                    box->setFocus();
                else
                    m_form->DBGrid1->setFocus();
                // Only one widget can hold the focus, so the search box is grabbed first and the
                // focus then passes to the plain box for its own picture.
                const QImage drawn = box->grab().toImage();
                if (focused)
                    plain->setFocus();
                const QImage expected = plain->grab().toImage();
                // Guards the comparison: if the focus had not been given, both boxes would be
                // drawn unfocused and match without testing the focused look.
                QCOMPARE(box->hasFocus() || plain->hasFocus(), focused);
                QVERIFY(drawn == expected);
            }
        }
    }

    // A search text matches the beginning of a word of the name or plan, of the code, or of the
    // telephone's digits. Each row gives the text and the names expected, in list order.
    void searchNarrowsTheList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("jo") << "jo" << QStringList{"João Silva", "JOSÉ"};
        QTest::newRow("JO") << "JO" << QStringList{"João Silva", "JOSÉ"};
        // Carlos Souza is found by his plan, "Amil". The "a" inside "Maria" or "Particular" does
        // not count, as it begins no word.
        QTest::newRow("á, accents ignored")
            << "á" << QStringList{"Ajonas Pereira", "Álvaro Dias", "Carlos Souza"};
        QTest::newRow("alv finds Álvaro") << "alv" << QStringList{"Álvaro Dias"};
        QTest::newRow("a last name") << "souza" << QStringList{"Carlos Souza"};
        // The stored "9912-0000" has a hyphen after the fourth digit; the search passes over it
        // and compares with 99120000.
        QTest::newRow("a telephone by its digits") << "99120" << QStringList{"Ajonas Pereira"};
        // Carlos matches by code 120 and telephone 1200-0000, João by code 12, and Maria by
        // telephone 1234-5678.
        QTest::newRow("12: codes and a telephone")
            << "12" << QStringList{"Carlos Souza", "João Silva", "Maria Lima"};
        QTest::newRow("plan") << "uni" << QStringList{"João Silva"};
        QTest::newRow("nothing") << "zz" << QStringList{};
        QTest::newRow("empty") << "" << AllByName;
    }
    void searchNarrowsTheList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);

        // Typed a letter at a time, each change refiltering the whole list.
        typeKeys(m_form->Edit1, text);

        QCOMPARE(m_form->Edit1->text(), text);
        QCOMPARE(names(), shown);
        // The dataset's count follows the search too: it gives the rows left, not the rows read.
        QCOMPARE(m_form->ADODataSet1->recordCount(), shown.size());
    }

    void marksOnlyTheMatchingCells_data()
    {
        QTest::addColumn<QString>("text");
        // For each row shown, the columns drawn with a red beginning.
        QTest::addColumn<QList<QList<int>>>("marked");
        // The outer list has one entry per row shown, in list order; the inner one holds the
        // numbers of the marked columns, 0 for the code to 3 for the plan.
        QTest::newRow("jo") << "jo" << QList<QList<int>>{{1}, {1}};
        // Carlos is marked in code and telephone, João in the code only, Maria in the telephone
        // only.
        QTest::newRow("12: codes and telephones") << "12" << QList<QList<int>>{{0, 2}, {0}, {2}};
        QTest::newRow("5: a code, not the telephones holding a 5") << "5" << QList<QList<int>>{{0}};
        // Builds six empty inner lists: six rows are expected, with no cell marked in them.
        QTest::newRow("empty") << "" << QList<QList<int>>(AllByName.size());
    }
    void marksOnlyTheMatchingCells()
    {
        QFETCH(QString, text);
        QFETCH(QList<QList<int>>, marked);

        search(text);

        // Checked before the loop, which walks the expected rows and would not notice further ones
        // in the grid.
        QCOMPARE(model()->rowCount(), marked.size());
        for (int row = 0; row < marked.size(); ++row) {
            for (int column = 0; column < 4; ++column) {
                // Compares both ways: a matching cell without red fails, and so does red in a cell
                // that does not match.
                QVERIFY2(hasRed(cellImage(row, column)) == marked[row].contains(column),
                         qPrintable(QString("row %1 column %2").arg(row).arg(column)));
            }
        }
    }

    void theSelectedCellIsMarkedToo()
    {
        search("12");
        const QModelIndex carlosCode = model()->index(rowOf("Carlos Souza"), 0);
        m_form->DBGrid1->setCurrentIndex(carlosCode);
        // Makes sure that the cell is drawn as selected, without which the colours checked below
        // would prove nothing.
        QVERIFY(m_form->DBGrid1->selectionModel()->isSelected(carlosCode));

        const QImage cell = cellImage(carlosCode.row(), 0);

        QVERIFY(hasRed(cell));
        // The "0" after the red "12" is drawn in the selection's text colour, as the row's other
        // cells are, so that it reads on the selection whatever the theme.
        const QColor selectionText = m_form->DBGrid1->palette().color(QPalette::HighlightedText);
        // Set by a pixel whose lightness is within 40 of the selection's text colour and whose red
        // exceeds its green by less than 40. The second condition keeps out the marked part: pure
        // red has a difference of 255.
        bool light = false;
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x)
                light =
                    light ||
                    (std::abs(cell.pixelColor(x, y).lightness() - selectionText.lightness()) < 40 &&
                     cell.pixelColor(x, y).red() - cell.pixelColor(x, y).green() < 40);
        }
        QVERIFY(light);
    }

    void clearingShowsEveryPatientUnmarked()
    {
        typeKeys(m_form->Edit1, "jo");
        QCOMPARE(names().size(), 2);

        m_form->Edit1->clear();

        QCOMPARE(names(), AllByName);
        // Takes the whole viewport instead of single cells, so a mark left in any visible row
        // would be found.
        QVERIFY(!hasRed(m_form->DBGrid1->viewport()->grab().toImage()));
    }

    void listsNamesInPortugueseAlphabeticalOrder()
    {
        // The patients from init() would mix with the names under test, so the table is emptied
        // first.
        m_folder->exec("DELETE FROM Pacientes");
        for (const QString &statement : storeNamesInPortugueseOrder())
            m_folder->exec(statement);

        // Rows written straight to the database do not reach the open list by themselves; this
        // button reads them.
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        QCOMPARE(names(), expectedNameOrder());
        QList<int> codes;
        for (int row = 0; row < model()->rowCount(); ++row)
            codes.append(model()->index(row, 0).data().toInt());
        QList<int> expectedCodes;
        for (const FiledName &filed : namesInPortugueseOrder())
            expectedCodes.append(filed.code);
        // The codes tell apart rows whose names read the same, which the comparison of names alone
        // could not do.
        QCOMPARE(codes, expectedCodes);
    }

    void columnsAreSizedForTheirFieldsAndCanBeDragged()
    {
        const QString longName = "Maria Aparecida dos Santos Lima";
        // Longer than the names stored by init(), so it is the one that tests the width of the
        // name column.
        m_folder->exec(QString("INSERT INTO Pacientes (nome) VALUES ('%1')").arg(longName));
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);
        DBGrid *grid = m_form->DBGrid1;
        const QFontMetrics metrics(grid->font());

        // The four columns fit in the grid, the name column the widest: a long name reads whole,
        // and no column lies out of sight.
        int total = 0;
        for (int column = 0; column < 4; ++column) {
            const QString title = model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(grid->columnWidth(column) > metrics.horizontalAdvance(title),
                     qPrintable(title));
            // No column may be wider than the name column, number 1.
            QVERIFY(grid->columnWidth(column) <= grid->columnWidth(1));
            total += grid->columnWidth(column);
        }
        // Only for the failure message, so that a failing run tells the actual widths.
        const QString widths = QString("%1+%2+%3+%4 in %5")
                                   .arg(grid->columnWidth(0))
                                   .arg(grid->columnWidth(1))
                                   .arg(grid->columnWidth(2))
                                   .arg(grid->columnWidth(3))
                                   .arg(grid->viewport()->width());
        QVERIFY2(total <= grid->viewport()->width(), qPrintable(widths));
        QVERIFY2(grid->columnWidth(1) > metrics.horizontalAdvance(longName) + 4,
                 qPrintable(widths));
        // None of the stored telephones is this long; the column needs room for the form with area
        // code and nine digits.
        QVERIFY(grid->columnWidth(2) > metrics.horizontalAdvance("(19) 99999-9999"));

        // A border the user drags stays where it was left, through "Atualizar" too.
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
        grid->horizontalHeader()->resizeSection(1, 150);
        // Reading the rows again must not size the columns again, or the width set by the user
        // would be lost.
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);
        QCOMPARE(grid->columnWidth(1), 150);
    }

    void closingKeepsTheSearchForTheNextShowing()
    {
        search("jo");
        // Closing only hides the window: the same object is shown again below, with its search box
        // as it was left.
        QTest::mouseClick(m_form->Button1, Qt::LeftButton);
        QVERIFY(!m_form->isVisible());
        // One new name matches "jo" and the other does not, so the list below shows both that the
        // rows were read again and that the search was applied to them.
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Joana Prado')");
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Pedro Alves')");

        m_form->show();

        QCOMPARE(m_form->Edit1->text(), QString("jo"));
        QCOMPARE(names(), (QStringList{"Joana Prado", "João Silva", "JOSÉ"}));
        // The shared query is not narrowed by the search: it holds the six patients from init()
        // and the two new ones.
        QCOMPARE(Dm2->ADOQuery4->recordCount(), 8);
    }

    void anEditedNameShowsWhenTheEditorCloses()
    {
        search("j");
        m_form->DBGrid1->setCurrentIndex(model()->index(rowOf("João Silva"), 1));
        // No patient has code -1, so this value would show that the handler never ran.
        int openedFor = -1;
        QString shownName;
        // The handler plays the user while the editor is open, so it is set before dblClick().
        // What the checks need is copied out here, because the editor is gone when dblClick()
        // returns.
        m_globals->dialogs().onModal([&](QDialog *dialog) {
            auto *editor = qobject_cast<TForm9 *>(dialog);
            openedFor = editor->PatientCode;
            shownName = editor->DBEdit3->text();
            editor->show();
            retype(editor->DBEdit3, "Pedro Silva");
            QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            return 0;
        });

        m_form->DBGrid1->dblClick();

        QCOMPARE(openedFor, 12);
        QCOMPARE(shownName, QString("João Silva"));
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        QCOMPARE(patientName(12), QString("Pedro Silva"));
        // An editor left behind as a child of the window would pile up with each opening.
        QVERIFY(m_form->findChildren<TForm9 *>().isEmpty());
        // The list is read again with the search kept: the new name no longer matches it.
        QCOMPARE(m_form->Edit1->text(), QString("j"));
        QCOMPARE(names(), QStringList{"JOSÉ"});
        search("");
        QVERIFY(names().contains("Pedro Silva"));
    }

    void theListKeepsTheRowsAsOpenedWhileAnotherWorkstationWrites()
    {
        // The writes come from a separate process with its own connection, so nothing in this
        // program learns of them. Each must end with exit code 0, or the checks below would pass
        // with nothing written.
        for (const char *statement :
             {"INSERT INTO Pacientes (nome) VALUES ('Beatriz Nunes')",
              "UPDATE Pacientes SET nome = 'Maria Lima Costa' WHERE inscricao = 7",
              "DELETE FROM Pacientes WHERE inscricao = 120"})
            QCOMPARE(QProcess::execute(DB_WRITER, {m_folder->path(), "exec", statement}), 0);

        QCOMPARE(names(), AllByName);
        // Filtering and clearing work on the rows already read, so the changes of the other
        // process stay unseen.
        search("a");
        search("");
        QCOMPARE(names(), AllByName);

        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        // Now all three writes show: Beatriz is added, Maria has her new name and Carlos is gone.
        QCOMPARE(names(), (QStringList{"Ajonas Pereira", "Álvaro Dias", "Beatriz Nunes",
                                       "João Silva", "JOSÉ", "Maria Lima Costa"}));
    }

    void theListIsReadUnderTheBusyCursor_data()
    {
        QTest::addColumn<bool>("byAtualizar");
        QTest::newRow("showing the window") << false;
        QTest::newRow("Atualizar") << true;
    }
    void theListIsReadUnderTheBusyCursor()
    {
        QFETCH(bool, byAtualizar);
        // init() has already shown the window, so it is hidden first for show() to read the list
        // again.
        if (!byAtualizar)
            m_form->hide();
        QList<Qt::CursorShape> whileReading;
        // Notes the cursor at the moments when the dataset reports a change of state while open.
        // With no override cursor it notes the arrow, which fails the check.
        const auto watch = connect(m_form->ADODataSet1, &Dataset::stateChanged, this, [&] {
            if (m_form->ADODataSet1->active()) {
                const QCursor *cursor = QGuiApplication::overrideCursor();
                whileReading.append(cursor ? cursor->shape() : Qt::ArrowCursor);
            }
        });

        if (byAtualizar)
            QTest::mouseClick(m_form->Button2, Qt::LeftButton);
        else
            m_form->show();
        // The handler refers to local variables of this function, while its context object, the
        // test itself, lives on; it must not run after the function ends.
        disconnect(watch);

        // A single entry also means that the dataset reported just one change while open, so the
        // list was not read twice.
        QCOMPARE(whileReading, QList<Qt::CursorShape>{Qt::WaitCursor});
        // Override cursors are stacked for the whole application, so one not taken back would
        // leave the busy cursor over all windows.
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(names(), AllByName);
    }

    void patientsAddedInARowAreFoundByTheSearchAtOnce()
    {
        search("Júlio do R");
        // Spaces at both ends and a run of spaces inside test how the name is tidied. Even the
        // untidy ones must match the search once they are stored.
        const QStringList typed{"  Júlio do Reis Albuquerque ", "Júlio do   Rego", "Júlio do Rio"};
        int next = 0;
        m_globals->dialogs().onModal([&](QDialog *dialog) {
            auto *editor = qobject_cast<TForm9 *>(dialog);
            editor->show();
            // Each opening takes the next name, so there must be no more openings than names.
            retype(editor->DBEdit3, typed[next++]);
            QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            return 0;
        });

        for (int added = 1; added <= 3; ++added) {
            QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton);
            // The search matches nobody at first, so the number of rows equals the number of
            // patients added so far.
            QCOMPARE(names().size(), added);
        }

        // Stored without the stray spaces, in their order, the last one added the current row.
        QCOMPARE(names(),
                 (QStringList{"Júlio do Rego", "Júlio do Reis Albuquerque", "Júlio do Rio"}));
        QCOMPARE(m_form->ADODataSet1->fieldByName("nome").asString(), QString("Júlio do Rio"));
        QCOMPARE(m_form->Edit1->text(), QString("Júlio do R"));
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{});
    }

    void addingOpensAnEmptyEditorAndLeavesTheList()
    {
        QString caption;
        // Starts at -1 because 0 is the code expected of an editor for a new patient.
        int code = -1;
        m_globals->dialogs().onModal([&](QDialog *dialog) {
            auto *editor = qobject_cast<TForm9 *>(dialog);
            caption = editor->windowTitle();
            code = editor->PatientCode;
            editor->show();
            retype(editor->DBEdit3, "Beatriz Nunes");
            QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            return 0;
        });

        QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton);

        // A modal window is recorded under its class name, so this shows that one editor opened
        // and nothing else did.
        QCOMPARE(m_globals->dialogs().texts(Kind::Modal), QStringList{"clinora::TForm9"});
        QCOMPARE(caption, QString("Adicionar Novo Paciente"));
        QCOMPARE(code, 0);
        QCOMPARE(m_folder->scalar("SELECT COUNT(*) FROM Pacientes WHERE nome = 'Beatriz Nunes'"),
                 QString("1"));
        // The list shows the patient just added, as its current row.
        QCOMPARE(names().size(), AllByName.size() + 1);
        QVERIFY(names().contains("Beatriz Nunes"));
        QCOMPARE(m_form->ADODataSet1->fieldByName("nome").asString(), QString("Beatriz Nunes"));
        QVERIFY(m_form->findChildren<TForm9 *>().isEmpty());
    }

    void doubleClickOnAnEmptyListOpensNoEditor()
    {
        // Matches no row, so there is no current patient and the code reads as an empty text,
        // which cannot be turned into a number.
        search("zz");

        m_form->DBGrid1->dblClick();
        // click() works on the hidden button and must fail the same way as the double click.
        m_form->BitBtn2->click();

        // Builds a list of two equal texts, one for each of the two attempts.
        QCOMPARE(m_globals->dialogs().texts(Kind::Error),
                 QStringList(2, "'' is not a valid integer value"));
        QVERIFY(m_globals->dialogs().texts(Kind::Modal).isEmpty());
    }

    void anEditorThatCannotReadThePatientDoesNotOpen()
    {
        // The list keeps the rows it has read, so there is still a current patient to open; it is
        // the editor's own reading that fails.
        m_folder->exec("ALTER TABLE Pacientes RENAME TO Antigos");

        m_form->DBGrid1->dblClick();

        QCOMPARE(m_globals->dialogs().texts(Kind::Error).size(), 1);
        QVERIFY(m_globals->dialogs()
                    .texts(Kind::Error)
                    .first()
                    .contains("Pacientes", Qt::CaseInsensitive));
        QVERIFY(m_globals->dialogs().texts(Kind::Modal).isEmpty());
    }

    void ctrlDeleteRemovesTheRowAfterConfirming()
    {
        const int maria = rowOf("Maria Lima");
        m_form->DBGrid1->setCurrentIndex(model()->index(maria, 1));
        // The answers are used up in this order: the first Ctrl+Delete is refused, the second
        // confirmed.
        m_globals->dialogs().answerConfirmDelete(false);
        m_globals->dialogs().answerConfirmDelete(true);

        QTest::keyClick(m_form->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(patientName(7), QString("Maria Lima"));
        QCOMPARE(names(), AllByName);

        // Pressed again without choosing the row anew, so this also needs the refusal to have left
        // Maria Lima as the current row.
        QTest::keyClick(m_form->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        // Two dialogs in all, both of them confirmations, so the deletion raised no error.
        QCOMPARE(m_globals->dialogs().shown().size(), 2);
        QCOMPARE(m_globals->dialogs().texts(Kind::ConfirmDelete).size(), 2);
        QCOMPARE(m_folder->scalar("SELECT COUNT(*) FROM Pacientes WHERE inscricao = 7"),
                 QString("0"));
        QVERIFY(!names().contains("Maria Lima"));
    }

    void aCellEditedInPlaceIsSavedWhenTheRowIsLeft()
    {
        const int maria = rowOf("Maria Lima");
        // The new telephone stays in the row being edited; the database keeps the old one until
        // the row is left.
        QVERIFY(model()->setData(model()->index(maria, 2), "2222-3333"));
        QCOMPARE(m_folder->scalar("SELECT tel FROM Pacientes WHERE inscricao = 7"),
                 QString("1234-5678"));

        // Maria Lima stands last in the list, so going to row 0 leaves her row and saves it.
        m_form->DBGrid1->setCurrentIndex(model()->index(0, 2));

        QCOMPARE(m_folder->scalar("SELECT tel FROM Pacientes WHERE inscricao = 7"),
                 QString("2222-3333"));
        QVERIFY(m_globals->dialogs().shown().isEmpty());
    }

    void aDatabaseErrorOnShowingStillOpensTheWindow()
    {
        // init() opened the window while the table was still there. Hiding it makes show() read
        // again, this time without the table.
        m_form->hide();
        m_folder->exec("ALTER TABLE Pacientes RENAME TO Antigos");

        m_form->show();

        QVERIFY(m_form->isVisible());
        QCOMPARE(m_globals->dialogs().texts(Kind::Error).size(), 1);
        // The list was not reopened after the shared query failed.
        QCOMPARE(names(), AllByName);
    }
};

// Supplies main() with the QApplication that widgets need. The .moc file is included because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestPatientList)
#include "test_patient_list.moc"
