/*
 * Drives the session through coroutines that await the service client and then publish the outcome
 * through the private setters, which emit the change signals. Sign-in and registration share
 * attempt(), which turns exceptions into an error text, while restore() and logout() let failures
 * reach their caller. The object can be destroyed during any await, so each coroutine holds a
 * QPointer to it and checks that before touching a member again.
 */
#include "sessioncontroller.h"

#include "detached.h"
#include "securestoreerror.h"

#include <QPointer>

SessionController::SessionController(TezoApi *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{ }

// An ApiException from either request makes the client log out, and the user stays signed out
// without an error text. Any other exception skips that logout and is rethrown at the end, after
// the flags are reset.
QCoro::Task<> SessionController::restore()
{
    QPointer self(this);
    setRestoring(true);
    std::exception_ptr otherFailure;
    bool rejected = false;
    try {
        const bool stored = co_await m_api->hasSession();
        if (!self) co_return;
        if (stored) {
            m_resuming = true;
            // resuming has no signal of its own and shares this one; restoring itself has not
            // changed here.
            Q_EMIT restoringChanged();
            QVariantMap profile = co_await m_api->profile();
            if (!self) co_return;
            setProfile(std::move(profile));
        }
    } catch (const ApiException &) {
        rejected = true;
    } catch (...) {
        otherFailure = std::current_exception();
    }
    if (!self) co_return;
    // C++ does not allow co_await inside a catch handler, so the handler only sets a flag and the
    // logout waits until here.
    if (rejected) {
        try {
            co_await m_api->logout();
        } catch (...) {
            otherFailure = std::current_exception();
        }
        if (!self) co_return;
    }
    // Cleared before setRestoring(false), so that the single signal sent there announces both
    // properties.
    m_resuming = false;
    setRestoring(false);
    if (otherFailure) {
        std::rethrow_exception(otherFailure);
    }
}

// Returns whether the user is now signed in. The previous error is cleared first, and the profile
// or the new error is set before busy drops, so a view reacting to busyChanged already sees the
// result.
template<typename Attempt> QCoro::Task<bool> SessionController::attempt(Attempt start)
{
    QPointer self(this);
    setError(QString());
    setBusy(true);
    std::optional<QVariantMap> user;
    QString error;
    try {
        user = co_await start();
    } catch (const ApiException &failure) {
        error = failure.message();
    } catch (const SecureStoreError &failure) {
        // Saying "no connection" here would send the user after the wrong fault.
        error = failure.message();
    } catch (...) {
        error = QStringLiteral("Не удалось подключиться к TEZO CRM");
    }
    if (!self) co_return false;
    const bool signedIn = user.has_value();
    if (signedIn) {
        setProfile(std::move(user));
    } else {
        setError(error);
    }
    setBusy(false);
    co_return signedIn;
}

QCoro::Task<bool> SessionController::login(QString email, QString password)
{
    // The lambda holds its own copies and is passed by value, so it lives in the coroutine frame
    // of attempt() until the request ends.
    return attempt([this, email, password]() { return m_api->login(email, password); });
}

QCoro::Task<bool> SessionController::registerAccount(RegistrationForm form)
{
    return attempt([this, form]() { return m_api->registerAccount(form); });
}

QCoro::Task<bool> SessionController::refreshProfile()
{
    if (!m_signedIn) {
        co_return false;
    }
    QPointer self(this);
    // An answer that arrives after sign-out, or after another user signed in, is dropped.
    const quint64 generation = m_api->sessionGeneration();
    std::optional<int> failedStatus;
    bool failed = false;
    QVariantMap profile;
    try {
        profile = co_await m_api->profile();
    } catch (const ApiException &error) {
        failed = true;
        failedStatus = error.statusCode();
    }
    // The user may have signed out during the await; neither the profile nor the failure matters
    // then.
    if (!self || !m_signedIn) co_return false;
    if (!failed) {
        if (m_api->sessionGeneration() != generation) {
            co_return false; // signed out meanwhile (and maybe in again): a stale answer
        }
        setProfile(std::move(profile));
        co_return true;
    }
    // Refused credentials are forgotten by the service client. A session signed in while the
    // profile was asked for was not refused, and stays.
    const bool newerSession = m_api->sessionGeneration() != generation && m_api->userId();
    // If the generation went from 4 to 5 and there is no user id, the 401 still leads to logout();
    // with a user id, the newer session is kept. Failures with another status leave the shown
    // profile as it was.
    if (failedStatus == 401 && !newerSession) {
        co_await logout();
    }
    co_return false;
}

QCoro::Task<> SessionController::logout()
{
    QPointer self(this);
    if (m_beforeLogout) {
        co_await m_beforeLogout();
        if (!self) co_return;
    }
    // The profile is dropped only after the client has finished. If this throws, the user still
    // appears signed in.
    co_await m_api->logout();
    if (!self) co_return;
    setProfile(std::nullopt);
}

QString SessionController::userName() const
{
    return Json::displayText(m_profile.value(QStringLiteral("name")));
}

QString SessionController::userEmail() const
{
    return Json::displayText(m_profile.value(QStringLiteral("email")));
}

void SessionController::clearError()
{
    setError(QString());
}

void SessionController::signOut()
{
    startDetached(logout(), "Sign-out");
}

void SessionController::setRestoring(bool restoring)
{
    if (m_restoring == restoring) return;
    m_restoring = restoring;
    Q_EMIT restoringChanged();
}

void SessionController::setBusy(bool busy)
{
    if (m_busy == busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void SessionController::setProfile(std::optional<QVariantMap> profile)
{
    // Signed in follows the optional and not the map's content, so an empty map still counts. Both
    // fields are set before the signal because its handlers read them together.
    m_signedIn = profile.has_value();
    m_profile = profile.value_or(QVariantMap{});
    Q_EMIT profileChanged();
}

void SessionController::setError(const QString &error)
{
    if (m_error == error) return;
    m_error = error;
    Q_EMIT errorChanged();
}
