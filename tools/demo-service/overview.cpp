/*
 * Answers the requests of one account that look across its records: dashboard, statistics, search,
 * messages, pop-ups and reminder lists. Methods that return record rows build a Filter, with its
 * values in the order of the placeholders, and let RecordStore run it; sums and messages come from
 * direct SQL bound to the user's id. Times are compared as text in the form of
 * ServiceClock::format, and day ranges run from one midnight up to, but not including, a later
 * one. A failed query becomes Outcome::storageError(). The only writes are hiding a pop-up and
 * deleting its task.
 */
#include "overview.h"

#include "accounts.h"
#include "database.h"
#include "recordschema.h"
#include "serviceclock.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>

namespace demo {

using namespace RecordSchema;
using Filter = RecordStore::Filter;

namespace {

// Rounds to two decimals, halves away from zero: 33.333 becomes 33.33. It is applied when a value
// is written out, not while summing, so rounding errors do not add up.
double money(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Blank parts are dropped before joining, so callers can pass an empty string for a missing value
// without getting a stray separator.
QString joinParts(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) kept << trimmed;
    }
    return kept.join(QStringLiteral(" · "));
}

// Gives an empty string for a missing or unreadable date, which joinParts() then leaves out of the
// subtitle.
QString shortDate(const QJsonValue &value, bool withTime)
{
    const QDateTime moment = parseDateTime(value.toString());
    if (!moment.isValid()) return {};
    return moment.toString(
        withTime ? QStringLiteral("dd.MM.yyyy HH:mm") : QStringLiteral("dd.MM.yyyy"));
}

// Numbers such as a vehicle's year or power arrive as JSON doubles, for which toString() would
// give an empty string. They are printed without trailing zeros: 2015 gives "2015" and 112.5 gives
// "112.5". Null or a missing key gives empty text.
QString text(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isDouble()) return QString::number(value.toDouble());
    return value.toString();
}

// Turns a record of one of the four kinds into the common shape of a search result. The type is
// the kind's path, and the final branch serves planner tasks, the one kind not named in the
// conditions above it.
QJsonObject searchHit(const QString &type, const QJsonObject &record)
{
    QString title;
    QString subtitle;
    if (type == QLatin1String("clients")) {
        title = text(record, "name");
        subtitle
            = joinParts({text(record, "phone"), text(record, "email"), text(record, "address")});
    } else if (type == QLatin1String("vehicles")) {
        // Passing the pair through joinParts() as a single part trims it, so a vehicle without a
        // model gets no trailing space.
        title = joinParts({text(record, "mark") + QLatin1Char(' ') + text(record, "model")});
        const QString power = text(record, "power");
        subtitle = joinParts({text(record, "client_name"), text(record, "year"),
            power.isEmpty() ? QString() : power + QStringLiteral(" л.с.")});
    } else if (type == QLatin1String("contracts")) {
        const QString numb = text(record, "numb");
        title = text(record, "insurance_name");
        if (!numb.isEmpty()) title += QStringLiteral(" №") + numb;
        const QString end = shortDate(record.value(QStringLiteral("end")), false);
        subtitle = joinParts({text(record, "client_name"), text(record, "car"),
            text(record, "num_auto"), end.isEmpty() ? QString() : QStringLiteral("до ") + end});
    } else {
        title = text(record, "name");
        subtitle = joinParts(
            {shortDate(record.value(QStringLiteral("date")), true), text(record, "client_name")});
    }
    // The title is trimmed once more because a contract without an insurance name but with a
    // number would otherwise start with the space before "№".
    return QJsonObject{
        {QStringLiteral("type"), type},
        {QStringLiteral("id"), record.value(QStringLiteral("id"))},
        {QStringLiteral("title"), title.trimmed()},
        {QStringLiteral("subtitle"), subtitle},
    };
}

// Statistics periods end today and reach back this far.
QDate periodStart(const QString &period, const QDate &today)
{
    // Both ends count, hence six days back for a week of seven. For today = 2025-03-14, "week"
    // starts on 2025-03-08 and "month" on 2025-02-15. An unknown period gives an invalid date,
    // which statistics() answers with status 422.
    if (period == QLatin1String("week")) return today.addDays(-6);
    if (period == QLatin1String("month")) return today.addMonths(-1).addDays(1);
    if (period == QLatin1String("quarter")) return today.addMonths(-3).addDays(1);
    if (period == QLatin1String("year")) return today.addMonths(-12).addDays(1);
    return {};
}

