/*
 * Tests the window where a patient is picked for a new consultation, TForm10, alone and beside the
 * patient list and the patient editor. init() stores four patients, builds the data module and
 * registers the picker, and most tests then open it with showSingleWindow(), which reads the list.
 * The tests type a search, save patients or double-click a row, and read the result through
 * column(), which sees the grid as narrowed. Patients added straight to the database appear only
 * after the picker is shown again or refreshed.
 */
#include "connection.h"
#include "consultation_window.h"
#include "current_patient.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "patient_editor.h"
#include "patient_list_window.h"
#include "patient_picker.h"
#include "rows_read.h"
#include "session.h"
#include "single_windows.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace clinora;

// The fixture is rebuilt for each test by init(). The helpers at the end of the class read the
// picker's grid through its model, so they give what is listed and not what is stored.
class TestPatientPicker : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // The codes go in as 12, 3, 40, 7, so a list running 3, 7, 12, 40 shows that the query's
        // order is at work and not the order of storing.
        addPatient(12, "Zélia Prado", "3333-0000", "Unimed");
        addPatient(3, "João Silva", "1234-5678", "");
        addPatient(40, "JOSÉ Santos", "", "Amil");
        addPatient(7, "Ajonas Lima", "9999-1111", "");
        Session() = {1, "admin", true};
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        m_picker = std::make_unique<TForm10>();
        // From here on showSingleWindow(SingleWindow::PatientPicker) shows this object. The
        // registry is handed a plain pointer, and m_picker stays the owner.
        registerSingleWindow(SingleWindow::PatientPicker, m_picker.get());
    }
    void cleanup()
    {
        // The reverse of init(): the picker goes first, while the data module and the folder are
        // still there.
        m_picker.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void windowAndControls()
    {
        QCOMPARE(m_picker->windowTitle(),
                 QString("Consulta - Seleção de paciente para nova consulta:"));
        QCOMPARE(m_picker->size(), QSize(831, 376));
        QCOMPARE(m_picker->Label1->text(),
                 QString("Selecione um paciente com um duplo clique para iniciar uma nova "
                         "consulta:"));
        QCOMPARE(m_picker->Label2->text(), QString("PESQUISA:"));
        QVERIFY(m_picker->Label2->font().bold());
        QCOMPARE(m_picker->Label2->font().pointSize(), 12);
        QVERIFY(!m_picker->Edit1->font().bold());
        QCOMPARE(m_picker->Edit1->font().pointSize(), 12);
        QCOMPARE(m_picker->BitBtn1->text(), QString("Atualizar listagem"));
        QCOMPARE(m_picker->Button1->text(), QString("Cancelar"));
        // The whole query is one line and sorts by code, where the patient list sorts by name.
        QCOMPARE(
            m_picker->ADODataSet1->sql().lines(),
            QStringList{"select inscricao, nome, tel, plano from Pacientes order by inscricao"});
    }

    void namesReadWholeInTheGrid()
    {
        const QString longName = "Maria Aparecida dos Santos Lima";
        // Stored before the picker is shown, so that the row is among those read on opening.
        addPatient(41, longName, "(19) 99999-9999", "Bradesco Saúde");
        showSingleWindow(SingleWindow::PatientPicker);
        // Widths are measured as the user sees them: after the pending layout has run.
        QCoreApplication::processEvents();
        const DBGrid *grid = m_picker->DBGrid1;
        const QFontMetrics metrics(grid->font());

        int total = 0;
        for (int column = 0; column < 4; ++column)
            total += grid->columnWidth(column);
        const QString widths = QString("%1+%2+%3+%4 in %5")
                                   .arg(grid->columnWidth(0))
                                   .arg(grid->columnWidth(1))
                                   .arg(grid->columnWidth(2))
                                   .arg(grid->columnWidth(3))
                                   .arg(grid->viewport()->width());
        QVERIFY2(total <= grid->viewport()->width(), qPrintable(widths));
        // Filled but for room kept for a scroll bar.
        QVERIFY2(total >= grid->viewport()->width() - 24, qPrintable(widths));
        // The 4 pixels stand for the space a cell needs around its text.
        QVERIFY(grid->columnWidth(1) > metrics.horizontalAdvance(longName) + 4);
        QVERIFY(grid->columnWidth(0) > metrics.horizontalAdvance("inscricao"));
        QVERIFY(grid->columnWidth(2) > metrics.horizontalAdvance("(19) 99999-9999"));
    }

    void listsInTheDatabaseOrderAndNarrowsAsTyped()
    {
        showSingleWindow(SingleWindow::PatientPicker);
        // The codes sort as numbers: as text, "12" would come before "3".
        QCOMPARE(column(0), (QStringList{"3", "7", "12", "40"}));
        QCOMPARE(titles(), (QStringList{"inscricao", "nome", "tel", "plano"}));

        QTest::keyClicks(m_picker->Edit1, "jo");
        // "Ajonas Lima" holds "jo" only inside a word, so it is left out.
        QCOMPARE(column(1), (QStringList{"João Silva", "JOSÉ Santos"}));

        m_picker->Edit1->setText("12");
        // João matches by his telephone, 1234-5678, and Zélia by her code, 12. They keep the order
        // of their codes, 3 and 12.
        QCOMPARE(column(1), (QStringList{"João Silva", "Zélia Prado"}));

        m_picker->Edit1->setText("jose"); // accents and case ignored
        QCOMPARE(column(1), QStringList{"JOSÉ Santos"});

        m_picker->Edit1->setText("prado"); // a last name
        QCOMPARE(column(1), QStringList{"Zélia Prado"});

        m_picker->Edit1->clear();
        QCOMPARE(column(0), (QStringList{"3", "7", "12", "40"}));
    }

    // The patient list's editor saves while the picker is open beside it.
    void anOpenPickerShowsThePatientsJustSaved()
    {
        showSingleWindow(SingleWindow::PatientPicker);
        m_picker->Edit1->setText("jo");
        {
            // Code 0 opens the editor for a new patient. The block ends its life before the
            // checks, as when the user has closed it.
            TForm9 editor(nullptr, 0);
            editor.show();
            QTest::keyClicks(editor.DBEdit3, "Joana Reis");
            editor.BitBtn1->click();
        }
        // The new patient comes last because the list goes by code and not by name, so her code is
        // above 40.
        QCOMPARE(column(1), (QStringList{"João Silva", "JOSÉ Santos", "Joana Reis"}));
        QCOMPARE(m_picker->ADODataSet1->fieldByName("nome").asString(), QString("Joana Reis"));
        {
            // Code 40 opens the editor on JOSÉ Santos, already in the list.
            TForm9 editor(nullptr, 40);
            editor.show();
            // The keys typed next replace the selected name instead of being added to it.
            editor.DBEdit3->selectAll();
            QTest::keyClicks(editor.DBEdit3, "Jose Santos Lima");
            editor.BitBtn1->click();
        }
        QCOMPARE(column(1), (QStringList{"João Silva", "Jose Santos Lima", "Joana Reis"}));
        // The patient just saved becomes the current row even when, as here, the row is not the
        // last one.
        QCOMPARE(m_picker->ADODataSet1->fieldByName("inscricao").asString(), QString("40"));
        QCOMPARE(m_picker->Edit1->text(), QString("jo"));
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error), QStringList{});
    }

    void takesTheRowsThatThePatientListReadWhileNothingChanged()
    {
        TForm8 list;
        list.show();
        QCOMPARE(list.ADODataSet1->recordCount(), 4);
        // Created after the patient list has read its rows, so it counts only what is read from
        // Pacientes from here on. A count of 0 means that the picker used the rows the list had
        // already read.
        RowsRead read(Dm2->ADOConnection1->database(), "Pacientes");
        showSingleWindow(SingleWindow::PatientPicker);
        // A server's snapshot also moves with what other databases of its cluster write, as the
        // test cluster's do meanwhile: there the rows are read again whenever it moved.
        if (!m_folder->onServer())
            QCOMPARE(read.count(), 0);
        // In its own order, searched as its own.
        QCOMPARE(column(0), (QStringList{"3", "7", "12", "40"}));
        QTest::keyClicks(m_picker->Edit1, "jo");
        QCOMPARE(column(1), (QStringList{"João Silva", "JOSÉ Santos"}));
        m_picker->Edit1->clear();

        // A change in one list is not seen in the other.
        Dataset *picked = m_picker->ADODataSet1;
        // The search was cleared above, so the first row is code 3, João Silva, whose telephone is
        // then looked up in the other list.
        picked->first();
        picked->edit();
        picked->fieldByName("tel").setAsString("0000-0000");
        picked->post();
        // The lists start from the same rows but each has its own copy: the change posted in the
        // picker leaves the old telephone here.
        QCOMPARE(listPhone(list, "João Silva"), QString("1234-5678"));

        // Written since, the register is read again.
        addPatient(5, "Bia Reis", "", "");
        // A fresh counter, started after the new patient is stored, so that only the refresh is
        // counted.
        RowsRead again(Dm2->ADOConnection1->database(), "Pacientes");
        m_picker->BitBtn1->click();
        QCOMPARE(column(0), (QStringList{"3", "5", "7", "12", "40"}));
        // All five rows are read, the four old ones and the new one, not just the row that was
        // added.
        QCOMPARE(again.count(), 5);
        // Refreshing the picker does not refresh the patient list, which still has the four rows
        // it opened with.
        QCOMPARE(list.ADODataSet1->recordCount(), 4);
        list.hide();
    }

    void matchedBeginningsAreDrawnRed()
    {
        showSingleWindow(SingleWindow::PatientPicker);
        QTest::keyClicks(m_picker->Edit1, "jo");

        QVERIFY(redPixels(0, 1) > 0); // "João Silva": "Jo" in red
        QCOMPARE(redPixels(0, 2), 0); // "1234-5678" does not match
        m_picker->Edit1->clear();
        // With the search cleared, row 0 is still João Silva, so the same name is now drawn
        // without red.
        QCOMPARE(redPixels(0, 1), 0);
    }

    void cancelAndRefreshReopenTheListKeepingTheSearch()
    {
        showSingleWindow(SingleWindow::PatientPicker);
        QTest::keyClicks(m_picker->Edit1, "jo");
        m_picker->Button1->click();
        QVERIFY(!m_picker->isVisible());
        // Stored while the picker is hidden; showing it again must read this row as well.
        addPatient(50, "Joana Dias", "", "");

        showSingleWindow(SingleWindow::PatientPicker);
        QCOMPARE(m_picker->Edit1->text(), QString("jo"));
        QCOMPARE(column(1), (QStringList{"João Silva", "JOSÉ Santos", "Joana Dias"}));

        addPatient(60, "Jorge Reis", "", "");
        // Does not match "jo", so the refresh below must read this row and still leave it out.
        addPatient(61, "Paulo Reis", "", "");
        // The open list has not read the two new patients yet, so the three names from before
        // remain.
        QCOMPARE(column(1).size(), 3);
        m_picker->BitBtn1->click();
        QCOMPARE(column(1), (QStringList{"João Silva", "JOSÉ Santos", "Joana Dias", "Jorge Reis"}));
    }

    void doubleClickStartsAConsultationForTheRow()
    {
        showSingleWindow(SingleWindow::PatientPicker);
        // One letter more than "jo" leaves out João, so the only row is JOSÉ Santos, code 40.
        QTest::keyClicks(m_picker->Edit1, "jos");
        int patientCode = -1;
        QString patientName;
        QWidget *owner = nullptr;
        // Runs while the consultation is open, so it has to be set before the double click. The
        // values are copied to locals because the window no longer exists when dblClick() returns.
        m_globals->dialogs().onModal([&](QDialog *window) {
            auto *consultation = qobject_cast<TForm11 *>(window);
            patientCode = consultation->patientCode();
            patientName = consultation->Edit1->text();
            owner = consultation->parentWidget();
            consultation->ToolButton5->click();
            return 0;
        });

        m_picker->DBGrid1->dblClick();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::TForm11"});
        QCOMPARE(patientCode, 40);
        QCOMPARE(patientName, QString("JOSÉ Santos"));
        QCOMPARE(owner, m_picker.get());
        // The code chosen stays recorded after the consultation window has closed.
        QCOMPARE(CurrentPatient().CurrentPatientCode, 40);
        // The consultation was a child of the picker; none may be left, or one more would stay
        // behind after each double click.
        QVERIFY(m_picker->findChildren<TForm11 *>().isEmpty());
        QCOMPARE(m_picker->Edit1->text(), QString("jos"));
        QCOMPARE(column(0), QStringList{"40"});
    }

    void doubleClickOnAnEmptyGridOpensNothing()
    {
        showSingleWindow(SingleWindow::PatientPicker);
        QTest::keyClicks(m_picker->Edit1, "xyz");

        m_picker->DBGrid1->dblClick();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error),
                 QStringList{"'' is not a valid integer value"});
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).isEmpty());
        // Still only browsing: the failed attempt did not begin a new consultation record.
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Browse);
    }

