#include "consultation_window.h"
#include "data_module.h"
#include "main_window.h"
#include "session.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QApplication>
#include <QGroupBox>
#include <QTest>
#include <cmath>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

/// A desktop theme's dark palette: light text on dark grey.
QPalette darkTheme()
{
    QPalette dark;
    const QColor grey(53, 53, 53);
    const QColor black(25, 25, 25);
    const QColor white(235, 235, 235);
    for (const auto &[role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, grey},
             {QPalette::WindowText, white},
             {QPalette::Base, black},
             {QPalette::AlternateBase, grey},
             {QPalette::Text, white},
             {QPalette::Button, grey},
             {QPalette::ButtonText, white},
             {QPalette::ToolTipBase, black},
             {QPalette::ToolTipText, white}})
        dark.setColor(role, colour);
    return dark;
}

/// The relative luminance of a colour on a screen.
double luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

/// The colour seen behind a control: its own when it fills its background or is a box the
/// style draws on its base colour, else the nearest parent's that fills its own (the window's at
/// the last).
QColor seenBehind(const QWidget *control)
{
    if (control->backgroundRole() == QPalette::Base)
        return control->palette().color(QPalette::Base);
    const QWidget *filled = control;
    while (!filled->autoFillBackground() && !filled->isWindow())
        filled = filled->parentWidget();
    return filled->palette().color(filled->backgroundRole());
}

/// The controls under a widget whose text would not read (contrast under 4.5 to 1).
QStringList unreadable(QWidget *top)
{
    QStringList found;
    QList<QWidget *> controls = top->findChildren<QWidget *>();
    controls.prepend(top);
    for (QWidget *control : controls) {
        if (!control->isVisibleTo(top->window()) || !control->isEnabled())
            continue;
        const QColor text = control->palette().color(control->foregroundRole());
        const double ratio = contrast(text, seenBehind(control));
        if (ratio < 4.5)
            found.append(QString("%1 %2: %3")
                             .arg(control->metaObject()->className(), control->objectName())
                             .arg(ratio, 0, 'f', 1));
    }
    return found;
}

} // namespace

/// The windows that paint a fixed light colour behind their texts, on a desktop with a dark
/// theme.
class TestDarkTheme : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        QApplication::setPalette(darkTheme());
    }
    void cleanup()
    {
        QApplication::setPalette(QPalette());
        m_folder.reset();
        m_globals.reset();
    }

    void mainWindowTextsRead()
    {
        TForm1 main("/opt/clinora", m_folder->path());
        main.show();
        const QStringList found = unreadable(&main);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
    }

    void consultationHeaderReads()
    {
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome) VALUES (7, 'Maria da Silva')");
        Session() = {1, "admin", true};
        TDm2 dm;
        Dm2 = &dm;
        TForm11 window(nullptr, 7);
        window.show();
        const QStringList found = unreadable(window.GroupBox1);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
    }
};

QTEST_MAIN(TestDarkTheme)
#include "test_dark_theme.moc"
