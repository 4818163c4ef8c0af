#pragma once

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace clinora {

/// Closes a window that may hold unsaved changes the way a user does: "Esc" presses Escape in
/// `focus`, "title bar" and "close box" close it as the window manager does, and any other way
/// clicks the window's own close button.
inline void closeAsTheUser(const QString &way, QWidget *window, QAbstractButton *closeButton,
                           QWidget *focus)
{
    if (way == QLatin1String("Esc"))
        QTest::keyClick(focus, Qt::Key_Escape);
    else if (way == QLatin1String("title bar") || way == QLatin1String("close box"))
        window->close();
    else
        QTest::mouseClick(closeButton, Qt::LeftButton);
}

/// What the dialog layer shows when a window asks to save before closing, or nothing.
inline QStringList askedToSave(bool asked)
{
    return asked ? QStringList{QStringLiteral("Deseja salvar as alterações?")} : QStringList();
}

} // namespace clinora
