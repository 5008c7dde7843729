/*
 * Keeps each waiting notification in a map with its own single-shot timer and hands it to the
 * presenter once its moment has come. Whichever timer fires, presentDue checks the whole map
 * against the clock, presents what is due and arms the rest again.
 */
#include "notificationschedule.h"

#include <QTimer>

#include <algorithm>
#include <vector>

NotificationSchedule::NotificationSchedule(Clock clock, Presenter present, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_present(std::move(present))
{ }

NotificationSchedule::~NotificationSchedule() = default;

void NotificationSchedule::add(const LocalNotification &notification, const QDateTime &moment)
{
    // The old entry goes even when the new moment has already come, so the earlier version can't
    // appear later.
    const auto existing = m_entries.find(notification.key);
    if (existing != m_entries.end()) {
        drop(existing->second);
        m_entries.erase(existing);
    }
    const QDateTime now = currentDateTime(m_clock);
    if (moment <= now) {
        m_present(notification);
        return;
    }
    Entry &entry = m_entries[notification.key];
    entry.notification = notification;
    entry.moment = moment;
    entry.timer = new QTimer(this);
    entry.timer->setSingleShot(true);
    connect(entry.timer, &QTimer::timeout, this, &NotificationSchedule::presentDue);
    arm(entry, now);
}

void NotificationSchedule::clear()
{
    for (auto &[key, entry] : m_entries) {
        drop(entry);
    }
    m_entries.clear();
}

QList<NotificationKey> NotificationSchedule::pendingKeys() const
{
    QList<NotificationKey> keys;
    keys.reserve(static_cast<qsizetype>(m_entries.size()));
    for (const auto &[key, entry] : m_entries) {
        keys.append(key);
    }
    return keys;
}

std::optional<std::chrono::milliseconds> NotificationSchedule::timerWait(
    const NotificationKey &key) const
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || !it->second.timer->isActive()) {
        return std::nullopt;
    }
    return it->second.timer->intervalAsDuration();
}

void NotificationSchedule::presentDue()
{
    const QDateTime now = currentDateTime(m_clock);
    // Due entries are moved out first and presented after the loop, because a presenter that calls
    // add or clear would otherwise invalidate the iterator.
    std::vector<Entry> due;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.moment <= now) {
            drop(it->second);
            due.push_back(std::move(it->second));
            it = m_entries.erase(it);
        } else {
            arm(it->second, now);
            ++it;
        }
    }
    // Entries due at the same moment stay in key order.
    std::stable_sort(
        due.begin(), due.end(), [](const Entry &a, const Entry &b) { return a.moment < b.moment; });
    for (const Entry &entry : due) {
        m_present(entry.notification);
    }
}

// A moment 150 seconds ahead takes waits of 60, 60 and 30 seconds, each ending in presentDue. A
// timer that fires a little early only leads to another short wait.
void NotificationSchedule::arm(Entry &entry, const QDateTime &now)
{
    const qint64 remaining = std::max<qint64>(0, now.msecsTo(entry.moment));
    entry.timer->start(std::min(std::chrono::milliseconds(remaining), LongestWait));
}

void NotificationSchedule::drop(Entry &entry)
{
    if (entry.timer) {
        entry.timer->stop();
        // The timer may be the one whose timeout is being handled right now.
        entry.timer->deleteLater();
        entry.timer = nullptr;
    }
}
