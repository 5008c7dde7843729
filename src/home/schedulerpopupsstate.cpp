/*
 * Keeps the queue of reminders that the view shows as cards. A timer polls the service for it, and
 * showNext(), a hide or a delete changes it in between. Each of these ends in setEntries(), which
 * replaces the queue, decides whether a folded stack unfolds and signals the change. The requests
 * run detached from their callers, so load() and drop() check through a QPointer that the object
 * still exists before they touch it after a wait.
 */
#include "schedulerpopupsstate.h"

#include "apiexception.h"
#include "detached.h"
#include "json.h"
#include "tezoapi.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

SchedulerPopupsState::SchedulerPopupsState(TezoApi *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
    m_timer.setInterval(Interval);
    connect(&m_timer, &QTimer::timeout, this,
        [this] { startDetached(load(), "Loading the scheduler pop-ups"); });
}

void SchedulerPopupsState::start()
{
    // The timer first fires after a full Interval, so the first load is started by hand.
    startDetached(load(), "Loading the scheduler pop-ups");
    m_timer.start();
}

qint64 SchedulerPopupsState::taskId(const QVariantMap &popup)
{
    QVariant id = popup.value(QStringLiteral("id"));
    // "Message_ID" stands in only for a missing or null "id". An "id" that is present but is not a
    // whole number gives 0, whatever "Message_ID" holds.
    if (!id.isValid() || id.isNull()) {
        id = popup.value(QStringLiteral("Message_ID"));
    }
    return Json::wholeNumber(Json::textForm(id)).value_or(0);
}

bool SchedulerPopupsState::usable(const QVariantMap &popup)
{
    return taskId(popup) > 0;
}

void SchedulerPopupsState::setFolded(bool folded)
{
    if (m_folded == folded) return;
    m_folded = folded;
    Q_EMIT foldedChanged();
}

QCoro::Task<> SchedulerPopupsState::load()
{
    QPointer self(this);
    try {
        QVariantList popups = co_await m_api->plannerPopups();
        if (self) setEntries(std::move(popups));
    } catch (const ApiException &) {
        // the queue on screen stays
    }
}

void SchedulerPopupsState::showNext()
{
    // With fewer than two entries a rotation changes nothing. Otherwise [A, B, C] becomes [B, C,
    // A]; the tasks stay the same, so a folded stack stays folded.
    if (m_entries.size() < 2) return;
    QVariantList rotated = m_entries.mid(1);
    rotated.append(m_entries.constFirst());
    setEntries(std::move(rotated));
}

void SchedulerPopupsState::open(const QVariantMap &popup)
{
    Q_EMIT openRequested(taskId(popup));
}

QCoro::Task<> SchedulerPopupsState::hide(QVariantMap popup)
{
    co_await drop(std::move(popup), false);
}

QCoro::Task<> SchedulerPopupsState::remove(QVariantMap popup)
{
    co_await drop(std::move(popup), true);
}

void SchedulerPopupsState::requestHide(const QVariantMap &popup)
{
    // hide() takes the map by value, so the request keeps its own copy after the caller's has
    // gone.
    startDetached(hide(popup), "Hiding a scheduler pop-up");
}

void SchedulerPopupsState::requestRemove(const QVariantMap &popup)
{
    startDetached(remove(popup), "Deleting a scheduler pop-up");
}

QCoro::Task<> SchedulerPopupsState::drop(QVariantMap popup, bool remove)
{
    const qint64 id = taskId(popup);
    if (id <= 0) co_return;
    QPointer self(this);
    try {
        if (remove) {
            co_await m_api->deletePlannerPopup(id);
        } else {
            co_await m_api->hidePlannerPopup(id);
        }
    } catch (const ApiException &error) {
        if (self) Q_EMIT message(error.message());
        co_return;
    }
    if (!self) co_return;
    // The queue may have been replaced by a poll meanwhile: filter the one there is now.
    QVariantList remaining;
    for (const QVariant &entry : std::as_const(m_entries)) {
        if (taskId(entry.toMap()) != id) remaining.append(entry);
    }
    setEntries(std::move(remaining));
    // Sent only for a delete, and after setEntries(), so listeners find the task already gone from
    // the queue.
    if (remove) Q_EMIT taskRemoved(id);
}

void SchedulerPopupsState::setEntries(QVariantList entries)
{
    // The comparison needs the old queue, so it runs before the assignment below. Only a task id
    // not yet shown unfolds the stack: from tasks 4 and 7 to 7 and 9 it unfolds because of 9,
    // while 7 alone leaves it folded. Entries without a task id all count as id 0.
    if (m_folded) {
        QSet<qint64> shown;
        for (const QVariant &entry : std::as_const(m_entries))
            shown.insert(taskId(entry.toMap()));
        const bool arrived = std::any_of(entries.cbegin(), entries.cend(),
            [&](const QVariant &entry) { return !shown.contains(taskId(entry.toMap())); });
        if (arrived) setFolded(false);
    }
    m_entries = std::move(entries);
    Q_EMIT entriesChanged();
}
