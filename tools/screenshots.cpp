// Makes the pictures of the manual and the README from the running program on the made-up
// register: clinora-screenshots <folder> writes main-window.png, patient-list.png,
// consultation.png, prescription.png, agenda.png, agenda-booking.png, agenda-hours.png,
// special-control.png, certificate-window.png, certificate.png, attendance.png and
// exam-request.png there. Run it again whenever a window changes (scripts/screenshots.sh).

#include "agenda.h"
#include "agenda_window.h"
#include "application_setup.h"
#include "booking_window.h"
#include "clinic_documents.h"
#include "clock.h"
#include "config_file.h"
#include "connection.h"
#include "consultation_window.h"
#include "data_folder_setup.h"
#include "data_module.h"
#include "db_memo.h"
#include "document_content.h"
#include "document_window.h"
#include "folders.h"
#include "login_window.h"
#include "main_window.h"
#include "password.h"
#include "prescription_print.h"
#include "sample_records.h"
#include "scripted_dialogs.h"
#include "single_windows.h"
#include "startup.h"
#include "working_hours_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

using namespace clinora;

namespace {
// prepareDataFolder stores a form made from this text in the admin row and main types the text
// itself into the login form, so both must keep using this one constant.
const QString Password = QStringLiteral("Clinora#1");

/// Lets the window finish laying itself out and painting before it is grabbed.
void settle()
{
    // One pass is not enough, because handling events can post new ones for layout and painting.
    // Five passes with 20 ms between them give them about 100 ms.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

// A failed write is reported and returned rather than ending the run, so the remaining pictures
// are still attempted.
bool save(QWidget *window, const QString &folder, const QString &name)
{
    settle();
    // grab() renders the widget and its children, not the screen, so the desktop's frame and
    // overlapping windows stay out of the picture.
    const bool saved = window->grab().save(joinPath(folder, name));
    if (!saved)
        QTextStream(stderr) << "Não foi possível gravar " << joinPath(folder, name) << Qt::endl;
    return saved;
}

/// A data folder of the made-up register, past its first run, with a known admin password.
void prepareDataFolder(const QString &folder, const QString &programFolder)
{
    // The folder has to exist before records and settings go into it, and the UPDATE statements
    // below change an existing admin row: with no such row they would match nothing.
    createDataFolder(folder);
    addSampleRecords(folder);
    writeConfigLine(joinPath(folder, QStringLiteral("setup.cfg")), QStringLiteral("0"));
    writeConfigLine(joinPath(folder, QStringLiteral("logo.cfg")),
                    joinPath(programFolder, QStringLiteral("medicina.jpg")));
    const QString connection = QStringLiteral("screenshots");
    {
        // The inner block destroys the query, and the database handle it holds, before
        // closeConnection. Qt expects no query to be using a connection that is being removed.
        QSqlQuery query(openConnection(databasePath(folder), connection));
        query.prepare(QStringLiteral("UPDATE Usuarios SET senha = ? WHERE nome = 'admin'"));
        query.addBindValue(makeStoredPassword(Password));
        query.exec();
        // The professional who signs the documents.
        query.exec(QStringLiteral("UPDATE Usuarios SET medico = 'Dra. Helena Prado', crm = "
                                  "'123456', conselho = 'CRM', uf = 'SP' WHERE nome = 'admin'"));
    }
    closeConnection(connection);
}
/// A Monday morning in the book of the made-up register: a second professional, appointments in
/// each status, and the lunch hour blocked.
void fillAgenda(const QDate &monday)
{
    // Works on the running program's own connection, unlike prepareDataFolder, which opens and
    // closes one of its own before the program starts. Call it once Startup has been built.
    Connection &connection = *Dm2->ADOConnection1;
    QSqlQuery(connection.database())
        .exec(QStringLiteral("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('dra.ana', 1, "
                             "'Dra. Ana Souza')"));
    // Read after the INSERT, so that the list can include the professional just added.
    const QList<Professional> staff = professionals(connection);
    // The order matters: a status's index here is the number of changes needed to reach it from
    // Scheduled.
    const QStringList route{AppointmentStatus::Scheduled, AppointmentStatus::Confirmed,
                            AppointmentStatus::Arrived, AppointmentStatus::InService,
                            AppointmentStatus::Attended};
    // Column, start, slots, status (as far along the route, or "faltou"), patient.
    const struct {
        int column;
        QTime start;
        int slotCount;
        QString status;
        int patient;
    } booked[] = {
        {0, QTime(8, 0), 1, AppointmentStatus::Attended, 1},
        {0, QTime(8, 30), 2, AppointmentStatus::InService, 2},
        {0, QTime(9, 30), 1, AppointmentStatus::Arrived, 3},
        {0, QTime(10, 0), 1, AppointmentStatus::Confirmed, 4},
        {0, QTime(11, 0), 1, AppointmentStatus::Scheduled, 5},
        {1, QTime(8, 0), 1, AppointmentStatus::Missed, 6},
        {1, QTime(9, 0), 1, AppointmentStatus::Arrived, 7},
        {1, QTime(10, 30), 2, AppointmentStatus::Scheduled, 8},
        {1, QTime(14, 0), 1, AppointmentStatus::Confirmed, 9},
    };
    for (const auto &each : booked) {
        Appointment appointment;
        // The remainder wraps a column past the end of the list: with two professionals columns 0
        // and 1 stay apart, with one both fall on index 0. The list must not be empty, since its
        // size is the divisor.
        appointment.professional = staff.value(each.column % staff.size()).code;
        appointment.patient = each.patient;
        appointment.date = monday;
        appointment.start = each.start;
        appointment.slotCount = each.slotCount;
        appointment.kind = QStringLiteral("consulta");
        const int code = bookAppointment(connection, appointment, 1);
        const qsizetype last =
            each.status == AppointmentStatus::Missed ? 0 : route.indexOf(each.status);
        // Moves one status at a time, naming the old and the new one. InService has index 3, so it
        // takes three changes: Scheduled to Confirmed, Confirmed to Arrived, Arrived to InService.
        // Scheduled has index 0 and takes none. Missed is off the route, so it skips this loop and
        // is reached from Scheduled in one change.
        for (qsizetype i = 1; i <= last; ++i)
            changeAppointmentStatus(connection, code, route[i - 1], route[i], 1);
        if (each.status == AppointmentStatus::Missed)
            changeAppointmentStatus(connection, code, route[0], each.status, 1);
    }
    addBlockedPeriod(connection, {0, 0, QDateTime(monday, QTime(12, 0)),
                                  QDateTime(monday, QTime(13, 0)), QStringLiteral("Almoço")});
}
} // namespace

// Drives the program as a user would, in one pass: log in, open each window, fill it in, grab it.
// The steps share the login, the clock and the data folder, so their order matters. The exit code
// is 0 when every picture was saved, 1 when one failed and 2 for wrong arguments.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "uso: clinora-screenshots <pasta das imagens> <pasta do programa>"
                            << Qt::endl;
        return 2;
    }
    const QString &output = args[1];
    const QString &programFolder = args[2];
    QDir().mkpath(output);
    setUpApplication(app, QStringLiteral("Clinora"));
    // Declared before the program's objects, so it is destroyed after them: the folder is deleted
    // once nothing declared below still uses it.
    QTemporaryDir dataFolder;
    prepareDataFolder(dataFolder.path(), programFolder);

    // Never blocks: the modal windows are grabbed as they come up.
    ScriptedDialogs dialogs;
    Startup startup(programFolder, dataFolder.path());
    TForm1 *main = startup.Form1();
    main->resize(1024, 640);
    main->show();
    // This window and the later ones on the stack have parents, yet must not be deleted by them.
    // Being declared after startup, they are destroyed before it.
    TForm3 login(main, main);
    login.Edit1->setText(QStringLiteral("admin"));
    login.MaskEdit1->setText(Password);
    login.Fazlogin();
    bool saved = save(main, output, QStringLiteral("main-window.png"));

    main->Pacientes1->trigger();
    // save() stands left of && so that it runs even when an earlier picture failed; the other way
    // round, one failure would skip the rest.
    saved =
        save(singleWindow(SingleWindow::PatientList), output, QStringLiteral("patient-list.png")) &&
        saved;
    singleWindow(SingleWindow::PatientList)->hide();

    TForm11 consultation(main, 1);
    // The prescription above, the anamnesis below.
    consultation.DBMemo1->setPlainText(
        QStringLiteral("Uso INT:\r\n\r\nAmoxicilina 500 mg — 1 cápsula de 8 em 8 horas, por 7 "
                       "dias."));
    consultation.DBMemo2->setPlainText(
        QStringLiteral("Paciente relata dor de garganta há três dias, sem febre."));
    consultation.show();
    saved = save(&consultation, output, QStringLiteral("consultation.png")) && saved;
    consultation.hide();

    // The handler must be in place before printPrescription opens the preview. It captures saved
    // by reference, so a failure inside it still reaches the exit code.
    dialogs.onModal([&](QDialog *preview) {
        preview->resize(820, 900);
        preview->show();
        saved = save(preview, output, QStringLiteral("prescription.png")) && saved;
        preview->hide();
        return 0;
    });
    printPrescription(main, 1);

    const QDate monday(2027, 1, 4);
    // Pins the program's clock before the agenda is filled and opened, so that code reading it
    // sees 10:05 on the same Monday, 4 January 2027, at every run.
    setClock([monday] { return QDateTime(monday, QTime(10, 5)); });
    fillAgenda(monday);
    main->Agenda1->trigger();
    // The cast is unchecked: it relies on the window registered under Agenda being an
    // AgendaWindow.
    auto *agenda = static_cast<AgendaWindow *>(singleWindow(SingleWindow::Agenda));
    agenda->resize(1000, 700);
    saved = save(agenda, output, QStringLiteral("agenda.png")) && saved;
    BookingWindow booking(agenda, professionals(*Dm2->ADOConnection1).first(), monday, QTime(15, 0),
                          false);
    booking.Pesquisa->setText(QStringLiteral("ma"));
    booking.show();
    saved = save(&booking, output, QStringLiteral("agenda-booking.png")) && saved;
    booking.hide();
    WorkingHoursWindow hours(agenda, professionals(*Dm2->ADOConnection1).first().code);
    hours.show();
    saved = save(&hours, output, QStringLiteral("agenda-hours.png")) && saved;

    // The other documents, each as its window is filled in and then in the preview.
    const struct {
        QStringView kind;
        QString file;
    } documents[] = {{SpecialControlKind, QStringLiteral("special-control.png")},
                     {CertificateKind, QStringLiteral("certificate.png")},
                     {AttendanceKind, QStringLiteral("attendance.png")},
                     {ExamRequestKind, QStringLiteral("exam-request.png")}};
    for (const auto &document : documents) {
        // One handler serves both windows of a document. The cast succeeds for the form, which is
        // filled in and printed, and gives null for the preview, which is grabbed. The captured
        // document is valid because printClinicDocument runs within the same turn of the loop.
        dialogs.onModal([&](QDialog *shown) {
            auto *window = qobject_cast<TDocumentWindow *>(shown);
            if (!window) {
                shown->resize(820, 900);
                shown->show();
                saved = save(shown, output, document.file) && saved;
                shown->hide();
                return 0;
            }
            // Fields are tested for null because they differ between kinds of document. A form
            // with neither SpinDias nor ListaExames goes to print as it opened.
            if (window->SpinDias) {
                window->SpinDias->setValue(2);
                window->EditCID->setText(QStringLiteral("J06.9"));
                window->CheckAutoriza->setChecked(true);
                window->show();
                saved = save(window, output, QStringLiteral("certificate-window.png")) && saved;
            } else if (window->ListaExames) {
                window->ListaExames->setPlainText(
                    QStringLiteral("Hemograma completo\nGlicemia de jejum\nTSH"));
                window->EditIndicacao->setText(QStringLiteral("Cansaço há um mês"));
            }
            window->BtnImprimir->click();
            // Passes on the result that the click left in the form, as if a user had pressed the
            // button.
            return window->result();
        });
        printClinicDocument(main, document.kind.toString(), 1);
    }
    return saved ? 0 : 1;
}
