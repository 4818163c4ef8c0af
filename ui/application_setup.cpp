#include "application_setup.h"

#include "heap_tuning.h"
#include "qt_dialogs.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

namespace clinora {

void setUpApplication(QApplication &app, const QString &title)
{
    keepFreedHeapForReuse();
    useQtDialogs();
    // The name alone, which message boxes take as their title: a display name would also be
    // appended to the caption of every window ("Sobre — Clinora").
    QApplication::setApplicationName(title);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/clinora.png")));
    useProgramIcons();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    QApplication::setFont(tahoma(8));
}

void useProgramIcons()
{
    // The program's own pictures, the same on every desktop: a button shows what it does, and
    // never a desktop's stand-in for a picture the desktop lacks.
    QIcon::setThemeSearchPaths(QStringList{QStringLiteral(":/icons")} + QIcon::themeSearchPaths());
    QIcon::setThemeName(QStringLiteral("clinora"));
}

QFont tahoma(int points, bool bold)
{
    QFont font(QStringLiteral("Tahoma"), points);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    return font;
}

void makeBold(QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

void hidePassword(QLineEdit *field)
{
    field->setEchoMode(QLineEdit::Password);
    // Code 42 is "*", in place of the platform's own mask.
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

QPalette onLightBackground(QPalette palette, const QColor &background)
{
    const QColor text(Qt::black);
    const QColor disabledText(110, 110, 110);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, background);
    palette.setColor(QPalette::Light, background.lighter(150));
    palette.setColor(QPalette::Midlight, background.lighter(125));
    palette.setColor(QPalette::Mid, background.darker(130));
    palette.setColor(QPalette::Dark, background.darker(200));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::ToolTipText}) {
        palette.setColor(role, text);
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    return palette;
}

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

} // namespace clinora
