#pragma once

#include <QColor>
#include <QString>

namespace clinora {

/// The colour of an appointment's status, the same in the agenda, its legend and a patient's
/// list of appointments.
QColor appointmentStatusColour(const QString &status);

} // namespace clinora
