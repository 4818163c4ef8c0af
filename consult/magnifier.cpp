/*
 * Each timer tick, due every 25 milliseconds, finds the cursor and either shows the controls, when
 * it is over the window, or grabs the screen around it and draws it enlarged. The controls' panel
 * and the picture share the client area, so showing one hides the other. The slider and the check
 * box have no handlers: the next tick reads them. Cursor position, minimised test and screen grab
 * are replaceable functions, and the timer runs only between a show event and a hide event.
 */
#include "magnifier.h"

#include "guarded.h"
#include "magnifier_geometry.h"
#include "single_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTimer>

namespace clinora {

namespace {
// The window's limits, borders and title bar included.
constexpr QSize MinimumWindowSize(158, 177);
constexpr QSize MaximumWindowSize(350, 350);
constexpr QSize DesignClientSize(304, 202);
constexpr int PanelSize = 150;
constexpr int TickInterval = 25;

QLabel *zoomLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(colours);
    // Centred text in a box that placeZoomLabels centres on a tick mark puts the text under that
    // mark whatever its width.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

void drawCross(QPainter &painter, const MagnifierCross &cross)
{
    // A flat cap leaves each line's last pixel undrawn: each arm reaches from its start up to,
    // not onto, its end point, a quarter of the picture from the centre.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(cross.horizontal);
    painter.drawLine(cross.vertical);
}

// Tooltips, popups and the like are never minimised, so counting one would make a minimised
// application look open. Qt keeps a minimised window "visible", so isVisible lets it through for
// the caller to test.
bool isOrdinaryWindow(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isVisible() && type != Qt::Popup && type != Qt::ToolTip &&
           type != Qt::SplashScreen && type != Qt::Desktop;
}
} // namespace

MagnifierImage::MagnifierImage(QWidget *parent) : QWidget(parent)
{
    // Tells Qt not to erase the background first, which would flicker at this rate. In return
    // paintEvent must cover the whole widget: with the plain fill while the picture is null,
    // otherwise with a picture of the widget's own size.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage &MagnifierImage::canvas()
{
    // A null image measures 0 by 0, so this one test catches both a cleared picture and a resized
    // widget.
    if (m_picture.size() != size()) {
        m_picture = QImage(size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels; white shows where a grab brings nothing.
        m_picture.fill(Qt::white);
    }
    return m_picture;
}

void MagnifierImage::clear()
{
    m_picture = QImage();
    update();
}

void MagnifierImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawImage(0, 0, m_picture);
}

TForm15::TForm15(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_cursorPosition([] { return QCursor::pos(); }), m_minimised(&applicationMinimised),
      m_grab(&grabPrimaryScreen)
{
    setWindowTitle(QStringLiteral("Zoom"));
    // The controls come before the size, because a resize event ends in FormResize, which uses
    // Image1 and Panel1.
    createControls();
    resize(DesignClientSize);
    applySizeLimits();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().topLeft());

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TForm15::~TForm15()
{
    // The child widgets go later, in QWidget's destructor; with the timer stopped here, no tick
    // can reach them meanwhile.
    Timer1->stop();
}

void TForm15::createControls()
{
    Image1 = new MagnifierImage(this);
    Image1->hide();

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setFixedSize(PanelSize, PanelSize);

    GroupBox1 = new QGroupBox(QStringLiteral(" Zoom factor "), Panel1);
    GroupBox1->setGeometry(6, 6, 138, 80);
    Slider = new QSlider(Qt::Horizontal, GroupBox1);
    Slider->setGeometry(8, 20, 122, 28);
    // The value is half the zoom: 3 stands under "6 x", and the geometry functions multiply it by
    // 2.
    Slider->setRange(1, 4);
    Slider->setValue(1);
    Slider->setSingleStep(1);
    Slider->setPageStep(1);
    Slider->setTickInterval(1);
    Slider->setTickPosition(QSlider::TicksBelow);
    Label1 = zoomLabel(QStringLiteral("2 x"), GroupBox1);
    Label2 = zoomLabel(QStringLiteral("4 x"), GroupBox1);
    Label3 = zoomLabel(QStringLiteral("6 x"), GroupBox1);
    Label4 = zoomLabel(QStringLiteral("8 x"), GroupBox1);
    placeZoomLabels();

    cbSrediste = new QCheckBox(QStringLiteral("Mostrar Alvo"), Panel1);
    cbSrediste->setGeometry(10, 92, 130, 20);
    cbSrediste->setChecked(true);

    // Not every style has the "yes to all" picture; the plain check mark stands in for it.
    QIcon allDone = style()->standardIcon(QStyle::SP_DialogYesToAllButton);
    if (allDone.isNull())
        allDone = style()->standardIcon(QStyle::SP_DialogOkButton);
    BitBtn1 = new QPushButton(allDone, QStringLiteral("&Concluído"), Panel1);
    BitBtn1->setGeometry(10, 116, 130, 26);

    Timer1 = new QTimer(this);
    Timer1->setInterval(TickInterval);
}

// The handle's centre travels from half a handle inside one end to half a handle inside the other,
// so the labels follow that span and not the slider's full width. With a handle 11 pixels wide the
// span is 122 - 11 = 111, the positions are 0, 37, 74 and 111, and the centres 8 + 5 + position:
// 13, 50, 87 and 124.
void TForm15::placeZoomLabels()
{
    const int handle = Slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, Slider);
    const int span = Slider->width() - handle;
    const int labelWidth = 30;
    QLabel *const labels[] = {Label1, Label2, Label3, Label4};
    for (int value = 1; value <= 4; ++value) {
        const int centre =
            Slider->x() + handle / 2 + QStyle::sliderPositionFromValue(1, 4, value, span);
        labels[value - 1]->setGeometry(centre - labelWidth / 2, Slider->geometry().bottom() + 2,
                                       labelWidth, 16);
    }
}

void TForm15::setCursorPosition(CursorPosition cursorPosition)
{
    m_cursorPosition = std::move(cursorPosition);
}

void TForm15::setApplicationMinimised(ApplicationMinimised minimised)
{
    m_minimised = std::move(minimised);
}

void TForm15::setScreenGrab(ScreenGrab grab)
{
    m_grab = std::move(grab);
}

void TForm15::applySizeLimits()
{
    // Qt limits the client area; the frame known at this moment is taken off the window's limits
    // (none before the window is shown, and on platforms that draw no frame).
    const QSize frame = frameGeometry().size() - size();
    // This runs at each move, so the limits are set only when they change. With a frame adding 16
    // by 39 pixels, the client minimum is 142 by 138 and the maximum 334 by 311.
    if (minimumSize() != MinimumWindowSize - frame)
        setMinimumSize(MinimumWindowSize - frame);
    if (maximumSize() != MaximumWindowSize - frame)
        setMaximumSize(MaximumWindowSize - frame);
}

void TForm15::FormResize()
{
    Image1->setGeometry(rect());
    Panel1->move(width() / 2 - Panel1->width() / 2, height() / 2 - Panel1->height() / 2);
    // The old picture has the old size and would be painted unscaled, leaving part of a larger
    // widget uncovered.
    Image1->clear();
}

void TForm15::BitBtn1Click()
{
    close();
}

void TForm15::Timer1Timer()
{
    if (m_minimised())
        return;
    const QPoint cursor = m_cursorPosition();
    // Both are in global coordinates, and the frame includes the title bar, so the controls also
    // appear while the window is being dragged by it.
    if (frameGeometry().contains(cursor)) {
        showControls();
        return;
    }
    showPicture();
    magnify(cursor);
}

void TForm15::showControls()
{
    if (!Panel1->isVisible())
        Panel1->show();
    if (Image1->isVisible())
        Image1->hide();
}

void TForm15::showPicture()
{
    if (Panel1->isVisible())
        Panel1->hide();
    if (!Image1->isVisible())
        Image1->show();
}

void TForm15::magnify(QPoint cursor)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect screenArea = screen->geometry();
    // A cursor on another screen gives a spot outside the primary one; magnifierSource then holds
    // the source at the nearest edge.
    const QPoint spot = cursor - screenArea.topLeft();
    const int factor = Slider->value();
    const QSize size = Image1->size();
    const QRect source = magnifierSource(spot, size, factor, screenArea.size());

    QPainter painter(&Image1->canvas());
    // The target rectangle does the enlarging. For a 304 by 202 picture, factor 2 and a spot of
    // (500, 300), the source is 76 by 50 at (462, 275), and the cross is centred on (38 · 4, 25 ·
    // 4) = (152, 100).
    painter.drawPixmap(QRect(QPoint(0, 0), size), m_grab(source));
    if (cbSrediste->isChecked())
        drawCross(painter, magnifierCross(spot, source, factor, size));
    painter.end();
    Image1->update();
}

bool TForm15::event(QEvent *event)
{
    // Qt sends this event when a modal window blocks this one; the base class still receives it
    // afterwards.
    if (event->type() == QEvent::WindowBlocked)
        followModalWindow(this);
    return QWidget::event(event);
}

void TForm15::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    runGuarded([this] { FormResize(); });
}

void TForm15::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // A window manager may add its frame only after the window is shown.
    applySizeLimits();
}

void TForm15::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applySizeLimits();
    Timer1->start();
}

void TForm15::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing is seen of a hidden window: grabbing the screen for it would only waste time.
    Timer1->stop();
}

bool applicationMinimised()
{
    if (QGuiApplication::applicationState() == Qt::ApplicationHidden)
        return true;
    bool anyShown = false;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (!isOrdinaryWindow(window))
            continue;
        if (!window->isMinimized())
            return false;
        anyShown = true;
    }
    // With no ordinary window shown at all the answer is false: nothing is minimised then.
    return anyShown;
}

QPixmap grabPrimaryScreen(const QRect &source)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Window id 0 means the whole screen, with x and y counted from that screen's corner.
    return screen->grabWindow(0, source.x(), source.y(), source.width(), source.height());
}

} // namespace clinora
