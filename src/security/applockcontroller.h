#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DeviceAuth;
class SecureStore;

// The optional app lock: the stored switch, whether the application is locked now, and the
// device verifications that unlocking and switching need. The root shows progress while
// loading is true and the lock screen while locked is true (for a signed-in user).
class AppLockController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString storageError READ storageError NOTIFY storageErrorChanged)

public:
    // The key of the stored switch: "1" for on, anything else or nothing for off.
    static inline const QString EnabledKey = QStringLiteral("app_lock_enabled");

    // Neither store nor auth is owned; both must outlive this object.
    AppLockController(SecureStore *store, DeviceAuth *auth, QObject *parent = nullptr);

    // The stored switch has not been read yet.
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool enabled() const { return m_enabled; }
    [[nodiscard]] bool locked() const { return m_locked; }
    // A device verification is running.
    [[nodiscard]] bool busy() const { return m_busy; }
    // The message of the last failed verification; empty when there is none.
    [[nodiscard]] QString error() const { return m_error; }
    // Why the stored switch could not be read; empty when it was read. The application then
    // stays locked until a reload reads it.
    [[nodiscard]] QString storageError() const { return m_storageError; }

    // Reads the stored switch; an application with the lock on starts locked. Never throws:
    // when the store fails, the application is locked and storageError says why.
    QCoro::Task<> load();
    // Reads the switch again (the lock screen's retry after a store failure).
    Q_INVOKABLE void reload();
    // Engages the lock if it is switched on.
    Q_INVOKABLE void lock();
    // Verifies the user and unlocks; whether the application is unlocked now.
    QCoro::Task<bool> unlock();
    // Switches the lock after a verification; whether the switch has the requested value now.
    QCoro::Task<bool> setEnabled(bool value);

    // For the views, which cannot await: start unlock() or setEnabled() and report the result
    // through unlockFinished() or enabledChangeFinished().
    Q_INVOKABLE void requestUnlock();
    Q_INVOKABLE void requestEnabled(bool value);

Q_SIGNALS:
    void loadingChanged();
    void enabledChanged();
    void lockedChanged();
    void busyChanged();
    void errorChanged();
    void storageErrorChanged();
    void unlockFinished(bool unlocked);
    void enabledChangeFinished(bool succeeded);

private:
    QCoro::Task<bool> authenticate(QString reason);

    void setLoading(bool loading);
    void setEnabledState(bool enabled);
    void setLocked(bool locked);
    void setBusy(bool busy);
    void setError(const QString &error);
    void setStorageError(const QString &error);

    SecureStore *m_store;
    DeviceAuth *m_auth;
    bool m_loading = true;
    bool m_enabled = false;
    bool m_locked = false;
    bool m_busy = false;
    QString m_error;
    QString m_storageError;
};
