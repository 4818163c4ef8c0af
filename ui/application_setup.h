#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QLineEdit;
class QWidget;

namespace clinora {

/// What both programs set up first: Qt's message boxes and file dialogs, files created with their
/// group's permissions (the data folder is shared by a group), their name and title (the title of
/// message boxes), the program's icon, Portuguese for Qt's own dialogs, dates as dd/mm/yyyy, and
/// the font of the windows.
void setUpApplication(QApplication &app, const QString &title);

/// Makes the buttons' pictures come from the program's own icon theme (":/icons/clinora").
void useProgramIcons();

/// The windows' font, Tahoma (or the closest sans-serif installed) at a size in points.
QFont tahoma(int points, bool bold = false);

/// Makes a control's own font bold.
void makeBold(QWidget *widget);

/// Hides what is typed into a password field, one "*" a character.
void hidePassword(QLineEdit *field);

/// Places a window in the middle of its screen's free area.
void centreOnScreen(QWidget *window);

/// A palette with a fixed light colour behind the controls, and dark text and buttons to go
/// with it: the desktop theme's text colours, light on a dark theme, would not read on it.
QPalette onLightBackground(QPalette palette, const QColor &background);

} // namespace clinora