// Used when the request names no group: longer periods get coarser intervals, which keeps the
// number of chart points small.
QString automaticGroup(const QString &period)
{
    if (period == QLatin1String("quarter")) return QStringLiteral("week");
    if (period == QLatin1String("year")) return QStringLiteral("month");
    return QStringLiteral("day");
}

// The first day of the interval that holds the given day, used as its key in the statistics. Qt
// numbers Monday as 1, so a Wednesday (3) moves back by two days to Monday.
QDate bucketStart(const QDate &day, const QString &group)
{
    if (group == QLatin1String("week")) return day.addDays(1 - day.dayOfWeek());
    if (group == QLatin1String("month")) return QDate(day.year(), day.month(), 1);
    return day;
}

// Expects a date made by bucketStart(); from there the steps land on the same keys that
// bucketStart() gives. Starting on the first of a month also means that addMonths() never has to
// shorten the day.
QDate nextBucket(const QDate &start, const QString &group)
{
    if (group == QLatin1String("week")) return start.addDays(7);
    if (group == QLatin1String("month")) return start.addMonths(1);
    return start.addDays(1);
}

// Running sums for the whole period or for one interval. A default object holds zeros, which is
// what an interval without contracts reports.
struct Totals {
    double payments = 0;
    double profit = 0;
    qint64 contracts = 0;

    void add(double amount, double income)
    {
        payments += amount;
        profit += income;
        ++contracts;
    }
    void writeTo(QJsonObject *object) const
    {
        object->insert(QStringLiteral("payments"), money(payments));
        object->insert(QStringLiteral("profit"), money(profit));
        object->insert(QStringLiteral("contracts"), contracts);
        // The average is taken from the unrounded sum and rounded afterwards: three contracts
        // worth 100 in total give 33.33. Without contracts it is 0, which avoids a division by
        // zero.
        object->insert(
            QStringLiteral("average"), contracts ? money(payments / double(contracts)) : 0.0);
    }
};

} // namespace

// Only references are kept, so the database, the clock and the record store must outlive this
// object.
Overview::Overview(Database &database, const ServiceClock &clock, RecordStore &records)
    : m_database(database)
    , m_clock(clock)
    , m_records(records)
{ }

