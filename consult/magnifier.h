#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace clinora {

/// The picture the magnifier draws on: kept at the control's size and painted as it is.
class MagnifierImage : public QWidget {
    Q_OBJECT

public:
    explicit MagnifierImage(QWidget *parent = nullptr);

    /// The picture as last drawn; null once cleared.
    const QImage &picture() const { return m_picture; }
    /// The picture to draw on, made afresh when it is null or not of the control's size.
    QImage &canvas();
    void clear();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

/// The magnifier: a small window kept above the others that shows the screen around the mouse
/// cursor enlarged 2, 4, 6 or 8 times, or its own controls while the cursor is over it.
class TForm15 : public QWidget {
    Q_OBJECT

public:
    using CursorPosition = std::function<QPoint()>;
    using ApplicationMinimised = std::function<bool()>;
    /// Copies a rectangle of the primary screen, given in that screen's own coordinates.
    using ScreenGrab = std::function<QPixmap(const QRect &source)>;

    explicit TForm15(QWidget *parent = nullptr);
    ~TForm15() override;

    MagnifierImage *Image1;
    QFrame *Panel1;
    QGroupBox *GroupBox1;
    QSlider *Slider;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QCheckBox *cbSrediste;
    QPushButton *BitBtn1;
    QTimer *Timer1;

    /// What a tick reads and grabs; the defaults are the real cursor, application and screen.
    void setCursorPosition(CursorPosition cursorPosition);
    void setApplicationMinimised(ApplicationMinimised minimised);
    void setScreenGrab(ScreenGrab grab);

    /// One tick: the controls while the cursor is over the window, otherwise the enlarged screen
    /// around the cursor, with the cross-hair when "Mostrar Alvo" is ticked.
    void Timer1Timer();
    /// Centres the controls and drops the picture, which the next tick draws at the new size.
    void FormResize();
    void BitBtn1Click();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void createControls();
    void placeZoomLabels();
    void applySizeLimits();
    void showControls();
    void showPicture();
    void magnify(QPoint cursor);

    CursorPosition m_cursorPosition;
    ApplicationMinimised m_minimised;
    ScreenGrab m_grab;
};

/// True while every shown window of the application is minimised, or the application is hidden.
bool applicationMinimised();

/// A rectangle of the primary screen, given in that screen's own coordinates; null when there is
/// no screen to grab.
QPixmap grabPrimaryScreen(const QRect &source);

} // namespace clinora
