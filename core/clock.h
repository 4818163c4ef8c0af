#pragma once

#include <QDateTime>
#include <functional>

namespace clinora {

/// "Now" for dates, times and archive names; tests fix it.
QDateTime currentDateTime();
/// Replaces the clock; an empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);

} // namespace clinora
