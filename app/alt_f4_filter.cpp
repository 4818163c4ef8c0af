#include "alt_f4_filter.h"

#include "dialogs.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace clinora {

void BlockAltF4::install()
{
    static BlockAltF4 *filter = nullptr;
    if (filter)
        return;
    filter = new BlockAltF4(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

bool BlockAltF4::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier)) {
            if (event->type() == QEvent::KeyPress)
                dialogs().message(QStringLiteral("Tecla ALT+F4 foi bloqueada pelo administrador."));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace clinora
