#pragma once

#include <QFont>
#include <QStringList>

namespace clinora {

/// The first family of the list that is installed; the first of the list when none is, so that
/// the font system still picks its nearest match.
QString installedFamily(const QStringList &families);

/// A font of the first installed family of the list.
QFont reportFont(const QStringList &families, double pointSize, bool bold = false);

/// Arial, or the metric-compatible Liberation Sans where Arial is not installed.
QFont arialFont(double pointSize, bool bold = false);

/// Bookman Old Style, or URW Bookman where it is not installed.
QFont bookmanFont(double pointSize, bool bold = false);

} // namespace clinora
