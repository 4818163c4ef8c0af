#include "startup.h"

#include "about_box.h"
#include "agenda_window.h"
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
#include "data_module_reports.h"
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
#include <optional>

namespace clinora {

namespace {
template <typename Window> std::unique_ptr<QObject> create(TForm1 *mainWindow)
{
    return std::make_unique<Window>(mainWindow);
}

/// A report template made on the data module's queries (data_module_reports.h).
template <auto newReport> std::unique_ptr<QObject> createReport(TForm1 *mainWindow)
{
    return std::unique_ptr<QObject>(newReport(mainWindow));
}

struct StartupWindow {
    /// The name other windows show it by; none for a window kept only for its start-up work.
    std::optional<SingleWindow> name;
    std::unique_ptr<QObject> (*create)(TForm1 *mainWindow);
};

/// Every window the start-up creates after the data module, in this order, each given the main
/// window. A new window is added here (and to the SingleWindow names when other windows show
/// it): this is the one place that creates and registers it.
const StartupWindow StartupWindows[] = {
    {SingleWindow::UserList, create<TForm4>},
    {std::nullopt, create<TForm5>},
    {SingleWindow::PatientList, create<TForm8>},
    {std::nullopt, create<TForm9>},
    {SingleWindow::PatientPicker, create<TForm10>},
    {std::nullopt, create<TForm11>},
    {SingleWindow::RecordsViewer, create<TForm13>},
    {std::nullopt, create<TForm14>},
    {SingleWindow::Magnifier, create<TForm15>},
    {SingleWindow::Clinic, create<TForm16>},
    // Opens its own dataset: a database that cannot be read ends the program here.
    {std::nullopt, createReport<newPatientListReport>},
    {std::nullopt, createReport<newPrescriptionReport>},
    {std::nullopt, createReport<newMailingLabelsReport>},
    {std::nullopt, createReport<newUserListReport>},
    {SingleWindow::ConsultationReports, create<TForm21>},
    {std::nullopt, createReport<newConsultationsByProfessionalReport>},
    {std::nullopt, createReport<newConsultationsByDateReport>},
    {SingleWindow::About, create<TForm24>},
    {SingleWindow::Backup, create<TForm25>},
    {SingleWindow::FirstRun, create<TForm26>},
    {SingleWindow::Agenda, create<AgendaWindow>},
};
} // namespace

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
    try {
        for (const StartupWindow &window : StartupWindows) {
            m_windows.push_back(window.create(m_form1.get()));
            if (window.name)
                registerSingleWindow(*window.name, qobject_cast<QWidget *>(m_windows.back().get()));
        }
    } catch (...) {
        destroyWindows();
        throw;
    }
}

Startup::~Startup()
{
    destroyWindows();
}

void Startup::destroyWindows()
{
    // In the reverse order of their creation, before the data module.
    while (!m_windows.empty())
        m_windows.pop_back();
}

TForm24 *Startup::Form24() const
{
    return static_cast<TForm24 *>(singleWindow(SingleWindow::About));
}

TForm26 *Startup::Form26() const
{
    return static_cast<TForm26 *>(singleWindow(SingleWindow::FirstRun));
}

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
