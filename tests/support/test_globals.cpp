#include "test_globals.h"

#include "data_module.h"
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

TestGlobals::TestGlobals() : m_dataModule(Dm2)
{
    for (int index = 0; index < SingleWindowKinds; ++index) {
        m_singleWindows.append(singleWindow(singleWindowKind(index)));
        registerSingleWindow(singleWindowKind(index), nullptr);
    }
    Dm2 = nullptr;
}

TestGlobals::~TestGlobals()
{
    Dm2 = m_dataModule;
    for (int index = 0; index < SingleWindowKinds; ++index)
        registerSingleWindow(singleWindowKind(index), m_singleWindows.at(index));
}

} // namespace clinora
