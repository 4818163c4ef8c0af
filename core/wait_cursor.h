#pragma once

namespace clinora {

/// Shows the busy cursor while it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_shown = false;
};

/// Shows the busy cursor until the program is back in its event loop: for waits that start deep
/// inside an operation, such as waiting for another workstation's lock on the database.
void showWaitCursorUntilIdle();

} // namespace clinora
