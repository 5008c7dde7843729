#pragma once

#include "outcome.h"
#include "recordschema.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QSqlQuery;

namespace demo {

class Database;
class ServiceClock;
struct UserRecord;

// Query-string parameters of a request, decoded.
using QueryParams = QHash<QString, QString>;

// Records of the four kinds, always scoped to one account: a record of
// another account behaves exactly like one that does not exist.
class RecordStore
{
public:
    static constexpr int kDefaultLimit = 50;
    static constexpr int kMaxLimit = 200;

    RecordStore(Database &database, const ServiceClock &clock);

    // GET /v1/<kind>: a plain array, or with "paged" one page
    // {"items", "total", "has_more"}.
    Outcome list(const RecordSchema::Kind &kind, const UserRecord &user, const QueryParams &params);
    Outcome get(const RecordSchema::Kind &kind, const UserRecord &user, qint64 id);
    Outcome create(const RecordSchema::Kind &kind, const UserRecord &user, const QJsonObject &body);
    Outcome update(
        const RecordSchema::Kind &kind, const UserRecord &user, qint64 id, const QJsonObject &body);
    Outcome remove(const RecordSchema::Kind &kind, const UserRecord &user, qint64 id);

    // A filter over one kind's table (alias "t", the record's client "cl").
    // The SQL fragments come from this service's code only; every value from
    // a request goes into |binds|.
    struct Filter {
        QStringList conditions;
        QVariantList binds;

        void add(const QString &condition, const QVariantList &values = {})
        {
            conditions << condition;
            binds << values;
        }
    };

    // Matches every whitespace-separated word of |query| against the record's
    // search text (and its client's name), case-insensitively.
    static void addTextSearch(const RecordSchema::Kind &kind, const QString &query, Filter *filter);

    // Records of |user| matching |filter|, as the API shows them.
    std::optional<QJsonArray> select(const RecordSchema::Kind &kind, const UserRecord &user,
        const Filter &filter, const QString &orderBy, int limit = -1, int offset = 0);
    std::optional<qint64> count(
        const RecordSchema::Kind &kind, const UserRecord &user, const Filter &filter);

    // Prepared insert, shared with the demo-book seeding.
    static QString insertStatement(const RecordSchema::Kind &kind);
    static void bindInsert(QSqlQuery &query, const RecordSchema::Kind &kind, qint64 userId,
        const RecordSchema::Values &values, const QString &created);

    // Condition of a planner task that is overdue at |now|: marked overdue, or
    // new / in progress with its date already past. One bind value: now.
    static QString overdueCondition();

private:
    std::optional<QJsonObject> fetch(
        const RecordSchema::Kind &kind, const UserRecord &user, qint64 id);
    bool clientBelongsTo(qint64 clientId, qint64 userId, bool *belongs);
    std::optional<RecordSchema::Values> loadValues(
        const RecordSchema::Kind &kind, qint64 userId, qint64 id);
    Outcome plannerFilter(const QueryParams &params, Filter *filter, QString *orderBy) const;

    Database &m_database;
    const ServiceClock &m_clock;
};

} // namespace demo
