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

void setDialogs(Dialogs *layer)
{
    installed() = layer;
}

} // namespace clinora
