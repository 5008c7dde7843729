#pragma once

#include "signupform.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace demo {

class Database;
class ServiceClock;

// A user as the API shows it (never includes credentials).
struct UserRecord {
    qint64 id = 0;
    QString name;
    QString email;
    QString phone;
    QString city;
    QString address;

    QJsonObject toJson() const;
};

struct DemoAccount {
    QString email;
    QString password;
    QString name;
    QString phone;
    QString city;
    QString address;
};

// User accounts and their sessions.
class Accounts
{
public:
    enum class Status {
        Ok,
        InvalidCredentials,
        InvalidEmail,
        PasswordTooShort,
        PasswordMismatch,
        PhoneMissing,
        TermsNotAccepted,
        EmailTaken,
        StorageError,
    };

    struct Session {
        Status status = Status::StorageError;
        QString token; // plain token, only ever returned to the client
        UserRecord user;
    };

    static constexpr int kMinPasswordLength = 8;

    // Sessions are dated by |clock|, so a fixed or moved clock ages them too.
    Accounts(Database &database, const ServiceClock &clock);

    // How long a session token is accepted after it was issued.
    void setTokenLifetime(qint64 seconds) { m_tokenLifetimeSeconds = seconds; }

    // Trimmed and lower-cased; the form in which e-mails are stored and compared.
    static QString normalizeEmail(const QString &email);
    // Something@domain.tld: exactly one '@', text on both sides, a dot inside
    // the domain, no whitespace.
    static bool isPlausibleEmail(const QString &normalizedEmail);

    // Creates the demo account unless an account with its e-mail exists.
    // Returns false only on a storage failure.
    bool ensureDemoAccount(const DemoAccount &account, QString *errorMessage = nullptr);

    Session login(const QString &email, const QString &password);
    Session registerUser(const SignUpForm &form);

    // Id of the account with this e-mail (compared in normalized form).
    std::optional<qint64> idForEmail(const QString &email);

    // The user owning the session token, if the token is known and younger
    // than the token lifetime.
    std::optional<UserRecord> userForToken(const QString &token);

private:
    std::optional<UserRecord> findUserById(qint64 id);
    bool emailExists(const QString &normalizedEmail, bool *exists);
    std::optional<qint64> insertUser(const UserRecord &user, const QString &password);
    std::optional<QString> createSession(qint64 userId);

    // The moment a session issued now is dated with, and the oldest date a
    // session may carry and still be accepted.
    QString sessionStamp() const;
    QString oldestValidSessionStamp() const;

    Database &m_database;
    const ServiceClock &m_clock;
    qint64 m_tokenLifetimeSeconds = 30LL * 24 * 60 * 60;
};

} // namespace demo
