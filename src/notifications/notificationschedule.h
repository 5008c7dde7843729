#pragma once

#include "clock.h"
#include "localnotification.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class QTimer;

// Notifications waiting for their moment inside this process, one timer each. A timer never
// waits longer than LongestWait before it looks at the clock again, so a suspended computer or
// a changed system time delays a notification by at most that much.
class NotificationSchedule : public QObject
{
    Q_OBJECT

public:
    using Presenter = std::function<void(const LocalNotification &)>;

    static constexpr std::chrono::milliseconds LongestWait{60000};

    NotificationSchedule(Clock clock, Presenter present, QObject *parent = nullptr);
    ~NotificationSchedule() override;

    // Holds the notification until the moment; replaces a pending one with the same key, never
    // one with another key. A moment that has come is presented at once.
    void add(const LocalNotification &notification, const QDateTime &moment);
    void clear();

    [[nodiscard]] QList<NotificationKey> pendingKeys() const;
    // How long the notification's timer waits before it next looks at the clock.
    [[nodiscard]] std::optional<std::chrono::milliseconds> timerWait(
        const NotificationKey &key) const;

    // Presents every pending notification whose moment has come, earliest first, and sets the
    // timers of the others anew. The timers end here.
    void presentDue();

private:
    struct Entry {
        LocalNotification notification;
        QDateTime moment;
        QTimer *timer = nullptr;
    };

    void arm(Entry &entry, const QDateTime &now);
    void drop(Entry &entry);

    Clock m_clock;
    Presenter m_present;
    std::map<NotificationKey, Entry> m_entries;
};
