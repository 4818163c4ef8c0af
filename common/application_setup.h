#pragma once

#include <QString>

class QApplication;

namespace clinora {

/// What both programs set up first: their name and title (the title of message boxes),
/// the program's icon, Portuguese for Qt's own dialogs, dates as dd/mm/yyyy, and the font of
/// the windows.
void setUpApplication(QApplication &app, const QString &title);

} // namespace clinora
