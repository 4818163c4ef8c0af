/*
 * Keeps one window per SingleWindow key in a static map and brings it to the front on request.
 * QPointer turns null once its window is destroyed, so showSingleWindow() then returns without
 * acting.
 */
#include "single_windows.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace clinora {

namespace {
QHash<SingleWindow, QPointer<QWidget>> &registry()
{
    static QHash<SingleWindow, QPointer<QWidget>> windows;
    return windows;
}
} // namespace

void registerSingleWindow(SingleWindow which, QWidget *window)
{
    registry().insert(which, window);
}

QWidget *singleWindow(SingleWindow which)
{
    return registry().value(which);
}

void showSingleWindow(SingleWindow which)
{
    QWidget *window = singleWindow(which);
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace clinora
