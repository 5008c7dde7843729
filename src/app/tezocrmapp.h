#pragma once

#include "applockcontroller.h"
#include "passworddialogprompt.h"
#include "sessioncontroller.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "deviceauth.h"
#include "securestore.h"
class TezoApi;

// The root of the application: owns the secure store, the service client, the session and the
// app lock for the life of the process, decides what the window shows, locks the application
// after a while in the background and routes clicked notifications.
class TezoCrmApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by main")

    Q_PROPERTY(SessionController *session READ session CONSTANT)
    Q_PROPERTY(AppLockController *appLock READ appLock CONSTANT)
    Q_PROPERTY(PasswordDialogPrompt *passwordPrompt READ passwordPrompt CONSTANT)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString storageError READ storageError NOTIFY contentChanged)

public:
    enum class Content { Progress, Login, Lock, Home, StorageUnavailable };
    Q_ENUM(Content)

    // The application's lifecycle as the lock rule sees it.
    enum class Lifecycle { Resumed, Inactive, Hidden, Paused, Detached };
    Q_ENUM(Lifecycle)

    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::chrono::seconds LockAfter{30};

    // deviceAuth: the device verification behind the app lock; the platform's when null.
    TezoCrmApp(std::unique_ptr<SecureStore> storage, QUrl baseUrl,
        std::unique_ptr<DeviceAuth> deviceAuth = nullptr, Clock clock = nullptr,
        QObject *parent = nullptr);
    ~TezoCrmApp() override;

    // Created on first use, exactly once, in this order: the service client, the session
    // controller (restore starts at once), the app-lock controller (load starts at once).
    [[nodiscard]] TezoApi *api();
    [[nodiscard]] SessionController *session();
    [[nodiscard]] AppLockController *appLock();
    [[nodiscard]] PasswordDialogPrompt *passwordPrompt() const { return m_passwordPrompt; }

    [[nodiscard]] Content content() const;
    // Why the secure store could not be used; empty while it works.
    [[nodiscard]] QString storageError() const { return m_storageError; }

    // Restores the stored session again after the secure store failed.
    Q_INVOKABLE void retry();

    // The lock rule: the time between the first "paused" or "hidden" and the next "resumed"
    // locks the application when it reaches 30 seconds; every "resumed" refreshes the profile
    // of a signed-in user.
    void handleLifecycle(Lifecycle state);
    // Follows Qt's application state and the window's visibility.
    void watch(QWindow *window);

Q_SIGNALS:
    void contentChanged();
    // A clicked notification wants the home screen in front: every dialog and pushed page
    // closes.
    void dialogsCloseRequested();

public:
    // The signed-in background work that the home screen will own: notifications are
    // re-synchronised at sign-in and every hour, the profile refreshed every 15 minutes.
    static constexpr std::chrono::seconds NotificationSyncInterval{3600};
    static constexpr std::chrono::seconds ProfileRefreshInterval{900};
    // Reconciles the notification preferences with the service, then hands the planner
    // reminders and contract renewals to the notification service. Service errors end a step
    // silently and leave the scheduled notifications as they are.
    QCoro::Task<> synchronizeNotifications();
    // No background operation (notification synchronisation, profile refresh) is running.
    [[nodiscard]] bool backgroundIdle() const { return m_backgroundTasks == 0; }

private:
    QCoro::Task<> restore();
    void openNotification();
    void followSignedInState();
    template<typename T> void runInBackground(QCoro::Task<T> task, const char *what);

    std::unique_ptr<SecureStore> m_storage;
    QUrl m_baseUrl;
    std::unique_ptr<DeviceAuth> m_deviceAuth;
    Clock m_clock;
    PasswordDialogPrompt *m_passwordPrompt;
    TezoApi *m_api = nullptr;
    SessionController *m_session = nullptr;
    AppLockController *m_appLock = nullptr;
    QString m_storageError;
    std::optional<std::chrono::system_clock::time_point> m_backgroundedAt;
    QTimer m_notificationSync;
    QTimer m_profileRefresh;
    bool m_backgroundWorkRunning = false;
    int m_backgroundTasks = 0;
};
