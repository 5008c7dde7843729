#pragma once

#include "applockcontroller.h"
#include "backgroundmode.h"
#include "clock.h"
#include "deviceauth.h"
#include "homescreenstate.h"
#include "passworddialogprompt.h"
#include "sessioncontroller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QWindow>

#include <chrono>
#include <memory>
#include <optional>

class NotificationService;
class SecureStore;
class TezoApi;

// The root of the application. It builds, in this order, the service client, the session
// controller and the app-lock controller, and owns them (with the secure store and the device
// verification behind the lock) for the life of the process; start() then restores the stored
// session and reads the lock's switch. It decides what the window shows, locks the application
// after a while in the background and routes clicked notifications. While the main screen is
// shown the root keeps its state, which runs the signed-in background work.
//
// Destroying the root with work in flight is safe: the parts go in the reverse order of their
// making, and whatever still waits for the service ends without touching them.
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
    Q_PROPERTY(HomeScreenState *home READ home NOTIFY homeChanged)
    Q_PROPERTY(BackgroundMode *background READ background CONSTANT)
    // Started by the autostart entry: the window stays hidden while the tray icon shows.
    Q_PROPERTY(bool startHidden READ startHidden CONSTANT)

public:
    enum class Content { Progress, Login, Lock, Home, StorageUnavailable };
    Q_ENUM(Content)

    // The application's lifecycle as the lock rule sees it.
    enum class Lifecycle { Resumed, Inactive, Hidden, Paused, Detached };
    Q_ENUM(Lifecycle)

    static constexpr std::chrono::seconds LockAfter{30};

    // notifications: the process's notification service, initialised before the root is made
    // (not owned). deviceAuth: the device verification behind the app lock; the platform's
    // when null.
    TezoCrmApp(std::unique_ptr<SecureStore> storage, QUrl baseUrl,
        NotificationService *notifications, std::unique_ptr<DeviceAuth> deviceAuth = nullptr,
        Clock clock = systemClock(), QObject *parent = nullptr);
    ~TezoCrmApp() override;

    // Restores the stored session and reads the app lock's switch, both at once.
    void start();

    [[nodiscard]] TezoApi *api() const { return m_api.get(); }
    [[nodiscard]] SessionController *session() const { return m_session.get(); }
    [[nodiscard]] AppLockController *appLock() const { return m_appLock.get(); }
    [[nodiscard]] PasswordDialogPrompt *passwordPrompt() const { return m_passwordPrompt; }
    // The main screen's state while it is shown (it runs the signed-in background work); null
    // otherwise.
    [[nodiscard]] HomeScreenState *home() const { return m_home.get(); }
    [[nodiscard]] BackgroundMode *background() const { return m_background; }
    [[nodiscard]] bool startHidden() const { return m_startHidden; }
    // Before the window is made.
    void setStartHidden(bool hidden) { m_startHidden = hidden; }

    [[nodiscard]] Content content() const;
    // Why the secure store could not be used; empty while it works.
    [[nodiscard]] QString storageError() const { return m_storageError; }

    // Restores the stored session and reads the lock's switch again after the store failed.
    Q_INVOKABLE void retry();

    // The lock rule: the time between the first "paused" or "hidden" and the next "resumed"
    // locks the application when it reaches 30 seconds; every "resumed" refreshes the profile
    // of a signed-in user. "inactive" (another window has the focus, ours is still visible)
    // and "detached" change nothing.
    void handleLifecycle(Lifecycle state);
    // Follows Qt's application state and the window's visibility, and closes the window into
    // the tray while there is one.
    void watch(QWindow *window);

    // The tray icon shows, or cannot (no tray on this desktop, or the icon failed to load).
    // While it shows, closing the window only hides it; a hidden start without one shows the
    // window after all.
    Q_INVOKABLE void setTrayAvailable(bool available);
    // The desktop may show a tray icon. On Linux that is a tray host on the session bus, as
    // the platform itself checks; asked first, so that no icon is made where none can show.
    [[nodiscard]] Q_INVOKABLE static bool trayMayShow();
    // Brings the window to the front: the tray's "Открыть", a clicked notification.
    Q_INVOKABLE void showWindow();
    // Ends the program, window and tray: the tray's "Выйти".
    Q_INVOKABLE void quit();
    // What Qt's application state means for the lock rule.
    [[nodiscard]] static Lifecycle lifecycleFor(Qt::ApplicationState state);

Q_SIGNALS:
    void contentChanged();
    // The main screen's state was made or has gone; the window follows this, not content, so
    // that it never shows the main screen without its state.
    void homeChanged();
    // A clicked notification wants the home screen in front: every dialog and pushed page
    // closes.
    void dialogsCloseRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> restore();
    void openNotification();
    void followSignedInState();

    std::unique_ptr<SecureStore> m_storage;
    std::unique_ptr<DeviceAuth> m_deviceAuth;
    NotificationService *m_notifications;
    Clock m_clock;
    PasswordDialogPrompt *m_passwordPrompt;
    std::unique_ptr<TezoApi> m_api;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<AppLockController> m_appLock;
    std::unique_ptr<HomeScreenState> m_home;
    QString m_storageError;
    std::optional<std::chrono::system_clock::time_point> m_backgroundedAt;
    BackgroundMode *m_background;
    QPointer<QWindow> m_window;
    bool m_startHidden = false;
    bool m_trayKnown = false; // the tray said whether it shows
    bool m_quitting = false;
};
