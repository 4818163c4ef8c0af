/*
 * Picks report fonts from ordered lists of family names, so a machine without the preferred family
 * gets the earliest listed substitute it has.
 */
#include "report_fonts.h"

#include <QFontDatabase>

namespace clinora {

QString installedFamily(const QStringList &families)
{
    for (const QString &family : families) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    // value(0) yields an empty string for an empty list, where at(0) would be out of range.
    return families.value(0);
}

QFont reportFont(const QStringList &families, double pointSize, bool bold)
{
    QFont font(installedFamily(families));
    font.setPointSizeF(pointSize);
    // Callers pass the size in points, and fractions are kept because the floating-point setter is
    // used.
    font.setBold(bold);
    // Hinting would snap glyph widths to the device's pixels; printed pages want design widths.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont arialFont(double pointSize, bool bold)
{
    return reportFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("Arimo"), QStringLiteral("Helvetica")},
                      pointSize, bold);
}

QFont bookmanFont(double pointSize, bool bold)
{
    return reportFont({QStringLiteral("Bookman Old Style"), QStringLiteral("URW Bookman"),
                       QStringLiteral("URW Bookman L"), QStringLiteral("TeX Gyre Bonum")},
                      pointSize, bold);
}

} // namespace clinora
