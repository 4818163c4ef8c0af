#pragma once

#include "report_template.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

namespace clinora {

/// One positioned thing on a laid-out page. Rectangles are in millimetres from the page's
/// top-left corner.
struct ReportItem {
    enum Kind { Text, Image };

    Kind kind = Text;
    QString element; ///< name of the element it comes from
    QString band;    ///< name of the band it was printed in
    QRectF rect;

    // Text: one printed line per entry, lineHeight apart from the rectangle's top; each line's
    // baseline stands ascent below the line's top.
    QFont font;
    QStringList lines;
    double lineHeight = 0.0;
    double ascent = 0.0;
    Qt::Alignment alignment = Qt::AlignLeft;
    /// Text cut at the rectangle (an element that is not AutoSize).
    bool clip = false;

    // Image.
    QImage image;
    bool stretch = false;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

/// Where a band (or the part of a band that fitted) was printed on a page.
struct PlacedBand {
    QString name;
    TQRBand::BandType type = TQRBand::rbDetail;
    QRectF rect;
};

struct ReportPage {
    int number = 1;
    QList<PlacedBand> bands; ///< in print order
    QList<ReportItem> items; ///< in print order
};

/// A report laid out into pages: what the painters draw and what tests inspect.
struct ReportDocument {
    QString title;
    QSizeF pageSize; ///< millimetres
    QList<ReportPage> pages;
};

} // namespace clinora
