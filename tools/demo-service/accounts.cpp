/*
 * Keeps the demo service's users and their login sessions in the SQL database. Emails are
 * normalized before they are stored or looked up, so case and outer spaces don't matter. login()
 * and registerUser() both end in createSession(), which hands out a token and stores its digest;
 * userForToken() later digests the presented token and finds the user through the session row.
 * Session age is judged by the injected clock, with stamps compared as text. Failures are reported
 * through a status, an empty optional or false.
 */
#include "accounts.h"

#include "credentials.h"
#include "database.h"
#include "serviceclock.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace demo {

namespace {

// Stamps new user rows from the system time; session stamps come from m_clock instead, so moving
// that clock affects session expiry but not this value.
QString nowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Expects a query already positioned on a row. Columns are looked up by name, so a SELECT that
// feeds it must supply all six of them.
UserRecord userFromQuery(const QSqlQuery &query)
{
    UserRecord user;
    user.id = query.value(QStringLiteral("id")).toLongLong();
    user.name = query.value(QStringLiteral("name")).toString();
    user.email = query.value(QStringLiteral("email")).toString();
    user.phone = query.value(QStringLiteral("phone")).toString();
    user.city = query.value(QStringLiteral("city")).toString();
    user.address = query.value(QStringLiteral("address")).toString();
    return user;
}

// Counts a surrogate pair as one character by skipping its low half: a letter followed by an emoji
// has size() 3 but counts as 2.
int codePointCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isLowSurrogate()) ++count;
    }
    return count;
}

} // namespace

QJsonObject UserRecord::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("city"), city},
        {QStringLiteral("address"), address},
    };
}

Accounts::Accounts(Database &database, const ServiceClock &clock)
    : m_database(database)
    , m_clock(clock)
{ }

// UTC in one fixed format, so that stamps compare as text.
QString Accounts::sessionStamp() const
{
    return m_clock.now().toUTC().toString(Qt::ISODateWithMs);
}

// The cut-off for session age. With a lifetime of 3600 seconds at 12:00:00.000Z it gives
// 11:00:00.000Z; a session stamped exactly then has already expired, since userForToken() asks for
// a later stamp and createSession() deletes up to and including it.
QString Accounts::oldestValidSessionStamp() const
{
    return m_clock.now().addSecs(-m_tokenLifetimeSeconds).toUTC().toString(Qt::ISODateWithMs);
}

QString Accounts::normalizeEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool Accounts::isPlausibleEmail(const QString &email)
{
    if (email.count(QLatin1Char('@')) != 1) return false;
    for (const QChar c : email) {
        if (c.isSpace()) return false;
    }
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    const QString local = email.left(at);
    const QString domain = email.mid(at + 1);
    if (local.isEmpty() || domain.isEmpty()) return false;
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    return dot > 0 && !domain.endsWith(QLatin1Char('.')) && !domain.contains(QLatin1String(".."));
}

// Can run at every start: an account that already exists is left untouched, so a changed password
// or name in the given account does not reach the stored row.
bool Accounts::ensureDemoAccount(const DemoAccount &account, QString *errorMessage)
{
    const QString email = normalizeEmail(account.email);
    bool exists = false;
    if (!emailExists(email, &exists)) {
        if (errorMessage) *errorMessage = m_database.connection().lastError().text();
        return false;
    }
    if (exists) return true;

    UserRecord user;
    user.email = email;
    user.name = account.name;
    user.phone = account.phone;
    user.city = account.city;
    user.address = account.address;
    if (!insertUser(user, account.password)) {
        if (errorMessage) *errorMessage = m_database.connection().lastError().text();
        return false;
    }
    return true;
}

