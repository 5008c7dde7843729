/*
 * Keeps the application locked or open according to a stored switch, and asks for a device
 * verification before an enabled lock opens or the switch changes. Views call requestUnlock() and
 * requestEnabled(), which run unlock() and setEnabled() detached and report by signal; both go
 * through authenticate(), where m_busy admits one verification at a time. After each wait on the
 * store or the verifier a QPointer is checked before members are touched, because the object may
 * be gone by then.
 */
#include "applockcontroller.h"

#include "detached.h"
#include "deviceauth.h"
#include "securestore.h"

#include <QPointer>
#include <QtDebug>

namespace {

const QString UnlockReason = QStringLiteral("Разблокируйте TEZO CRM");
const QString EnableReason = QStringLiteral("Подтвердите включение защиты TEZO CRM");
const QString DisableReason = QStringLiteral("Подтвердите отключение защиты TEZO CRM");
// Used when the verifier reports that it is not supported; the next messages but the last belong
// to failures thrown during a check or by the store.
const QString NotSupportedMessage = QStringLiteral("На устройстве не настроена системная защита");
const QString NoHardwareMessage
    = QStringLiteral("На устройстве нет поддерживаемой системной защиты");
const QString NotEnrolledMessage = QStringLiteral("Сначала настройте биометрию или код устройства");
const QString FailedMessage = QStringLiteral("Не удалось выполнить системную проверку");
const QString StoreUnavailableMessage = QStringLiteral("Защищённое хранилище недоступно");

QString messageFor(const DeviceAuthError &error)
{
    switch (error.kind()) {
    case DeviceAuthError::Kind::NoHardware:
        return NoHardwareMessage;
    case DeviceAuthError::Kind::NotEnrolled:
        return NotEnrolledMessage;
    case DeviceAuthError::Kind::Other:
        break;
    }
    // Reached for Kind::Other, whose cause the user cannot act on; the detail goes to the log
    // instead.
    return FailedMessage;
}

// The user-facing text of a failed store operation.
QString storeFailure(std::exception_ptr failure)
{
    // Rethrowing is how the type of a stored exception is recovered. A SecureStoreError with an
    // empty message and any other exception both end in the general text, so the result is never
    // empty and can serve as a "failed" mark in m_storageError.
    try {
        std::rethrow_exception(failure);
    } catch (const SecureStoreError &error) {
        if (!error.message().isEmpty()) return error.message();
    } catch (...) { }
    return StoreUnavailableMessage;
}

} // namespace

