/*
 * Drives the agenda window end to end: keys and clicks go to its grid and buttons, and the outcome
 * is read back from the window and from the database. A fresh data folder, clock, session and
 * window are built before each test and torn down after it, so no booking carries over. The
 * windows opened on the way are handled by scripts given to m_dialogs before the key or click that
 * opens them. A script acts inside the open window and stores what it saw in local variables,
 * which the test compares once the click has returned. Bookings made directly in the database need
 * a refresh or another reload before the grid shows them.
 */
#include "agenda.h"
#include "agenda_list_report.h"
#include "agenda_printing.h"
#include "agenda_schema.h"
#include "agenda_window.h"
#include "booking_window.h"
#include "cancellation_window.h"
#include "clock.h"
#include "consultation_window.h"
#include "data_module.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_memo.h"
#include "login_window.h"
#include "main_window.h"
#include "password.h"
#include "patient_appointments_window.h"
#include "patient_editor.h"
#include "report_checks.h"
#include "report_painter.h"
#include "report_template.h"
#include "session.h"
#include "single_windows.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "working_hours_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
// The date must really be a Monday: the weekday names, the week's columns and the working-hours
// index 1 are all checked against it.
const QDate Monday(2027, 1, 4);
}

/// The agenda window driven by keys and clicks on a seeded register.
class TestAgendaWindow : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    // Declared in the order init builds them; cleanup releases them in reverse, so the window goes
    // before the data module, and the module before the folder holding its data.
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<AgendaWindow> m_agenda;
    // Codes read back from the database by init, used wherever a booking needs a professional or a
    // patient.
    int m_ana = 0;
    int m_maria = 0;

    /// The grid's column of Dra. Ana and the row of a time.
    int anaColumn() const
    {
        // The column is found by its header, so the tests don't depend on the order of the
        // professionals. In the week view the headers are dates and the result is -1, which is why
        // the week test uses column numbers instead.
        for (int column = 0; column < m_agenda->Grade->columnCount(); ++column) {
            if (m_agenda->Grade->horizontalHeaderItem(column)->text() == "Dra. Ana")
                return column;
        }
        return -1;
    }
    // Matches the whole header text, so the time must be written as the grid shows it ("09:00").
    // Which times have a row depends on the working hours: "13:20" has one only after
    // twenty-minute slots are set.
    int rowOf(const QString &time) const
    {
        for (int row = 0; row < m_agenda->Grade->rowCount(); ++row) {
            if (m_agenda->Grade->verticalHeaderItem(row)->text() == time)
                return row;
        }
        return -1;
    }
    /// Moves to a slot with the arrow keys from the grid's first cell.
    void goTo(const QString &time)
    {
        // Starting at cell (0, 0) makes the number of key presses equal to the target's column and
        // row: with half hours from 08:00, "09:00" is row 2 and takes two presses of Down. For a
        // time without a row, rowOf gives -1, no Down is sent, and the check below fails with 0
        // against -1.
        QTableWidget *grid = m_agenda->Grade;
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        for (int i = 0; i < anaColumn(); ++i)
            QTest::keyClick(grid, Qt::Key_Right);
        for (int i = 0; i < rowOf(time); ++i)
            QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentRow(), rowOf(time));
        QCOMPARE(grid->currentColumn(), anaColumn());
    }
    QString cellText(const QString &time) const
    {
        // The time must have a row and Dra. Ana a column, because the item is used without a null
        // check.
        return m_agenda->Grade->item(rowOf(time), anaColumn())->text();
    }
    int book(const QString &time, bool fitIn = false)
    {
        // Books for Maria with Dra. Ana directly in the database, past the booking window. The
        // grid doesn't change until it is reloaded. The final 1 is the user who books, shown as
        // "admin" in the status history, and the code returned identifies the appointment in later
        // status changes.
        Appointment appointment;
        appointment.professional = m_ana;
        appointment.patient = m_maria;
        appointment.date = Monday;
        appointment.start = QTime::fromString(time, "HH:mm");
        appointment.fitIn = fitIn;
        return bookAppointment(*m_dm->ADOConnection1, appointment, 1);
    }

