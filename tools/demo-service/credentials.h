#pragma once

#include <QByteArray>
#include <QString>

// Password storage and session-token primitives.
//
// Passwords are kept only as salted PBKDF2-HMAC-SHA256 digests. Session tokens
// are handed to the client exactly once; the database stores their SHA-256.
namespace demo::Credentials {

struct PasswordHash {
    QByteArray salt; // raw bytes
    QByteArray digest; // raw bytes
    int iterations = 0;
};

inline constexpr int kPasswordIterations = 20000;
inline constexpr int kSaltBytes = 16;
inline constexpr int kDigestBytes = 32;
inline constexpr int kTokenBytes = 32;

// Derives a digest for |password| with a fresh random salt.
PasswordHash hashPassword(const QString &password, int iterations = kPasswordIterations);

// Re-derives the digest with the stored salt and iteration count and compares
// it with the stored digest in constant time.
bool verifyPassword(const QString &password, const PasswordHash &stored);

// Same amount of work as a real verification; used when the account does not
// exist so that response timing does not reveal registered e-mails.
void burnPasswordCheck(const QString &password);

// Compares two byte strings without an early exit on the first difference.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// A new random session token (hex-encoded, 64 characters).
QString newSessionToken();

// The form in which a token is stored and looked up (hex SHA-256).
QString tokenDigest(const QString &token);

} // namespace demo::Credentials
