/*
 * Shows the busy cursor for a scope or until the event loop runs again, pairing each override with
 * one restore because Qt stacks them. Nothing happens without a GUI application.
 */
#include "wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace clinora {

namespace {
bool canShowCursor()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Set while a restore is queued, so repeated calls push one cursor.
bool idleRestorePending = false;
} // namespace

WaitCursor::WaitCursor() : m_shown(canShowCursor())
{
    if (m_shown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

void showWaitCursorUntilIdle()
{
    if (!canShowCursor() || idleRestorePending)
        return;
    idleRestorePending = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        idleRestorePending = false;
        QGuiApplication::restoreOverrideCursor();
    });
}

} // namespace clinora
