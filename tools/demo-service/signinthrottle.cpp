/*
 * Keeps one database row per failed sign-in and derives the waiting time from those rows, with no
 * counter or lock flag to maintain. A single row counts towards both an account and an address.
 * Checking only reads; recording a failure purges stale rows and then inserts, and a success
 * deletes rows. The check changes nothing, so the caller has to report each outcome for the limits
 * to work.
 */
#include "signinthrottle.h"

#include "database.h"
#include "serviceclock.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace demo {

// Both objects are held by reference and must outlive the throttle.
SignInThrottle::SignInThrottle(Database &database, const ServiceClock &clock)
    : m_database(database)
    , m_clock(clock)
{ }

std::optional<qint64> SignInThrottle::secondsUntilAllowed(
    const QString &email, const QString &address)
{
    // One clock reading serves both queries, so account and address are measured against the same
    // window.
    const qint64 moment = now();
    const std::optional<qint64> account
        = secondsUntilBelowLimit(Subject::Account, accountKey(email), moment);
    const std::optional<qint64> client = secondsUntilBelowLimit(Subject::Address, address, moment);
    if (!account || !client) return std::nullopt;
    // Both limits must clear: with 40 seconds left for the account and 5 for the address, the
    // answer is 40.
    return std::max(*account, *client);
}

bool SignInThrottle::recordFailure(const QString &email, const QString &address)
{
    const qint64 moment = now();
    // Failures that left the window go here; so do failures dated after now,
    // which a clock set back (TEZO_DEMO_NOW) would otherwise keep forever.
    QSqlQuery expired(m_database.connection());
    // The bounds are the exact complement of those in secondsUntilBelowLimit(), so the purge
    // removes no row that still counts.
    expired.prepare(QStringLiteral(
        "DELETE FROM sign_in_failures WHERE failed_at <= :oldest OR failed_at > :now"));
    expired.bindValue(QStringLiteral(":oldest"), moment - kWindowSeconds);
    expired.bindValue(QStringLiteral(":now"), moment);
    if (!expired.exec()) return false;

    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("INSERT INTO sign_in_failures (account, address, failed_at)"
                                 " VALUES (:account, :address, :failed_at)"));
    query.bindValue(QStringLiteral(":account"), accountKey(email));
    query.bindValue(QStringLiteral(":address"), address);
    query.bindValue(QStringLiteral(":failed_at"), moment);
    return query.exec();
}

bool SignInThrottle::recordSuccess(const QString &email, const QString &address)
{
    QSqlQuery query(m_database.connection());
    // The deleted rows also stop counting towards the address's own limit.
    query.prepare(QStringLiteral(
        "DELETE FROM sign_in_failures WHERE account = :account AND address = :address"));
    query.bindValue(QStringLiteral(":account"), accountKey(email));
    query.bindValue(QStringLiteral(":address"), address);
    return query.exec();
}

std::optional<qint64> SignInThrottle::secondsUntilBelowLimit(
    Subject subject, const QString &key, qint64 now)
{
    // The kMaxFailures-th most recent failure in the window: while it is in
    // the window, so are kMaxFailures failures.
    QSqlQuery query(m_database.connection());
    query.prepare(subject == Subject::Account
            ? QStringLiteral("SELECT failed_at FROM sign_in_failures"
                             " WHERE account = :key AND failed_at > :oldest AND failed_at <= :now"
                             " ORDER BY failed_at DESC LIMIT 1 OFFSET :skip")
            : QStringLiteral("SELECT failed_at FROM sign_in_failures"
                             " WHERE address = :key AND failed_at > :oldest AND failed_at <= :now"
                             " ORDER BY failed_at DESC LIMIT 1 OFFSET :skip"));
    query.bindValue(QStringLiteral(":key"), key);
    query.bindValue(QStringLiteral(":oldest"), now - kWindowSeconds);
    query.bindValue(QStringLiteral(":now"), now);
    query.bindValue(QStringLiteral(":skip"), kMaxFailures - 1);
    if (!query.exec()) return std::nullopt;
    // No row at that offset means fewer than kMaxFailures failures in the window.
    if (!query.next()) return 0;
    // With failures at seconds 100 to 109 and now at 120, the tenth newest is 100, giving 100 + 60
    // - 120 = 40. At 160 that row drops out and the result is 0.
    return query.value(0).toLongLong() + kWindowSeconds - now;
}

// Hashes the exact bytes, so differently cased spellings would be counted as separate accounts
// unless normalised beforehand.
QString SignInThrottle::accountKey(const QString &email)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(email.toUtf8(), QCryptographicHash::Sha256).toHex());
}

qint64 SignInThrottle::now() const
{
    return m_clock.now().toSecsSinceEpoch();
}

} // namespace demo
