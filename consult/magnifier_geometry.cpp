/*
 * Pure arithmetic for the magnifier: which screen rectangle to enlarge, and where the cross-hair
 * falls on the result. The rectangle must be worked out first, because the cross is placed from
 * where it ended up after being held on the screen.
 */
#include "magnifier_geometry.h"

#include <QtGlobal>
#include <cmath>

namespace clinora {

namespace {
// Spelled out rather than left to std::nearbyint, whose result follows whatever rounding mode the
// floating-point environment happens to be in.
int roundHalfToEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        return static_cast<int>(below) + 1;
    return static_cast<int>(below);
}
} // namespace

QRect magnifierSource(QPoint cursor, QSize picture, int factor, QSize screen)
{
    Q_ASSERT(factor >= 1 && factor <= 4);
    // At factor 1 a width of 306 gives 76.5 and one of 302 gives 75.5; both round to 76. Doubling
    // the half keeps the source's width even.
    const int halfWidth = roundHalfToEven(picture.width() / (4.0 * factor));
    const int halfHeight = roundHalfToEven(picture.height() / (4.0 * factor));
    const int width = 2 * halfWidth;
    const int height = 2 * halfHeight;
    int left = cursor.x() - halfWidth;
    int top = cursor.y() - halfHeight;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (left + width > screen.width())
        left -= left + width - screen.width();
    if (top + height > screen.height())
        top -= top + height - screen.height();
    return QRect(left, top, width, height);
}

QPoint magnifierCrossCentre(QPoint cursor, const QRect &source, int factor)
{
    // Near the left edge, with the cursor at x = 10, the source held at 0 and factor 2, the cross
    // is at x = 40, off the picture's middle.
    return (cursor - source.topLeft()) * (2 * factor);
}

MagnifierCross magnifierCross(QPoint cursor, const QRect &source, int factor, QSize picture)
{
    const QPoint centre = magnifierCrossCentre(cursor, source, factor);
    const int armX = picture.width() / 4;
    const int armY = picture.height() / 4;
    return {QLine(centre.x() - armX, centre.y(), centre.x() + armX, centre.y()),
            QLine(centre.x(), centre.y() - armY, centre.x(), centre.y() + armY)};
}

} // namespace clinora
