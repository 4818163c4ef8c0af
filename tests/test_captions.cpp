/*
 * Opens the program's windows one by one and measures their texts in the widgets' own fonts
 * against the room the widgets have. A data table supplies one factory per window; the test builds
 * the window, shows it and passes it to clippedCaptions(), which returns a list of complaints that
 * must be empty. The factories depend on init(), which prepares the data folder, the session and
 * the global Dm2 beforehand.
 */
#include "about_box.h"
#include "backup_window.h"
#include "clinic_window.h"
#include "consultation_report_window.h"
#include "consultation_window.h"
#include "data_module.h"
#include "exam_window.h"
#include "patient_editor.h"
#include "patient_list_window.h"
#include "patient_picker.h"
#include "records_viewer.h"
#include "restore_window.h"
#include "session.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "user_editor.h"
#include "user_list_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

using namespace clinora;

// QtTest stores data columns through Qt's meta-type system, so the factory type is declared to it.
Q_DECLARE_METATYPE(std::function<QWidget *(QWidget *)>)

namespace {

// Returns the text as drawn, so that mnemonic marks are not measured. "A && &B" becomes "A \x01
// &B", then "A \x01 B", then "A & B"; the placeholder keeps a doubled ampersand from being removed
// with the single ones.
QString plain(QString text)
{
    // "&Sair" shows as "Sair"; "&&" as "&".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

/// Every caption of a window shown narrower than its text: "class 'text' needs N, has M".
QStringList clippedCaptions(const QWidget &window)
{
    QStringList clipped;
    auto check = [&](const QWidget *widget, const QString &text, int needed, int room) {
        // Hidden widgets are skipped, so the window must be shown first or nothing would be
        // reported. A text that fits exactly passes.
        if (widget->isVisible() && !text.isEmpty() && room < needed)
            clipped.append(QString("%1 '%2' needs %3, has %4")
                               .arg(widget->metaObject()->className(), text)
                               .arg(needed)
                               .arg(room));
    };
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        // Wrapped text may take several lines, rich text holds markup that is not drawn, and a
        // picture label has no caption, so a single-line measure would mislead.
        if (label->wordWrap() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            continue;
        const QString text = plain(label->text());
        check(label, text, label->fontMetrics().horizontalAdvance(text),
              label->contentsRect().width());
        // The height is checked apart from the width, so one label can appear twice in the list.
        check(label, text, label->fontMetrics().height(), label->contentsRect().height());
    }
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        const QString text = plain(button->text());
        // The size hint includes the indicator and its gap. Other buttons need their text plus 6
        // pixels: a 60 pixel caption needs a width of 66.
        if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button))
            check(button, text, button->sizeHint().width(), button->width());
        else if (!text.isEmpty())
            check(button, text, button->fontMetrics().horizontalAdvance(text) + 6, button->width());
    }
    for (const QGroupBox *box : window.findChildren<QGroupBox *>()) {
        const QString text = plain(box->title());
        check(box, text, box->fontMetrics().horizontalAdvance(text) + 16, box->width());
    }
    return clipped;
}

} // namespace

/// Every window at the size it opens with: no caption, label or heading is cut off.
class TestCaptions : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Maria da Silva')");
        Session() = {1, "admin", true};
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
    }
    void cleanup()
    {
        // Reverse order of init(): the data module goes before the folder that holds its database.
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void noCaptionIsClipped_data()
    {
        QTest::addColumn<std::function<QWidget *(QWidget *)>>("make");
        // Taking a std::function converts each lambda to the exact type of the column, which
        // QtTest compares when a value is added.
        auto row = [](const char *name, const std::function<QWidget *(QWidget *)> &make) {
            QTest::newRow(name) << make;
        };
        row("patient list", [](QWidget *) { return new TForm8; });
        row("patient editor", [](QWidget *owner) { return new TForm9(owner, 0); });
        row("patient picker", [](QWidget *) { return new TForm10; });
        row("consultation", [](QWidget *owner) { return new TForm11(owner, 1); });
        row("records viewer", [](QWidget *) { return new TForm13; });
        row("exam", [](QWidget *owner) { return new TForm14(owner, 1, 0); });
        row("clinic", [](QWidget *) { return new TForm16; });
        row("consultation reports", [](QWidget *) { return new TForm21; });
        row("user list", [](QWidget *) { return new TForm4; });
        row("user editor", [](QWidget *owner) { return new TForm5(owner, 0); });
        row("backup", [](QWidget *) { return new TForm25; });
        row("about", [](QWidget *) { return new TForm24; });
        row("restore", [](QWidget *) { return new restore::TForm1(QString()); });
    }
    void noCaptionIsClipped()
    {
        QFETCH(std::function<QWidget *(QWidget *)>, make);
        QWidget owner;
        std::unique_ptr<QWidget> window(make(&owner));
        // Makes the window top-level whatever its factory did with the owner. The flags are passed
        // along because setParent() without them drops the window type.
        window->setParent(nullptr, window->windowFlags());
        window->show();
        // Measuring waits until the window is on screen, when its layout has settled and its
        // widgets count as visible.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        const QStringList clipped = clippedCaptions(*window);
        // The complaints are joined, so one failure lists all the clipped captions of that window.
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
    }
};

QTEST_MAIN(TestCaptions)
#include "test_captions.moc"