private:
    // An empty phone or plan is stored as an empty text, not as null. The three texts are put in
    // by a single arg() call, so a percent sign with a digit in one of them is not taken for a
    // place to fill.
    void addPatient(int code, const QString &name, const QString &phone, const QString &plan)
    {
        m_folder->exec(QString("INSERT INTO Pacientes (inscricao, nome, tel, plano) VALUES "
                               "(%1, '%2', '%3', '%4')")
                           .arg(code)
                           .arg(name, phone, plan));
    }

    // Walks the list's own dataset and so moves its current row, leaving it on the patient found.
    // The result is empty both for an unknown name and for a patient without a telephone.
    static QString listPhone(TForm8 &list, const QString &name)
    {
        Dataset *rows = list.ADODataSet1;
        for (rows->first(); !rows->eof(); rows->next()) {
            if (rows->fieldByName("nome").asString() == name)
                return rows->fieldByName("tel").asString();
        }
        return {};
    }

    // Values come in the order of the rows and only for those the search leaves. Column 0 is the
    // code and column 1 the name.
    QStringList column(int index) const
    {
        QStringList values;
        const QAbstractItemModel *model = m_picker->DBGrid1->model();
        for (int row = 0; row < model->rowCount(); ++row)
            values.append(model->index(row, index).data().toString());
        return values;
    }

    QStringList titles() const
    {
        QStringList names;
        const QAbstractItemModel *model = m_picker->DBGrid1->model();
        for (int section = 0; section < model->columnCount(); ++section)
            names.append(model->headerData(section, Qt::Horizontal).toString());
        return names;
    }

    /// Runs the grid's cell drawing for one cell on a white picture and counts pure red pixels.
    int redPixels(int row, int columnIndex) const
    {
        QImage picture(200, 20, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        const QString text = m_picker->DBGrid1->model()->index(row, columnIndex).data().toString();
        // Calls the grid's drawing handler directly, so the result does not depend on scrolling,
        // on the selection or on the window being painted.
        m_picker->DBGrid1->onDrawColumnCell()({&painter, picture.rect(), row, columnIndex, text,
                                               false, m_picker->DBGrid1->font(),
                                               m_picker->DBGrid1->palette()});
        // Painting is ended before the pixels are read, so that the picture is complete.
        painter.end();
        int red = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                red += picture.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        }
        return red;
    }

    // Members are destroyed in the reverse of this order, the picker first and the globals last,
    // which is the order cleanup() follows too.
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<TForm10> m_picker;
};

// Supplies main() with a QApplication. The .moc file must be included after the class, since
// Q_OBJECT is used in a source file.
QTEST_MAIN(TestPatientPicker)
#include "test_patient_picker.moc"