AppLockController::AppLockController(SecureStore *store, DeviceAuth *auth, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_auth(auth)
{ }

QCoro::Task<> AppLockController::load()
{
    QPointer self(this);
    setLoading(true);
    std::optional<QString> stored;
    std::exception_ptr failure;
    try {
        stored = co_await m_store->read(EnabledKey);
    } catch (...) {
        // The exception is only kept here and handled after the check of self, since handling it
        // changes members.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // Whether the lock is on is unknown: the application stays locked, with the reason and
        // a retry on the lock screen, rather than opening without the check.
        const QString message = storeFailure(failure);
        qWarning().noquote() << "App lock switch could not be read:" << message;
        setStorageError(message);
        setLocked(true);
    } else {
        // Clearing the storage error is what makes unlock() usable again after an earlier failed
        // read.
        setStorageError(QString());
        // An empty optional compares unequal to "1", so a switch that was never stored counts as
        // off, just like "0".
        const bool on = stored == QStringLiteral("1");
        setEnabledState(on);
        setLocked(on);
    }
    setLoading(false);
}

void AppLockController::reload()
{
    // m_loading starts as true, so this does nothing until a first load() has ended, and repeated
    // retries cannot overlap.
    if (m_loading) return;
    startDetached(load(), "Reading the app lock switch");
}

void AppLockController::lock()
{
    // Returning early when already locked also keeps the error of a failed unlock on screen.
    if (!m_enabled || m_locked) return;
    setLocked(true);
    setError(QString());
}

QCoro::Task<bool> AppLockController::unlock()
{
    if (!m_storageError.isEmpty()) {
        co_return false; // only reading the switch again can open the application
    }
    if (!m_enabled) {
        // With the switch off there is nothing to verify, so a leftover lock is simply released.
        setLocked(false);
        co_return true;
    }
    QPointer self(this);
    const bool verified = co_await authenticate(UnlockReason);
    // A false result covers a cancelled check, a failed one and one refused because another is
    // running; the lock stays as it was.
    if (!self || !verified) co_return false;
    setLocked(false);
    setError(QString());
    co_return true;
}

QCoro::Task<bool> AppLockController::setEnabled(bool value)
{
    // No verification is asked when nothing would change.
    if (value == m_enabled) co_return true;
    QPointer self(this);
    const bool verified = co_await authenticate(value ? EnableReason : DisableReason);
    if (!self || !verified) co_return false;
    // The switch changes only once it is stored, so a failed write leaves both as they were.
    std::exception_ptr failure;
    try {
        co_await m_store->write(EnabledKey, value ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    if (failure) {
        const QString message = storeFailure(failure);
        qWarning().noquote() << "App lock switch could not be stored:" << message;
        setError(message);
        co_return false;
    }
    setEnabledState(value);
    // The user has just been verified, so switching the lock on does not engage it at once; the
    // next lock() does.
    setLocked(false);
    co_return true;
}

void AppLockController::requestUnlock()
{
    // The lambda takes this as a parameter, not as a capture: parameters are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the first suspension.
    startDetached(
        [](QPointer<AppLockController> self) -> QCoro::Task<> {
            bool unlocked = false;
            try {
                unlocked = co_await self->unlock();
            } catch (...) {
                // The view is told about the failure before the exception travels on to
                // startDetached(), so it is not left waiting for a result.
                if (self) Q_EMIT self->unlockFinished(false);
                throw;
            }
            if (self) Q_EMIT self->unlockFinished(unlocked);
        }(this),
        "Unlocking");
}

void AppLockController::requestEnabled(bool value)
{
    // Built like requestUnlock(): both values are parameters so that they survive suspension, and
    // each outcome, an exception included, ends in one signal if the object still exists.
    startDetached(
        [](QPointer<AppLockController> self, bool requested) -> QCoro::Task<> {
            bool succeeded = false;
            try {
                succeeded = co_await self->setEnabled(requested);
            } catch (...) {
                if (self) Q_EMIT self->enabledChangeFinished(false);
                throw;
            }
            if (self) Q_EMIT self->enabledChangeFinished(succeeded);
        }(this, value),
        "Switching the app lock");
}

QCoro::Task<bool> AppLockController::authenticate(QString reason)
{
    // A refused second call leaves m_error alone, because that text belongs to the check in
    // progress.
    if (m_busy) co_return false;
    QPointer self(this);
    setBusy(true);
    setError(QString());
    bool verified = false;
    QString failure;
    try {
        const bool supported = co_await m_auth->isSupported();
        if (!self) co_return false;
        if (supported) {
            verified = co_await m_auth->authenticate(reason);
        } else {
            failure = NotSupportedMessage;
        }
    } catch (const DeviceAuthError &error) {
        qWarning().noquote() << "Device verification failed:" << error.detail();
        failure = messageFor(error);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Device verification failed:" << QString::fromUtf8(error.what());
        failure = FailedMessage;
    } catch (...) {
        failure = FailedMessage;
    }
    if (!self) co_return false;
    // After a cancelled or failed check failure is still empty, so no error is shown. The error is
    // set before busy drops, so a handler of busyChanged already reads the final text.
    setError(failure);
    setBusy(false);
    co_return verified &&failure.isEmpty();
}

void AppLockController::setLoading(bool loading)
{
    // This setter and the ones below signal only real changes, and assign first so that handlers
    // read the new value.
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void AppLockController::setEnabledState(bool enabled)
{
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

void AppLockController::setLocked(bool locked)
{
    if (m_locked == locked) return;
    m_locked = locked;
    Q_EMIT lockedChanged();
}

void AppLockController::setBusy(bool busy)
{
    if (m_busy == busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void AppLockController::setError(const QString &error)
{
    if (m_error == error) return;
    m_error = error;
    Q_EMIT errorChanged();
}

void AppLockController::setStorageError(const QString &error)
{
    if (m_storageError == error) return;
    m_storageError = error;
    Q_EMIT storageErrorChanged();
}
