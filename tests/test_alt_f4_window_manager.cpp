// Runs on a virtual X screen with a real window manager (openbox) started by the test: there
// ALT+F4 never reaches the program as a key, the window manager turns it into a close request.
#include "about_box.h"
#include "alt_f4_filter.h"
#include "main_window.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QProcess>
#include <QTest>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
const QString Blocked = "Tecla ALT+F4 foi bloqueada pelo administrador.";

bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

QString id(const QWidget &window)
{
    return QString::number(window.winId());
}
} // namespace

class TestAltF4WindowManager : public QObject {
    Q_OBJECT

    QProcess m_windowManager;

    /// Shows a window and gives it the focus, as a click on it would.
    static bool showActive(QWidget &window)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        if (!run("xdotool", {"windowactivate", "--sync", id(window)}))
            return false;
        return QTest::qWaitForWindowActive(&window);
    }

    /// ALT+F4 pressed on the keyboard: the window manager sees it first.
    static void pressAltF4() { QVERIFY(run("xdotool", {"keydown", "alt", "key", "F4"})); }

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void initTestCase()
    {
        m_windowManager.start("openbox", {"--sm-disable"});
        QVERIFY(m_windowManager.waitForStarted());
        QVERIFY(QTest::qWaitFor([] { return run("wmctrl", {"-m"}); }, 10000));
        BlockAltF4::install();
    }

    void cleanupTestCase()
    {
        m_windowManager.terminate();
        m_windowManager.waitForFinished();
    }

    void cleanup()
    {
        run("xdotool", {"keyup", "alt"});
        m_globals.reset();
    }

    void altF4IsRefusedAndTheCloseBoxStillCloses_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << "main";
        QTest::newRow("about box") << "about";
    }
    void altF4IsRefusedAndTheCloseBoxStillCloses()
    {
        QFETCH(QString, window);
        TestDataFolder folder;
        folder.writeFile("setup.cfg", "0\r\n");
        ScriptedDialogs dialogs;
        TForm1 main("/opt/clinora", folder.path());
        TForm24 about(&main);
        QWidget &shown = window == "main" ? static_cast<QWidget &>(main) : about;
        QVERIFY(showActive(shown));

        pressAltF4();
        QVERIFY(QTest::qWaitFor([&] { return !dialogs.texts(Kind::Message).isEmpty(); }, 10000));
        QVERIFY(run("xdotool", {"keyup", "alt"}));
        QTest::qWait(200); // time for a close the window manager might still send
        QCOMPARE(dialogs.texts(Kind::Message), QStringList{Blocked});
        QVERIFY(shown.isVisible());

        // What the title bar's close box asks, with no key held.
        QVERIFY(run("wmctrl", {"-i", "-c", id(shown)}));
        QVERIFY(QTest::qWaitFor([&] { return !shown.isVisible(); }, 10000));
        QCOMPARE(dialogs.texts(Kind::Message), QStringList{Blocked});
    }
};

QTEST_MAIN(TestAltF4WindowManager)
#include "test_alt_f4_window_manager.moc"
