// Runs on a real X server (a virtual one of 1024 x 768): the magnifier grabs what is really on
// the screen under the real mouse cursor.
#include "magnifier.h"
#include "magnifier_geometry.h"
#include "test_globals.h"

#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <optional>

using namespace clinora;

namespace {
// Four quadrants of their own colour, each checked in squares of 8 pixels; nothing black.
QRgb patternPixel(int x, int y, QSize screen)
{
    // Indexed by lower half, then right half, so the bottom-right quadrant is [1][1].
    static const QRgb quadrants[2][2] = {{qRgb(220, 40, 40), qRgb(40, 200, 40)},
                                         {qRgb(40, 40, 220), qRgb(230, 210, 40)}};
    const QRgb colour = quadrants[y >= screen.height() / 2][x >= screen.width() / 2];
    if ((x / 8 + y / 8) % 2 == 0)
        return colour;
    // Halving and adding 20 keeps each channel at 20 or more, so black in the picture can come
    // only from the cross: (220, 40, 40) becomes (130, 40, 40).
    return qRgb(qRed(colour) / 2 + 20, qGreen(colour) / 2 + 20, qBlue(colour) / 2 + 20);
}

QPixmap pattern(QSize screen)
{
    // Pixels of this format read back with full alpha, as qRgb() makes them, so whole QRgb values
    // can be compared.
    QImage image(screen, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            image.setPixel(x, y, patternPixel(x, y, screen));
    return QPixmap::fromImage(image);
}

bool isBlack(QRgb pixel)
{
    // The mask drops the alpha byte, which is set even in a black pixel.
    return (pixel & 0xffffff) == 0;
}
} // namespace

// Covers the primary screen with a known pattern, lets the form magnify a part of it, and looks up
// source pixels in the picture at the places where scaling must have put them.
class TestMagnifierScreen : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    // Runs before each data row as well, so no row sees the globals left by the one before.
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void magnifiesWhatIsOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("factor");
        QTest::newRow("where the quadrants meet, 2x") << QPoint(512, 384) << 1;
        // Close enough to the corner that the source is pushed back and the cross leaves the
        // middle of the picture.
        QTest::newRow("near the top-right corner, 8x") << QPoint(1020, 3) << 4;
    }

    void magnifiesWhatIsOnTheScreen()
    {
        QFETCH(QPoint, cursor);
        QFETCH(int, factor);
        // Another platform plugin would not be grabbing from the X server.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QRect screenArea = QGuiApplication::primaryScreen()->geometry();
        const QSize screen = screenArea.size();

        ScriptedDialogs dialogs;
        QLabel desktop;
        // Without a frame the label's pixel (x, y) is also the screen's pixel (x, y), which the
        // comparison relies on.
        desktop.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        desktop.setPixmap(pattern(screen));
        desktop.setGeometry(screenArea);
        desktop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop));

        TForm15 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Keeps ticks of this timer out of the way; the test calls Timer1Timer() itself.
        form.Timer1->stop();
        form.Slider->setValue(factor);

        QCursor::setPos(cursor);
        // The X server moves the cursor asynchronously, so the position is polled.
        QTRY_COMPARE(QCursor::pos(), cursor);
        // Wait for the pattern to reach the screen.
        const QPoint probe(screen.width() - 40, screen.height() - 40);
        // On a screen of 1024 x 768 the probe is (984, 728): squares 123 and 91 add up to an even
        // number, so the full colour (230, 210, 40) is awaited.
        QTRY_COMPARE(grabPrimaryScreen(QRect(probe, QSize(1, 1))).toImage().pixel(0, 0),
                     patternPixel(probe.x(), probe.y(), screen));

        form.Timer1Timer();
        QVERIFY(form.Image1->isVisible());
        QVERIFY(!form.Panel1->isVisible());

        const QImage &picture = form.Image1->picture();
        const QSize size = form.Image1->size();
        QCOMPARE(picture.size(), size);
        const QRect source = magnifierSource(cursor, size, factor, screen);
        const MagnifierCross cross = magnifierCross(cursor, source, factor, size);
        // Undoes the arm's offset: the horizontal line starts a quarter of the width left of the
        // centre.
        const QPoint centre = cross.horizontal.p1() + QPoint(size.width() / 4, 0);
        int compared = 0;
        for (int y = 0; y < source.height(); ++y) {
            // Aims at the middle of the enlarged source pixel, away from its edges. With 24 source
            // rows in a picture 200 high, row 0 gives 0.5 * 200 / 24 = 4.17, so picture row 4.
            const int py = int(std::floor((y + 0.5) * size.height() / source.height()));
            for (int x = 0; x < source.width(); ++x) {
                const int px = int(std::floor((x + 0.5) * size.width() / source.width()));
                // The cross may have painted over these. The whole row and column are skipped,
                // also beyond the ends of the arms.
                if (px == centre.x() || py == centre.y())
                    continue;
                const QRgb expected = patternPixel(source.x() + x, source.y() + y, screen);
                if (picture.pixel(px, py) != expected)
                    QFAIL(qPrintable(QString("screen pixel (%1, %2) is not at (%3, %4)")
                                         .arg(source.x() + x)
                                         .arg(source.y() + y)
                                         .arg(px)
                                         .arg(py)));
                ++compared;
            }
        }
        // Guards against a loop that skipped nearly everything and so proved nothing.
        QVERIFY(compared > source.width() * source.height() / 2);
        const QRect area(QPoint(0, 0), size);
        for (const QLine &line : {cross.horizontal, cross.vertical}) {
            const QPoint middle = (line.p1() + line.p2()) / 2;
            if (area.contains(middle))
                QVERIFY(isBlack(picture.pixel(middle)));
        }
        // When the centre lies outside the picture, the left end of the horizontal arm is tested
        // in its place.
        QVERIFY(isBlack(picture.pixel(area.contains(centre) ? centre : cross.horizontal.p1())));
        QVERIFY(dialogs.shown().isEmpty());
    }
};

QTEST_MAIN(TestMagnifierScreen)
#include "test_magnifier_screen.moc"
