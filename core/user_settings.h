#pragma once

#include <QSettings>

namespace clinora {

/// The settings of the user at this workstation (QSettings, user scope): where the file dialogs
/// were, how the preview was sized. What belongs to the clinic lives in the data folder instead.
QSettings userSettings();

} // namespace clinora
