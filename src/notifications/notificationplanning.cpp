#include "notificationplanning.h"

#include "isodatetime.h"
#include "json.h"

#include <algorithm>
#include <vector>

namespace NotificationPlanning {

namespace {

const QString StatusKey = QStringLiteral("status");
const QString DateKey = QStringLiteral("date");
const QString ReminderKey = QStringLiteral("reminder_at");
const QString RepeatKey = QStringLiteral("repeat_reminder_at");
const QString EndKey = QStringLiteral("end");

constexpr qint64 MsPerDay = qint64(24) * 3600 * 1000;

// A date or date-time value as written, when it is one whose date and time of day exist.
std::optional<IsoDateTime> parseWallClock(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    std::optional<IsoDateTime> written;
    if (value.typeId() == QMetaType::QString) {
        const auto *text = static_cast<const QString *>(value.constData());
        written = IsoDateTime::parse(QStringView(*text).trimmed());
    } else {
        written = IsoDateTime::parse(Json::displayText(value));
    }
    if (!written || !written->date().isValid() || !written->time().isValid()) {
        return std::nullopt;
    }
    return written;
}

// Wall-clock milliseconds: a local date and time counted like UTC from 1970-01-01.
qint64 localMsecs(QDate date, QTime time)
{
    return IsoDateTime::fromDateTime(date, time).toMSecsSinceEpoch();
}

QDate dateOfLocal(qint64 local)
{
    return IsoDateTime::fromMSecsSinceEpoch(local).date();
}

QTime timeOfLocal(qint64 local)
{
    return IsoDateTime::fromMSecsSinceEpoch(local).time();
}

// The moment a wall-clock time in the zone denotes. A time the clocks skipped when they went
// forward is read with the offset in force before the change, so it lands as far after the
// change as it was written after its start (02:30 in a gap from 02:00 to 03:00 is 03:30).
QDateTime wallClockIn(QDate date, QTime time, const QTimeZone &zone)
{
    QDateTime moment(date, time, zone);
    if (moment.isValid() || !date.isValid() || !time.isValid()) {
        return moment;
    }
    const QDateTime written(date, time, Qt::UTC);
    const int offsetBefore = zone.offsetFromUtc(written.addDays(-1));
    return written.addSecs(-offsetBefore).toTimeZone(zone);
}

// The day a quiet moment moves to (at the end hour), or nothing when the hour is not quiet.
std::optional<QDate> quietMoveDay(QDate date, int hour, const NotificationPreferences &preferences)
{
    const int start = preferences.quietStartHour();
    const int end = preferences.quietEndHour();
    if (!preferences.quietHoursEnabled() || start == end) {
        return std::nullopt;
    }
    const bool spansMidnight = start > end;
    const bool quiet
        = spansMidnight ? (hour >= start || hour < end) : (start <= hour && hour < end);
    if (!quiet) {
        return std::nullopt;
    }
    return spansMidnight && hour >= start ? date.addDays(1) : date;
}

// The zone's offsets from UTC over the years a planning looks at, taken once, so that moments
// far from any change of offset are converted without asking the zone (which is slow). Near a
// change, and outside those years, the zone is asked, so the results are the same either way.
class ZoneOffsets
{
public:
    ZoneOffsets(const QTimeZone &zone, const QDateTime &now)
        : m_zone(zone)
        , m_from(now.toMSecsSinceEpoch() - 400 * MsPerDay)
        , m_to(now.toMSecsSinceEpoch() + 4000 * MsPerDay)
    {
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(m_from, Qt::UTC);
        m_initialOffset = zone.offsetFromUtc(from);
        const QTimeZone::OffsetDataList changes
            = zone.transitions(from, QDateTime::fromMSecsSinceEpoch(m_to, Qt::UTC));
        for (const QTimeZone::OffsetData &change : changes) {
            m_changes.emplace_back(change.atUtc.toMSecsSinceEpoch(), change.offsetFromUtc);
        }
    }

    // Seconds east of UTC at the moment.
    [[nodiscard]] int offsetAt(qint64 utc) const
    {
        if (utc < m_from || utc >= m_to) {
            return m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utc, Qt::UTC));
        }
        const auto next = std::upper_bound(m_changes.cbegin(), m_changes.cend(), utc,
            [](qint64 moment, const auto &change) { return moment < change.first; });
        return next == m_changes.cbegin() ? m_initialOffset : std::prev(next)->second;
    }

    [[nodiscard]] qint64 toLocal(qint64 utc) const { return utc + offsetAt(utc) * qint64(1000); }

    // The moment a wall-clock time in the zone denotes.
    [[nodiscard]] qint64 toUtc(qint64 local) const
    {
        constexpr qint64 Margin = 2 * MsPerDay; // wider than any offset
        if (local - Margin >= m_from && local + Margin < m_to) {
            const auto change
                = std::lower_bound(m_changes.cbegin(), m_changes.cend(), local - Margin,
                    [](const auto &change, qint64 moment) { return change.first < moment; });
            if (change == m_changes.cend() || change->first >= local + Margin) {
                return local - offsetAt(local) * qint64(1000);
            }
        }
        return wallClockIn(dateOfLocal(local), timeOfLocal(local), m_zone).toMSecsSinceEpoch();
    }

private:
    QTimeZone m_zone;
    qint64 m_from;
    qint64 m_to;
    int m_initialOffset = 0;
    std::vector<std::pair<qint64, int>> m_changes; // when (UTC), offset from then on
};

