/*
 * Creates and checks password digests and session tokens on top of one random-byte source and one
 * PBKDF2 helper. hashPassword() keeps the salt and iteration count beside the digest, so
 * verifyPassword() can repeat the same derivation even after the default count changes.
 */
#include "credentials.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace demo::Credentials {

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(generator->bounded(256));
    return bytes;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, kDigestBytes);
}

} // namespace

PasswordHash hashPassword(const QString &password, int iterations)
{
    PasswordHash hash;
    hash.salt = randomBytes(kSaltBytes);
    hash.iterations = iterations;
    hash.digest = derive(password, hash.salt, iterations);
    return hash;
}

bool verifyPassword(const QString &password, const PasswordHash &stored)
{
    // An incomplete record fails before any derivation, so an empty stored digest cannot match.
    if (stored.iterations <= 0 || stored.salt.isEmpty() || stored.digest.isEmpty()) return false;
    return constantTimeEquals(derive(password, stored.salt, stored.iterations), stored.digest);
}

void burnPasswordCheck(const QString &password)
{
    // Made on the first call and then reused, so later calls pay only for the derivation.
    static const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray digest = derive(password, salt, kPasswordIterations);
    Q_UNUSED(digest);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size()) return false;
    // Differing bits accumulate: 0x0F against 0x0D leaves 0x02, and no later byte can clear it.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QString newSessionToken()
{
    return QString::fromLatin1(randomBytes(kTokenBytes).toHex());
}

// No salt goes in, so equal tokens give equal digests and a stored one can be found by equality.
QString tokenDigest(const QString &token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace demo::Credentials
