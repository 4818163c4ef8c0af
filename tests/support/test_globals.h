#pragma once

#include "core_test_globals.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace clinora {

class TDm2;

/// The program-wide state that a test changes: that of CoreTestGlobals (the clock, the data and
/// program folders, the session, the current patient, the dialog layer), the data module (`Dm2`)
/// and the single windows. While it lives the test starts clean: as CoreTestGlobals leaves it,
/// with no data module and no single window; when it goes, all of it is as it was before, whether
/// the test passed or stopped at a failed check. Make it before the test's windows and let it go
/// after them.
class TestGlobals {
public:
    TestGlobals();
    ~TestGlobals();
    TestGlobals(const TestGlobals &) = delete;
    TestGlobals &operator=(const TestGlobals &) = delete;

    /// The dialog layer in use during the test.
    ScriptedDialogs &dialogs() { return m_core.dialogs(); }

private:
    CoreTestGlobals m_core;
    TDm2 *m_dataModule;
    QList<QPointer<QWidget>> m_singleWindows;
};

} // namespace clinora
