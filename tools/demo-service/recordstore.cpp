/*
 * Reads and writes account records in SQL for whichever kind the caller passes, building the
 * statements from that kind's field list. Reads collect conditions and bound values in a filter,
 * run through select() and turn rows into JSON by column position, adding client and dictionary
 * names. Writes merge the body into defaults or stored values, validate the result, check who owns
 * the client, run in a transaction and read the record back through fetch(). Reads, updates and
 * deletes are limited by the user's id, so another account's record looks like a missing one.
 * Bound values are positional, so conditions and their values have to be added in the same order.
 */
#include "recordstore.h"

#include "accounts.h"
#include "database.h"
#include "dictionaries.h"
#include "serviceclock.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace demo {

using namespace RecordSchema;

namespace {

// Each search word adds a condition with one or two bound patterns, so this bounds the statement
// at 8 conditions and 16 patterns. Further words are dropped without an error.
constexpr int kMaxSearchWords = 8;

// Values are bound by position, so |binds| must follow the order of the question marks in |sql|.
// False covers a failed prepare as well as a failed execution; after true the query stands before
// its first row.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &binds)
{
    if (!query.prepare(sql)) return false;
    for (const QVariant &value : binds)
        query.addBindValue(value);
    return query.exec();
}

// The first placeholder is the user id, so callers put user.id ahead of filter.binds. Conditions
// are joined with AND, which binds tighter than OR: a condition that contains OR must bring its
// own parentheses.
QString whereClause(const RecordStore::Filter &filter)
{
    QStringList conditions = {QStringLiteral("t.user_id = ?")};
    conditions << filter.conditions;
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// Fixes the aliases that filter conditions and sort expressions rely on: "t" for the record and
// "cl" for its client. The left join keeps records that have no client.
QString fromClause(const Kind &kind, bool joinClient)
{
    QString from = QStringLiteral(" FROM ") + kind.table + QStringLiteral(" t");
    if (joinClient) from += QStringLiteral(" LEFT JOIN clients cl ON cl.id = t.client_id");
    return from;
}

// The client join is needed for filtering only when a condition refers to it.
bool joinsClient(const Kind &kind, const RecordStore::Filter &filter)
{
    // The test looks for the alias in the condition text, so a condition on a client column has to
    // be written with "cl." or the join will be left out.
    return kind.hasClient && filter.conditions.join(QString()).contains(QLatin1String("cl."));
}

// The column order is a contract with rowToJson(): id at 0, created at 1, the fields from 2 in
// list order, then the client's name last. Change both functions together.
QString selectColumns(const Kind &kind)
{
    QStringList columns = {QStringLiteral("t.id"), QStringLiteral("t.created")};
    for (const Field &field : kind.fields)
        columns << QStringLiteral("t.") + field.column;
    if (kind.hasClient) columns << QStringLiteral("cl.name");
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
}

// The title of a record in folded form, used for sorting by name.
QString nameKey(const Kind &kind, const Values &values)
{
    // Kinds are told apart by address, so callers must pass the object returned by vehicles() or
    // contracts(). A copy would fall through to the "name" key at the end.
    if (&kind == &vehicles()) {
        return fold(values.value(QStringLiteral("mark")).toString() + QLatin1Char(' ')
            + values.value(QStringLiteral("model")).toString());
    }
    if (&kind == &contracts()) return fold(values.value(QStringLiteral("numb")).toString());
    return fold(values.value(QStringLiteral("name")).toString());
}

// Expects a query built by selectColumns() for the same kind and positioned on a row. Schema
// fields are converted first, since the names added afterwards are looked up from ids already in
// the record.
QJsonObject rowToJson(const Kind &kind, const QSqlQuery &query, const UserRecord &user)
{
    QJsonObject record;
    record.insert(QStringLiteral("id"), query.value(0).toLongLong());
    // Skips id and created. The loop leaves |column| just past the last field, which is where the
    // client's name sits: with 5 fields it reads columns 2 to 6 and ends at 7.
    int column = 2;
    for (const Field &field : kind.fields)
        record.insert(field.key, toJson(field, query.value(column++)));
    record.insert(QStringLiteral("created"), query.value(1).toString());
    // A record without a client has NULL here from the left join, which becomes an empty string.
    if (kind.hasClient)
        record.insert(QStringLiteral("client_name"), query.value(column).toString());

    // Reads the id from the JSON built so far, so it must run after the field loop. A null value
    // is looked up as id 0.
    const auto nameOf = [&record](const QString &key, const QString &list) {
        return Dictionaries::name(list, record.value(key).toInt());
    };
    if (&kind == &contracts()) {
        record.insert(QStringLiteral("insurance_name"),
            nameOf(QStringLiteral("insurance"), Dictionaries::kInsurance));
        record.insert(QStringLiteral("company_name"),
            nameOf(QStringLiteral("company"), Dictionaries::kCompany));
        // Repeats the value of "company" under a second key; "company_name" above carries the
        // readable form.
        record.insert(QStringLiteral("company_id"), record.value(QStringLiteral("company")));
        record.insert(QStringLiteral("contract_name"),
            nameOf(QStringLiteral("contract"), Dictionaries::kContract));
        // No query is needed for the name: the rows are limited to this user's records.
        record.insert(QStringLiteral("created_by"), user.name);
    } else if (&kind == &vehicles()) {
        record.insert(QStringLiteral("purpose_name"),
            nameOf(QStringLiteral("purpose"), Dictionaries::kPurpose));
    } else if (&kind == &clients()) {
        record.insert(
            QStringLiteral("type_name"), nameOf(QStringLiteral("type"), Dictionaries::kType));
        record.insert(
            QStringLiteral("appeal_name"), nameOf(QStringLiteral("appeal"), Dictionaries::kAppeal));
    }
    return record;
}

// Makes a LIKE pattern that matches the word anywhere, with the wildcards in it taken literally:
// "50%_a" becomes "%50\%\_a%". The backslash is escaped too because it is the escape character, so
// the condition must say ESCAPE '\'.
QString likePattern(const QString &word)
{
    QString escaped;
    escaped.reserve(word.size() + 2);
    for (const QChar c : word) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Outcome badParameter(const QString &name)
{
    return Outcome::invalid(QStringLiteral("Некорректное значение параметра «%1»").arg(name));
}

// Planner sort keys and directions, mapped to SQL. Requests choose among
// these entries; their text never reaches the statement.
const QHash<QString, QString> &plannerSortColumns()
{
    static const QHash<QString, QString> columns = {
        {QStringLiteral("date"), QStringLiteral("t.due_at")},
        {QStringLiteral("created"), QStringLiteral("t.created")},
        {QStringLiteral("status"), QStringLiteral("t.status")},
        {QStringLiteral("priority"), QStringLiteral("t.prime")},
        {QStringLiteral("title"), QStringLiteral("t.name_key")},
    };
    return columns;
}

// Keys are lower case, so the caller lowers the requested direction before the lookup.
const QHash<QString, QString> &sortDirections()
{
    static const QHash<QString, QString> directions = {
        {QStringLiteral("asc"), QStringLiteral("ASC")},
        {QStringLiteral("desc"), QStringLiteral("DESC")},
    };
    return directions;
}

// The id settles the order of records with equal creation times, so that they don't change places
// between pages.
const QString kNewestFirst = QStringLiteral("t.created DESC, t.id DESC");

} // namespace

RecordStore::RecordStore(Database &database, const ServiceClock &clock)
    : m_database(database)
    , m_clock(clock)
{ }

// Has one placeholder, the current time as text. Status 5 matches whatever the due time is, while
// 1 and 2 match once it has passed. The outer parentheses keep the OR together when whereClause()
// joins it with other conditions.
QString RecordStore::overdueCondition()
{
    return QStringLiteral("(t.status = 5 OR (t.status IN (1, 2) AND t.due_at < ?))");
}

// Adds one condition per word, so a record must contain all the words kept, in any order. The
// query is folded like the stored text: "Ёлкин  12" gives "елкин" and "12". An empty query adds
// nothing.
void RecordStore::addTextSearch(const Kind &kind, const QString &query, Filter *filter)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QStringList words = fold(query).split(spaces, Qt::SkipEmptyParts);
    if (words.size() > kMaxSearchWords) words = words.mid(0, kMaxSearchWords);
    for (const QString &word : std::as_const(words)) {
        const QString pattern = likePattern(word);
        // A word may be found in the record or in its client's name, so one word can match the
        // vehicle and the next its owner. The pattern is bound twice, once for each placeholder.
        if (kind.hasClient) {
            filter->add(QStringLiteral("(t.search_text LIKE ? ESCAPE '\\'"
                                       " OR cl.name_key LIKE ? ESCAPE '\\')"),
                {pattern, pattern});
        } else {
            filter->add(QStringLiteral("t.search_text LIKE ? ESCAPE '\\'"), {pattern});
        }
    }
}

// Adds the planner's own conditions and sets |orderBy| once all parameters are accepted. On a bad
// parameter the filter may already hold some conditions, so the caller must not go on using it.
Outcome RecordStore::plannerFilter(
    const QueryParams &params, Filter *filter, QString *orderBy) const
{
    const QDateTime now = m_clock.now();
    const QDateTime dayStart(m_clock.today(), QTime(0, 0));
    const QString nowText = ServiceClock::format(now);

    const QString period = params.value(QStringLiteral("period_filter")).trimmed();
    // The range includes its start and excludes its end, so a task due at midnight belongs to the
    // day that begins then and adjoining periods don't overlap.
    const auto between = [filter](const QDateTime &from, const QDateTime &to) {
        filter->add(QStringLiteral("t.due_at >= ? AND t.due_at < ?"),
            {ServiceClock::format(from), ServiceClock::format(to)});
    };
    if (period.isEmpty() || period == QLatin1String("all")) {
        // no restriction
    } else if (period == QLatin1String("today")) {
        between(dayStart, dayStart.addDays(1));
    } else if (period == QLatin1String("tomorrow")) {
        between(dayStart.addDays(1), dayStart.addDays(2));
    } else if (period == QLatin1String("week")) {
        // Seven days counted from today, not a calendar week: on 2025-03-14 it ends just before
        // 2025-03-21 00:00.
        between(dayStart, dayStart.addDays(7));
    } else if (period == QLatin1String("month")) {
        // Runs to the same day of next month. Qt falls back to the last valid day, so from
        // 2025-01-31 the excluded end is 2025-02-28 00:00.
        between(dayStart, dayStart.addMonths(1));
    } else if (period == QLatin1String("overdue")) {
        filter->add(overdueCondition(), {nowText});
    } else {
        return badParameter(QStringLiteral("period_filter"));
    }

    // A status filter selects what the task's chip shows: an open task whose
    // time has passed counts as overdue ("5"), not as new or in progress.
    const QString status = params.value(QStringLiteral("status")).trimmed();
    if (status.isEmpty()) {
        // no restriction
    } else if (status == QLatin1String("1") || status == QLatin1String("2")) {
        // The mirror of overdueCondition(): a task due exactly now is still open here, because the
        // other side uses a strict "<". Change both comparisons together, or a task could show up
        // under two statuses or none.
        filter->add(QStringLiteral("t.status = ? AND t.due_at >= ?"), {status.toInt(), nowText});
    } else if (status == QLatin1String("3") || status == QLatin1String("4")) {
        filter->add(QStringLiteral("t.status = ?"), {status.toInt()});
    } else if (status == QLatin1String("5")) {
        filter->add(overdueCondition(), {nowText});
    } else {
        return badParameter(QStringLiteral("status"));
    }

    const QString priority = params.value(QStringLiteral("priority")).trimmed();
    if (priority == QLatin1String("important"))
        filter->add(QStringLiteral("t.prime = 1"));
    else if (priority == QLatin1String("regular"))
        filter->add(QStringLiteral("t.prime <> 1"));
    else if (!priority.isEmpty())
        return badParameter(QStringLiteral("priority"));

    // Without parameters the latest due time comes first. The id follows in the same direction to
    // fix the order of ties: "priority" with "asc" gives "t.prime ASC, t.id ASC".
    QString sort = params.value(QStringLiteral("sort")).trimmed();
    if (sort.isEmpty()) sort = QStringLiteral("date");
    QString direction = params.value(QStringLiteral("direction")).trimmed().toLower();
    if (direction.isEmpty()) direction = QStringLiteral("desc");
    const auto column = plannerSortColumns().constFind(sort);
    if (column == plannerSortColumns().constEnd()) return badParameter(QStringLiteral("sort"));
    const auto order = sortDirections().constFind(direction);
    if (order == sortDirections().constEnd()) return badParameter(QStringLiteral("direction"));
    *orderBy = column.value() + QLatin1Char(' ') + order.value() + QStringLiteral(", t.id ")
        + order.value();
    return Outcome::ok(QJsonValue());
}

// Answers in two shapes: a plain array of all matches, or, when "paged" is "1" or "true", an
// object with one page and its totals. Without paging, "page" and "limit" are neither used nor
// checked.
Outcome RecordStore::list(const Kind &kind, const UserRecord &user, const QueryParams &params)
{
    const QString pagedText = params.value(QStringLiteral("paged")).trimmed().toLower();
    const bool paged = pagedText == QLatin1String("1") || pagedText == QLatin1String("true");

    int page = 1;
    int limit = kDefaultLimit;
    if (paged) {
        const QString pageText = params.value(QStringLiteral("page")).trimmed();
        if (!pageText.isEmpty()) {
            bool ok = false;
            page = pageText.toInt(&ok);
            // toInt() also reports failure for a number too large for int, so such a page is
            // rejected here.
            if (!ok || page < 1) return badParameter(QStringLiteral("page"));
        }
        const QString limitText = params.value(QStringLiteral("limit")).trimmed();
        if (!limitText.isEmpty()) {
            bool ok = false;
            limit = limitText.toInt(&ok);
            if (!ok) return badParameter(QStringLiteral("limit"));
            // A limit out of range is adjusted, not rejected: 0 becomes 1. Keeping it positive
            // matters because select() takes a negative limit as "no paging".
            limit = std::clamp(limit, 1, kMaxLimit);
        }
    }

    Filter filter;
    addTextSearch(kind, params.value(QStringLiteral("q")), &filter);

    const QString clientText = params.value(QStringLiteral("client_id")).trimmed();
    // Kinds without a client ignore the parameter, even when it isn't a number.
    if (kind.hasClient && !clientText.isEmpty()) {
        bool ok = false;
        const qint64 clientId = clientText.toLongLong(&ok);
        if (!ok || clientId < 1) return badParameter(QStringLiteral("client_id"));
        filter.add(QStringLiteral("t.client_id = ?"), {clientId});
    }

    QString orderBy = kNewestFirst;
    if (&kind == &planner()) {
        Outcome checked = plannerFilter(params, &filter, &orderBy);
        if (!checked.isOk()) return checked;
    }

    if (!paged) {
        const std::optional<QJsonArray> items = select(kind, user, filter, orderBy);
        return items ? Outcome::ok(*items) : Outcome::storageError();
    }

    const std::optional<qint64> total = count(kind, user, filter);
    if (!total) return Outcome::storageError();
    // Multiplied in 64 bits, since a large page times the limit can exceed int. With page 3, limit
    // 10 and 25 matches the offset is 20, 5 items come back, and 20 + 5 < 25 is false, so has_more
    // is false.
    const qint64 offset = qint64(page - 1) * limit;
    // Starts as an empty array, so a page past the end succeeds with no items and skips the query.
    // An empty optional after this point means that select() failed.
    std::optional<QJsonArray> items = QJsonArray();
    if (offset < *total)
        items = select(kind, user, filter, orderBy, limit, static_cast<int>(offset));
    if (!items) return Outcome::storageError();
    return Outcome::ok(QJsonObject{
        {QStringLiteral("items"), *items},
        {QStringLiteral("total"), *total},
        {QStringLiteral("has_more"), offset + items->size() < *total},
        {QStringLiteral("page"), page},
        {QStringLiteral("limit"), limit},
    });
}

// A negative |limit| returns all matches. Values are bound as user id, filter values, limit,
// offset. The outer query joins the client whenever the kind has one, because selectColumns()
// reads cl.name.
std::optional<QJsonArray> RecordStore::select(const Kind &kind, const UserRecord &user,
    const Filter &filter, const QString &orderBy, int limit, int offset)
{
    QString sql = selectColumns(kind) + fromClause(kind, kind.hasClient);
    QVariantList binds = {user.id};
    binds << filter.binds;
    if (limit < 0) {
        sql += whereClause(filter) + QStringLiteral(" ORDER BY ") + orderBy;
    } else {
        // Page over the ids first: the skipped rows then cost an index step
        // each instead of a full row with its client.
        sql += QStringLiteral(" WHERE t.id IN (SELECT t.id")
            + fromClause(kind, joinsClient(kind, filter)) + whereClause(filter)
            + QStringLiteral(" ORDER BY ") + orderBy
            + QStringLiteral(" LIMIT ? OFFSET ?) ORDER BY ") + orderBy;
        binds << limit << offset;
    }

    QSqlQuery query(m_database.connection());
    // Rows are read once from first to last, so Qt need not keep the earlier ones.
    query.setForwardOnly(true);
    if (!run(query, sql, binds)) return std::nullopt;
    QJsonArray items;
    while (query.next())
        items.append(rowToJson(kind, query, user));
    return items;
}

// Uses the same conditions as the page query, so the total and the pages agree on what matches. No
// value means a failed query, while no matches gives 0.
std::optional<qint64> RecordStore::count(
    const Kind &kind, const UserRecord &user, const Filter &filter)
{
    const QString sql = QStringLiteral("SELECT COUNT(*)")
        + fromClause(kind, joinsClient(kind, filter)) + whereClause(filter);
    QVariantList binds = {user.id};
    binds << filter.binds;

    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    if (!run(query, sql, binds) || !query.next()) return std::nullopt;
    return query.value(0).toLongLong();
}

// Has three results: no value when the query failed, an empty object when the user has no such
// record, otherwise the record. A found record can't be mistaken for a missing one, as rowToJson()
// puts at least the id in it.
std::optional<QJsonObject> RecordStore::fetch(const Kind &kind, const UserRecord &user, qint64 id)
{
    Filter filter;
    filter.add(QStringLiteral("t.id = ?"), {id});
    const std::optional<QJsonArray> rows = select(kind, user, filter, kNewestFirst, 1);
    if (!rows) return std::nullopt;
    return rows->isEmpty() ? QJsonObject() : rows->first().toObject();
}

Outcome RecordStore::get(const Kind &kind, const UserRecord &user, qint64 id)
{
    const std::optional<QJsonObject> record = fetch(kind, user, id);
    if (!record) return Outcome::storageError();
    if (record->isEmpty()) return Outcome::notFound();
    return Outcome::ok(*record);
}

// The return value says whether the query ran; the answer is in |belongs|, which is left untouched
// on failure. Callers need both to tell a storage error from a wrong client.
bool RecordStore::clientBelongsTo(qint64 clientId, qint64 userId, bool *belongs)
{
    QSqlQuery query(m_database.connection());
    if (!run(query, QStringLiteral("SELECT 1 FROM clients WHERE id = ? AND user_id = ?"),
            {clientId, userId}))
        return false;
    *belongs = query.next();
    return true;
}

// Lists four columns that don't come from the schema's fields, then the fields in list order.
// bindInsert() binds by position, so the two must change together.
QString RecordStore::insertStatement(const Kind &kind)
{
    QStringList columns = {QStringLiteral("user_id"), QStringLiteral("created"),
        QStringLiteral("search_text"), QStringLiteral("name_key")};
    for (const Field &field : kind.fields)
        columns << field.column;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO ") + kind.table + QStringLiteral(" (")
        + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
        + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Binds to a query already prepared from insertStatement() and leaves running it to the caller.
// The search text and sort key are computed from |values|, so these must be final by now.
void RecordStore::bindInsert(
    QSqlQuery &query, const Kind &kind, qint64 userId, const Values &values, const QString &created)
{
    int position = 0;
    query.bindValue(position++, userId);
    query.bindValue(position++, created);
    query.bindValue(position++, searchText(kind, values));
    query.bindValue(position++, nameKey(kind, values));
    for (const Field &field : kind.fields)
        query.bindValue(position++, storable(field, values.value(field.key)));
}

// The body is laid over the defaults and the complete record is validated before the database is
// touched. The client's owner is checked inside the transaction that inserts the record.
Outcome RecordStore::create(const Kind &kind, const UserRecord &user, const QJsonObject &body)
{
    Values values = defaults(kind);
    QString error;
    if (!applyBody(kind, body, &values, &error) || !validate(kind, values, &error))
        return Outcome::invalid(error);

    if (&kind == &contracts() && !body.contains(QStringLiteral("amount_percent"))) {
        // Income from the payment and the commission, unless the body
        // speaks of it (an empty value there means "no income").
        const QVariant amount = values.value(QStringLiteral("amount"));
        const QVariant percent = values.value(QStringLiteral("percent"));
        // Amount times percent is the income in hundredths, so rounding that product and dividing
        // by 100 keeps two decimals: 12345 at 12.5 gives 154312.5, rounded to 154313, hence
        // 1543.13. If either value is empty, the income keeps its default.
        if (!amount.isNull() && !percent.isNull()) {
            values.insert(QStringLiteral("amount_percent"),
                std::round(amount.toDouble() * percent.toDouble()) / 100.0);
        }
    }

    Transaction transaction(m_database.connection());
    if (!transaction.isActive()) return Outcome::storageError();

    const QVariant clientId = values.value(QStringLiteral("client_id"));
    // An empty client passes this check; whether the kind requires one is left to validate().
    if (kind.hasClient && !clientId.isNull()) {
        bool belongs = false;
        if (!clientBelongsTo(clientId.toLongLong(), user.id, &belongs))
            return Outcome::storageError();
        if (!belongs) return Outcome::invalid(QStringLiteral("Клиент не найден"));
    }

    QSqlQuery query(m_database.connection());
    if (!query.prepare(insertStatement(kind))) return Outcome::storageError();
    bindInsert(query, kind, user.id, values, ServiceClock::format(m_clock.now()));
    if (!query.exec()) return Outcome::storageError();
    const qint64 id = query.lastInsertId().toLongLong();
    if (!transaction.commit()) return Outcome::storageError();

    // Reading the record back gives the response the same form as get(), with the client and
    // dictionary names that |values| lacks.
    const std::optional<QJsonObject> record = fetch(kind, user, id);
    if (!record || record->isEmpty()) return Outcome::storageError();
    return Outcome::ok(*record, 201);
}

// No value means a failed query; an empty hash means the user has no such record. A found record
// gets an entry for each field, NULL ones included, so update() can use isEmpty() as its "not
// found" test.
std::optional<Values> RecordStore::loadValues(const Kind &kind, qint64 userId, qint64 id)
{
    QStringList columns;
    for (const Field &field : kind.fields)
        columns << field.column;
    QSqlQuery query(m_database.connection());
    if (!run(query,
            QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                + QStringLiteral(" FROM ") + kind.table
                + QStringLiteral(" WHERE id = ? AND user_id = ?"),
            {id, userId}))
        return std::nullopt;
    Values values;
    if (!query.next()) return values;
    int column = 0;
    for (const Field &field : kind.fields)
        values.insert(field.key, query.value(column++));
    return values;
}

// The body is merged into the stored values, so a partial body leaves the other fields alone while
// validate() still sees a complete record. Unlike create(), it doesn't compute "amount_percent"
// from the payment and commission.
Outcome RecordStore::update(
    const Kind &kind, const UserRecord &user, qint64 id, const QJsonObject &body)
{
    Transaction transaction(m_database.connection());
    if (!transaction.isActive()) return Outcome::storageError();

    const std::optional<Values> stored = loadValues(kind, user.id, id);
    if (!stored) return Outcome::storageError();
    if (stored->isEmpty()) return Outcome::notFound();

    Values values = *stored;
    QString error;
    if (!applyBody(kind, body, &values, &error) || !validate(kind, values, &error))
        return Outcome::invalid(error);

    const QVariant clientId = values.value(QStringLiteral("client_id"));
    // Ownership is checked when the client changes. A stored empty client converts to 0, so
    // setting a client for the first time also counts as a change.
    if (kind.hasClient && !clientId.isNull()
        && clientId.toLongLong() != stored->value(QStringLiteral("client_id")).toLongLong()) {
        bool belongs = false;
        if (!clientBelongsTo(clientId.toLongLong(), user.id, &belongs))
            return Outcome::storageError();
        if (!belongs) return Outcome::invalid(QStringLiteral("Клиент не найден"));
    }

    // Both derived columns are rebuilt from the merged record, since a changed field may feed
    // either of them. Each assignment with a placeholder needs its value added to |binds| in the
    // same order.
    QStringList assignments = {QStringLiteral("search_text = ?"), QStringLiteral("name_key = ?")};
    QVariantList binds = {searchText(kind, values), nameKey(kind, values)};
    for (const Field &field : kind.fields) {
        assignments << field.column + QStringLiteral(" = ?");
        binds << storable(field, values.value(field.key));
    }
    if (&kind == &planner()) {
        // A task moved to another time reminds again, even if its pop-up was
        // hidden before.
        const QStringList timing = {QStringLiteral("date"), QStringLiteral("reminder_at"),
            QStringLiteral("repeat_reminder_at")};
        for (const QString &key : timing) {
            // Compared as text, so NULL and an empty string count as equal. The loop stops at the
            // first difference, because the column may be assigned just once; its literal 0 needs
            // no bound value.
            if (values.value(key).toString() != stored->value(key).toString()) {
                assignments << QStringLiteral("popup_hidden = 0");
                break;
            }
        }
    }
    // These fill the two placeholders of the WHERE clause, so they must come after the values of
    // all the assignments.
    binds << id << user.id;

    QSqlQuery query(m_database.connection());
    if (!run(query,
            QStringLiteral("UPDATE ") + kind.table + QStringLiteral(" SET ")
                + assignments.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE id = ? AND user_id = ?"),
            binds))
        return Outcome::storageError();
    if (!transaction.commit()) return Outcome::storageError();

    const std::optional<QJsonObject> record = fetch(kind, user, id);
    if (!record || record->isEmpty()) return Outcome::storageError();
    return Outcome::ok(*record);
}

Outcome RecordStore::remove(const Kind &kind, const UserRecord &user, qint64 id)
{
    // Deleting a client also deletes its vehicles and contracts; its tasks and
    // messages stay without a client (see the schema's foreign keys).
    Transaction transaction(m_database.connection());
    if (!transaction.isActive()) return Outcome::storageError();
    QSqlQuery query(m_database.connection());
    if (!run(query,
            QStringLiteral("DELETE FROM ") + kind.table
                + QStringLiteral(" WHERE id = ? AND user_id = ?"),
            {id, user.id}))
        return Outcome::storageError();
    // No deleted row means that the id is unknown or belongs to another account, and the caller
    // gets the same answer for both. Nothing was changed, so there is nothing to commit.
    if (query.numRowsAffected() < 1) return Outcome::notFound();
    if (!transaction.commit()) return Outcome::storageError();
    return Outcome::ok(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("deleted"), true}});
}

} // namespace demo
