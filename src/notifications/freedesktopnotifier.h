#pragma once

#include "clock.h"
#include "notificationschedule.h"
#include "notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <chrono>

// Desktop notifications through the session bus. Where the desktop keeps notifications for
// installed applications (its application-notification interface), they go there: a click on
// one, even after the program has ended, activates the application through its bus name with
// the notification's payload (SingleInstance's open-notification action), so those clicks
// never reach the click handler here. Elsewhere, or when the desktop refuses the program (not
// installed under its desktop entry), they go to the notification server: a notification offers
// the "default" action, which is what a click on it invokes, and its payload then goes to the
// click handler. Notifications for later wait on in-process timers, so they appear only while
// the program runs. With neither on the bus, showNow() gives false and scheduled notifications
// are dropped with a log line.
class FreedesktopNotifier : public QObject, public Notifier
{
    Q_OBJECT

public:
    static inline const QString Service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString Path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString Interface = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString AppService = QStringLiteral("org.gtk.Notifications");
    static inline const QString AppPath = QStringLiteral("/org/gtk/Notifications");
    static inline const QString AppInterface = QStringLiteral("org.gtk.Notifications");
    // What a click on a kept notification asks the application for; the payload is its target.
    static inline const QString OpenAction = QStringLiteral("app.open-notification");

    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
        Clock clock = systemClock(), QObject *parent = nullptr);
    ~FreedesktopNotifier() override;

    QCoro::Task<> initialize(NotifierIdentity identity, ClickHandler onClick) override;
    // Always nothing: a click cannot start the program through this facility.
    QCoro::Task<std::optional<QString>> launchPayload() override;
    QCoro::Task<bool> showNow(LocalNotification notification) override;
    QCoro::Task<> schedule(LocalNotification notification, QDateTime moment) override;
    QCoro::Task<> cancelAll() override;

    // How long one call to the notification server may take.
    void setCallTimeout(std::chrono::milliseconds timeout) { m_callTimeout = timeout; }
    // The notifications waiting for their moment.
    [[nodiscard]] NotificationSchedule &waiting() { return m_waiting; }

private Q_SLOTS:
    void handleActionInvoked(uint serverId, const QString &actionKey);
    void handleNotificationClosed(uint serverId, uint reason);

private:
    QCoro::Task<bool> present(LocalNotification notification);
    // Hands the notification to the desktop to keep; false when the desktop refused it.
    QCoro::Task<bool> keep(const LocalNotification &notification);
    QCoro::Task<> withdrawKept(const QString &appId, const QString &id);
    QCoro::Task<> close(uint serverId);
    void forget(uint serverId);

    QDBusConnection m_bus;
    Clock m_clock;
    NotificationSchedule m_waiting;
    NotifierIdentity m_identity;
    ClickHandler m_onClick;
    bool m_initialized = false;
    std::chrono::milliseconds m_callTimeout{5000};
    // Bumped by cancelAll(): an answer to a Notify sent before it closes what it showed.
    quint64 m_generation = 0;
    QHash<NotificationKey, uint> m_serverIds; // our key → the server's id, for shown ones
    QHash<uint, QString> m_payloads; // the server's id → payload
    // The desktop keeps notifications for the application (checked once, at initialize()).
    bool m_desktopKeeps = false;
    QHash<NotificationKey, QString> m_kept; // shown through the desktop: our key → its id there
};
