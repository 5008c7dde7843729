/*
 * Turns loosely typed preference maps into records, and records back into one settled JSON form.
 * Reading goes field by field through small helpers, each with its own rule for a missing or odd
 * value, so one bad field doesn't spoil the others. Writing goes through toJson alone; the text
 * for the store and the map for the service client are both made from it. The renewal option table
 * serves both sides: reading drops ids it doesn't list, and the static lookups answer from it.
 */
#include "notificationpreferences.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace {

const QString EnabledKey = QStringLiteral("enabled");
const QString PlannerEnabledKey = QStringLiteral("planner_enabled");
const QString RenewalEnabledKey = QStringLiteral("renewal_enabled");
const QString SoundEnabledKey = QStringLiteral("sound_enabled");
const QString QuietHoursEnabledKey = QStringLiteral("quiet_hours_enabled");
const QString QuietStartHourKey = QStringLiteral("quiet_start_hour");
const QString QuietEndHourKey = QStringLiteral("quiet_end_hour");
const QString RemindMinutesBeforeKey = QStringLiteral("remind_minutes_before");
const QString RenewalReminderIdsKey = QStringLiteral("renewal_reminder_ids");

// Option id and the days before the contract's end it stands for. The ids are shared with the
// service and never change.
constexpr std::array<std::pair<int, int>, 7> RenewalOptions{{
    {2, 1},
    {4, 3},
    {6, 5},
    {8, 7},
    {9, 14},
    {11, 21},
    {10, 28},
}};

// Matches a real boolean only. The text "false" or the number 0 matches neither expectation, so
// fromJson treats it like a missing field.
bool isBoolean(const QVariant &value, bool expected)
{
    return value.typeId() == QMetaType::Bool && value.toBool() == expected;
}

// A JSON null arrives as a valid variant that is null, so both checks are needed.
bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The value's text read as a whole number; the fallback when absent, null or not a number.
qint64 wholeOr(const QVariant &value, qint64 fallback)
{
    if (isAbsent(value)) {
        return fallback;
    }
    return Json::wholeNumber(value).value_or(fallback);
}

// Clamps while the number is still 64 bits wide, so a huge value ends at 23 instead of wrapping in
// the cast: 25 gives 23, -3 gives 0.
int hour(const QVariant &value, int fallback)
{
    return static_cast<int>(std::clamp<qint64>(wholeOr(value, fallback), 0, 23));
}

// Unlike hours, minutes are not clamped: a number that fits an int is kept, negative ones too, and
// one that doesn't fit becomes 15.
int minutes(const QVariant &value)
{
    constexpr int Fallback = 15;
    const qint64 number = wholeOr(value, Fallback);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return Fallback;
    }
    return static_cast<int>(number);
}

bool isOptionId(qint64 number)
{
    return std::any_of(RenewalOptions.cbegin(), RenewalOptions.cend(),
        [number](const auto &option) { return option.first == number; });
}

QList<int> withoutDuplicates(const QList<int> &ids)
{
    QList<int> unique;
    unique.reserve(ids.size());
    for (const int id : ids) {
        if (!unique.contains(id)) {
            unique.append(id);
        }
    }
    return unique;
}

// Keeps the known ids in their given order: [9, 99, 9, 2] gives 9, 2. A value that isn't a list,
// an empty list and a list with no known id all give the fallback.
QList<int> renewalIds(const QVariant &value, const QList<int> &fallback)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) {
        return fallback;
    }
    QList<int> ids;
    const QVariantList elements = value.toList();
    for (const QVariant &element : elements) {
        const std::optional<qint64> id = Json::wholeNumber(element);
        if (id && isOptionId(*id)) {
            ids.append(static_cast<int>(*id));
        }
    }
    ids = withoutDuplicates(ids);
    return ids.isEmpty() ? fallback : ids;
}

} // namespace

NotificationPreferences NotificationPreferences::fromJson(const QVariantMap &map)
{
    const NotificationPreferences defaults;
    NotificationPreferences result;
    // Switches that are on by default go off only for a real false, while quiet hours, off by
    // default, come on only for a real true.
    result.m_enabled = !isBoolean(map.value(EnabledKey), false);
    result.m_plannerEnabled = !isBoolean(map.value(PlannerEnabledKey), false);
    result.m_renewalEnabled = !isBoolean(map.value(RenewalEnabledKey), false);
    result.m_soundEnabled = !isBoolean(map.value(SoundEnabledKey), false);
    result.m_quietHoursEnabled = isBoolean(map.value(QuietHoursEnabledKey), true);
    result.m_quietStartHour = hour(map.value(QuietStartHourKey), defaults.m_quietStartHour);
    result.m_quietEndHour = hour(map.value(QuietEndHourKey), defaults.m_quietEndHour);
    result.m_remindMinutesBefore = minutes(map.value(RemindMinutesBeforeKey));
    result.m_renewalReminderIds
        = renewalIds(map.value(RenewalReminderIdsKey), defaults.m_renewalReminderIds);
    return result;
}

