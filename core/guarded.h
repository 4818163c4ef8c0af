#pragma once

#include <QObject>
#include <functional>
#include <type_traits>

namespace clinora {

/// Runs a handler; an error it throws is shown in the standard error box and the handler stops
/// there. Returns false when the handler failed. No exception ever reaches Qt's event loop.
bool runGuarded(const std::function<void()> &handler);

/// Calls a handler with the arguments when it takes them, else with none. A function template of
/// its own, so that the call not taken is never compiled (clang checks it inside a lambda).
template <typename Handler, typename... Args>
void callWithArgumentsOrNone(const Handler &handler, Args &&...args)
{
    if constexpr (std::is_invocable_v<const Handler &, Args...>)
        handler(std::forward<Args>(args)...);
    else
        handler();
}

/// Connects a signal to a handler that runs guarded. The handler takes the signal's arguments
/// or none.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, const QObject *context,
                                       Handler handler)
{
    return QObject::connect(sender, signal, context, [handler](auto &&...args) {
        runGuarded(
            [&] { callWithArgumentsOrNone(handler, std::forward<decltype(args)>(args)...); });
    });
}

} // namespace clinora
