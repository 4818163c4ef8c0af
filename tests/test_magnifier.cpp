/*
 * Tests the magnifier window by replacing its cursor position, minimised check and screen grab
 * with functions the tests control. The Magnifier helper shows the form, stops its timer and
 * records the requested screen areas, so that a call to Timer1Timer() is one tick with a known
 * outcome. A tick either shows the controls, when the cursor is over the window, or grabs and
 * stretches the screen around the cursor. The fake screen gives pixels colours derived from their
 * position, which lets tests trace picture pixels back to their source and recognise the black
 * cross. Some tests use the real timer, window states or mouse events instead.
 */
#include "magnifier.h"
#include "magnifier_geometry.h"
#include "test_globals.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <optional>

using namespace clinora;

namespace {
// A screen whose every pixel tells where it is, and none of them black.
QRgb screenPixel(int x, int y)
{
    // Red and green run from 40 to 239 and repeat after 200 pixels, with blue fixed at 160. Pixel
    // (600, 500) becomes (40, 140, 160).
    return qRgb(40 + x % 200, 40 + y % 200, 160);
}

// Stands in for the screen grab and returns a pixmap of exactly the requested size. Colours depend
// on screen coordinates, not on the place within the area, so a wrongly placed grab shows up.
QPixmap screenContents(const QRect &source)
{
    QImage image(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, screenPixel(source.x() + x, source.y() + y));
    return QPixmap::fromImage(image);
}

// Read from the platform instead of being fixed, because the magnified area depends on the real
// screen's size.
QSize screenSize()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

// The message handler that was in force before the filter below; other messages are passed on to
// it, so warnings still reach the test log.
QtMessageHandler testHandler = nullptr;

// The offscreen platform says so each time the window's size limits change.
void quietAboutSizeHints(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.contains("propagateSizeHints"))
        testHandler(type, context, text);
}

bool isBlack(QRgb pixel)
{
    // Alpha is masked off, since an opaque black pixel is 0xff000000 and would not compare equal
    // to zero.
    return (pixel & 0xffffff) == 0;
}

/// The magnifier shown, with its cursor, minimised state and screen in the test's hands and its
/// ticks driven by the test.
struct Magnifier {
    // Declared before the form, so the scripted dialogs are there while the form is built and
    // until it is gone.
    ScriptedDialogs dialogs;
    TForm15 form;
    // Lies outside the window at its starting place in the screen's top-left corner, so a tick
    // shows the picture unless a test moves the cursor.
    QPoint cursor{600, 500};
    bool minimised = false;
    // The screen areas asked for, in order; an empty list proves that a tick did not touch the
    // screen.
    QList<QRect> grabs;

    Magnifier()
    {
        // The functions capture this and read the fields at the time of the call. Changing cursor
        // or minimised therefore affects the next tick, and the object must not be copied or
        // moved.
        form.setCursorPosition([this] { return cursor; });
        form.setApplicationMinimised([this] { return minimised; });
        form.setScreenGrab([this](const QRect &source) {
            grabs.append(source);
            return screenContents(source);
        });
        form.show();
        // Showing the form starts the timer, so it can be stopped only after show(). From here on
        // the tests make the ticks themselves.
        form.Timer1->stop();
    }

    // Returns a reference to the live picture; a test that wants to compare with an earlier state
    // must take a copy.
    const QImage &picture() const { return form.Image1->picture(); }
    // Checks both widgets, so a state with the two visible together, or neither, counts as neither
    // controls nor picture.
    bool showsControls() const { return form.Panel1->isVisible() && !form.Image1->isVisible(); }
    bool showsPicture() const { return !form.Panel1->isVisible() && form.Image1->isVisible(); }
};
} // namespace

