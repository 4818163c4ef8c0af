// Writes the screenshots of docs/screenshots: the patient list, the picker, the user editor, the
// records viewer and the models window on the sample register, and the first page of each report as
// printed. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/make_screenshots docs/screenshots [more patients]
// A second argument adds that many generated patients, to look at the grids on a large register.

#include "clock.h"
#include "config_file.h"
#include "consultation_report_window.h"
#include "consultations_by_date_report.h"
#include "consultations_by_professional_report.h"
#include "current_patient.h"
#include "data_module.h"
#include "data_module_reports.h"
#include "date_field.h"
#include "db_lookup_combo_box.h"
#include "mailing_labels_report.h"
#include "patient_list_report.h"
#include "patient_list_window.h"
#include "patient_picker.h"
#include "prescription_print.h"
#include "prescription_report.h"
#include "records_viewer.h"
#include "report_checks.h"
#include "report_painter.h"
#include "report_template.h"
#include "sample_records.h"
#include "scripted_dialogs.h"
#include "test_data_folder.h"
#include "text_models.h"
#include "text_models_window.h"
#include "user_editor.h"
#include "user_list_report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace clinora;

namespace {

void grab(QWidget &window, const QString &file)
{
    window.show();
    // Lets the pending layout and paint events run, so that the picture shows the window as laid
    // out.
    QApplication::processEvents();
    window.grab().save(file);
}

/// The first page of a report at a resolution that keeps the file small but readable.
void page(TQuickRep *report, const QString &file)
{
    // The PDF is only a step on the way and goes with this folder when the function returns.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    exportPdf(*report, pdf);
    // pdftoppm adds ".png" to the name it is given, so "receituario.png" is passed as
    // "receituario" with its folder.
    const QString base = QFileInfo(file).absoluteDir().filePath(QFileInfo(file).completeBaseName());
    // With -singlefile no page number is added to the name. At 72 dots per inch a point is a
    // pixel, so an A4 page comes out at about 595 by 842.
    runTool("pdftoppm", {"-r", "72", "-png", "-singlefile", "-f", "1", "-l", "1", pdf, base});
}

// Builds names by stepping through the lists at different speeds: i = 22 gives first[1], last[3]
// and last[1], "João Souza Santos da Costa Albuquerque", with the telephone (11) 910000022 and the
// plan "Particular". Full names repeat after 126 patients, telephones do not.
void addGeneratedPatients(TestDataFolder &folder, int count)
{
    const QStringList first{"Ana", "João", "Maria", "José", "Antônio", "Francisca", "Ícaro"};
    const QStringList last{"Silva", "Santos", "Oliveira", "Souza", "Conceição", "Álvares"};
    QSqlDatabase db = folder.database();
    // One transaction for the whole batch, so that a large count does not pay for a commit on each
    // row.
    db.transaction();
    QSqlQuery query(db);
    query.prepare("INSERT INTO Pacientes (nome, tel, plano) VALUES (?, ?, ?)");
    for (int i = 0; i < count; ++i) {
        // Values are bound by position; each exec starts the count over, so the one prepared
        // statement serves every row.
        query.addBindValue(first[i % first.size()] + ' ' + last[(i / 7) % last.size()] + ' ' +
                           last[(i / 3) % last.size()] + " da Costa Albuquerque");
        query.addBindValue(QString("(11) 9%1").arg(10000000 + i));
        query.addBindValue(i % 2 ? "Bradesco Saúde" : "Particular");
        query.exec();
    }
    db.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    out.mkpath(QStringLiteral("."));
    ScriptedDialogs dialogs;
    // Answers a modal dialog with 0, the value of QDialog::Rejected, as nobody is there to press a
    // button.
    dialogs.onModal([](QDialog *) { return 0; });
    TestDataFolder folder;
    addSampleRecords(folder.path());
    // Text that is not a number converts to 0 and adds no patients.
    if (argc > 2)
        addGeneratedPatients(folder, QString::fromLocal8Bit(argv[2]).toInt());
    writeConfigLine(folder.file("logo.cfg"), QStringLiteral(CLINORA_LOGO));
    // The professional who signs the prescription.
    folder.exec("UPDATE Usuarios SET crm = '123456', conselho = 'CRM', uf = 'SP' WHERE cod = 1");
    // Code that reaches the database through the global Dm2 needs it set first, as saving the text
    // model does below. Declared after the folder, the module is destroyed before it.
    TDm2 dm;
    Dm2 = &dm;

    TForm8 patients;
    grab(patients, out.filePath("lista-de-pacientes.png"));
    TForm10 picker;
    grab(picker, out.filePath("selecao-de-paciente.png"));

    TForm5 user(nullptr, 1);
    grab(user, out.filePath("edicao-de-usuario.png"));

    // Never shown: it is the parent given to the reports, and the prescription form is later
    // looked up among its children.
    QWidget owner;
    page(newPatientListReport(&owner)->QuickRep1, out.filePath("relatorio-pacientes.png"));
    page(newMailingLabelsReport(&owner)->QuickRep1, out.filePath("relatorio-mala-direta.png"));
    page(newUserListReport(&owner)->QuickRep1, out.filePath("relatorio-usuarios.png"));

    TForm21 consultations;
    consultations.show();
    // Clicking, unlike setting the state, also emits the clicked signal, so the window reacts as
    // it would to a user.
    consultations.RadioGroup1Items->button(0)->click();
    consultations.Data1->setDate(QDate(2000, 1, 1));
    consultations.Data2->setDate(QDate(2099, 12, 31));
    consultations.Button2->click();
    // The second round picks the other grouping and the first professional in the list, and leaves
    // the dates as they are.
    consultations.RadioGroup1Items->button(1)->click();
    consultations.BuscaProf->setCurrentIndex(0);
    consultations.Button2->click();
    // The button click returns nothing, so the reports it made are found by type among the
    // window's children. An empty list means that no report was made, and its picture is then
    // skipped.
    const auto byDate = consultations.findChildren<TForm23 *>();
    const auto byProfessional = consultations.findChildren<TForm22 *>();
    if (!byDate.isEmpty())
        page(byDate.first()->QuickRep1, out.filePath("relatorio-consultas-por-data.png"));
    if (!byProfessional.isEmpty())
        page(byProfessional.first()->QuickRep1,
             out.filePath("relatorio-consultas-por-profissional.png"));

    printPrescription(&owner, 1);
    const auto prescriptions = owner.findChildren<TForm18 *>();
    if (!prescriptions.isEmpty())
        page(prescriptions.first()->QuickRep1, out.filePath("receituario.png"));
    // The records viewer lists the prescription just printed.
    CurrentPatient() = {1, QString()};
    TForm13 records;
    grab(records, out.filePath("prontuarios.png"));
    // Stored before the models window is built, so that there is a model to list.
    saveTextModel(Dm2->ADOConnection1, 1, QStringLiteral("Analgésico"),
                  QStringLiteral("Dipirona 500 mg — 1 comprimido de 6 em 6 horas, se dor."));
    TTextModelsWindow models(nullptr, 1, QString());
    grab(models, out.filePath("modelos.png"));
    // The scripted layer recorded the messages instead of putting them on screen. Errors and
    // warnings are printed here, which can explain a skipped picture; they do not change the exit
    // code.
    for (const ScriptedDialogs::Shown &shown : dialogs.shown()) {
        if (shown.kind == ScriptedDialogs::Kind::Error ||
            shown.kind == ScriptedDialogs::Kind::Warning)
            QTextStream(stderr) << shown.text << Qt::endl;
    }
    return 0;
}