// A notification found due, before its texts are made: the texts are made only for the few
// that are kept.
struct Slot {
    enum class Kind { Reminder, Repeat, Renewal };

    qint64 at; // the moment, in milliseconds since the epoch
    qint64 sequence; // order of finding, which decides between equal moments
    Kind kind;
    qsizetype record; // position in its list
    qint64 recordId;
    int optionId = 0; // renewals
    QDate end{}; // renewals: the contract's last day in the zone
};

bool earlier(const Slot &a, const Slot &b)
{
    return a.at != b.at ? a.at < b.at : a.sequence < b.sequence;
}

class SlotFinder
{
public:
    SlotFinder(const NotificationPreferences &preferences, const QDateTime &now,
        const QTimeZone &zone, std::vector<Slot> &slots)
        : m_preferences(preferences)
        , m_now(now.toMSecsSinceEpoch())
        , m_zone(zone, now)
        , m_slots(slots)
    { }

    void plannerTask(const QVariantMap &record, qsizetype position)
    {
        const qint64 taskId = Json::recordId(record);
        if (taskId < 1) {
            return;
        }
        const qint64 status = Json::wholeNumber(record.value(StatusKey)).value_or(0);
        if (status == 3 || status == 4) {
            return;
        }
        const std::optional<qint64> date = moment(record.value(DateKey));
        if (!date) {
            return;
        }
        const std::optional<qint64> reminderAt = moment(record.value(ReminderKey));
        const std::optional<qint64> repeatAt = moment(record.value(RepeatKey));
        const qint64 lead = qint64(m_preferences.remindMinutesBefore()) * 60 * 1000;
        add(reminderAt ? *reminderAt : *date - lead,
            {0, 0, Slot::Kind::Reminder, position, taskId});
        if (repeatAt && (!reminderAt || *reminderAt != *repeatAt)) {
            add(*repeatAt, {0, 0, Slot::Kind::Repeat, position, taskId});
        }
    }

    void contract(const QVariantMap &record, qsizetype position)
    {
        const qint64 contractId = Json::recordId(record);
        if (contractId < 1) {
            return;
        }
        const std::optional<qint64> end = moment(record.value(EndKey));
        if (!end) {
            return;
        }
        // Calendar days before the last day, at 09:00 on the wall clock of the zone: a change
        // of daylight saving time in between makes no day shorter or longer.
        const QDate lastDay = dateOfLocal(m_zone.toLocal(*end));
        for (const int optionId : m_preferences.renewalReminderIds()) {
            const std::optional<int> days = NotificationPreferences::renewalOptionDays(optionId);
            if (!days) {
                continue;
            }
            const QDate day = lastDay.addDays(-*days);
            add(m_zone.toUtc(localMsecs(day, QTime(9, 0))),
                {0, 0, Slot::Kind::Renewal, position, contractId, optionId, lastDay});
        }
    }

private:
    std::optional<qint64> moment(const QVariant &value) const
    {
        const std::optional<IsoDateTime> written = parseWallClock(value);
        if (!written) {
            return std::nullopt;
        }
        // With an offset, the moment itself; without, the wall-clock time read in the zone.
        const qint64 msecs = written->toMSecsSinceEpoch();
        return written->offsetSeconds ? msecs : m_zone.toUtc(msecs);
    }

    // Keeps the slot if it is ahead of now and among the earliest found so far; m_slots is a
    // heap with the latest of them on top.
    void add(qint64 at, Slot slot)
    {
        const qint64 local = m_zone.toLocal(at);
        const std::optional<QDate> moved
            = quietMoveDay(dateOfLocal(local), timeOfLocal(local).hour(), m_preferences);
        if (moved) {
            at = m_zone.toUtc(localMsecs(*moved, QTime(m_preferences.quietEndHour(), 0)));
        }
        if (at <= m_now) {
            return;
        }
        slot.at = at;
        slot.sequence = m_sequence++;
        if (std::ssize(m_slots) < MaxPending) {
            m_slots.push_back(slot);
            std::push_heap(m_slots.begin(), m_slots.end(), earlier);
        } else if (earlier(slot, m_slots.front())) {
            std::pop_heap(m_slots.begin(), m_slots.end(), earlier);
            m_slots.back() = slot;
            std::push_heap(m_slots.begin(), m_slots.end(), earlier);
        }
    }

    const NotificationPreferences &m_preferences;
    qint64 m_now;
    ZoneOffsets m_zone;
    std::vector<Slot> &m_slots;
    qint64 m_sequence = 0;
};