Accounts::Session Accounts::login(const QString &email, const QString &password)
{
    Session session;

    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT id, password_salt, password_digest, password_iterations"
                                 " FROM users WHERE email = :email"));
    query.bindValue(QStringLiteral(":email"), normalizeEmail(email));
    if (!query.exec()) {
        session.status = Status::StorageError;
        return session;
    }
    if (!query.next()) {
        // An unknown email still goes through a password check call and gets the same status as a
        // wrong password, so the caller can't tell the two apart.
        Credentials::burnPasswordCheck(password);
        session.status = Status::InvalidCredentials;
        return session;
    }

    const qint64 userId = query.value(0).toLongLong();
    Credentials::PasswordHash stored;
    stored.salt = QByteArray::fromHex(query.value(1).toString().toLatin1());
    stored.digest = QByteArray::fromHex(query.value(2).toString().toLatin1());
    stored.iterations = query.value(3).toInt();
    // Ends the read before createSession() writes to the same database; the needed values have
    // been copied out by now.
    query.finish();

    if (!Credentials::verifyPassword(password, stored)) {
        session.status = Status::InvalidCredentials;
        return session;
    }

    const std::optional<UserRecord> user = findUserById(userId);
    // No session is created when the user can't be loaded, so a storage error at that point leaves
    // no unused token behind.
    const std::optional<QString> token = user ? createSession(userId) : std::nullopt;
    if (!user || !token) {
        session.status = Status::StorageError;
        return session;
    }
    session.status = Status::Ok;
    session.user = *user;
    session.token = *token;
    return session;
}

// The first failed check decides the status, so their order is what the client sees: a bad email
// is reported before a short password. Input checks come first and need no database access.
Accounts::Session Accounts::registerUser(const SignUpForm &form)
{
    Session session;
    const QString email = normalizeEmail(form.email);
    const QString phone = form.phone.trimmed();

    if (!isPlausibleEmail(email)) {
        session.status = Status::InvalidEmail;
        return session;
    }
    if (codePointCount(form.password) < kMinPasswordLength) {
        session.status = Status::PasswordTooShort;
        return session;
    }
    if (form.password != form.passwordConfirmation) {
        session.status = Status::PasswordMismatch;
        return session;
    }
    if (phone.isEmpty()) {
        session.status = Status::PhoneMissing;
        return session;
    }
    if (!form.acceptedTerms) {
        session.status = Status::TermsNotAccepted;
        return session;
    }

    bool exists = false;
    if (!emailExists(email, &exists)) {
        session.status = Status::StorageError;
        return session;
    }
    if (exists) {
        session.status = Status::EmailTaken;
        return session;
    }

    UserRecord user;
    user.email = email;
    user.name = email.left(email.indexOf(QLatin1Char('@')));
    user.phone = phone;
    user.city = form.city.trimmed();
    user.address = form.address.trimmed();

    // The user and the first session belong to one transaction, so a failed session does not leave
    // a registered user without a token. Nothing is kept until commit() succeeds, and the returns
    // before it leave the transaction uncommitted.
    Transaction transaction(m_database.connection());
    if (!transaction.isActive()) {
        session.status = Status::StorageError;
        return session;
    }
    const std::optional<qint64> userId = insertUser(user, form.password);
    if (!userId) {
        // Lost a race with another registration of the same address.
        bool takenNow = false;
        session.status
            = emailExists(email, &takenNow) && takenNow ? Status::EmailTaken : Status::StorageError;
        return session;
    }
    const std::optional<QString> token = createSession(*userId);
    if (!token || !transaction.commit()) {
        session.status = Status::StorageError;
        return session;
    }

    // insertUser() takes the record as const and returns the new id, so it has to be filled in
    // here before the user is handed back.
    user.id = *userId;
    session.status = Status::Ok;
    session.user = user;
    session.token = *token;
    return session;
}

// Unknown and expired tokens and failed queries all give nullopt, so the caller can't tell a
// storage error from a missing session.
std::optional<UserRecord> Accounts::userForToken(const QString &token)
{
    if (token.isEmpty()) return std::nullopt;

    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT u.id, u.name, u.email, u.phone, u.city, u.address"
                                 " FROM sessions s JOIN users u ON u.id = s.user_id"
                                 " WHERE s.token_digest = :digest AND s.created_at > :oldest"));
    query.bindValue(QStringLiteral(":digest"), Credentials::tokenDigest(token));
    query.bindValue(QStringLiteral(":oldest"), oldestValidSessionStamp());
    if (!query.exec() || !query.next()) return std::nullopt;
    return userFromQuery(query);
}

