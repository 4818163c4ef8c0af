// Makes the pictures of the manual and the README from the running program on the made-up
// register: clinora-screenshots <folder> writes main-window.png, patient-list.png,
// consultation.png, prescription.png, special-control.png, certificate-window.png,
// certificate.png, attendance.png and exam-request.png there. Run it again whenever a window
// changes (scripts/screenshots.sh).

#include "application_setup.h"
#include "clinic_documents.h"
#include "config_file.h"
#include "connection.h"
#include "consultation_window.h"
#include "data_folder_setup.h"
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
const QString Password = QStringLiteral("Clinora#1");

/// Lets the window finish laying itself out and painting before it is grabbed.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

bool save(QWidget *window, const QString &folder, const QString &name)
{
    settle();
    const bool saved = window->grab().save(joinPath(folder, name));
    if (!saved)
        QTextStream(stderr) << "Não foi possível gravar " << joinPath(folder, name) << Qt::endl;
    return saved;
}

/// A data folder of the made-up register, past its first run, with a known admin password.
void prepareDataFolder(const QString &folder, const QString &programFolder)
{
    createDataFolder(folder);
    addSampleRecords(folder);
    writeConfigLine(joinPath(folder, QStringLiteral("setup.cfg")), QStringLiteral("0"));
    writeConfigLine(joinPath(folder, QStringLiteral("logo.cfg")),
                    joinPath(programFolder, QStringLiteral("medicina.jpg")));
    const QString connection = QStringLiteral("screenshots");
    {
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
} // namespace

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
    QTemporaryDir dataFolder;
    prepareDataFolder(dataFolder.path(), programFolder);

    // Never blocks: the modal windows are grabbed as they come up.
    ScriptedDialogs dialogs;
    Startup startup(programFolder, dataFolder.path());
    TForm1 *main = startup.Form1();
    main->resize(1024, 640);
    main->show();
    TForm3 login(main, main);
    login.Edit1->setText(QStringLiteral("admin"));
    login.MaskEdit1->setText(Password);
    login.Fazlogin();
    bool saved = save(main, output, QStringLiteral("main-window.png"));

    main->Pacientes1->trigger();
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

    dialogs.onModal([&](QDialog *preview) {
        preview->resize(820, 900);
        preview->show();
        saved = save(preview, output, QStringLiteral("prescription.png")) && saved;
        preview->hide();
        return 0;
    });
    printPrescription(main, 1);

    // The other documents, each as its window is filled in and then in the preview.
    const struct {
        QStringView kind;
        QString file;
    } documents[] = {{SpecialControlKind, QStringLiteral("special-control.png")},
                     {CertificateKind, QStringLiteral("certificate.png")},
                     {AttendanceKind, QStringLiteral("attendance.png")},
                     {ExamRequestKind, QStringLiteral("exam-request.png")}};
    for (const auto &document : documents) {
        dialogs.onModal([&](QDialog *shown) {
            auto *window = qobject_cast<TDocumentWindow *>(shown);
            if (!window) {
                shown->resize(820, 900);
                shown->show();
                saved = save(shown, output, document.file) && saved;
                shown->hide();
                return 0;
            }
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
            return window->result();
        });
        printClinicDocument(main, document.kind.toString(), 1);
    }
    return saved ? 0 : 1;
}
