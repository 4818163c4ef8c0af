#pragma once

#include "current_patient.h"
#include "scripted_dialogs.h"
#include "session.h"

#include <QString>

namespace clinora {

/// The program-wide state of clinora_core that a test changes: the clock, the data and program
/// folders, the session, the current patient and the dialog layer. While it lives the test starts
/// clean (system clock, nobody logged in, no patient, a scripted dialog layer of its own); when it
/// goes, all of it is as it was before. For tests of the libraries below the data layer; the
/// others use TestGlobals, which holds one.
class CoreTestGlobals {
public:
    CoreTestGlobals();
    ~CoreTestGlobals();
    CoreTestGlobals(const CoreTestGlobals &) = delete;
    CoreTestGlobals &operator=(const CoreTestGlobals &) = delete;

    /// The dialog layer in use during the test.
    ScriptedDialogs &dialogs() { return m_dialogs; }

private:
    QString m_dataFolder;
    QString m_programFolder;
    SessionInfo m_session;
    CurrentPatientInfo m_currentPatient;
    ScriptedDialogs m_dialogs;
};

} // namespace clinora