std::optional<qint64> Accounts::idForEmail(const QString &email)
{
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT id FROM users WHERE email = :email"));
    query.bindValue(QStringLiteral(":email"), normalizeEmail(email));
    if (!query.exec() || !query.next()) return std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<UserRecord> Accounts::findUserById(qint64 id)
{
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT id, name, email, phone, city, address"
                                 " FROM users WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec() || !query.next()) return std::nullopt;
    return userFromQuery(query);
}

// The return value tells whether the query ran; the answer itself goes to exists, which is left
// unchanged on failure. The email must already be normalized, as it is compared as given.
bool Accounts::emailExists(const QString &normalizedEmail, bool *exists)
{
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT 1 FROM users WHERE email = :email"));
    query.bindValue(QStringLiteral(":email"), normalizedEmail);
    if (!query.exec()) return false;
    *exists = query.next();
    return true;
}

// Returns the new row's id, or nullopt for any failed insert; registerUser() looks the email up
// again to tell a taken address from a storage error.
std::optional<qint64> Accounts::insertUser(const UserRecord &user, const QString &password)
{
    const Credentials::PasswordHash hash = Credentials::hashPassword(password);

    // Qt binds a null QString as SQL NULL; optional fields are stored as ''.
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("INSERT INTO users (email, name, phone, city, address,"
                                 " password_salt, password_digest, password_iterations, created_at)"
                                 " VALUES (:email, COALESCE(:name, ''), COALESCE(:phone, ''),"
                                 " COALESCE(:city, ''), COALESCE(:address, ''),"
                                 " :salt, :digest, :iterations, :created_at)"));
    query.bindValue(QStringLiteral(":email"), user.email);
    query.bindValue(QStringLiteral(":name"), user.name);
    query.bindValue(QStringLiteral(":phone"), user.phone);
    query.bindValue(QStringLiteral(":city"), user.city);
    query.bindValue(QStringLiteral(":address"), user.address);
    // Salt and digest are stored as hex text, which login() decodes with fromHex() before
    // verifying; both sides must keep the same encoding.
    query.bindValue(QStringLiteral(":salt"), QString::fromLatin1(hash.salt.toHex()));
    query.bindValue(QStringLiteral(":digest"), QString::fromLatin1(hash.digest.toHex()));
    query.bindValue(QStringLiteral(":iterations"), hash.iterations);
    query.bindValue(QStringLiteral(":created_at"), nowUtc());
    if (!query.exec()) return std::nullopt;
    return query.lastInsertId().toLongLong();
}

// The plain token exists just in the return value; the table gets its digest, so a lost token
// can't be read back and a new login is needed.
std::optional<QString> Accounts::createSession(qint64 userId)
{
    const QString token = Credentials::newSessionToken();

    // Expired sessions are of no use to anyone: they go as new ones come.
    QSqlQuery expired(m_database.connection());
    // Covers the sessions of all users, not just this one. The comparison is the exact opposite of
    // the one in userForToken(), so no session that is still valid gets deleted.
    expired.prepare(QStringLiteral("DELETE FROM sessions WHERE created_at <= :oldest"));
    expired.bindValue(QStringLiteral(":oldest"), oldestValidSessionStamp());
    if (!expired.exec()) return std::nullopt;

    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("INSERT INTO sessions (user_id, token_digest, created_at)"
                                 " VALUES (:user_id, :digest, :created_at)"));
    query.bindValue(QStringLiteral(":user_id"), userId);
    query.bindValue(QStringLiteral(":digest"), Credentials::tokenDigest(token));
    query.bindValue(QStringLiteral(":created_at"), sessionStamp());
    if (!query.exec()) return std::nullopt;
    return token;
}

} // namespace demo