// Collects the dashboard in one answer. If a single count, list or sum fails, the whole request
// fails, so a client does not get a partly filled dashboard.
Outcome Overview::today(const UserRecord &user)
{
    const QDateTime now = m_clock.now();
    const QDateTime dayStart(m_clock.today(), QTime(0, 0));
    const QString nowText = ServiceClock::format(now);

    Filter overdue;
    overdue.add(RecordStore::overdueCondition(), {nowText});
    // Today's open tasks whose time has not come yet; the others are overdue.
    Filter today;
    // The range starts at the current moment and stops before tomorrow's midnight. At 15:00 a task
    // due at 14:00 is left out here, and one due at 23:59 is included.
    today.add(QStringLiteral("t.status IN (1, 2) AND t.due_at >= ? AND t.due_at < ?"),
        {nowText, ServiceClock::format(dayStart.addDays(1))});
    // Contracts that end within 30 days and carry no renewal mark yet.
    Filter expiring;
    // The upper bound is exclusive, so 31 days are added to cover today and the 30 days after it.
    // On 2025-03-14 the last day included is 2025-04-13.
    expiring.add(QStringLiteral("t.end_at >= ? AND t.end_at < ? AND t.prolongation = 0"),
        {ServiceClock::format(dayStart), ServiceClock::format(dayStart.addDays(31))});
    // A contract is in force through the whole day of its end.
    Filter active;
    // The end is compared with midnight, not with the current time: a contract with end 2025-03-14
    // 00:00:00 still counts at 15:00 on that day. The beginning is compared with the current time.
    active.add(QStringLiteral("t.begin_at <= ? AND t.end_at >= ?"),
        {nowText, ServiceClock::format(dayStart)});

    // The counts are queried apart from the lists because the lists stop at kTodayListLimit: with
    // 70 overdue tasks the summary says 70 while the list asks for 50.
    const std::optional<qint64> clientCount = m_records.count(clients(), user, Filter());
    const std::optional<qint64> activeCount = m_records.count(contracts(), user, active);
    const std::optional<qint64> todayCount = m_records.count(planner(), user, today);
    const std::optional<qint64> overdueCount = m_records.count(planner(), user, overdue);
    const std::optional<QJsonArray> overdueTasks = m_records.select(
        planner(), user, overdue, QStringLiteral("t.due_at DESC, t.id DESC"), kTodayListLimit);
    const std::optional<QJsonArray> todayTasks = m_records.select(
        planner(), user, today, QStringLiteral("t.due_at ASC, t.id ASC"), kTodayListLimit);
    const std::optional<QJsonArray> expiringContracts = m_records.select(
        contracts(), user, expiring, QStringLiteral("t.end_at ASC, t.id ASC"), kTodayListLimit);

    // The sum covers the whole calendar month, so a payment dated later this month is already
    // included. statistics() differs here, as it stops at the end of today.
    const QDate firstOfMonth(m_clock.today().year(), m_clock.today().month(), 1);
    QSqlQuery payments(m_database.connection());
    payments.prepare(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM contracts"
                                    " WHERE user_id = ? AND paid_at >= ? AND paid_at < ?"));
    payments.addBindValue(user.id);
    payments.addBindValue(ServiceClock::format(firstOfMonth));
    payments.addBindValue(ServiceClock::format(firstOfMonth.addMonths(1)));

    // The sum is run last in this chain, after the other results are known to exist. COALESCE
    // turns the null sum of no rows into 0, and next() must succeed before value(0) is read below.
    if (!clientCount || !activeCount || !todayCount || !overdueCount || !overdueTasks || !todayTasks
        || !expiringContracts || !payments.exec() || !payments.next()) {
        return Outcome::storageError();
    }

    // The dashboard shows a contract row by its insurance kind and the
    // insured person, so those two carry names here; the kind's id moves to
    // "insurance_id".
    QJsonArray contractRows;
    for (const auto &value : *expiringContracts) {
        QJsonObject row = value.toObject();
        // The id has to be copied before the next line overwrites "insurance" with the name.
        row.insert(QStringLiteral("insurance_id"), row.value(QStringLiteral("insurance")));
        row.insert(QStringLiteral("insurance"), row.value(QStringLiteral("insurance_name")));
        row.insert(QStringLiteral("save_name"), row.value(QStringLiteral("client_name")));
        contractRows.append(row);
    }

    const QJsonObject summary{
        {QStringLiteral("clients"), *clientCount},
        {QStringLiteral("contracts"), *activeCount},
        {QStringLiteral("planner_today"), *todayCount},
        {QStringLiteral("planner_overdue"), *overdueCount},
        {QStringLiteral("payments_month"), money(payments.value(0).toDouble())},
    };
    return Outcome::ok(QJsonObject{
        {QStringLiteral("summary"), summary},
        {QStringLiteral("overdue_tasks"), *overdueTasks},
        {QStringLiteral("today_tasks"), *todayTasks},
        {QStringLiteral("expiring_contracts"), contractRows},
    });
}

