#pragma once

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace clinora {

/// The part of the screen the magnifier enlarges onto a picture of the given size at zoom 2·factor
/// (factor 1 to 4). Its half-width is picture width / (4·factor) and its half-height picture
/// height / (4·factor), each rounded to the nearest integer with halves to even; it is centred on
/// the cursor, then held on the screen: a left below 0 moves it right, a top below 0 moves it
/// down, a right past the screen's width moves it left and a bottom past its height moves it up,
/// in that order. Coordinates are the screen's own, with (0, 0) at its top-left corner.
QRect magnifierSource(QPoint cursor, QSize picture, int factor, QSize screen);

/// Where the cursor falls on the enlarged picture: its offset within the source, times 2·factor.
QPoint magnifierCrossCentre(QPoint cursor, const QRect &source, int factor);

/// The cross-hair drawn over the picture: each arm reaches a quarter of the picture's width or
/// height from the centre. The end points are those of a line that leaves its last pixel undrawn.
struct MagnifierCross {
    QLine horizontal;
    QLine vertical;
};

MagnifierCross magnifierCross(QPoint cursor, const QRect &source, int factor, QSize picture);

} // namespace clinora
