#pragma once

#include "notificationcandidate.h"
#include "notificationpreferences.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QVariant>

#include <optional>

// Turning planner reminders and contract renewal dates into notification candidates. Pure
// functions of their arguments: no clock, no store, no platform.
namespace NotificationPlanning {

// At most this many notifications are pending at any time.
inline constexpr qsizetype MaxPending = 60;
inline constexpr qint64 TestNotificationId = 269999;

// The numbers of notifications. They are not unique: planner task 115009 and contract 1's
// reminder a day before its end are both 500018, so notifiers tell notifications apart by their
// NotificationKey only.
[[nodiscard]] qint64 plannerNotificationId(qint64 taskId, bool repeat);
[[nodiscard]] qint64 renewalNotificationId(qint64 contractId, int optionId);

// An ISO 8601 date or date-time text as IsoDateTime::parse reads it ("2025-03-14",
// "2025-03-14 10:00", "2025-03-14T10:00:00", basic forms such as "20250314T1000" too) as a
// moment in the zone. A date alone is midnight; a time without offset is wall-clock time in the
// zone (one the clocks skipped is read with the offset before the change: 02:30 in a gap from
// 02:00 to 03:00 is 03:30); one with "Z" or an offset is that moment, shown in the zone.
// Nothing for absent, empty or unreadable values and impossible dates.
[[nodiscard]] std::optional<QDateTime> readMoment(const QVariant &value, const QTimeZone &zone);

// The moment moved out of the quiet hours, to the end hour (minute 0) of the same or, for a
// period spanning midnight entered before midnight, the next day; unchanged outside them.
[[nodiscard]] QDateTime afterQuietHours(
    const QDateTime &moment, const NotificationPreferences &preferences);

// 14.03.2025
[[nodiscard]] QString shortDate(QDate date);

// Every notification the records call for that is still ahead of now, the earliest first and
// at most MaxPending of them. Nothing when notifications are switched off.
[[nodiscard]] QList<NotificationCandidate> plan(const QVariantList &plannerReminders,
    const QVariantList &contractRenewals, const NotificationPreferences &preferences,
    const QDateTime &now, const QTimeZone &zone);

} // namespace NotificationPlanning
