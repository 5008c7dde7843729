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
        [this] { run(synchronizeNotifications(), "Notification synchronisation"); });
    m_profileRefresh.setInterval(ProfileRefreshInterval);
    connect(&m_profileRefresh, &QTimer::timeout, this,
        [this] { run(m_session->refreshProfile(), "Periodic profile refresh"); });
}

void SignedInWork::start()
{
    run(synchronizeNotifications(), "Notification synchronisation");
    m_notificationSync.start();
    m_profileRefresh.start();
}

template<typename T> void SignedInWork::run(QCoro::Task<T> task, const char *what)
{
    if (m_running++ == 0) {
        Q_EMIT idleChanged();
    }
    startDetached(
        [](QCoro::Task<T> running, QPointer<SignedInWork> self) -> QCoro::Task<> {
            std::exception_ptr failure;
            try {
                co_await running;
            } catch (...) {
                failure = std::current_exception();
            }
            if (self && --self->m_running == 0) {
                Q_EMIT self->idleChanged();
            }
            if (failure) {
                std::rethrow_exception(failure);
            }
        }(std::move(task), QPointer<SignedInWork>(this)),
        what);
}

QCoro::Task<> SignedInWork::synchronizeNotifications()
{
    QPointer self(this);
    try {
        co_await m_notifications->reconcilePreferences(m_api);
    } catch (const ApiException &) {
        // the local preferences stay in force
    }
    if (!self) co_return;

    auto reminders = m_api->plannerReminders();
    auto renewals = m_api->contractRenewals();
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
    co_await m_notifications->synchronize(plannerReminders, contractRenewals);
}
