#include "tezocrmapp.h"

#include "detached.h"
#include "deviceauth.h"
#include "homescreenstate.h"
#include "notificationservice.h"
#include "platformdeviceauth.h"
#include "securestore.h"
#include "signedinwork.h"
#include "tezoapi.h"

#include <QCloseEvent>
#ifdef TEZO_FREEDESKTOP_NOTIFICATIONS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#endif
#include <QGuiApplication>
#include <QPointer>
#include <QtDebug>

TezoCrmApp::TezoCrmApp(std::unique_ptr<SecureStore> storage, QUrl baseUrl,
    NotificationService *notifications, std::unique_ptr<DeviceAuth> deviceAuth, Clock clock,
    QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_deviceAuth(std::move(deviceAuth))
    , m_notifications(notifications)
    , m_clock(clock ? std::move(clock) : systemClock())
    , m_passwordPrompt(new PasswordDialogPrompt(this))
    , m_background(new BackgroundMode(this))
{
    Q_ASSERT(m_storage && m_notifications);
    if (!m_deviceAuth) {
        m_deviceAuth = createPlatformDeviceAuth(m_passwordPrompt);
    }

    m_api = std::make_unique<TezoApi>(std::move(baseUrl), m_storage.get());
    m_session = std::make_unique<SessionController>(m_api.get());
    // The user's notifications go before the credentials do.
    m_session->setBeforeLogout([notifications] { return notifications->clearForLogout(); });
    m_appLock = std::make_unique<AppLockController>(m_storage.get(), m_deviceAuth.get());

    connect(
        m_session.get(), &SessionController::restoringChanged, this, &TezoCrmApp::contentChanged);
    connect(m_session.get(), &SessionController::profileChanged, this, &TezoCrmApp::contentChanged);
    connect(m_appLock.get(), &AppLockController::loadingChanged, this, &TezoCrmApp::contentChanged);
    connect(m_appLock.get(), &AppLockController::lockedChanged, this, &TezoCrmApp::contentChanged);
    connect(this, &TezoCrmApp::contentChanged, this, &TezoCrmApp::followSignedInState);

    connect(m_notifications, &NotificationService::openedPlannerIdChanged, this,
        &TezoCrmApp::openNotification);
    connect(m_notifications, &NotificationService::openedContractIdChanged, this,
        &TezoCrmApp::openNotification);
}

TezoCrmApp::~TezoCrmApp()
{
    // Nothing that goes below may redraw the window or start new work.
    disconnect(this, nullptr, this, nullptr);
    m_home.reset();
    m_appLock.reset();
    m_session.reset();
    m_api.reset(); // requests still waiting end here
}

void TezoCrmApp::start()
{
    restore();
    startDetached(m_appLock->load(), "Reading the app lock switch");
}

TezoCrmApp::Content TezoCrmApp::content() const
{
    if (!m_storageError.isEmpty()) {
        return Content::StorageUnavailable;
    }
    if (m_session->restoring() || m_appLock->loading()) {
        return Content::Progress;
    }
    if (!m_session->signedIn()) {
        return Content::Login;
    }
    return m_appLock->locked() ? Content::Lock : Content::Home;
}

void TezoCrmApp::retry()
{
    if (m_storageError.isEmpty()) {
        return;
    }
    m_storageError.clear();
    Q_EMIT contentChanged();
    restore();
    m_appLock->reload();
}

QCoro::Task<> TezoCrmApp::restore()
{
    QPointer self(this);
    QString failure;
    try {
        co_await m_session->restore();
    } catch (const OperationCancelled &) {
        co_return; // the root is going away
    } catch (const SecureStoreError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || failure.isEmpty()) {
        co_return;
    }
    qWarning().noquote() << "Secure store unavailable:" << failure;
    m_storageError = failure;
    Q_EMIT contentChanged();
}

void TezoCrmApp::handleLifecycle(Lifecycle state)
{
    switch (state) {
    case Lifecycle::Paused:
    case Lifecycle::Hidden:
        if (!m_backgroundedAt) {
            m_backgroundedAt = m_clock();
        }
        return;
    case Lifecycle::Resumed: {
        const auto away = m_backgroundedAt ? m_clock() - *m_backgroundedAt
                                           : std::chrono::system_clock::duration::zero();
        m_backgroundedAt.reset();
        if (away >= LockAfter) {
            m_appLock->lock();
        }
        if (m_session->signedIn()) {
            startDetached(m_session->refreshProfile(), "Profile refresh on return");
        }
        return;
    }
    case Lifecycle::Inactive:
    case Lifecycle::Detached:
        return;
    }
}

void TezoCrmApp::watch(QWindow *window)
{
    // Another program's window in front leaves ours visible: inactive, not background. Hidden
    // (minimised, or the application hidden or suspended by the platform) is background; the
    // focus back means resumed.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { handleLifecycle(lifecycleFor(state)); });
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (visibility == QWindow::Minimized || visibility == QWindow::Hidden) {
            handleLifecycle(Lifecycle::Hidden);
        }
    });
    m_window = window;
    window->installEventFilter(this);
    if (m_startHidden && m_trayKnown && !m_background->available()) showWindow();
}

