#pragma once

#include <QString>

namespace clinora {

/// The stored form of a password: libsodium's Argon2id string, which carries the marker
/// "$argon2id$", its parameters, a fresh random salt and the hash.
QString makeStoredPassword(const QString &password);

struct PasswordCheck {
    bool matches = false;
    /// The stored value had no marker: a plain password written before hashing was introduced.
    bool legacy = false;
};

/// Checks a typed password against a stored value: a marked value is verified by its hash, a
/// legacy plain one compared exactly, in constant time.
PasswordCheck checkPassword(const QString &typed, const QString &stored);

/// A marked value that no typed password matches, for accounts whose password is not set yet.
QString lockedPassword();

} // namespace clinora