JsonFields NotificationPreferences::toJson() const
{
    // The order of choice doesn't count for equality, so sorting a copy makes equal records write
    // the same ids: 10, 9, 8, 2 becomes 2, 8, 9, 10.
    QList<int> ids = m_renewalReminderIds;
    std::sort(ids.begin(), ids.end());
    QJsonArray idArray;
    for (const int id : std::as_const(ids)) {
        idArray.append(id);
    }
    return {
        {EnabledKey, m_enabled},
        {PlannerEnabledKey, m_plannerEnabled},
        {RenewalEnabledKey, m_renewalEnabled},
        {SoundEnabledKey, m_soundEnabled},
        {QuietHoursEnabledKey, m_quietHoursEnabled},
        {QuietStartHourKey, m_quietStartHour},
        {QuietEndHourKey, m_quietEndHour},
        {RemindMinutesBeforeKey, m_remindMinutesBefore},
        {RenewalReminderIdsKey, idArray},
    };
}

QByteArray NotificationPreferences::toJsonText() const
{
    return Json::serialize(toJson());
}

QVariantMap NotificationPreferences::toVariantMap() const
{
    QVariantMap map;
    const JsonFields fields = toJson();
    for (const auto &[key, value] : fields) {
        map.insert(key, value.toVariant());
    }
    return map;
}

// Only fromJson clamps hours and checks option ids; here the given values go in as they are, so
// callers pass valid ones.
NotificationPreferences NotificationPreferences::copyWith(const Changes &changes) const
{
    NotificationPreferences copy = *this;
    copy.m_enabled = changes.enabled.value_or(m_enabled);
    copy.m_plannerEnabled = changes.plannerEnabled.value_or(m_plannerEnabled);
    copy.m_renewalEnabled = changes.renewalEnabled.value_or(m_renewalEnabled);
    copy.m_soundEnabled = changes.soundEnabled.value_or(m_soundEnabled);
    copy.m_quietHoursEnabled = changes.quietHoursEnabled.value_or(m_quietHoursEnabled);
    copy.m_quietStartHour = changes.quietStartHour.value_or(m_quietStartHour);
    copy.m_quietEndHour = changes.quietEndHour.value_or(m_quietEndHour);
    copy.m_remindMinutesBefore = changes.remindMinutesBefore.value_or(m_remindMinutesBefore);
    if (changes.renewalReminderIds) {
        // Keeps the promise that renewalReminderIds holds no duplicates, which the comparison
        // below also relies on.
        copy.m_renewalReminderIds = withoutDuplicates(*changes.renewalReminderIds);
    }
    return copy;
}

QList<int> NotificationPreferences::renewalOptionIds()
{
    QList<int> ids;
    ids.reserve(static_cast<qsizetype>(RenewalOptions.size()));
    for (const auto &[id, days] : RenewalOptions) {
        ids.append(id);
    }
    return ids;
}

// An id is not a day count: 9 stands for 14 days and 10 for 28.
std::optional<int> NotificationPreferences::renewalOptionDays(int optionId)
{
    for (const auto &[id, days] : RenewalOptions) {
        if (id == optionId) {
            return days;
        }
    }
    return std::nullopt;
}

bool operator==(const NotificationPreferences &a, const NotificationPreferences &b)
{
    // Sorts copies, so neither record changes; as the lists hold no duplicates, equal sorted lists
    // mean equal sets.
    auto sorted = [](QList<int> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    return a.m_enabled == b.m_enabled && a.m_plannerEnabled == b.m_plannerEnabled
        && a.m_renewalEnabled == b.m_renewalEnabled && a.m_soundEnabled == b.m_soundEnabled
        && a.m_quietHoursEnabled == b.m_quietHoursEnabled
        && a.m_quietStartHour == b.m_quietStartHour && a.m_quietEndHour == b.m_quietEndHour
        && a.m_remindMinutesBefore == b.m_remindMinutesBefore
        && sorted(a.m_renewalReminderIds) == sorted(b.m_renewalReminderIds);
}
