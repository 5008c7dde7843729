#pragma once

#include "clock.h"
#include "notificationschedule.h"
#include "notifier.h"

#include <QObject>

class QSystemTrayIcon;

// Notifications as messages of a system tray icon, for platforms without a notification server
// on the session bus. The tray shows one message at a time, so a click leads to the payload of
// the message shown last. Needs a QApplication where the platform has no tray of its own.
class TrayNotifier : public QObject, public Notifier
{
    Q_OBJECT

public:
    explicit TrayNotifier(Clock clock = systemClock(), QObject *parent = nullptr);
    ~TrayNotifier() override;

    QCoro::Task<> initialize(NotifierIdentity identity, ClickHandler onClick) override;
    QCoro::Task<std::optional<QString>> launchPayload() override;
    // False when the desktop has no tray or the tray cannot show messages.
    QCoro::Task<bool> showNow(LocalNotification notification) override;
    QCoro::Task<> schedule(LocalNotification notification, QDateTime moment) override;
    QCoro::Task<> cancelAll() override;

    // The notifications waiting for their moment.
    [[nodiscard]] NotificationSchedule &waiting() { return m_waiting; }

private:
    bool present(const LocalNotification &notification);

    Clock m_clock;
    NotificationSchedule m_waiting;
    ClickHandler m_onClick;
    QSystemTrayIcon *m_tray = nullptr;
    QString m_lastPayload;
};
