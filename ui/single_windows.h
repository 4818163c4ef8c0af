#pragma once

class QWidget;

namespace clinora {

/// The windows created once at start-up and shown without being modal. Windows of one subsystem
/// show those of another through this registry, so that the libraries need not know each other.
/// The start-up's table of windows (app/startup.cpp) registers every name.
enum class SingleWindow {
    UserList,
    PatientList,
    PatientPicker,
    RecordsViewer,
    Magnifier,
    Clinic,
    ConsultationReports,
    About,
    Backup,
    FirstRun,
    Agenda,
    /// Not a window: how many names there are.
    Count,
};

void registerSingleWindow(SingleWindow which, QWidget *window);
/// The registered window, or null when none is.
QWidget *singleWindow(SingleWindow which);
/// Shows the window without making it modal; a window already open is brought forward. Does
/// nothing when no window is registered.
void showSingleWindow(SingleWindow which);

/// A modal window blocks the input of every other window but its own transient ones. A window
/// shown beside a modal one (the records viewer from a consultation, the magnifier from an exam)
/// becomes one of them, so that it takes input; with no modal window it stands on its parent.
void followModalWindow(QWidget *window);

} // namespace clinora
