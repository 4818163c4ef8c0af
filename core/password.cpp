/*
 * Hashes and checks passwords with libsodium. The start of the stored text picks the check: with
 * Marker it is verified as an Argon2id hash, otherwise it is compared as plain text and reported
 * as legacy, which tells the caller that it is still unhashed.
 */
#include "password.h"

#include "errors.h"

#include <sodium.h>

namespace clinora {

namespace {
const QString Marker = QStringLiteral("$argon2id$");

void initialiseSodium()
{
    // A repeated call returns 1, not an error, so each function can initialise the library itself.
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Falha ao iniciar a biblioteca de criptografia."));
}
} // namespace

QString makeStoredPassword(const QString &password)
{
    initialiseSodium();
    const QByteArray utf8 = password.toUtf8();
    char stored[crypto_pwhash_STRBYTES];
    // Argon2id needs a large block of memory; failing to get it is the usual cause of a non-zero
    // result.
    if (crypto_pwhash_str_alg(
            stored, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
            crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw Error(QStringLiteral("Memória insuficiente para gravar a senha."));
    }
    return QString::fromLatin1(stored);
}

PasswordCheck checkPassword(const QString &typed, const QString &stored)
{
    initialiseSodium();
    const QByteArray utf8 = typed.toUtf8();
    if (stored.startsWith(Marker)) {
        const QByteArray storedBytes = stored.toLatin1();
        const bool ok = crypto_pwhash_str_verify(storedBytes.constData(), utf8.constData(),
                                                 static_cast<unsigned long long>(utf8.size())) == 0;
        return {ok, false};
    }
    const QByteArray plain = stored.toUtf8();
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
    // sides.
    const bool ok =
        plain.size() == utf8.size() &&
        sodium_memcmp(plain.constData(), utf8.constData(), static_cast<size_t>(utf8.size())) == 0;
    return {ok, true};
}

// The marker also keeps this value away from the plain comparison, where typing the very same text
// would match.
QString lockedPassword()
{
    // The marker followed by no valid parameters: verification always fails.
    return Marker + QStringLiteral("locked");
}

} // namespace clinora
