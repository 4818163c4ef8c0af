/*
 * Keeps one process-wide pointer to the dialog layer; dialogs() returns that layer, or a QtDialogs
 * built on first use while the pointer is null.
 */
#include "dialogs.h"

#include "qt_dialogs.h"

namespace clinora {

namespace {
Dialogs *&installed()
{
    static Dialogs *layer = nullptr;
    return layer;
}
} // namespace

Dialogs &dialogs()
{
    static QtDialogs fallback;
    Dialogs *layer = installed();
    return layer ? *layer : fallback;
}

bool mayCloseAfterAskingToSave(const std::function<bool()> &save, const std::function<void()> &drop)
{
    switch (dialogs().askToSave()) {
    case SaveAnswer::Yes:
        return save();
    case SaveAnswer::No:
        drop();
        return true;
    case SaveAnswer::Cancel:
        // Neither save nor drop has run, so the edits stay pending.
        break;
    }
    return false;
}

void setDialogs(Dialogs *layer)
{
    installed() = layer;
}

} // namespace clinora
