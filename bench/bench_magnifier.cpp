// The cost of the magnifier's tick, which runs 40 times a second. Run it on an X server, for the
// real screen grab: the run_bench_magnifier target starts it on a virtual one.
#include "magnifier.h"
#include "magnifier_geometry.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>

using namespace clinora;

namespace {
QPixmap busyScreen(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < size.height(); y += 16)
        painter.drawText(4 + y % 48, y + 12,
                         QStringLiteral("Exame 1234 — leitura ampliada %1").arg(y));
    painter.setBrush(Qt::darkRed);
    painter.drawEllipse(QRect(QPoint(size.width() / 2, size.height() / 2), QSize(60, 60)));
    return QPixmap::fromImage(image);
}
} // namespace

class BenchMagnifier : public QObject {
    Q_OBJECT

private:
    QLabel m_desktop;
    TForm15 *m_form = nullptr;

    void prepare(int factor)
    {
        m_form->Slider->setValue(factor);
        m_form->cbSrediste->setChecked(true);
        m_form->setCursorPosition([] { return QPoint(700, 500); });
    }

private slots:
    void initTestCase()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        m_desktop.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_desktop.setPixmap(busyScreen(screen.size()));
        m_desktop.setGeometry(screen);
        m_desktop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_desktop));
        m_form = new TForm15;
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_form->Timer1->stop();
        m_form->resize(350, 350);
        qInfo("platform %s, picture %dx%d", qPrintable(QGuiApplication::platformName()),
              m_form->Image1->width(), m_form->Image1->height());
    }

    void cleanupTestCase() { delete m_form; }

    void tick_data()
    {
        QTest::addColumn<int>("factor");
        QTest::newRow("8x") << 4;
        QTest::newRow("2x") << 1;
    }

    /// Grab, stretch and cross, as the timer runs them.
    void tick()
    {
        QFETCH(int, factor);
        prepare(factor);
        m_form->Timer1Timer();
        QBENCHMARK
        {
            m_form->Timer1Timer();
        }
    }

    void tickAndRepaint_data() { tick_data(); }

    /// The tick and the window's repaint that follows it.
    void tickAndRepaint()
    {
        QFETCH(int, factor);
        prepare(factor);
        m_form->Timer1Timer();
        QBENCHMARK
        {
            m_form->Timer1Timer();
            m_form->Image1->repaint();
        }
    }

    void grabOnly_data() { tick_data(); }

    void grabOnly()
    {
        QFETCH(int, factor);
        const QRect source = magnifierSource(QPoint(700, 500), m_form->Image1->size(), factor,
                                             QGuiApplication::primaryScreen()->size());
        QBENCHMARK
        {
            grabPrimaryScreen(source);
        }
    }

    void stretchAndCrossOnly_data() { tick_data(); }

    /// The tick with a grab that costs nothing: what the stretch and the cross-hair cost.
    void stretchAndCrossOnly()
    {
        QFETCH(int, factor);
        prepare(factor);
        const QRect source = magnifierSource(QPoint(700, 500), m_form->Image1->size(), factor,
                                             QGuiApplication::primaryScreen()->size());
        const QPixmap grabbed = grabPrimaryScreen(source);
        // The check takes the captured picture for a local one; moving it would empty it for
        // the next tick.
        // NOLINTNEXTLINE(performance-no-automatic-move)
        m_form->setScreenGrab([&grabbed](const QRect &) { return grabbed; });
        m_form->Timer1Timer();
        QBENCHMARK
        {
            m_form->Timer1Timer();
        }
        m_form->setScreenGrab(&grabPrimaryScreen);
    }
};

QTEST_MAIN(BenchMagnifier)
#include "bench_magnifier.moc"