// Sums the contracts paid within the period, once in total and once per interval. The period
// defaults to "month", and a missing group is chosen by automaticGroup(); other unknown values are
// refused with 422 before the database is queried.
Outcome Overview::statistics(const UserRecord &user, const QueryParams &params)
{
    QString period = params.value(QStringLiteral("period")).trimmed();
    if (period.isEmpty()) period = QStringLiteral("month");
    const QDate today = m_clock.today();
    const QDate from = periodStart(period, today);
    if (!from.isValid())
        return Outcome::invalid(QStringLiteral("Некорректное значение параметра «period»"));

    QString group = params.value(QStringLiteral("group")).trimmed();
    if (group.isEmpty()) group = automaticGroup(period);
    if (group != QLatin1String("day") && group != QLatin1String("week")
        && group != QLatin1String("month")) {
        return Outcome::invalid(QStringLiteral("Некорректное значение параметра «group»"));
    }

    // Contracts count in the period in which their payment was received.
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT paid_at, amount, COALESCE(amount_percent, 0)"
                                 " FROM contracts WHERE user_id = ? AND paid_at >= ?"
                                 " AND paid_at < ?"));
    query.addBindValue(user.id);
    query.addBindValue(ServiceClock::format(from));
    // Tomorrow's midnight is the exclusive end, so payments at whatever time today are counted.
    query.addBindValue(ServiceClock::format(today.addDays(1)));
    if (!query.exec()) return Outcome::storageError();

    Totals total;
    QMap<QDate, Totals> buckets;
    while (query.next()) {
        const QDate day = parseDateTime(query.value(0).toString()).date();
        const double amount = query.value(1).toDouble();
        const double income = query.value(2).toDouble();
        total.add(amount, income);
        // operator[] creates a zeroed entry for the first contract of an interval.
        buckets[bucketStart(day, group)].add(amount, income);
    }

    // One point per interval of the period, empty intervals included, so the
    // chart keeps its time scale; no point at all when nothing was sold.
    QJsonArray series;
    if (total.contracts > 0) {
        // The first interval may start before the period, because it begins at its Monday or first
        // of the month. For today = Wednesday 2025-03-12, "week" grouped by week starts on
        // Thursday 2025-03-06, so the points are 2025-03-03 and 2025-03-10. The first one holds
        // just the payments from 2025-03-06 on, as the query returned no earlier ones.
        for (QDate start = bucketStart(from, group); start <= today;
             start = nextBucket(start, group)) {
            QJsonObject point{
                {QStringLiteral("date"), start.toString(QStringLiteral("yyyy-MM-dd"))}};
            // value() returns zeroed totals for an interval without an entry and leaves the map
            // unchanged.
            buckets.value(start).writeTo(&point);
            series.append(point);
        }
    }

    QJsonObject result{
        {QStringLiteral("period"), period},
        {QStringLiteral("group"), group},
        {QStringLiteral("from"), from.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("to"), today.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("series"), series},
    };
    total.writeTo(&result);
    return Outcome::ok(result);
}

// Searches the kinds one after another, so hits are grouped by kind in the order of allKinds() and
// sorted by creation time, newest first, within each kind.
Outcome Overview::search(const UserRecord &user, const QueryParams &params)
{
    const QString query = params.value(QStringLiteral("q")).trimmed();
    QJsonArray hits;
    // A query of fewer than two characters is answered with an empty list, not an error, so a
    // client may search while the user is still typing.
    if (query.size() < 2) return Outcome::ok(hits);

    for (const Kind *kind : allKinds()) {
        Filter filter;
        RecordStore::addTextSearch(*kind, query, &filter);
        const std::optional<QJsonArray> records = m_records.select(
            *kind, user, filter, QStringLiteral("t.created DESC, t.id DESC"), kSearchHitsPerKind);
        if (!records) return Outcome::storageError();
        for (const auto &record : *records)
            hits.append(searchHit(kind->path, record.toObject()));
    }
    return Outcome::ok(hits);
}

// Lists messages, newest first. With "q" given, a message must contain each of the first eight
// words, in whatever order; without it the filter is the account alone.
Outcome Overview::communications(const UserRecord &user, const QueryParams &params)
{
    QString sql = QStringLiteral("SELECT id, client_id, contract_id, user_name, contract_name,"
                                 " text, created, direction, channel FROM communications"
                                 " WHERE user_id = ?");
    QVariantList binds = {user.id};
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // fold() lowers the case and replaces ё by е. SkipEmptyParts keeps an empty query from
    // producing an empty word.
    const QStringList words
        = fold(params.value(QStringLiteral("q"))).split(spaces, Qt::SkipEmptyParts);
    for (const QString &word : words.mid(0, 8)) {
        QString pattern = word;
        // The backslash must be doubled first; done later, it would also double the ones added for
        // % and _. The word "50%" becomes "50\%", so the percent sign is matched literally and not
        // as a wildcard.
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        pattern.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        sql += QStringLiteral(" AND search_text LIKE ? ESCAPE '\\'");
        binds << QLatin1Char('%') + pattern + QLatin1Char('%');
    }
    sql += QStringLiteral(" ORDER BY created DESC, id DESC LIMIT ?");
    binds << kCommunicationsLimit;

    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    query.prepare(sql);
    // The values are bound by position: the user's id, then one pattern per word, then the limit,
    // just as the placeholders were added to the text.
    for (const QVariant &value : std::as_const(binds))
        query.addBindValue(value);
    if (!query.exec()) return Outcome::storageError();

    // Keeps a null id as JSON null; toLongLong() alone would report it as 0.
    const auto idOrNull = [](const QVariant &value) {
        return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toLongLong());
    };
    QJsonArray messages;
    while (query.next()) {
        messages.append(QJsonObject{
            {QStringLiteral("id"), query.value(0).toLongLong()},
            {QStringLiteral("client_id"), idOrNull(query.value(1))},
            {QStringLiteral("contract_id"), idOrNull(query.value(2))},
            {QStringLiteral("user_name"), query.value(3).toString()},
            {QStringLiteral("contract_name"), query.value(4).toString()},
            {QStringLiteral("text"), query.value(5).toString()},
            {QStringLiteral("created"), query.value(6).toString()},
            {QStringLiteral("direction"), query.value(7).toString()},
            {QStringLiteral("channel"), query.value(8).toString()},
        });
    }
    return Outcome::ok(messages);
}

