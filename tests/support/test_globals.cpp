#include "test_globals.h"

#include "clock.h"
#include "data_module.h"
#include "folders.h"
#include "single_windows.h"

namespace clinora {

namespace {
// The registry has no list of its own; every kind up to the last one is kept.
constexpr int SingleWindowKinds = static_cast<int>(SingleWindow::FirstRun) + 1;

SingleWindow singleWindowKind(int index)
{
    return static_cast<SingleWindow>(index);
}
} // namespace

TestGlobals::TestGlobals()
    : m_dataFolder(DataFolder()), m_programFolder(ProgramFolder()), m_dataModule(Dm2),
      m_session(Session()), m_currentPatient(CurrentPatient())
{
    for (int index = 0; index < SingleWindowKinds; ++index) {
        m_singleWindows.append(singleWindow(singleWindowKind(index)));
        registerSingleWindow(singleWindowKind(index), nullptr);
    }
    setClock({});
    Dm2 = nullptr;
    Session() = {};
    CurrentPatient() = {};
}

TestGlobals::~TestGlobals()
{
    setClock({});
    setDataFolder(m_dataFolder);
    setProgramFolder(m_programFolder);
    Dm2 = m_dataModule;
    Session() = m_session;
    CurrentPatient() = m_currentPatient;
    for (int index = 0; index < SingleWindowKinds; ++index)
        registerSingleWindow(singleWindowKind(index), m_singleWindows.at(index));
}

} // namespace clinora
