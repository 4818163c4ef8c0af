/*
 * Opens windows of the program one at a time on a scratch data folder and fails when a control
 * that takes the focus by Tab has a blank accessible name. Each test builds one window and hands
 * it to a shared check, which shows it and lists the offenders in the failure message. The
 * globals, the folder and the data module are made anew around each test.
 */
#include "consultation_window.h"
#include "data_module.h"
#include "exam_window.h"
#include "login_window.h"
#include "main_window.h"
#include "patient_editor.h"
#include "patient_list_window.h"
#include "patient_picker.h"
#include "session.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QAccessible>
#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

/// The controls of a window a user can reach with Tab that a screen reader would announce
/// without a name.
QStringList unnamedControls(QWidget *window)
{
    QStringList unnamed;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the control would show with the window, so hidden ones are left
        // out. A control with a focus proxy passes the focus on and is not where the user lands.
        if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(window) ||
            control->focusProxy())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(
                QString("%1 (%2)").arg(control->objectName(), control->metaObject()->className()));
    }
    return unnamed;
}

} // namespace

/// Every window walked as a screen reader walks it: each control the keyboard reaches has a
/// name, its label's or its own.
class TestAccessibleNames : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;

    void check(QWidget *window)
    {
        window->show();
        const QStringList unnamed = unnamedControls(window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    }

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // Patient 7 is the one the editor and the consultation window are opened on.
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome) VALUES (7, 'Maria da Silva')");
        Session() = {1, "admin", true};
        m_dm = std::make_unique<TDm2>();
        // m_dm keeps the ownership; the global pointer is for the windows built until cleanup.
        Dm2 = m_dm.get();
    }
    void cleanup()
    {
        // Taken down in the reverse of init's order, the data module before the folder it was
        // opened on.
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void login()
    {
        TForm1 main("/opt/clinora", m_folder->path());
        TForm3 window(&main, nullptr);
        check(&window);
    }
    void patientList()
    {
        TForm8 window;
        check(&window);
    }
    void patientEditor()
    {
        TForm9 window(nullptr, 7);
        check(&window);
    }
    void patientPicker()
    {
        TForm10 window;
        check(&window);
    }
    void examWindow()
    {
        TForm14 window(nullptr);
        check(&window);
    }
    void consultationWindow()
    {
        TForm11 window(nullptr, 7);
        check(&window);
        // Its header fields each say what they hold.
        QSet<QString> names;
        for (QWidget *control : window.findChildren<QWidget *>()) {
            if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(&window))
                names.insert(
                    QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name));
        }
        // A group's title passed on to its fields would satisfy check, which only looks for blank
        // names, so it is ruled out here.
        QVERIFY(!names.contains("Dados básicos da consulta:"));
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
