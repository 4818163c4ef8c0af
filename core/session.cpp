/*
 * Hands out one login record, created on first use, by reference.
 */
#include "session.h"

namespace clinora {

SessionInfo &Session()
{
    static SessionInfo session;
    return session;
}

} // namespace clinora
