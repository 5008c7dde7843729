#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>

class NotificationService;
class SessionController;
class TezoApi;

// The work that runs while a signed-in user sees the main screen: the notifications are
// re-synchronised at once and every hour (preferences reconciled with the service, then the
// planner reminders and contract renewals handed to the notification service), and the profile
// is refreshed every 15 minutes. Service errors end a run silently and keep what was there.
//
// Destroying the object stops the timers; runs still waiting end without touching it.
class SignedInWork : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds NotificationSyncInterval{3600};
    static constexpr std::chrono::seconds ProfileRefreshInterval{900};

    // None of the three is owned; all must outlive this object.
    SignedInWork(TezoApi *api, SessionController *session, NotificationService *notifications,
        QObject *parent = nullptr);

    // Runs the first synchronisation and starts both timers.
    void start();

    // One synchronisation of the notifications with the service.
    QCoro::Task<> synchronizeNotifications();

private:
    TezoApi *m_api;
    SessionController *m_session;
    NotificationService *m_notifications;
    QTimer m_notificationSync;
    QTimer m_profileRefresh;
};
