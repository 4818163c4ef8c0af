#include "startup.h"

#include "about_box.h"
#include "application_setup.h"
#include "backup_window.h"
#include "clinic_window.h"
#include "connection.h"
#include "consultation_report_window.h"
#include "consultation_window.h"
#include "consultations_by_date_report.h"
#include "consultations_by_professional_report.h"
#include "data_folder_lock.h"
#include "data_folder_restore.h"
#include "data_module.h"
#include "dialogs.h"
#include "errors.h"
#include "exam_window.h"
#include "first_run_window.h"
#include "folders.h"
#include "login_window.h"
#include "magnifier.h"
#include "mailing_labels_report.h"
#include "main_window.h"
#include "patient_editor.h"
#include "patient_list_report.h"
#include "patient_list_window.h"
#include "patient_picker.h"
#include "prescription_report.h"
#include "records_viewer.h"
#include "single_windows.h"
#include "snapshot.h"
#include "user_editor.h"
#include "user_list_report.h"
#include "user_list_window.h"

#include <QApplication>

namespace clinora {

Startup::Startup(const QString &programFolder, const QString &dataFolder)
{
    m_form1 = std::make_unique<TForm1>(programFolder, dataFolder);
    // A restore cut short is finished (or undone) before anything opens the database.
    const QString finished = restore::finishInterruptedRestore(DataFolder());
    if (!finished.isEmpty())
        dialogs().information(finished);
    removeBackupLeftovers(DataFolder());
    // Held while the program runs, so that a restore never replaces the database under it.
    m_lock = std::make_unique<DataFolderLock>(DataFolder());
    if (!m_lock->tryLockShared()) {
        throw Error(QStringLiteral("A restauração de dados está em andamento. Aguarde o término "
                                   "e abra o Clinora novamente."));
    }
    // Never shown: creating it disables the gated commands and blocks ALT+F4.
    m_form3 = std::make_unique<TForm3>(m_form1.get(), m_form1.get());
    m_dm2 = std::make_unique<TDm2>();
    Dm2 = m_dm2.get();
    // The data module has told the user why; connecting again would only wait and say it twice.
    if (!Dm2->ADOConnection1->connected())
        throw DatabaseUnusable();
    m_form4 = std::make_unique<TForm4>(m_form1.get());
    registerSingleWindow(SingleWindow::UserList, m_form4.get());
    m_form5 = std::make_unique<TForm5>(m_form1.get());
    m_form8 = std::make_unique<TForm8>(m_form1.get());
    registerSingleWindow(SingleWindow::PatientList, m_form8.get());
    m_form9 = std::make_unique<TForm9>(m_form1.get());
    m_form10 = std::make_unique<TForm10>(m_form1.get());
    registerSingleWindow(SingleWindow::PatientPicker, m_form10.get());
    m_form11 = std::make_unique<TForm11>(m_form1.get());
    m_form13 = std::make_unique<TForm13>(m_form1.get());
    registerSingleWindow(SingleWindow::RecordsViewer, m_form13.get());
    m_form14 = std::make_unique<TForm14>(m_form1.get());
    m_form15 = std::make_unique<TForm15>(m_form1.get());
    registerSingleWindow(SingleWindow::Magnifier, m_form15.get());
    m_form16 = std::make_unique<TForm16>(m_form1.get());
    registerSingleWindow(SingleWindow::Clinic, m_form16.get());
    // Opens its own dataset: a database that cannot be read ends the program here.
    m_form17 = std::make_unique<TForm17>(m_form1.get());
    m_form18 = std::make_unique<TForm18>(m_form1.get());
    m_form19 = std::make_unique<TForm19>(m_form1.get());
    m_form20 = std::make_unique<TForm20>(m_form1.get());
    m_form21 = std::make_unique<TForm21>(m_form1.get());
    registerSingleWindow(SingleWindow::ConsultationReports, m_form21.get());
    m_form22 = std::make_unique<TForm22>(m_form1.get());
    m_form23 = std::make_unique<TForm23>(m_form1.get());
    m_form24 = std::make_unique<TForm24>(m_form1.get());
    registerSingleWindow(SingleWindow::About, m_form24.get());
    m_form25 = std::make_unique<TForm25>(m_form1.get());
    registerSingleWindow(SingleWindow::Backup, m_form25.get());
    m_form26 = std::make_unique<TForm26>(m_form1.get());
    registerSingleWindow(SingleWindow::FirstRun, m_form26.get());
}

Startup::~Startup() = default;

int runClinodesk(QApplication &app, const QString &programFolder, const QString &dataFolder)
{
    setUpApplication(app, QStringLiteral("Clinora"));
    std::unique_ptr<Startup> startup;
    try {
        startup = std::make_unique<Startup>(programFolder, dataFolder);
    } catch (const Startup::DatabaseUnusable &) {
        return 1;
    } catch (const Error &error) {
        dialogs().error(error.message());
        return 1;
    }
    startup->Form1()->showMaximized();
    return app.exec();
}

} // namespace clinora
