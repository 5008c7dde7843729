/*
 * Records notifier calls in memory and answers with preset values. No coroutine here suspends, so
 * the effect of a call is visible as soon as it returns.
 */
#include "recordingnotifier.h"

QCoro::Task<> RecordingNotifier::initialize(NotifierIdentity identity, ClickHandler onClick)
{
    ++m_initializeCount;
    m_identity = std::move(identity);
    m_onClick = std::move(onClick);
    co_return;
}

QCoro::Task<std::optional<QString>> RecordingNotifier::launchPayload()
{
    co_return m_launchPayload;
}

QCoro::Task<bool> RecordingNotifier::showNow(LocalNotification notification)
{
    m_shown.append(std::move(notification));
    co_return m_showResult;
}

QCoro::Task<> RecordingNotifier::schedule(LocalNotification notification, QDateTime moment)
{
    m_scheduled.append({std::move(notification), std::move(moment)});
    co_return;
}

QCoro::Task<> RecordingNotifier::cancelAll()
{
    ++m_cancelCount;
    // Moves the start of the waiting part instead of clearing the list, so scheduled() keeps its
    // full history: after 3 entries, pending() starts at index 3.
    m_pendingFrom = m_scheduled.size();
    co_return;
}

QList<RecordingNotifier::Scheduled> RecordingNotifier::pending() const
{
    QList<Scheduled> waiting;
    for (qsizetype i = m_pendingFrom; i < m_scheduled.size(); ++i) {
        const NotificationKey &key = m_scheduled[i].notification.key;
        // Dropping the earlier entry before appending puts a replaced notification at its latest
        // position.
        waiting.removeIf(
            [&key](const Scheduled &earlier) { return earlier.notification.key == key; });
        waiting.append(m_scheduled[i]);
    }
    return waiting;
}

void RecordingNotifier::click(const QString &payload) const
{
    if (m_onClick) {
        m_onClick(payload);
    }
}
