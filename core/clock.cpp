/*
 * Answers "now" from one replaceable function, kept in a local static so that it exists at its
 * first use.
 */
#include "clock.h"

namespace clinora {

namespace {
std::function<QDateTime()> &installedClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime currentDateTime()
{
    const auto &clock = installedClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

void setClock(std::function<QDateTime()> clock)
{
    installedClock() = std::move(clock);
}

} // namespace clinora
