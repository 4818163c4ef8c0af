#include "alt_f4_filter.h"

#include "dialogs.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace clinora {

void BlockAltF4::install()
{
    static BlockAltF4 *filter = nullptr;
    if (filter)
        return;
    filter = new BlockAltF4(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

namespace {
const QString Blocked = QStringLiteral("Tecla ALT+F4 foi bloqueada pelo administrador.");

/// A window manager turns ALT+F4 into a close request of its own; it reaches the window while
/// ALT is still down, which a click on the title bar's close box never does.
bool isCloseRequestWithAlt(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || !event->spontaneous() || !watched->isWidgetType() ||
        !static_cast<QWidget *>(watched)->isWindow())
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}
} // namespace

bool BlockAltF4::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier)) {
            if (event->type() == QEvent::KeyPress)
                dialogs().message(Blocked);
            return true;
        }
    }
    if (isCloseRequestWithAlt(watched, event)) {
        event->ignore();
        dialogs().message(Blocked);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace clinora
