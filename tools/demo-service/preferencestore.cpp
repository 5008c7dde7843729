/*
 * Reads and changes the notification preferences of an account, kept as one JSON object per user.
 * Reads lay the saved keys over defaults(), so a key missing from an old row still has a value.
 * patch() checks the body first, then reads, merges and rewrites the whole object in one
 * transaction. The "_configured" mark is added to the answer after the read or write and is not
 * part of what patch() stores.
 */
#include "preferencestore.h"

#include "database.h"
#include "serviceclock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

const QString kConfigured = QStringLiteral("_configured");
const QString kRenewalIds = QStringLiteral("renewal_reminder_ids");

// Renewal reminder options: id → days before the contract's end.
const QList<int> &renewalOptionIds()
{
    static const QList<int> ids = {2, 4, 6, 8, 9, 10, 11};
    return ids;
}

// patch() takes the keys listed here and in numberKeys(), plus the renewal ids, and ignores others
// without an error. A new setting therefore needs an entry in one of these lists as well as in
// defaults().
const QStringList &flagKeys()
{
    static const QStringList keys = {QStringLiteral("enabled"), QStringLiteral("planner_enabled"),
        QStringLiteral("renewal_enabled"), QStringLiteral("sound_enabled"),
        QStringLiteral("quiet_hours_enabled")};
    return keys;
}

struct Range {
    QString key;
    int minimum;
    int maximum;
};

const QList<Range> &numberKeys()
{
    // Both bounds are inclusive. The last maximum is 10080 minutes, which is seven days.
    static const QList<Range> ranges = {
        {QStringLiteral("quiet_start_hour"), 0, 23},
        {QStringLiteral("quiet_end_hour"), 0, 23},
        {QStringLiteral("remind_minutes_before"), 0, 7 * 24 * 60},
    };
    return ranges;
}

// Accepts JSON numbers without a fraction, so 8 passes while 8.5 and "8" do not. The range is
// checked before the conversion to int, which keeps the conversion from overflowing.
bool wholeInRange(const QJsonValue &value, int minimum, int maximum, int *out)
{
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < minimum || number > maximum) return false;
    *out = static_cast<int>(number);
    return true;
}

Outcome wrongSetting(const QString &key)
{
    return Outcome::invalid(QStringLiteral("Некорректное значение настройки «%1»").arg(key));
}

} // namespace

// Only references are kept, so both objects must outlive the store.
PreferenceStore::PreferenceStore(Database &database, const ServiceClock &clock)
    : m_database(database)
    , m_clock(clock)
{ }

QJsonObject PreferenceStore::defaults()
{
    return QJsonObject{
        {QStringLiteral("enabled"), true},
        {QStringLiteral("planner_enabled"), true},
        {QStringLiteral("renewal_enabled"), true},
        {QStringLiteral("sound_enabled"), true},
        {QStringLiteral("quiet_hours_enabled"), false},
        {QStringLiteral("quiet_start_hour"), 22},
        {QStringLiteral("quiet_end_hour"), 8},
        {QStringLiteral("remind_minutes_before"), 15},
        {kRenewalIds, QJsonArray{2, 8, 9, 10}},
    };
}

// Returns nullopt when the query fails; a missing row is no failure but gives the defaults with
// *found set to false.
std::optional<QJsonObject> PreferenceStore::stored(qint64 userId, bool *found)
{
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT data FROM notification_preferences WHERE user_id = ?"));
    query.addBindValue(userId);
    if (!query.exec()) return std::nullopt;
    *found = query.next();
    if (!*found) return defaults();
    QJsonObject preferences = defaults();
    // Text that is not a JSON object parses to an empty object, which leaves the defaults in
    // force.
    const QJsonObject saved = QJsonDocument::fromJson(query.value(0).toByteArray()).object();
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it)
        preferences.insert(it.key(), it.value());
    return preferences;
}

Outcome PreferenceStore::get(qint64 userId)
{
    bool found = false;
    std::optional<QJsonObject> preferences = stored(userId, &found);
    if (!preferences) return Outcome::storageError();
    preferences->insert(kConfigured, found);
    return Outcome::ok(*preferences);
}

Outcome PreferenceStore::patch(qint64 userId, const QJsonObject &body)
{
    // Validate the whole body before anything is merged.
    QJsonObject changes;
    for (const QString &key : flagKeys()) {
        if (!body.contains(key)) continue;
        if (!body.value(key).isBool()) return wrongSetting(key);
        changes.insert(key, body.value(key));
    }
    for (const Range &range : numberKeys()) {
        if (!body.contains(range.key)) continue;
        int value = 0;
        if (!wholeInRange(body.value(range.key), range.minimum, range.maximum, &value))
            return wrongSetting(range.key);
        changes.insert(range.key, value);
    }
    if (body.contains(kRenewalIds)) {
        const QJsonValue value = body.value(kRenewalIds);
        if (!value.isArray()) return wrongSetting(kRenewalIds);
        QList<int> ids;
        for (const auto &entry : value.toArray()) {
            int id = 0;
            if (!wholeInRange(entry, 0, 100, &id) || !renewalOptionIds().contains(id))
                return wrongSetting(kRenewalIds);
            // Repeated ids are dropped and the rest sorted, so [9, 2, 9] is stored as [2, 9]. An
            // empty array is accepted and stored as such.
            if (!ids.contains(id)) ids << id;
        }
        std::sort(ids.begin(), ids.end());
        QJsonArray sorted;
        for (const int id : std::as_const(ids))
            sorted.append(id);
        changes.insert(kRenewalIds, sorted);
    }

    Transaction transaction(m_database.connection());
    if (!transaction.isActive()) return Outcome::storageError();
    bool found = false;
    // Read inside the transaction, because the whole object is written back: keys the body leaves
    // out must come from the current row.
    std::optional<QJsonObject> preferences = stored(userId, &found);
    if (!preferences) return Outcome::storageError();
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        preferences->insert(it.key(), it.value());

    QSqlQuery query(m_database.connection());
    // Inserts the first row or replaces the existing one. Even an empty body gets here, so it
    // saves the defaults and counts as a choice made by the account.
    query.prepare(QStringLiteral("INSERT INTO notification_preferences (user_id, data, updated_at)"
                                 " VALUES (?, ?, ?) ON CONFLICT(user_id) DO UPDATE SET"
                                 " data = excluded.data, updated_at = excluded.updated_at"));
    query.addBindValue(userId);
    query.addBindValue(
        QString::fromUtf8(QJsonDocument(*preferences).toJson(QJsonDocument::Compact)));
    query.addBindValue(ServiceClock::format(m_clock.now()));
    if (!query.exec() || !transaction.commit()) return Outcome::storageError();

    // Set after the object was written, so the mark stays out of the stored data.
    preferences->insert(kConfigured, true);
    return Outcome::ok(*preferences);
}

} // namespace demo