class TestMagnifier : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    // Runs once, ahead of the first init, and keeps the earlier handler for messages that are not
    // filtered out.
    void initTestCase() { testHandler = qInstallMessageHandler(quietAboutSizeHints); }

    void controlsAsDesigned()
    {
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Zoom"));
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form.size(), QSize(304, 202));
        QCOMPARE(form.frameGeometry().topLeft(),
                 QGuiApplication::primaryScreen()->geometry().topLeft());

        QVERIFY(!form.Image1->isVisible());
        QVERIFY(form.Panel1->isVisible());
        QCOMPARE(form.Image1->geometry(), form.rect());
        QCOMPARE(form.Panel1->size(), QSize(150, 150));
        // The panel of 150 by 150 is centred in 304 by 202, which puts it at (77, 26).
        QCOMPARE(form.Panel1->pos(), QPoint(152 - 75, 101 - 75));
        QCOMPARE(form.Panel1->frameShape(), QFrame::Panel);
        QCOMPARE(form.Panel1->frameShadow(), QFrame::Raised);
        QCOMPARE(form.Panel1->lineWidth(), 1);

        QCOMPARE(form.GroupBox1->title(), QStringLiteral(" Zoom factor "));
        QCOMPARE(form.GroupBox1->parentWidget(), form.Panel1);
        // The slider counts in steps of two: positions 1 to 4 stand for the labels 2 x to 8 x, so
        // the magnification is twice the slider's value.
        QCOMPARE(form.Slider->minimum(), 1);
        QCOMPARE(form.Slider->maximum(), 4);
        QCOMPARE(form.Slider->value(), 1);
        QCOMPARE(form.Slider->pageStep(), 1);
        const QList<QLabel *> labels = {form.Label1, form.Label2, form.Label3, form.Label4};
        const QStringList texts = {"2 x", "4 x", "6 x", "8 x"};
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i]->text(), texts[i]);
            QVERIFY(labels[i]->isVisible());
            QCOMPARE(labels[i]->palette().color(QPalette::WindowText), QColor(Qt::black));
            // Exact label positions depend on fonts and style, so the test asks for the
            // arrangement: below the slider, centred within its span and running from left to
            // right.
            QVERIFY(labels[i]->y() > form.Slider->geometry().bottom());
            QVERIFY(form.Slider->x() <= labels[i]->geometry().center().x());
            QVERIFY(labels[i]->geometry().center().x() <= form.Slider->geometry().right());
            if (i > 0)
                QVERIFY(labels[i]->x() > labels[i - 1]->x());
        }

        QCOMPARE(form.cbSrediste->text(), QStringLiteral("Mostrar Alvo"));
        QVERIFY(form.cbSrediste->isChecked());
        QCOMPARE(form.BitBtn1->text(), QStringLiteral("&Concluído"));
        QVERIFY(!form.BitBtn1->icon().isNull());
        // The casts give the list one element type, without which the loop could not deduce it.
        for (QWidget *control :
             {static_cast<QWidget *>(form.GroupBox1), static_cast<QWidget *>(form.cbSrediste),
              static_cast<QWidget *>(form.BitBtn1)})
            QVERIFY(form.Panel1->rect().contains(control->geometry()));
        // In milliseconds, which makes 40 ticks a second.
        QCOMPARE(form.Timer1->interval(), 25);
        QVERIFY(magnifier.dialogs.shown().isEmpty());
    }

    void sizeLimitsIncludeTheFrame()
    {
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        // What the window frame adds to the inner size. It depends on the platform and may be
        // zero, so it is measured.
        const QSize frame = form.frameGeometry().size() - form.size();
        // Asks for more than the maximum, then for less than the minimum. The limits of 350 by 350
        // and 158 by 177 hold for the outer size, and the inner size gets what the frame leaves.
        form.resize(1000, 1000);
        QCOMPARE(form.frameGeometry().size(), QSize(350, 350));
        QCOMPARE(form.size(), QSize(350, 350) - frame);
        form.resize(10, 10);
        QCOMPARE(form.frameGeometry().size(), QSize(158, 177));
    }

    void resizeCentresPanelAndClearsPicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("panel");
        // The expected position is half the size, rounded down, less 75. For 301 by 199 that is
        // 150 - 75 = 75 and 99 - 75 = 24; at a height of 140 it turns negative, 70 - 75 = -5.
        QTest::newRow("even") << QSize(200, 250) << QPoint(25, 50);
        QTest::newRow("odd") << QSize(301, 199) << QPoint(75, 24);
        QTest::newRow("smaller than the panel") << QSize(154, 140) << QPoint(2, -5);
    }

    void resizeCentresPanelAndClearsPicture()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, panel);
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        // Lifts the minimum, since the row of 154 by 140 is below it and would be enlarged.
        form.setMinimumSize(0, 0);
        // Makes a picture first, so that finding it null after the resize means something.
        form.Timer1Timer();
        QCOMPARE(magnifier.picture().size(), QSize(304, 202));

        form.resize(size);
        QCOMPARE(form.size(), size);
        QCOMPARE(form.Panel1->pos(), panel);
        QCOMPARE(form.Image1->geometry(), QRect(QPoint(0, 0), size));
        QVERIFY(magnifier.picture().isNull());

        form.Timer1Timer();
        QCOMPARE(magnifier.picture().size(), size);
        // The next tick must grab an area worked out from the new size, not from the one before.
        QCOMPARE(magnifier.grabs.last(), magnifierSource(magnifier.cursor, size, 1, screenSize()));
    }

    void cursorOverWindowShowsControls_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("controls");
        // Offsets from the window's outer top-left corner; the outer size is added where -1.
        QTest::newRow("top-left corner") << QPoint(0, 0) << true;
        QTest::newRow("middle") << QPoint(150, 100) << true;
        // Comes to -2 in both directions, which the test turns into the last column and row still
        // inside the window.
        QTest::newRow("last column and row") << QPoint(-1 - 1, -1 - 1) << true;
        // The outer width itself is the first column outside. With the window at x = 200 and an
        // outer width of 304, column 503 is inside and 504 is not.
        QTest::newRow("right edge") << QPoint(-1, 0) << false;
        QTest::newRow("bottom edge") << QPoint(0, -1) << false;
        QTest::newRow("above") << QPoint(10, -100) << false;
    }

    void cursorOverWindowShowsControls()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, controls);
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        // Moved away from the corner so that the positions above and to the right of it are still
        // on the screen.
        form.move(200, 300);
        const QRect outer = form.frameGeometry();
        QCOMPARE(outer.topLeft(), QPoint(200, 300));
        // -1 stands for the outer width or height, -2 for one less.
        const auto along = [](int offset, int extent) {
            return offset == -1 ? extent : offset == -2 ? extent - 1 : offset;
        };
        const QPoint spot = outer.topLeft() + QPoint(along(offset.x(), outer.width()),
                                                     along(offset.y(), outer.height()));

        // Starts from the picture, so a row that expects controls has to see them come back, not
        // merely remain from the start.
        magnifier.cursor = QPoint(600, 100);
        form.Timer1Timer();
        QVERIFY(magnifier.showsPicture());

        magnifier.cursor = spot;
        // Forgets the grab of the first tick, so the list tells about the next one alone.
        magnifier.grabs.clear();
        form.Timer1Timer();
        QCOMPARE(magnifier.showsControls(), controls);
        QCOMPARE(magnifier.showsPicture(), !controls);
        // While the controls are showing, the screen must not be grabbed at all.
        QCOMPARE(magnifier.grabs.isEmpty(), controls);

        magnifier.cursor = QPoint(600, 100);
        form.Timer1Timer();
        QVERIFY(magnifier.showsPicture());
    }

    void pictureIsTheStretchedScreen_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QSize>("size");
        QTest::newRow("2x") << QPoint(600, 500) << 1 << QSize(304, 202);
        QTest::newRow("4x") << QPoint(600, 500) << 2 << QSize(304, 202);
        QTest::newRow("6x") << QPoint(600, 500) << 3 << QSize(304, 202);
        QTest::newRow("8x") << QPoint(600, 500) << 4 << QSize(304, 202);
        // Here 8 divides both sides evenly, into 36 and 25, whereas 202 / 8 leaves a remainder;
        // both cases must stretch correctly.
        QTest::newRow("8x at 288x200") << QPoint(433, 517) << 4 << QSize(288, 200);
        QTest::newRow("2x at the largest") << QPoint(500, 600) << 1 << QSize(346, 346);
        QTest::newRow("bottom-right corner") << QPoint(799, 799) << 2 << QSize(304, 202);
    }

    void pictureIsTheStretchedScreen()
    {
        QFETCH(QPoint, cursor);
        QFETCH(int, factor);
        QFETCH(QSize, size);
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        // Raises the maximum so that the row's size applies whatever the frame would take from the
        // usual limit.
        form.setMaximumSize(1000, 1000);
        form.resize(size);
        form.Slider->setValue(factor);
        // The cross would paint black over some of the pixels compared below.
        form.cbSrediste->setChecked(false);
        magnifier.cursor = cursor;

        form.Timer1Timer();
        QVERIFY(magnifier.showsPicture());
        // The expected area comes from magnifierSource itself, so this test covers how the window
        // uses and stretches that area, not the calculation behind it.
        const QRect source = magnifierSource(cursor, size, factor, screenSize());
        QCOMPARE(magnifier.grabs, QList<QRect>{source});
        const QImage &picture = magnifier.picture();
        QCOMPARE(picture.size(), size);
        // The centre of every screen pixel of the source lands on a picture pixel of its colour.
        for (int y = 0; y < source.height(); ++y) {
            // Takes the middle of the source row, scales it and rounds down, which keeps clear of
            // the edges where rounding could pick a neighbour. With 152 source columns on 304,
            // column 10 gives 10.5 * 2 = 21.
            const int py = int(std::floor((y + 0.5) * size.height() / source.height()));
            for (int x = 0; x < source.width(); ++x) {
                const int px = int(std::floor((x + 0.5) * size.width() / source.width()));
                // A plain comparison in the loop, so that a failure can name the screen pixel and
                // the place where it was expected.
                if (picture.pixel(px, py) != screenPixel(source.x() + x, source.y() + y))
                    QFAIL(qPrintable(QString("screen pixel (%1, %2) is not at (%3, %4)")
                                         .arg(source.x() + x)
                                         .arg(source.y() + y)
                                         .arg(px)
                                         .arg(py)));
            }
        }
    }

    void crossFollowsTheCheckBox_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("factor");
        QTest::newRow("middle at 2x") << QPoint(600, 300) << 1;
        QTest::newRow("middle at 8x") << QPoint(400, 300) << 4;
        QTest::newRow("top-left corner at 8x") << QPoint(3, 5) << 4;
    }

    void crossFollowsTheCheckBox()
    {
        QFETCH(QPoint, cursor);
        QFETCH(int, factor);
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        form.Slider->setValue(factor);
        // Moves the window below the cursor positions of the rows; over the window a tick would
        // show controls and draw no picture.
        form.move(450, 450);
        magnifier.cursor = cursor;
        const QSize size = form.Image1->size();
        const QRect source = magnifierSource(cursor, size, factor, screenSize());
        const QPoint centre = magnifierCrossCentre(cursor, source, factor);
        const QRect area(QPoint(0, 0), size);

        form.Timer1Timer();
        const QImage &picture = magnifier.picture();
        // The fake screen has no black pixels, so the black ones counted here belong to the cross.
        int blackPixels = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                blackPixels += isBlack(picture.pixel(x, y));
        // Each arm is a quarter of the picture, rounded down, and the line is cut off at the
        // picture's edge. For 304 by 202, unclipped, it is 152 pixels wide and the vertical one
        // 100 high.
        const QRect horizontal =
            QRect(centre.x() - size.width() / 4, centre.y(), 2 * (size.width() / 4), 1) & area;
        const QRect vertical =
            QRect(centre.x(), centre.y() - size.height() / 4, 1, 2 * (size.height() / 4)) & area;
        for (int x = horizontal.left(); x <= horizontal.right(); ++x)
            QVERIFY(isBlack(picture.pixel(x, centre.y())));
        for (int y = vertical.top(); y <= vertical.bottom(); ++y)
            QVERIFY(isBlack(picture.pixel(centre.x(), y)));
        // The lines share the centre pixel, hence the -1: unclipped, 152 + 100 - 1 = 251. An exact
        // count also rules out stray black pixels elsewhere.
        QCOMPARE(blackPixels, horizontal.width() + vertical.height() - 1);
        // Each line stops short of its last point.
        QVERIFY(!isBlack(picture.pixel(centre.x() + size.width() / 4, centre.y())));
        QVERIFY(!isBlack(picture.pixel(centre.x(), centre.y() + size.height() / 4)));

        form.cbSrediste->setChecked(false);
        // The check box takes effect with the next tick, which draws the picture afresh.
        form.Timer1Timer();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                QVERIFY(!isBlack(magnifier.picture().pixel(x, y)));
    }

    void nothingHappensWhileMinimised()
    {
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        // Minimised before the first tick, the window keeps showing its starting controls.
        magnifier.minimised = true;
        form.Timer1Timer();
        QVERIFY(magnifier.showsControls());
        QVERIFY(magnifier.grabs.isEmpty());

        magnifier.minimised = false;
        form.Timer1Timer();
        QVERIFY(magnifier.showsPicture());
        // A deep copy, because picture() refers to the image that a later tick would replace.
        const QImage before = magnifier.picture().copy();

        magnifier.minimised = true;
        // Tries the cursor away from the window and then over it; neither may change the picture
        // or switch to the controls.
        magnifier.cursor = QPoint(100, 650);
        form.Timer1Timer();
        magnifier.cursor = form.frameGeometry().center();
        form.Timer1Timer();
        QVERIFY(magnifier.showsPicture());
        QCOMPARE(magnifier.grabs.size(), 1);
        QCOMPARE(magnifier.picture(), before);
    }

    void applicationMinimisedWhenEveryWindowIs()
    {
        // Uses a plain form without the helper, whose replaced minimised check would hide the real
        // state; the screen grab is still faked because the timer is running.
        TForm15 form;
        form.setScreenGrab([](const QRect &source) { return screenContents(source); });
        // With no window shown yet the application does not count as minimised.
        QVERIFY(!applicationMinimised());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!applicationMinimised());
        form.showMinimized();
        // The platform may report the new window state with a delay, so the check is repeated
        // until it holds.
        QTRY_VERIFY(form.isMinimized());
        QVERIFY(applicationMinimised());
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // One window that is not minimised is enough to make the answer no again.
        QVERIFY(!applicationMinimised());
    }

    void concluidoHidesAndValuesStay()
    {
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        form.Slider->setValue(3);
        form.cbSrediste->setChecked(false);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        // Hiding the window stops the ticks, so the screen is not grabbed for a picture nobody
        // sees; showing it starts them again. The form itself lives on, which is why the slider
        // and check box keep their values.
        QVERIFY(!form.Timer1->isActive());

        form.show();
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.Slider->value(), 3);
        QVERIFY(!form.cbSrediste->isChecked());
        QVERIFY(magnifier.dialogs.shown().isEmpty());
    }

    void controlsAnswerOverAModalWindow()
    {
        // Clicks go through the window system, which holds back those of windows a modal one
        // blocks.
        const auto click = [](TForm15 &form, QWidget *control) {
            // The click is sent to the native window, so the control's centre has to be converted
            // to the form's coordinates.
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                              control->mapTo(&form, control->rect().center()));
        };
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        QDialog exam;
        // A window with this modality normally blocks input to the other windows of the
        // application, and the magnifier has to be exempt from that.
        exam.setWindowModality(Qt::ApplicationModal);
        exam.show();
        click(form, form.cbSrediste);
        QVERIFY(!form.cbSrediste->isChecked());

        // Shown again while the modal window is open, so both orders of opening are covered.
        form.close();
        form.show();
        click(form, form.BitBtn1);
        QVERIFY(!form.isVisible());
    }

    void timerTicksWhileShown()
    {
        Magnifier magnifier;
        TForm15 &form = magnifier.form;
        form.Timer1->start();
        QTRY_VERIFY(magnifier.showsPicture());
        // A second grab proves that the timer repeats and did not fire just once.
        QTRY_VERIFY(magnifier.grabs.size() >= 2);

        form.close();
        QVERIFY(!form.Timer1->isActive());
        magnifier.grabs.clear();
        // Long enough for two ticks, had the timer gone on.
        QTimer probe;
        probe.setSingleShot(true);
        QSignalSpy ticked(&probe, &QTimer::timeout);
        probe.start(2 * form.Timer1->interval());
        // Waiting runs the event loop for about 50 ms, so a timer still active would get its
        // chance to grab.
        QVERIFY(ticked.wait());
        QVERIFY(magnifier.grabs.isEmpty());
    }
};

QTEST_MAIN(TestMagnifier)
#include "test_magnifier.moc"
