/*
 * Checks the arithmetic that picks the screen rectangle under the cursor and places the cross over
 * its enlarged picture. Table rows feed a cursor, a picture size and a factor to
 * magnifierSource(); the rectangle it returns then goes to magnifierCrossCentre() or
 * magnifierCross(), so a wrong source also upsets the cross. The calls work on plain numbers, with
 * a fixed screen of 800 x 600 and no window or real cursor.
 */
#include "magnifier_geometry.h"

#include <QTest>

using namespace clinora;

class TestMagnifierGeometry : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the test of the same name without _data and then calls that test
    // once per row. The values of a row must follow the order of the columns.
    void sourceAndCrossCentre_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QRect>("source");
        QTest::addColumn<QPoint>("centre");

        const QSize small(288, 200);
        const QSize design(304, 202);
        const QSize largest(350, 350);
        const QPoint middle(400, 300);

        // Halves go to the even neighbour: 200 / 16 = 12.5 gives 12, 202 / 4 = 50.5 gives 50,
        // 350 / 4 = 87.5 gives 88, 232 / 16 = 14.5 gives 14, 216 / 16 = 13.5 gives 14 and
        // 206 / 4 = 51.5 gives 52.
        QTest::newRow("8x at 288x200")
            << middle << small << 4 << QRect(382, 288, 36, 24) << QPoint(144, 96);
        // Half the source is the picture divided by 4 times the factor, rounded: 288 / 12 = 24 and
        // 200 / 12 = 16.67, which gives 17, hence 48 x 34 starting at (400 - 24, 300 - 17). The
        // centre is that half times 6, the magnification: (144, 102).
        QTest::newRow("6x at 288x200")
            << middle << small << 3 << QRect(376, 283, 48, 34) << QPoint(144, 102);
        QTest::newRow("4x at 288x200")
            << middle << small << 2 << QRect(364, 275, 72, 50) << QPoint(144, 100);
        QTest::newRow("2x at 288x200")
            << middle << small << 1 << QRect(328, 250, 144, 100) << QPoint(144, 100);
        QTest::newRow("2x at design size")
            << middle << design << 1 << QRect(324, 250, 152, 100) << QPoint(152, 100);
        QTest::newRow("4x at design size")
            << middle << design << 2 << QRect(362, 275, 76, 50) << QPoint(152, 100);
        QTest::newRow("2x at 350x350")
            << middle << largest << 1 << QRect(312, 212, 176, 176) << QPoint(176, 176);
        QTest::newRow("6x at 350x350")
            << middle << largest << 3 << QRect(371, 271, 58, 58) << QPoint(174, 174);
        QTest::newRow("8x at 350x350")
            << middle << largest << 4 << QRect(378, 278, 44, 44) << QPoint(176, 176);
        QTest::newRow("half down to even")
            << middle << QSize(232, 232) << 4 << QRect(386, 286, 28, 28) << QPoint(112, 112);
        QTest::newRow("half up to even")
            << middle << QSize(216, 206) << 4 << QRect(386, 287, 28, 26) << QPoint(112, 104);
        QTest::newRow("half up to even at 2x")
            << middle << QSize(206, 206) << 1 << QRect(348, 248, 104, 104) << QPoint(104, 104);

        // A screen of 800 x 600: near each corner the source is pushed back onto the screen and
        // the cursor's spot moves off the picture's centre (144, 96) towards that corner.
        QTest::newRow("top-left corner")
            << QPoint(5, 3) << small << 4 << QRect(0, 0, 36, 24) << QPoint(40, 24);
        // The source would start at 798 - 18 = 780, but 36 pixels fit only from 764. The cursor is
        // then 34 pixels into the source, and 34 * 8 = 272.
        QTest::newRow("top-right corner")
            << QPoint(798, 2) << small << 4 << QRect(764, 0, 36, 24) << QPoint(272, 16);
        QTest::newRow("bottom-left corner")
            << QPoint(0, 599) << small << 4 << QRect(0, 576, 36, 24) << QPoint(0, 184);
        QTest::newRow("bottom-right corner")
            << QPoint(799, 599) << small << 4 << QRect(764, 576, 36, 24) << QPoint(280, 184);
        // The cursor is exactly half a source from both edges, 18 and 12, so the source touches
        // the corner without being pushed and the cross stays centred.
        QTest::newRow("just inside the left edge")
            << QPoint(18, 12) << small << 4 << QRect(0, 0, 36, 24) << QPoint(144, 96);
        QTest::newRow("just inside the right edge")
            << QPoint(782, 588) << small << 4 << QRect(764, 576, 36, 24) << QPoint(144, 96);
        QTest::newRow("top-left corner at 2x")
            << QPoint(0, 0) << largest << 1 << QRect(0, 0, 176, 176) << QPoint(0, 0);
        // The cursor is 175 pixels into a source of 176, so the centre is 175 * 2 = 350, one past
        // the last pixel of a picture 350 wide.
        QTest::newRow("bottom-right corner at 2x")
            << QPoint(799, 599) << largest << 1 << QRect(624, 424, 176, 176) << QPoint(350, 350);
    }

    void sourceAndCrossCentre()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QSize, picture);
        QFETCH(int, factor);
        QFETCH(QRect, source);
        QFETCH(QPoint, centre);
        const QSize screen(800, 600);

        const QRect found = magnifierSource(cursor, picture, factor, screen);
        QCOMPARE(found, source);
        // Holds for each row, whatever its expected values: the source must lie wholly on the
        // screen.
        QVERIFY(QRect(QPoint(0, 0), screen).contains(found));
        QCOMPARE(magnifierCrossCentre(cursor, found, factor), centre);
    }

    void sourceOffTheScreenComesBack()
    {
        // A cursor on a second screen to the right of the primary one.
        const QRect source =
            magnifierSource(QPoint(1000, 300), QSize(288, 200), 4, QSize(800, 600));
        // x is held at 800 - 36 = 764, while y keeps its usual 300 - 12 = 288.
        QCOMPARE(source, QRect(764, 288, 36, 24));
    }

    // The expected lines run a quarter of the picture's size to either side of the centre, with
    // the quarter cut to a whole number.
    void crossArmsAreAQuarterOfThePicture_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QLine>("horizontal");
        QTest::addColumn<QLine>("vertical");

        QTest::newRow("centred at 8x") << QPoint(400, 300) << QSize(288, 200) << 4
                                       << QLine(72, 96, 216, 96) << QLine(144, 46, 144, 146);
        // The source rounds but the arm does not: 303 / 4 = 75.75 gives a half source of 76 and a
        // centre of 152, yet an arm of 75, so the line runs from 77 to 227.
        QTest::newRow("odd size at 2x") << QPoint(400, 300) << QSize(303, 201) << 1
                                        << QLine(77, 100, 227, 100) << QLine(152, 50, 152, 150);
        // Arms are not clipped to the picture: 40 - 72 = -32 and 24 - 50 = -26 are expected as
        // they are.
        QTest::newRow("top-left corner") << QPoint(5, 3) << QSize(288, 200) << 4
                                         << QLine(-32, 24, 112, 24) << QLine(40, -26, 40, 74);
    }

    void crossArmsAreAQuarterOfThePicture()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QSize, picture);
        QFETCH(int, factor);
        QFETCH(QLine, horizontal);
        QFETCH(QLine, vertical);

        const QRect source = magnifierSource(cursor, picture, factor, QSize(800, 600));
        const MagnifierCross cross = magnifierCross(cursor, source, factor, picture);
        QCOMPARE(cross.horizontal, horizontal);
        QCOMPARE(cross.vertical, vertical);
    }
};

// No application object is created; the geometry calls need none.
QTEST_APPLESS_MAIN(TestMagnifierGeometry)
#include "test_magnifier_geometry.moc"
