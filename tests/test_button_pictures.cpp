// The picture on each button says what the button does, from the program's own icon theme, on any
// desktop (here the offscreen one, which has no icon theme of its own).
#include "about_box.h"
#include "application_setup.h"
#include "backup_window.h"
#include "clinic_window.h"
#include "consultation_window.h"
#include "data_module.h"
#include "exam_window.h"
#include "patient_editor.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "user_editor.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <optional>

using namespace clinora;

// Builds the windows on one data folder and compares the icon of each listed button with a table
// of theme names. The name is checked first and the sizes second, so a wrong picture and a missing
// drawing size both fail.
class TestButtonPictures : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    // QtTest calls this once, before the first init(), so the icon theme is in place before a
    // window is built and asks for its pictures.
    void initTestCase() { useProgramIcons(); }

    void eachButtonShowsWhatItDoes()
    {
        // Declared first so that it is destroyed last: the windows go before dm, and dm goes
        // before the folder.
        TestDataFolder folder;
        ScriptedDialogs dialogs;
        TDm2 dm;
        // Must be set before the windows are built, since a form such as TForm16 binds its fields
        // to a data source of this global.
        Dm2 = &dm;
        TForm11 consultation(nullptr);
        TForm14 exam(nullptr);
        TForm9 patient(nullptr);
        TForm5 user(nullptr);
        TForm16 clinic;
        TForm25 backup;
        TForm24 about;
        // The first item serves only the failure message; the last is a theme name, not a file
        // path.
        const QList<std::tuple<const char *, QAbstractButton *, QString>> expected = {
            {"consultation.ToolButton1", consultation.ToolButton1, "document-save"},
            {"consultation.ToolButton2", consultation.ToolButton2, "folder-documents"},
            {"consultation.ToolButton3", consultation.ToolButton3, "mail-attachment"},
            {"consultation.ToolButton4", consultation.ToolButton4, "document-print"},
            {"consultation.ToolButton5", consultation.ToolButton5, "application-exit"},
            {"exam.SpeedButton1", exam.SpeedButton1, "image-x-generic"},
            {"exam.SpeedButton2", exam.SpeedButton2, "application-pdf"},
            {"exam.BitBtn2", exam.BitBtn2, "document-save"},
            {"exam.BitBtn3", exam.BitBtn3, "window-close"},
            {"exam.BitBtn4", exam.BitBtn4, "user-trash"},
            {"patient.BitBtn1", patient.BitBtn1, "document-save"},
            {"patient.BitBtn3", patient.BitBtn3, "folder-documents"},
            {"patient.BitBtn2", patient.BitBtn2, "user-trash"},
            {"user.BitBtn1", user.BitBtn1, "document-save"},
            {"user.Btndel", user.Btndel, "user-trash"},
            {"clinic.BitBtn3", clinic.BitBtn3, "folder-open"},
            {"backup.BitBtn1", backup.BitBtn1, "folder-open"},
            {"backup.BitBtn2", backup.BitBtn2, "document-save"},
            {"about.BitBtn1", about.BitBtn1, "window-close"},
        };
        for (const auto &[name, button, picture] : expected) {
            // A button without an icon has an empty name, so it fails here and the message tells
            // which button it was.
            QVERIFY2(button->icon().name() == picture,
                     qPrintable(QStringLiteral("%1 shows \"%2\", not \"%3\"")
                                    .arg(name, button->icon().name(), picture)));
            // Drawn from the theme's own files, sharp at normal and double density.
            QVERIFY(button->icon().availableSizes().contains(QSize(24, 24)));
            // 48 is 24 doubled: a 24 pixel icon at pixel ratio 2 covers 48 device pixels.
            QVERIFY(button->icon().availableSizes().contains(QSize(48, 48)));
        }
    }
};

QTEST_MAIN(TestButtonPictures)
#include "test_button_pictures.moc"
