/*
 * Drives the patient picker, the modal consultation window and the records viewer together over a
 * test database. Both tests insert their rows, set Session and Dm2, build the windows and register
 * them so that showSingleWindow() can reach them. A ScriptedDialogs handler acts as the user
 * inside the consultation, because it has to work while the double click on the picker's grid is
 * still in progress. The first test follows the typed text into the database and the viewer, the
 * second checks mouse input to the viewer during a modal consultation.
 */
#include "clock.h"
#include "consultation_window.h"
#include "current_patient.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_memo.h"
#include "db_navigator.h"
#include "patient_picker.h"
#include "records_viewer.h"
#include "session.h"
#include "single_windows.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace clinora;

// A whole consultation: the patient is found in the picker, the consultation is typed and saved,
// and it is read back in the records viewer.
class TestConsultationFlow : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    void pickTypeSaveAndReadBack()
    {
        // The fixed clock is what makes the stored 2016-02-13 and 14:05:00, and the viewer's
        // 13/02/2016 and 14:05, predictable.
        setClock([] { return QDateTime(QDate(2016, 2, 13), QTime(14, 5)); });
        TestDataFolder folder;
        folder.exec("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('dra.ana', 1, "
                    "'Dra. Ana Souza')");
        folder.exec("INSERT INTO Pacientes (nome, tel) VALUES ('Pedro Alves', '1111')");
        folder.exec("INSERT INTO Pacientes (nome, tel) VALUES ('Maria da Silva', '2222')");
        folder.exec("INSERT INTO Pacientes (nome, tel) VALUES ('Mariana Costa', '3333')");
        // The 2 is the code expected in Cod_med below, and the viewer resolves it to the name of
        // the doctor inserted above.
        Session() = {2, "dra.ana", true};
        ScriptedDialogs dialogs;
        TDm2 dm;
        // Dm2 points at a local, so it is set before the windows are built. Locals are destroyed
        // in reverse order, so the windows go before the data module and the folder.
        Dm2 = &dm;
        TForm10 picker;
        TForm13 viewer;
        registerSingleWindow(SingleWindow::PatientPicker, &picker);
        registerSingleWindow(SingleWindow::RecordsViewer, &viewer);

        showSingleWindow(SingleWindow::PatientPicker);
        // The trailing space matters: "maria " matches Maria da Silva but not Mariana Costa, which
        // leaves one row.
        QTest::keyClicks(picker.Edit1, "maria ");
        QCOMPARE(picker.DBGrid1->model()->rowCount(), 1);

        QString number;
        // This runs in place of the window's own modal loop, so the clicks are made directly and
        // the returned 0 stands as the dialog result.
        dialogs.onModal([&](QDialog *window) {
            auto *consultation = qobject_cast<TForm11 *>(window);
            QTest::keyClicks(consultation->DBMemo1, "Amoxicilina 500 mg");
            // Button1 puts the "Uso INT:" heading between the two typed lines; the expected
            // prescription below shows the exact line ends and the space before the second one.
            consultation->Button1->click();
            QTest::keyClicks(consultation->DBMemo1, "1 comprimido de 8/8h");
            QTest::keyClicks(consultation->DBMemo2, "Dor de garganta");
            consultation->ToolButton1->click();
            // The number is read after the ToolButton1 click and kept, to be matched with the
            // stored row and the viewer.
            number = consultation->DBEdit1->text();
            consultation->ToolButton2->click();
            consultation->ToolButton5->click();
            return 0;
        });
        picker.DBGrid1->dblClick();

        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Modal), QStringList{"clinora::TForm11"});
        QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Question).isEmpty());
        QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
        QVERIFY(!number.isEmpty());
        const QString prescription = "Amoxicilina 500 mg\r\nUso INT:\r\n\r\n 1 comprimido de 8/8h";
        // Joining the columns checks the row in one comparison, and a NULL in one of them would
        // make the whole result NULL. Maria was inserted second, hence patient 2.
        QCOMPARE(folder.scalar("SELECT Numero || '|' || Cod_pac || '|' || Cod_med || '|' || Data "
                               "|| '|' || Hora || '|' || Anamnese FROM Consultas"),
                 number + "|2|2|2016-02-13|14:05:00|Dor de garganta");
        QCOMPARE(folder.scalar("SELECT Prontuario FROM Consultas"), prescription);

        QVERIFY(viewer.isVisible());
        QCOMPARE(viewer.DBEdit1->text(), number);
        QCOMPARE(viewer.Edit1->text(), QString("Maria da Silva"));
        QCOMPARE(viewer.NomeMedico->text(), QString("Dra. Ana Souza"));
        QCOMPARE(viewer.DBEdit4->text(), QString("13/02/2016"));
        QCOMPARE(viewer.DBEdit5->text(), QString("14:05"));
        QCOMPARE(viewer.DBMemo1->text(), prescription);
        QCOMPARE(viewer.DBMemo2->text(), QString("Dor de garganta"));

        // The picker is ready for the next patient, with its search as it was.
        QVERIFY(picker.isVisible());
        QCOMPARE(picker.Edit1->text(), QString("maria "));
        QCOMPARE(Dm2->ADOConsulta->state(), DatasetState::Browse);
    }

    void viewerBesideTheModalConsultationTakesInput()
    {
        TestDataFolder folder;
        folder.exec("INSERT INTO Pacientes (nome) VALUES ('Maria da Silva')");
        folder.exec("INSERT INTO Consultas (Cod_pac, Cod_med, Prontuario) VALUES (1, 1, 'a')");
        folder.exec("INSERT INTO Consultas (Cod_pac, Cod_med, Prontuario) VALUES (1, 1, 'b')");
        Session() = {1, "admin", true};
        ScriptedDialogs dialogs;
        TDm2 dm;
        Dm2 = &dm;
        // Owned as the program owns them: the single windows by the main window.
        QWidget mainWindow;
        mainWindow.show();
        TForm10 picker(&mainWindow);
        TForm13 viewer(&mainWindow);
        registerSingleWindow(SingleWindow::PatientPicker, &picker);
        registerSingleWindow(SingleWindow::RecordsViewer, &viewer);
        showSingleWindow(SingleWindow::PatientPicker);

        // Each consultation opens the saved records and steps through them by mouse while it
        // waits modally; the viewer stays open from the first consultation into the second.
        QList<NavigateButton> presses{NavigateButton::Next, NavigateButton::Prior};
        QStringList shown;
        dialogs.onModal([&](QDialog *window) {
            auto *consultation = qobject_cast<TForm11 *>(window);
            // exec() blocks, so the steps are queued first and run once its event loop starts.
            // Passing the consultation as context drops them if it is destroyed earlier.
            QTimer::singleShot(0, consultation, [&, consultation] {
                consultation->ToolButton2->click();
                QToolButton *button = viewer.DBNavigator1->button(presses.takeFirst());
                // The click goes to the native window, not to the button, so it passes through
                // Qt's check for windows blocked by a modal one. Hence the button's centre is
                // mapped to window coordinates.
                QTest::mouseClick(viewer.windowHandle(), Qt::LeftButton, {},
                                  button->mapTo(&viewer, button->rect().center()));
                shown.append(viewer.DBEdit1->text());
                consultation->ToolButton5->click();
            });
            return window->exec();
        });
        picker.DBGrid1->dblClick();
        QVERIFY(viewer.isVisible());
        picker.DBGrid1->dblClick();

        // Next led to consultation 2 in the first round and Prior to consultation 1 in the second.
        QCOMPARE(shown, (QStringList{"2", "1"}));
        QVERIFY(viewer.isVisible());
        QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
    }
};

QTEST_MAIN(TestConsultationFlow)
#include "test_consultation_flow.moc"