QString renewalBody(const QVariantMap &record, QDate end)
{
    const QString separator = QStringLiteral(" · ");
    QString insurance = Json::displayText(record.value(QStringLiteral("insurance_name")));
    if (insurance.isEmpty()) {
        insurance = QStringLiteral("Договор");
    }
    const QString number = Json::displayText(record.value(QStringLiteral("numb")));
    if (!number.isEmpty()) {
        insurance += QStringLiteral(" №") + number;
    }
    QStringList parts{insurance};
    QStringList vehicle;
    for (const QString &key : {QStringLiteral("car"), QStringLiteral("num_auto")}) {
        const QString text = Json::displayText(record.value(key));
        if (!text.isEmpty()) {
            vehicle.append(text);
        }
    }
    if (!vehicle.isEmpty()) {
        parts.append(vehicle.join(separator));
    }
    parts.append(QStringLiteral("окончание ") + shortDate(end));
    return parts.join(separator);
}

NotificationCandidate plannerCandidate(
    const Slot &slot, const QVariantMap &record, const QTimeZone &zone)
{
    const bool repeat = slot.kind == Slot::Kind::Repeat;
    const QString name = Json::displayText(record.value(QStringLiteral("name")));
    QString title;
    if (repeat) {
        title = QStringLiteral("Повторное напоминание: ")
            + (name.isEmpty() ? QStringLiteral("Задача") : name);
    } else {
        title = name.isEmpty() ? QStringLiteral("Задача TEZO CRM") : name;
    }
    QString body = Json::displayText(record.value(QStringLiteral("comment")));
    if (body.isEmpty()) {
        body = QStringLiteral("Скоро наступит срок задачи");
    }
    const NotificationKey key{
        repeat ? NotificationKey::Kind::RepeatReminder : NotificationKey::Kind::Reminder,
        slot.recordId};
    return {std::move(title), std::move(body), plannerNotificationId(slot.recordId, repeat), key,
        QStringLiteral("planner:") + QString::number(slot.recordId),
        QDateTime::fromMSecsSinceEpoch(slot.at, zone)};
}

NotificationCandidate renewalCandidate(
    const Slot &slot, const QVariantMap &record, const QTimeZone &zone)
{
    const QString client = Json::displayText(record.value(QStringLiteral("client_name")));
    QString title = client.isEmpty() ? QStringLiteral("TEZO CRM: пролонгация договора")
                                     : QStringLiteral("Пролонгация: ") + client;
    const NotificationKey key{NotificationKey::Kind::Renewal, slot.recordId, slot.optionId};
    return {std::move(title), renewalBody(record, slot.end),
        renewalNotificationId(slot.recordId, slot.optionId), key,
        QStringLiteral("contract:") + QString::number(slot.recordId),
        QDateTime::fromMSecsSinceEpoch(slot.at, zone)};
}

} // namespace

qint64 plannerNotificationId(qint64 taskId, bool repeat)
{
    return 270000 + 2 * taskId + (repeat ? 1 : 0);
}

qint64 renewalNotificationId(qint64 contractId, int optionId)
{
    return 500000 + 16 * contractId + optionId;
}

std::optional<QDateTime> readMoment(const QVariant &value, const QTimeZone &zone)
{
    const std::optional<IsoDateTime> written = parseWallClock(value);
    if (!written) {
        return std::nullopt;
    }
    if (written->offsetSeconds) {
        return QDateTime(
            written->date(), written->time(), Qt::OffsetFromUTC, *written->offsetSeconds)
            .toTimeZone(zone);
    }
    return wallClockIn(written->date(), written->time(), zone);
}

QDateTime afterQuietHours(const QDateTime &moment, const NotificationPreferences &preferences)
{
    const std::optional<QDate> day = quietMoveDay(moment.date(), moment.time().hour(), preferences);
    if (!day) {
        return moment;
    }
    return wallClockIn(*day, QTime(preferences.quietEndHour(), 0), moment.timeZone());
}

QString shortDate(QDate date)
{
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QList<NotificationCandidate> plan(const QVariantList &plannerReminders,
    const QVariantList &contractRenewals, const NotificationPreferences &preferences,
    const QDateTime &now, const QTimeZone &zone)
{
    if (!preferences.enabled()) {
        return {};
    }
    std::vector<Slot> slots;
    slots.reserve(MaxPending);
    SlotFinder finder(preferences, now, zone, slots);
    if (preferences.plannerEnabled()) {
        for (qsizetype i = 0; i < plannerReminders.size(); ++i) {
            finder.plannerTask(Json::asMap(plannerReminders[i]), i);
        }
    }
    if (preferences.renewalEnabled()) {
        for (qsizetype i = 0; i < contractRenewals.size(); ++i) {
            finder.contract(Json::asMap(contractRenewals[i]), i);
        }
    }

    // Earliest first; notifications at the same moment keep the order in which they were found.
    std::sort_heap(slots.begin(), slots.end(), earlier);

    QList<NotificationCandidate> candidates;
    candidates.reserve(std::ssize(slots));
    for (const Slot &slot : slots) {
        if (slot.kind == Slot::Kind::Renewal) {
            candidates.append(
                renewalCandidate(slot, Json::asMap(contractRenewals[slot.record]), zone));
        } else {
            candidates.append(
                plannerCandidate(slot, Json::asMap(plannerReminders[slot.record]), zone));
        }
    }
    return candidates;
}

} // namespace NotificationPlanning
