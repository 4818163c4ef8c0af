/*
 * Turns an appointment's status text into a fixed colour by comparing it with the known statuses
 * in turn.
 */
#include "appointment_status_colour.h"

#include "agenda.h"

namespace clinora {

QColor appointmentStatusColour(const QString &status)
{
    using namespace AppointmentStatus;
    if (status == Confirmed)
        return {0xb6, 0xe3, 0xb6};
    if (status == Arrived)
        return {0xff, 0xe0, 0x8a};
    if (status == InService)
        return {0xff, 0xb8, 0x70};
    if (status == Attended)
        return {0xc0, 0xc8, 0xd8};
    if (status == Missed)
        return {0xf4, 0xa6, 0xa6};
    if (status == Cancelled)
        return {0xf0, 0xf0, 0xf0};
    // Light blue for any status not matched above.
    return {0xcf, 0xe2, 0xff};
}

} // namespace clinora
