/*
 * Keeps a map from names to windows it doesn't own, which the lookup and show functions read, and
 * ties a window to the modal one in front.
 */
#include "single_windows.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace clinora {

namespace {
QHash<SingleWindow, QPointer<QWidget>> &registry()
{
    // QPointer turns null when its window is destroyed, so a lookup never returns a dangling
    // pointer.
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

void followModalWindow(QWidget *window)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner || owner == window)
        owner = window->parentWidget();
    QWindow *ownerHandle = owner ? owner->window()->windowHandle() : nullptr;
    // There is no handle before the native window exists; the call then changes nothing.
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(ownerHandle);
}

} // namespace clinora
