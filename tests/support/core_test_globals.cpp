/*
 * The initializer list saves the folders, session and patient before the body resets anything, and
 * the destructor writes them back; the clock is reset, not saved.
 */
#include "core_test_globals.h"

#include "clock.h"
#include "folders.h"

namespace clinora {

CoreTestGlobals::CoreTestGlobals()
    : m_dataFolder(DataFolder()), m_programFolder(ProgramFolder()), m_session(Session()),
      m_currentPatient(CurrentPatient())
{
    setClock({});
    Session() = {};
    CurrentPatient() = {};
}

CoreTestGlobals::~CoreTestGlobals()
{
    setClock({});
    setDataFolder(m_dataFolder);
    setProgramFolder(m_programFolder);
    Session() = m_session;
    CurrentPatient() = m_currentPatient;
}

} // namespace clinora
