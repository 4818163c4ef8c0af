#pragma once

#include <QString>

namespace clinora {

/// Why a connection that demands TLS (sslmode require, verify-ca or verify-full) failed, when
/// the cause is the server's certificate or TLS itself: the root certificate missing (and where
/// it is looked for), the server's certificate not signed by it, its name not the connection's,
/// or a server without TLS. Empty when TLS is not the cause. Learnt by connecting again with
/// less checking, never from libpq's words, which the system's language may translate.
QString serverTlsProblemText(const QString &server);

} // namespace clinora
