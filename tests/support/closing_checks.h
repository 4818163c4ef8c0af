#pragma once

#include "dialogs.h"

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <initializer_list>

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

/// The columns of a table of closings with unsaved changes ("closing", "typing", "answer",
/// "asked", "closed", "stored"), and for each way of closing its four rows: Sim, Não and Cancelar
/// after `typing` was typed, and nothing typed (a null text). `saved` is what Sim stores, `kept`
/// what every other row leaves stored.
inline void addAskToSaveRows(std::initializer_list<const char *> ways, const QString &typing,
                             const QString &saved, const QString &kept)
{
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QString>("typing");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    const int yes = int(SaveAnswer::Yes);
    const int no = int(SaveAnswer::No);
    const int cancel = int(SaveAnswer::Cancel);
    for (const char *closing : ways) {
        const QString way = QString::fromUtf8(closing);
        QTest::addRow("%s, Sim", closing) << way << typing << yes << true << true << saved;
        QTest::addRow("%s, Não", closing) << way << typing << no << true << true << kept;
        QTest::addRow("%s, Cancelar", closing) << way << typing << cancel << true << false << kept;
        QTest::addRow("%s, nothing typed", closing)
            << way << QString() << yes << false << true << kept;
    }
}

} // namespace clinora
