/*
 * Runs two repeating jobs, each on its own timer: the synchronisation of the notifications, which
 * start() also runs at once, and the profile refresh, whose first run comes after a full interval.
 * Both are started detached, so no caller waits for them.
 */
#include "signedinwork.h"

#include "detached.h"
#include "notificationservice.h"
#include "sessioncontroller.h"
#include "tezoapi.h"

#include <QPointer>

SignedInWork::SignedInWork(
    TezoApi *api, SessionController *session, NotificationService *notifications, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(session)
    , m_notifications(notifications)
{
    m_notificationSync.setInterval(NotificationSyncInterval);
    connect(&m_notificationSync, &QTimer::timeout, this,
        [this] { startDetached(synchronizeNotifications(), "Notification synchronisation"); });
    m_profileRefresh.setInterval(ProfileRefreshInterval);
    connect(&m_profileRefresh, &QTimer::timeout, this,
        [this] { startDetached(m_session->refreshProfile(), "Periodic profile refresh"); });
}

void SignedInWork::start()
{
    startDetached(synchronizeNotifications(), "Notification synchronisation");
    m_notificationSync.start();
    m_profileRefresh.start();
}

QCoro::Task<> SignedInWork::synchronizeNotifications()
{
    QPointer self(this);
    try {
        // A service error here ends only this step: the synchronisation below still runs.
        co_await m_notifications->reconcilePreferences(m_api);
    } catch (const ApiException &) {
        // the local preferences stay in force
    }
    // The object may have been destroyed during the wait, and the next call reads its members.
    if (!self) co_return;
    co_await m_notifications->synchronizeFromService(m_api);
}
