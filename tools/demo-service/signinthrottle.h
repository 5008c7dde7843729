#pragma once

#include <QString>

#include <optional>

namespace demo {

class Database;
class ServiceClock;

// Slows down password guessing: after kMaxFailures failed sign-ins within
// kWindowSeconds, for one account or from one client address, further
// attempts for that account or from that address are refused until enough of
// those failures are older than the window (a sliding window).
//
// Failures live in the database, so a restart forgets nothing, and each is
// deleted once it has left the window: what is kept is bounded by the
// failures of the last minute.
class SignInThrottle
{
public:
    static constexpr int kMaxFailures = 10;
    static constexpr qint64 kWindowSeconds = 60;

    SignInThrottle(Database &database, const ServiceClock &clock);

    // Seconds until the account (a normalised e-mail) may be tried from the
    // address again; 0 when it may be now, none when the store failed.
    std::optional<qint64> secondsUntilAllowed(const QString &email, const QString &address);

    // A failed attempt counts against both the account and the address.
    bool recordFailure(const QString &email, const QString &address);
    // A successful sign-in forgets the failures of this account from this
    // address only (the user's own typing errors); failures from other
    // addresses, or on other accounts from this one, keep counting.
    bool recordSuccess(const QString &email, const QString &address);

private:
    enum class Subject { Account, Address };

    // Seconds until fewer than kMaxFailures failures of the subject are left
    // in the window; 0 when that is so already.
    std::optional<qint64> secondsUntilBelowLimit(Subject subject, const QString &key, qint64 now);
    static QString accountKey(const QString &email);
    qint64 now() const;

    Database &m_database;
    const ServiceClock &m_clock;
};

} // namespace demo