Outcome Overview::popups(const UserRecord &user)
{
    // Open tasks whose reminder (or, without one, whose time) came during the
    // last week, unless the user hid the pop-up.
    const QString now = ServiceClock::format(m_clock.now());
    const QString since = ServiceClock::format(m_clock.now().addDays(-kPopupWindowDays));
    Filter due;
    // A repeat reminder can bring a task up again on its own, even if its first time lies outside
    // the week. A null repeat_at makes its comparison null, which does not match. BETWEEN includes
    // both ends.
    due.add(QStringLiteral("t.status IN (1, 2, 5) AND t.popup_hidden = 0"
                           " AND (COALESCE(t.remind_at, t.due_at) BETWEEN ? AND ?"
                           " OR t.repeat_at BETWEEN ? AND ?)"),
        {since, now, since, now});
    const std::optional<QJsonArray> tasks = m_records.select(planner(), user, due,
        QStringLiteral("COALESCE(t.remind_at, t.due_at) ASC, t.id ASC"), kPopupLimit);
    return tasks ? Outcome::ok(*tasks) : Outcome::storageError();
}

Outcome Overview::hidePopup(const UserRecord &user, qint64 taskId)
{
    // The user's id in the condition makes another account's task look the same as a missing one:
    // both give 404. The old value of the flag is not tested, so hiding a task twice succeeds.
    QSqlQuery query(m_database.connection());
    query.prepare(
        QStringLiteral("UPDATE planner SET popup_hidden = 1 WHERE id = ? AND user_id = ?"));
    query.addBindValue(taskId);
    query.addBindValue(user.id);
    if (!query.exec()) return Outcome::storageError();
    if (query.numRowsAffected() < 1) return Outcome::notFound();
    return Outcome::ok(
        QJsonObject{{QStringLiteral("id"), taskId}, {QStringLiteral("hidden"), true}});
}

Outcome Overview::deletePopup(const UserRecord &user, qint64 taskId)
{
    // Deleting a reminder deletes its task.
    return m_records.remove(planner(), user, taskId);
}

// Lists open tasks with at least one of their three times still ahead. A task already past its due
// time stays in the list while its repeat reminder is yet to come.
Outcome Overview::plannerReminders(const UserRecord &user)
{
    const QString now = ServiceClock::format(m_clock.now());
    Filter upcoming;
    upcoming.add(QStringLiteral("t.status IN (1, 2, 5)"
                                " AND (t.due_at >= ? OR t.remind_at >= ? OR t.repeat_at >= ?)"),
        {now, now, now});
    const std::optional<QJsonArray> tasks = m_records.select(
        planner(), user, upcoming, QStringLiteral("t.due_at ASC, t.id ASC"), kReminderListLimit);
    return tasks ? Outcome::ok(*tasks) : Outcome::storageError();
}

Outcome Overview::renewalReminders(const UserRecord &user)
{
    const QDateTime dayStart(m_clock.today(), QTime(0, 0));
    Filter ending;
    // The condition is the one for expiring contracts in today(), with a wider window: today and
    // the following 34 days, since the upper bound is exclusive.
    ending.add(QStringLiteral("t.end_at >= ? AND t.end_at < ? AND t.prolongation = 0"),
        {ServiceClock::format(dayStart),
            ServiceClock::format(dayStart.addDays(kRenewalWindowDays))});
    const std::optional<QJsonArray> list = m_records.select(
        contracts(), user, ending, QStringLiteral("t.end_at ASC, t.id ASC"), kReminderListLimit);
    return list ? Outcome::ok(*list) : Outcome::storageError();
}

} // namespace demo