void TezoCrmApp::setTrayAvailable(bool available)
{
    m_trayKnown = true;
    m_background->setAvailable(available);
    // Hidden, the window is closed only by the tray's "Выйти".
    QGuiApplication::setQuitOnLastWindowClosed(!available);
    if (!available && m_window && !m_window->isVisible()) showWindow();
}

bool TezoCrmApp::trayMayShow()
{
#ifdef TEZO_FREEDESKTOP_NOTIFICATIONS
    // The icons of the tray are registered with the desktop's watcher, which knows whether a
    // host shows them.
    const auto watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher).value()) {
        return false;
    }
    QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return host.property("IsStatusNotifierHostRegistered").toBool();
#else
    return true;
#endif
}

void TezoCrmApp::showWindow()
{
    if (!m_window) return;
    if (m_window->visibility() == QWindow::Minimized || !m_window->isVisible()) {
        m_window->showNormal();
    }
    m_window->raise();
    m_window->requestActivate();
}

void TezoCrmApp::quit()
{
    m_quitting = true;
    QCoreApplication::quit();
}

bool TezoCrmApp::eventFilter(QObject *watched, QEvent *event)
{
    // Quitting closes every window first; only a close by the user goes to the tray.
    if (watched == m_window && event->type() == QEvent::Close && m_background->available()
        && !m_quitting) {
        event->ignore();
        m_window->hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

TezoCrmApp::Lifecycle TezoCrmApp::lifecycleFor(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return Lifecycle::Resumed;
    case Qt::ApplicationInactive:
        return Lifecycle::Inactive;
    case Qt::ApplicationHidden:
        return Lifecycle::Hidden;
    case Qt::ApplicationSuspended:
        break;
    }
    return Lifecycle::Paused;
}

void TezoCrmApp::followSignedInState()
{
    // The main screen's state, and with it the background work, lives while that screen is
    // shown and starts afresh each time it appears (after sign-in or unlock).
    const bool home = content() == Content::Home;
    if (home == (m_home != nullptr)) {
        return;
    }
    if (home) {
        m_home = std::make_unique<HomeScreenState>(
            m_api.get(), m_session.get(), m_notifications, m_clock);
        m_home->setAppLock(m_appLock.get());
        m_home->setBackgroundMode(m_background);
        m_home->start();
        Q_EMIT homeChanged();
    } else {
        // The window lets go of the screen first; its state goes after it.
        HomeScreenState *leaving = m_home.release();
        Q_EMIT homeChanged();
        leaving->deleteLater();
    }
}

void TezoCrmApp::openNotification()
{
    if (!m_notifications->openedPlannerId() && !m_notifications->openedContractId()) {
        return;
    }
    // Signed out, a click changes nothing on screen: the window stays where it is.
    if (!m_session->signedIn()) {
        return;
    }
    showWindow(); // also from the tray, or from behind other windows
    Q_EMIT dialogsCloseRequested();
}