private slots:
    // The order matters: the clock, the rows and the session are in place before the window is
    // built and shown, because it opens on the clock's day, draws a column per professional and
    // enables its buttons by the user's rights.
    void init()
    {
        m_globals.emplace();
        // Ten past eight lies inside the first slot, so the 08:00 slot has already begun when a
        // test asks for the next free one.
        setClock([] { return QDateTime(Monday, QTime(8, 10)); });
        m_folder = std::make_unique<TestDataFolder>();
        // The medico text becomes the column header that anaColumn looks for. The second user has
        // none and gets no column.
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('ana', 1, 'Dra. Ana')");
        m_folder->exec("INSERT INTO Usuarios (nome, nivel) VALUES ('recepcao', 2)");
        // The two names share no beginning, so typing "mar" or "ped" leaves one patient. The
        // telephones differ too, and Maria's is used below to find her code.
        m_folder->exec("INSERT INTO Pacientes (nome, tel, plano) VALUES ('Pedro Alves', '1111', "
                       "'Unimed')");
        m_folder->exec("INSERT INTO Pacientes (nome, tel, plano) VALUES ('Maria da Silva', "
                       "'2222', 'Particular')");
        m_ana = m_folder->scalar("SELECT cod FROM Usuarios WHERE nome = 'ana'").toInt();
        m_maria = m_folder->scalar("SELECT inscricao FROM Pacientes WHERE tel = '2222'").toInt();
        // The third value gives administrator rights. Tests about ordinary users replace the whole
        // session, and the name here is the one recorded when a status is changed through the
        // window.
        Session() = {m_ana, "ana", true};
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_dm = std::make_unique<TDm2>();
        // The global only borrows the module; m_dm keeps ownership, so it has to outlive the
        // window.
        Dm2 = m_dm.get();
        m_agenda = std::make_unique<AgendaWindow>();
        m_agenda->show();
    }
    void cleanup()
    {
        // Released explicitly and in reverse order of creation, since the window still relies on
        // the data module, and the module on the folder's database.
        m_agenda.reset();
        m_dm.reset();
        m_dialogs.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void opensOnTodayWithAColumnPerProfessional()
    {
        QCOMPARE(m_agenda->day(), Monday);
        QCOMPARE(m_agenda->Data->text(), "04/01/2027");
        QCOMPARE(m_agenda->Dia->text(), "segunda-feira, 04/01/2027");
        QCOMPARE(m_agenda->Grade->columnCount(), 2); // the administrator and Dra. Ana
        QCOMPARE(m_agenda->Grade->verticalHeaderItem(0)->text(), "08:00");
        // Ten hours from 08:00 to 18:00 in half hours make 20 rows; the last, row 19, starts 19 ×
        // 30 minutes after 08:00, at 17:30.
        QCOMPARE(m_agenda->Grade->verticalHeaderItem(19)->text(), "17:30");
        QCOMPARE(m_agenda->Grade->rowCount(), 20);
        // Goes through the program's own list of statuses, so one added there without an entry in
        // the legend fails here by name.
        for (const QString &status : appointmentStatuses())
            QVERIFY2(m_agenda->Legenda->text().contains(status), qPrintable(status));
    }

    // The moves build on each other: one day forward gives 5 January, Ctrl with Page Up takes a
    // week off and lands on 29 December 2026, six days before Monday, and the next-week button
    // returns to the 5th. The path also crosses the year's end.
    void movesByDayAndWeekAndShowsHolidays()
    {
        QTest::keyClick(m_agenda->Grade, Qt::Key_PageDown);
        QCOMPARE(m_agenda->day(), Monday.addDays(1));
        QTest::keyClick(m_agenda->Grade, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(m_agenda->day(), Monday.addDays(-6));
        m_agenda->BtnProximaSemana->click();
        QCOMPARE(m_agenda->day(), Monday.addDays(1));
        // Setting the date field is enough to move the agenda; no button has to confirm it.
        m_agenda->Data->setDate(QDate(2027, 4, 21));
        QCOMPARE(m_agenda->Dia->text(), "quarta-feira, 21/04/2027 — Tiradentes (feriado)");
        // No slot of a holiday is in the book: a booking there is an encaixe.
        QCOMPARE(m_agenda->Grade->item(rowOf("09:00"), anaColumn())->background().color(),
                 QColor(0xd0, 0xd0, 0xd0));
        m_agenda->BtnHoje->click();
        QCOMPARE(m_agenda->day(), Monday);
    }

    // Typing part of a name must be enough: with one match left, the name and plan are filled in
    // without choosing a row of the list.
    void enterBooksAPatientFoundAsTyped()
    {
        goTo("09:00");
        QStringList seen;
        // Registered before Enter is pressed, because the booking window opens, is filled in and
        // closes while that key press is being handled.
        m_dialogs->onModal([&](QDialog *window) {
            auto *booking = qobject_cast<BookingWindow *>(window);
            QTest::keyClicks(booking->Pesquisa, "mar");
            seen << QString::number(booking->GridPacientes->model()->rowCount())
                 << booking->Nome->text() << booking->Plano->text()
                 << (booking->Encaixe->isChecked() ? "encaixe" : "");
            booking->Tipo->setCurrentText("retorno");
            // Two slots of 30 minutes turn the 09:00 start into an end at 10:00, which the stored
            // hora_fim confirms below.
            booking->Horarios->setValue(2);
            booking->BtnMarcar->click();
            return booking->result();
        });
        QTest::keyClick(m_agenda->Grade, Qt::Key_Return);
        QCOMPARE(m_dialogs->texts(Kind::Modal), QStringList{"clinora::BookingWindow"});
        QCOMPARE(seen, QStringList({"1", "Maria da Silva", "Particular", ""}));
        // No WHERE is needed, as this is the only appointment in the test's database. The
        // concatenation checks patient, date, times, kind and status in one comparison.
        QCOMPARE(m_folder->scalar("SELECT cod_pac || ' ' || data || ' ' || hora || '-' || "
                                  "hora_fim || ' ' || tipo || ' ' || situacao FROM Agendamentos"),
                 QString("%1 2027-01-04 09:00-10:00 retorno agendado").arg(m_maria));
        QCOMPARE(cellText("09:00"), "09:00 Maria da Silva — agendado");
        // The second slot of the same appointment must show the patient too, or 09:30 would look
        // free.
        QVERIFY(cellText("09:30").contains("Maria da Silva"));
        QCOMPARE(m_agenda->Grade->item(rowOf("09:00"), anaColumn())->background().color(),
                 AgendaWindow::statusColour("agendado"));
    }

    // A caller who isn't in the register is booked with a typed name and telephone, and no patient
    // code is stored.
    void aFirstTimeCallerIsBookedByNameAndTelephone()
    {
        goTo("10:00");
        m_dialogs->onModal([&](QDialog *window) {
            auto *booking = qobject_cast<BookingWindow *>(window);
            QTest::keyClicks(booking->Nome, "Joana Prado");
            QTest::keyClicks(booking->Telefone, "(11) 99999-0000");
            booking->BtnMarcar->click();
            return booking->result();
        });
        // Enter of the numeric keypad, where the other tests press Return; the grid must answer
        // both.
        QTest::keyClick(m_agenda->Grade, Qt::Key_Enter);
        // Concatenating NULL in SQL gives NULL for the whole expression, so the missing patient
        // code is turned into 0 first.
        QCOMPARE(m_folder->scalar("SELECT coalesce(cod_pac, 0) || ' ' || nome || ' ' || telefone "
                                  "FROM Agendamentos"),
                 "0 Joana Prado (11) 99999-0000");
        // No patient of the register yet: the consultation waits for the registration.
        goTo("10:00");
        // On a slot already taken, Enter goes for the consultation instead of a new booking.
        // Without a patient code it ends in a message.
        QTest::keyClick(m_agenda->Grade, Qt::Key_Return);
        QCOMPARE(m_dialogs->texts(Kind::Message),
                 QStringList{"Cadastre o paciente antes de atendê-lo (Cadastrar paciente): este "
                             "agendamento tem apenas o nome digitado."});
    }

    // The registration must carry the caller's data into the patient editor and then tie the
    // appointment to the new patient's code.
    void aFirstTimeCallerIsRegisteredOnArrival()
    {
        Appointment caller;
        caller.professional = m_ana;
        caller.name = "Joana Prado";
        caller.telephone = "(11) 99999-0000";
        caller.plan = "Unimed";
        caller.date = Monday;
        caller.start = QTime(10, 0);
        const int code = bookAppointment(*m_dm->ADOConnection1, caller, 1);
        m_agenda->refresh();
        goTo("10:00");
        QStringList prefilled;
        m_dialogs->onModal([&](QDialog *window) {
            auto *editor = qobject_cast<TForm9 *>(window);
            prefilled << editor->DBEdit3->text() << editor->DBEdit8->text()
                      << editor->DBEdit2->text();
            // The city isn't part of the appointment, so finding it in the saved row proves that
            // the row came from this editor.
            QTest::keyClicks(editor->DBEdit6, "Sao Paulo");
            editor->BitBtn1->click();
            editor->done(QDialog::Accepted);
            return 1;
        });
        m_agenda->BtnCadastrar->click();
        QCOMPARE(prefilled, QStringList({"Joana Prado", "(11) 99999-0000", "Unimed"}));
        const int patient = m_folder
                                ->scalar("SELECT inscricao FROM Pacientes WHERE nome = "
                                         "'Joana Prado' AND cidade = 'Sao Paulo'")
                                .toInt();
        // The scalar of a query without a row converts to 0, so this check catches a patient who
        // was never saved.
        QVERIFY(patient != 0);
        // Both sides of the link are checked: the appointment now holds the patient's code, and
        // its history gained an entry naming that code.
        QCOMPARE(appointment(*m_dm->ADOConnection1, code)->patient, patient);
        QCOMPARE(statusHistory(*m_dm->ADOConnection1, code).last().reason,
                 QString("Paciente cadastrado: código %1").arg(patient));
        // Now the patient's appointments are the register's.
        goTo("10:00");
        int rows = 0;
        QString shownStatus;
        // The history is opened from the same slot. It can list the appointment because it now
        // belongs to a registered patient. Columns 0, 2 and 5 hold the date, the professional and
        // the status.
        m_dialogs->onModal([&](QDialog *window) {
            auto *history = qobject_cast<PatientAppointmentsWindow *>(window);
            rows = history->Lista->rowCount();
            shownStatus = history->Lista->item(0, 0)->text() + " " +
                          history->Lista->item(0, 2)->text() + " " +
                          history->Lista->item(0, 5)->text();
            return 0;
        });
        m_agenda->BtnHistorico->click();
        QCOMPARE(rows, 1);
        QCOMPARE(shownStatus, "04/01/2027 Dra. Ana agendado");
    }

    // The list runs from the latest to the earliest, so the missed 11:00 appointment comes before
    // the one at 09:00, although it was booked second. Missed appointments stay in it.
    void thePatientEditorListsThePatientsAppointments()
    {
        book("09:00");
        const int missed = book("11:00");
        // The call names the status being left as well as the new one, followed by the user making
        // the change.
        changeAppointmentStatus(*m_dm->ADOConnection1, missed, "agendado", "faltou", 1);
        QStringList rows;
        m_dialogs->onModal([&](QDialog *window) {
            auto *history = qobject_cast<PatientAppointmentsWindow *>(window);
            for (int row = 0; row < history->Lista->rowCount(); ++row)
                rows << history->Lista->item(row, 1)->text() + " " +
                            history->Lista->item(row, 5)->text();
            rows << history->Paciente->text();
            return 0;
        });
        TForm9 editor(m_agenda.get(), m_maria);
        editor.BtnAgendamentos->click();
        QCOMPARE(rows, QStringList({"11:00 faltou", "09:00 agendado", "Maria da Silva"}));
        // A patient not saved yet has none.
        TForm9 adding(m_agenda.get(), 0);
        // With patient code 0 the editor is adding a patient, so the button answers with a message
        // instead of opening the list.
        adding.BtnAgendamentos->click();
        QCOMPARE(m_dialogs->texts(Kind::Message),
                 QStringList{"Salve o paciente para ver os seus agendamentos."});
        adding.done(QDialog::Rejected);
    }

    // The slot is taken after the booking window has opened, so only a check made at the moment of
    // booking can notice it.
    void theLoserOfARaceIsToldAndKeepsWhatWasTyped()
    {
        goTo("11:00");
        bool stayedOpen = false;
        m_dialogs->onModal([&](QDialog *window) {
            auto *booking = qobject_cast<BookingWindow *>(window);
            QTest::keyClicks(booking->Pesquisa, "ped");
            QTest::keyClicks(booking->Observacao, "Trazer exames");
            // Another workstation takes the slot meanwhile.
            m_folder->exec(QString("INSERT INTO Agendamentos (cod_med, nome, data, hora, "
                                   "hora_fim) VALUES (%1, 'Outro', '2027-01-04', '11:00', "
                                   "'11:30')")
                               .arg(m_ana));
            booking->BtnMarcar->click();
            // A result of 0 here means that the refused click did not accept the window. The name
            // and the note must still be there, so that nothing has to be typed again.
            stayedOpen = booking->result() == 0 && booking->Nome->text() == "Pedro Alves" &&
                         booking->Observacao->toPlainText() == "Trazer exames";
            // Fitted in instead.
            booking->Encaixe->setChecked(true);
            // The same window now succeeds, because a fit-in may overlap another appointment. The
            // single warning expected below belongs to the first click.
            booking->BtnMarcar->click();
            return booking->result();
        });
        QTest::keyClick(m_agenda->Grade, Qt::Key_Return);
        QCOMPARE(m_dialogs->texts(Kind::Warning), QStringList{agendaOverlapText()});
        QVERIFY(stayedOpen);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Agendamentos WHERE encaixe = 1"), "1");
        // The fit-in shares the slot, the first appointment shown first.
        QCOMPARE(cellText("11:00"), "11:00 Outro — agendado");
    }

    // A blocked hour can still be booked, but only as a fit-in, and the window must open with that
    // box already ticked.
    void outsideTheBookBookingIsAnEncaixe()
    {
        // The block covers 12:00 to 13:00 for Dra. Ana alone. It is added behind the window's
        // back, so the grid is refreshed before moving to the slot.
        addBlockedPeriod(*m_dm->ADOConnection1, {0, m_ana, QDateTime(Monday, QTime(12, 0)),
                                                 QDateTime(Monday, QTime(13, 0)), "Almoço"});
        m_agenda->refresh();
        goTo("12:00");
        bool offeredAsFitIn = false;
        m_dialogs->onModal([&](QDialog *window) {
            auto *booking = qobject_cast<BookingWindow *>(window);
            offeredAsFitIn = booking->Encaixe->isChecked();
            QTest::keyClicks(booking->Nome, "Encaixe urgente");
            booking->BtnMarcar->click();
            return booking->result();
        });
        QTest::keyClick(m_agenda->Grade, Qt::Key_Return);
        QVERIFY(offeredAsFitIn);
        QCOMPARE(m_folder->scalar("SELECT encaixe FROM Agendamentos"), "1");
        QCOMPARE(cellText("12:00"), "12:00 Encaixe urgente — agendado (encaixe)");
    }

    // Follows one appointment from booked to confirmed to arrived, checking the cell, its colour
    // and the recorded history.
    void statusesChangeWithTheirHistory()
    {
        const int code = book("14:00");
        m_agenda->refresh();
        goTo("14:00");
        m_agenda->BtnConfirmar->click();
        // The clock is moved between the two clicks, so the 13:52 in the cell can only come from
        // the moment of arrival. The next test's init sets the clock again.
        setClock([] { return QDateTime(Monday, QTime(13, 52)); });
        m_agenda->BtnChegou->click();
        QCOMPARE(cellText("14:00"), "14:00 Maria da Silva — chegou às 13:52");
        QCOMPARE(m_agenda->Grade->item(rowOf("14:00"), anaColumn())->background().color(),
                 AgendaWindow::statusColour("chegou"));
        QStringList changes;
        for (const StatusChange &change : statusHistory(*m_dm->ADOConnection1, code))
            changes << change.from + ">" + change.to + " " + change.userName;
        // Booking writes the first entry itself, with an empty previous status. It carries "admin"
        // because book passes user 1, while the two button clicks carry the name in the session.
        QCOMPARE(changes, QStringList({">agendado admin", "agendado>confirmado ana",
                                       "confirmado>chegou ana"}));
    }

    // Delete never acts by itself: it opens a window that can be left without any change, and that
    // won't cancel without a reason.
    void deleteAsksAndUnbooksAsDesmarcado()
    {
        const int code = book("15:00");
        m_agenda->refresh();
        goTo("15:00");
        // Going back keeps the appointment.
        m_dialogs->onModal([](QDialog *window) {
            qobject_cast<CancellationWindow *>(window)->BtnVoltar->click();
            return window->result();
        });
        QTest::keyClick(m_agenda->Grade, Qt::Key_Delete);
        QCOMPARE(appointment(*m_dm->ADOConnection1, code)->status, "agendado");
        m_dialogs->onModal([](QDialog *window) {
            auto *cancellation = qobject_cast<CancellationWindow *>(window);
            cancellation->BtnDesmarcar->click(); // no reason yet: refused
            // The second entry stands for the clinic. It becomes the "Pela clínica: " put before
            // the typed reason in the history.
            cancellation->Quem->setCurrentIndex(1);
            QTest::keyClicks(cancellation->Motivo, "Medica em congresso");
            cancellation->BtnDesmarcar->click();
            return window->result();
        });
        QTest::keyClick(m_agenda->Grade, Qt::Key_Delete);
        QCOMPARE(m_dialogs->texts(Kind::Warning), QStringList{"Informe o motivo do desmarcado."});
        QCOMPARE(appointment(*m_dm->ADOConnection1, code)->status, "desmarcado");
        QCOMPARE(statusHistory(*m_dm->ADOConnection1, code).last().reason,
                 "Pela clínica: Medica em congresso");
        // The slot is free again in the grid; the row stays in the database.
        QCOMPARE(cellText("15:00"), QString());
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Agendamentos"), "1");
    }

    // Enter on an appointment whose patient has arrived opens the consultation, and the
    // appointment's status follows it to the end.
    void fromTheAppointmentToTheConsultation()
    {
        const int code = book("16:00");
        changeAppointmentStatus(*m_dm->ADOConnection1, code, "agendado", "chegou", 1);
        m_agenda->refresh();
        goTo("16:00");
        QString statusDuring;
        QString patientShown;
        QString number;
        m_dialogs->onModal([&](QDialog *window) {
            auto *consultation = qobject_cast<TForm11 *>(window);
            // Read from the database while the consultation is open: "em atendimento" must already
            // be stored then, so that it isn't just a state of the screen.
            statusDuring = appointment(*m_dm->ADOConnection1, code)->status;
            patientShown = consultation->Edit1->text();
            QTest::keyClicks(consultation->DBMemo1, "Dipirona 500 mg");
            consultation->ToolButton1->click();
            // The number is shown after ToolButton1 has saved, and must be taken before
            // ToolButton5 closes the window.
            number = consultation->DBEdit1->text();
            consultation->ToolButton5->click();
            return 0;
        });
        QTest::keyClick(m_agenda->Grade, Qt::Key_Return);
        QCOMPARE(m_dialogs->texts(Kind::Modal), QStringList{"clinora::TForm11"});
        QCOMPARE(statusDuring, "em atendimento");
        QCOMPARE(patientShown, "Maria da Silva");
        QVERIFY(!number.isEmpty());
        const Appointment done = *appointment(*m_dm->ADOConnection1, code);
        QCOMPARE(done.status, "atendido");
        // The appointment keeps the number of the consultation it led to, the same one the window
        // showed.
        QCOMPARE(QString::number(done.consultation), number);
        QCOMPARE(m_folder->scalar("SELECT Cod_pac || ' ' || Prontuario FROM Consultas"),
                 QString("%1 Dipirona 500 mg").arg(m_maria));
    }

    // Same start as above, but closed without saving: the status has to return from "em
    // atendimento" to "chegou", and no consultation may remain.
    void aConsultationClosedUnsavedLeavesTheAppointmentAsItWas()
    {
        const int code = book("16:30");
        changeAppointmentStatus(*m_dm->ADOConnection1, code, "agendado", "chegou", 1);
        m_agenda->refresh();
        goTo("16:30");
        m_dialogs->onModal([](QDialog *window) {
            qobject_cast<TForm11 *>(window)->ToolButton5->click();
            return 0;
        });
        m_agenda->BtnAtender->click();
        QCOMPARE(appointment(*m_dm->ADOConnection1, code)->status, "chegou");
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Consultas"), "0");
    }

    void onlyAdministratorsStartConsultations()
    {
        Session() = {3, "recepcao", false};
        // The window was first shown for an administrator. Hiding and showing it again makes it
        // apply the rights of the new session.
        m_agenda->hide();
        m_agenda->show();
        QVERIFY(!m_agenda->BtnAtender->isEnabled());
        const int code = book("17:00");
        changeAppointmentStatus(*m_dm->ADOConnection1, code, "agendado", "chegou", 1);
        m_agenda->refresh();
        goTo("17:00");
        // The disabled button isn't enough, since Enter leads to the consultation as well: it must
        // open nothing and leave the status alone.
        QTest::keyClick(m_agenda->Grade, Qt::Key_Return);
        QVERIFY(m_dialogs->texts(Kind::Modal).isEmpty());
        QCOMPARE(appointment(*m_dm->ADOConnection1, code)->status, "chegou");
    }

    // The 08:00 slot is empty but has already begun at 08:10, and the next two are booked, so the
    // search from the current time stops at 09:30, in the same column.
    void nextFreeSlotIsSelected()
    {
        for (const char *time : {"08:30", "09:00"})
            book(time);
        m_agenda->refresh();
        goTo("08:00");
        m_agenda->BtnLivre->click();
        // From now (08:10) on: 08:30 and 09:00 are taken.
        QCOMPARE(m_agenda->Grade->currentRow(), rowOf("09:30"));
        QCOMPARE(m_agenda->Grade->currentColumn(), anaColumn());
    }

    // The week belongs to the professional whose column is selected when the button is clicked, so
    // goTo comes first. Columns then run from Sunday, 0, to Saturday, 6, which puts Monday in 1
    // and Thursday in 4. Switching the view also loads the two bookings made just before.
    void theWeekOfOneProfessionalFromSunday()
    {
        book("09:00");
        Appointment thursday;
        thursday.professional = m_ana;
        thursday.name = "Joana Prado";
        thursday.date = Monday.addDays(3);
        thursday.start = QTime(10, 0);
        bookAppointment(*m_dm->ADOConnection1, thursday, 1);
        goTo("10:00");
        m_agenda->BtnSemana->click();
        QStringList headers;
        for (int column = 0; column < m_agenda->Grade->columnCount(); ++column)
            headers << m_agenda->Grade->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, QStringList({"dom. 03/01", "seg. 04/01", "ter. 05/01", "qua. 06/01",
                                       "qui. 07/01", "sex. 08/01", "sáb. 09/01"}));
        QCOMPARE(m_agenda->Dia->text(), "Semana de Dra. Ana — segunda-feira, 04/01/2027");
        // The selection moves to the column of the day that was open, so one step to the right is
        // Tuesday.
        QCOMPARE(m_agenda->Grade->currentColumn(), 1);
        QCOMPARE(m_agenda->Grade->item(rowOf("09:00"), 1)->text(),
                 "09:00 Maria da Silva — agendado");
        QCOMPARE(m_agenda->Grade->item(rowOf("10:00"), 4)->text(), "10:00 Joana Prado — agendado");
        // Sunday is outside the default week.
        QCOMPARE(m_agenda->Grade->item(rowOf("10:00"), 0)->background().color(),
                 QColor(0xd0, 0xd0, 0xd0));
        // Enter on a day of the week books that day.
        QTest::keyClick(m_agenda->Grade, Qt::Key_Right);
        m_dialogs->onModal([](QDialog *window) {
            auto *booking = qobject_cast<BookingWindow *>(window);
            QTest::keyClicks(booking->Nome, "Terca");
            booking->BtnMarcar->click();
            return booking->result();
        });
        // The row is still 10:00 and the column now Tuesday, so the booking must be stored for 5
        // January at 10:00.
        QTest::keyClick(m_agenda->Grade, Qt::Key_Return);
        QCOMPARE(m_folder->scalar("SELECT data || ' ' || hora FROM Agendamentos WHERE nome = "
                                  "'Terca'"),
                 "2027-01-05 10:00");
        // Back to the day of every professional, on the day chosen.
        m_agenda->BtnSemana->click();
        // Returning to the day view keeps the Tuesday selected in the week instead of going back
        // to the Monday it started from.
        QCOMPARE(m_agenda->day(), Monday.addDays(1));
        QCOMPARE(m_agenda->Grade->columnCount(), 2);
        QCOMPARE(m_agenda->Grade->currentColumn(), anaColumn());
    }

    // Each list has a row it must leave out: the cancelled 08:00 appointment in the day's list,
    // and the one already confirmed in the list of calls to make.
    void theTwoPrintedListsInThePdf()
    {
        const int cancelled = book("08:00");
        changeAppointmentStatus(*m_dm->ADOConnection1, cancelled, "agendado", "desmarcado", 1,
                                "Pelo paciente: viagem");
        book("09:00");
        Appointment caller;
        caller.professional = m_ana;
        caller.name = "Joana Prado";
        caller.telephone = "(11) 99999-0000";
        caller.plan = "Unimed";
        caller.kind = "retorno";
        caller.date = Monday.addDays(1);
        caller.start = QTime(10, 30);
        bookAppointment(*m_dm->ADOConnection1, caller, 1);
        // The same record is changed and booked again, so fields not set anew, such as the kind
        // and the plan, carry over to the next booking.
        caller.name = "Confirmada Já";
        caller.start = QTime(8, 0);
        const int confirmed = bookAppointment(*m_dm->ADOConnection1, caller, 1);
        changeAppointmentStatus(*m_dm->ADOConnection1, confirmed, "agendado", "confirmado", 1);
        caller.professional = 1;
        caller.name = "Pedro Alves";
        caller.telephone = "1111";
        caller.start = QTime(9, 0);
        bookAppointment(*m_dm->ADOConnection1, caller, 1);

        const QTemporaryDir dir;
        // Exports a list to PDF and returns its non-empty text lines, with each run of two or more
        // spaces turned into " | ". An empty field leaves no mark: Maria's booking has no kind, so
        // her line goes straight from "Particular" to "agendado".
        const auto lines = [&](AgendaListReport::Kind kind, ReportData &rows,
                               const QString &title) {
            AgendaListReport report(kind, rows, title);
            exportPdf(*report.QuickRep1, dir.filePath("lista.pdf"));
            QStringList found;
            static const QRegularExpression spaces(" {2,}");
            for (const QString &line : pdfText(dir.filePath("lista.pdf")).split('\n')) {
                if (!line.trimmed().isEmpty())
                    found << line.trimmed().replace(spaces, " | ");
            }
            return found;
        };
        const auto day = dayListRows(*m_dm->ADOConnection1, m_ana, Monday);
        QCOMPARE(lines(AgendaListReport::Kind::DayOfProfessional, *day,
                       "Agenda de Dra. Ana — segunda-feira, 04/01/2027"),
                 QStringList({"Agenda de Dra. Ana — segunda-feira, 04/01/2027",
                              "Hora | Paciente | Telefone | Plano | Tipo | Situação",
                              "09:00 | Maria da Silva | 2222 | Particular | agendado",
                              "Total de agendamentos: 1"}));
        // Covers all professionals for one day, sorted by time: Pedro's 09:00 comes before Joana's
        // 10:30, although it was booked last.
        const auto tomorrow = confirmationRows(*m_dm->ADOConnection1, Monday.addDays(1));
        QCOMPARE(lines(AgendaListReport::Kind::ToConfirm, *tomorrow, "A confirmar"),
                 QStringList(
                     {"A confirmar", "Hora | Profissional | Paciente | Telefone | Tipo | Situação",
                      "09:00 | Administrador | Pedro Alves | 1111 | retorno | agendado",
                      "10:30 | Dra. Ana | Joana Prado | (11) 99999-0000 | retorno | agendado",
                      "Total de agendamentos: 2"}));
        // Both from the window, to the preview.
        goTo("09:00");
        // The selected cell supplies the professional and the day to print. Both buttons must end
        // in a preview window.
        m_agenda->BtnImprimir->click();
        m_agenda->BtnConfirmacoes->click();
        QCOMPARE(m_dialogs->texts(Kind::Modal),
                 QStringList({"clinora::ReportPreviewDialog", "clinora::ReportPreviewDialog"}));
    }

    // Working hours and blocks are set in one visit to the window, then checked in the database
    // and in the grid behind it.
    void anAdministratorSetsTheWeekAndTheBlocks()
    {
        goTo("09:00");
        // Settled in advance, because questions asked during the script need an answer while it is
        // running.
        m_dialogs->answerQuestion(true);
        bool defaults = false;
        bool listed = false;
        m_dialogs->onModal([&](QDialog *window) {
            auto *hours = qobject_cast<WorkingHoursWindow *>(window);
            // Monday to Friday, 08:00 to 18:00 in half hours, until changed.
            defaults = hours->Profissional->currentText() == "Dra. Ana" &&
                       hours->Atende[1]->isChecked() && !hours->Atende[0]->isChecked() &&
                       hours->Intervalo[1]->value() == 30;
            // The arrays are indexed by weekday, with Sunday as 0. Monday gets new hours and
            // Saturday is switched on, while the loop below clears Tuesday to Friday, so two
            // working days remain to be saved.
            hours->Atende[1]->setChecked(true);
            hours->Inicio[1]->setTime(QTime(13, 0));
            hours->Fim[1]->setTime(QTime(17, 0));
            hours->Intervalo[1]->setValue(20);
            for (int day : {2, 3, 4, 5})
                hours->Atende[day]->setChecked(false);
            hours->Atende[6]->setChecked(true);
            hours->BtnGravar->click();
            hours->BloqueioInicio->setDateTime(QDateTime(Monday, QTime(14, 0)));
            hours->BloqueioFim->setDateTime(QDateTime(Monday, QTime(15, 0)));
            QTest::keyClicks(hours->BloqueioMotivo, "Reuniao");
            hours->BtnBloquear->click();
            listed = hours->Bloqueios->rowCount() == 1 &&
                     hours->Bloqueios->item(0, 3)->text() == "Reuniao";
            hours->BloqueioClinica->setChecked(true);
            hours->BloqueioInicio->setDateTime(QDateTime(Monday.addDays(7), QTime(8, 0)));
            // Midnight at the end of a day is written as 00:00 of the following one, so this block
            // ends with the Monday it starts on.
            hours->BloqueioFim->setDateTime(QDateTime(Monday.addDays(8), QTime(0, 0)));
            QTest::keyClicks(hours->BloqueioMotivo, "Dedetizacao");
            hours->BtnBloquear->click();
            // Row 1 is the later, clinic-wide block. Removing it leaves the first one, which the
            // count and reason read from the table below confirm.
            hours->Bloqueios->setCurrentCell(1, 0);
            hours->BtnDesbloquear->click();
            hours->BtnFechar->click();
            return hours->result();
        });
        m_agenda->BtnHorarios->click();
        QVERIFY(defaults);
        QVERIFY(listed);
        QCOMPARE(m_dialogs->texts(Kind::Information), QStringList{"Horários gravados."});
        const QList<WorkingDay> week = workingHours(*m_dm->ADOConnection1, m_ana);
        QCOMPARE(week.size(), 2);
        QCOMPARE(week[0].weekday, 1);
        QCOMPARE(week[0].start, QTime(13, 0));
        QCOMPARE(week[0].slotMinutes, 20);
        QCOMPARE(week[1].weekday, 6);
        // The min() is there so that the reason can stand beside the count in one row; with a
        // single block left, it is that block's reason.
        QCOMPARE(m_folder->scalar("SELECT count(*) || ' ' || min(motivo) FROM Bloqueios_agenda"),
                 "1 Reuniao");
        // The grid follows: the morning is out of Dra. Ana's hours, the blocked hour named.
        QCOMPARE(m_agenda->Grade->item(rowOf("09:00"), anaColumn())->background().color(),
                 QColor(0xd0, 0xd0, 0xd0));
        QCOMPARE(cellText("14:00"), "Reuniao");
        // The grid has gained rows for the twenty-minute slots, while 09:00, now outside Dra.
        // Ana's hours, still has its own: the rows aren't taken from one professional alone.
        QVERIFY(rowOf("13:20") >= 0);
        // An ordinary user does not reach them.
        Session() = {3, "recepcao", false};
        m_agenda->hide();
        m_agenda->show();
        QVERIFY(!m_agenda->BtnHorarios->isEnabled());
    }

    // Opening the agenda takes a login but no administrator rights, unlike the consultations menu
    // and the button that starts a consultation.
    void theMainWindowOpensItForAnyUser()
    {
        // The user was added without a password, so one is stored here in the form the login
        // checks.
        m_folder->exec(QString("UPDATE Usuarios SET senha = '%1' WHERE nome = 'recepcao'")
                           .arg(makeStoredPassword("Recepcao#2027")));
        TForm1 main("/opt/clinora", m_folder->path());
        // Registered as the program's one agenda window, so the main window shows this instance.
        // It is hidden next, so that being visible at the end proves the click opened it.
        registerSingleWindow(SingleWindow::Agenda, m_agenda.get());
        m_agenda->hide();
        QCOMPARE(main.Agenda1->shortcut(), QKeySequence(Qt::Key_F4));
        QCOMPARE(main.ToolButton9->text(), "Agenda (F4)");
        TForm3 login(&main, &main);
        QVERIFY(!main.Agenda1->isEnabled());
        QVERIFY(!main.ToolButton9->isEnabled());
        // An ordinary user, not an administrator.
        login.Edit1->setText("recepcao");
        login.MaskEdit1->setText("Recepcao#2027");
        // The login replaces the administrator's session set by init, which is why the start
        // button is disabled once the agenda is shown again.
        login.Fazlogin();
        QVERIFY(main.Agenda1->isEnabled());
        QVERIFY(!main.Consultas1->isEnabled());
        main.ToolButton9->click();
        QVERIFY(m_agenda->isVisible());
        QVERIFY(!m_agenda->BtnAtender->isEnabled());
    }
};

// Builds the application and runs the private slots as tests, with init and cleanup around each
// one. The class is declared in a .cpp file, so its generated meta-object code has to be included
// after it.
QTEST_MAIN(TestAgendaWindow)
#include "test_agenda_window.moc"
