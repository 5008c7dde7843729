#include "tezocrmapp.h"

#include "detached.h"
#include "deviceauth.h"
#include "notificationservice.h"
#include "platformdeviceauth.h"
#include "securestore.h"
#include "tezoapi.h"

#include <QGuiApplication>
#include <QPointer>
#include <QtDebug>

TezoCrmApp::TezoCrmApp(std::unique_ptr<SecureStore> storage, QUrl baseUrl,
    std::unique_ptr<DeviceAuth> deviceAuth, Clock clock, QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_baseUrl(std::move(baseUrl))
    , m_deviceAuth(std::move(deviceAuth))
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); }))
    , m_passwordPrompt(new PasswordDialogPrompt(this))
{
    if (!m_deviceAuth) {
        m_deviceAuth = createPlatformDeviceAuth(m_passwordPrompt);
    }
    NotificationService *notifications = NotificationService::instance();
    connect(notifications, &NotificationService::openedPlannerIdChanged, this,
        &TezoCrmApp::openNotification);
    connect(notifications, &NotificationService::openedContractIdChanged, this,
        &TezoCrmApp::openNotification);

    m_notificationSync.setInterval(NotificationSyncInterval);
    connect(&m_notificationSync, &QTimer::timeout, this,
        [this] { runInBackground(synchronizeNotifications(), "Notification synchronisation"); });
    m_profileRefresh.setInterval(ProfileRefreshInterval);
    connect(&m_profileRefresh, &QTimer::timeout, this,
        [this] { runInBackground(m_session->refreshProfile(), "Periodic profile refresh"); });
    connect(this, &TezoCrmApp::contentChanged, this, &TezoCrmApp::followSignedInState);
}

TezoCrmApp::~TezoCrmApp()
{
    // The controllers are children of this object and must go before the store and the
    // device verification they use.
    delete m_appLock;
    delete m_session;
    delete m_api;
}

TezoApi *TezoCrmApp::api()
{
    if (!m_api) {
        m_api = new TezoApi(m_baseUrl, m_storage.get(), this);
    }
    return m_api;
}

SessionController *TezoCrmApp::session()
{
    if (!m_session) {
        m_session = new SessionController(api(), this);
        // The user's notifications go before the credentials do.
        m_session->setBeforeLogout(
            [] { return NotificationService::instance()->clearForLogout(); });
        connect(m_session, &SessionController::restoringChanged, this, &TezoCrmApp::contentChanged);
        connect(m_session, &SessionController::profileChanged, this, &TezoCrmApp::contentChanged);
        restore();
        std::ignore = appLock();
    }
    return m_session;
}

AppLockController *TezoCrmApp::appLock()
{
    if (!m_appLock) {
        std::ignore = session(); // keeps the creation order: client, session, lock
    }
    if (!m_appLock) {
        m_appLock = new AppLockController(m_storage.get(), m_deviceAuth.get(), this);
        connect(m_appLock, &AppLockController::loadingChanged, this, &TezoCrmApp::contentChanged);
        connect(m_appLock, &AppLockController::lockedChanged, this, &TezoCrmApp::contentChanged);
        startDetached(m_appLock->load(), "Reading the app lock switch");
    }
    return m_appLock;
}

TezoCrmApp::Content TezoCrmApp::content() const
{
    if (!m_storageError.isEmpty()) {
        return Content::StorageUnavailable;
    }
    if (!m_session || m_session->restoring() || !m_appLock || m_appLock->loading()) {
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
}

QCoro::Task<> TezoCrmApp::restore()
{
    QPointer self(this);
    QString failure;
    try {
        co_await session()->restore();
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
            appLock()->lock();
        }
        if (session()->signedIn()) {
            runInBackground(m_session->refreshProfile(), "Profile refresh on return");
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
    // A window that loses the focus to another program is in the background ("paused"); a
    // minimised or hidden one is "hidden"; the focus back means "resumed".
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            handleLifecycle(
                state == Qt::ApplicationActive ? Lifecycle::Resumed : Lifecycle::Paused);
        });
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (visibility == QWindow::Minimized || visibility == QWindow::Hidden) {
            handleLifecycle(Lifecycle::Hidden);
        }
    });
}

template<typename T> void TezoCrmApp::runInBackground(QCoro::Task<T> task, const char *what)
{
    ++m_backgroundTasks;
    startDetached(
        [](QCoro::Task<T> running, QPointer<TezoCrmApp> self) -> QCoro::Task<> {
            try {
                co_await running;
            } catch (...) {
                if (self) --self->m_backgroundTasks;
                throw;
            }
            if (self) --self->m_backgroundTasks;
        }(std::move(task), QPointer<TezoCrmApp>(this)),
        what);
}

void TezoCrmApp::followSignedInState()
{
    // The work belongs to the signed-in main screen: it runs while that screen is shown and
    // starts afresh each time it appears (after sign-in or unlock).
    const bool home = content() == Content::Home;
    if (home == m_backgroundWorkRunning) {
        return;
    }
    m_backgroundWorkRunning = home;
    if (home) {
        runInBackground(synchronizeNotifications(), "Notification synchronisation");
        m_notificationSync.start();
        m_profileRefresh.start();
    } else {
        m_notificationSync.stop();
        m_profileRefresh.stop();
    }
}

QCoro::Task<> TezoCrmApp::synchronizeNotifications()
{
    QPointer self(this);
    TezoApi *client = api();
    NotificationService *notifications = NotificationService::instance();
    try {
        co_await notifications->reconcilePreferences(client);
    } catch (const ApiException &) {
        // the local preferences stay in force
    }
    if (!self) co_return;

    auto reminders = client->plannerReminders();
    auto renewals = client->contractRenewals();
    QVariantList plannerReminders;
    QVariantList contractRenewals;
    bool complete = true;
    try {
        plannerReminders = co_await reminders;
    } catch (const ApiException &) {
        complete = false;
    }
    try {
        contractRenewals = co_await renewals;
    } catch (const ApiException &) {
        complete = false;
    }
    if (!self || !complete) co_return;
    co_await notifications->synchronize(plannerReminders, contractRenewals);
}

void TezoCrmApp::openNotification()
{
    const NotificationService *notifications = NotificationService::instance();
    if (!notifications->openedPlannerId() && !notifications->openedContractId()) {
        return;
    }
    if (!m_session || !m_session->signedIn()) {
        return;
    }
    Q_EMIT dialogsCloseRequested();
}
