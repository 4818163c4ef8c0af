#pragma once

#include "current_patient.h"
#include "scripted_dialogs.h"
#include "session.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace clinora {

class TDm2;

/// The program-wide state that a test changes: the clock, the data and program folders, the data
/// module (`Dm2`), the session, the current patient, the dialog layer and the single windows.
/// While it lives the test starts clean (system clock, no data module, nobody logged in, no
/// patient, no single window, a scripted dialog layer of its own); when it goes, all of it is as
/// it was before, whether the test passed or stopped at a failed check. Make it before the
/// test's windows and let it go after them.
class TestGlobals {
public:
    TestGlobals();
    ~TestGlobals();
    TestGlobals(const TestGlobals &) = delete;
    TestGlobals &operator=(const TestGlobals &) = delete;

    /// The dialog layer in use during the test.
    ScriptedDialogs &dialogs() { return m_dialogs; }

private:
    QString m_dataFolder;
    QString m_programFolder;
    TDm2 *m_dataModule;
    SessionInfo m_session;
    CurrentPatientInfo m_currentPatient;
    QList<QPointer<QWidget>> m_singleWindows;
    ScriptedDialogs m_dialogs;
};

} // namespace clinora
