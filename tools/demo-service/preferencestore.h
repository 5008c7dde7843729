#pragma once

#include "outcome.h"

#include <QJsonObject>

namespace demo {

class Database;
class ServiceClock;

// Per-account notification preferences. Until the account saves them once,
// reads answer the defaults with "_configured": false, so that a client can
// tell "never chosen" from "chosen to be the defaults".
class PreferenceStore
{
public:
    PreferenceStore(Database &database, const ServiceClock &clock);

    static QJsonObject defaults();

    Outcome get(qint64 userId);
    // Validates the given keys, merges them into the stored (or default)
    // preferences and stores the result.
    Outcome patch(qint64 userId, const QJsonObject &body);

private:
    std::optional<QJsonObject> stored(qint64 userId, bool *found);

    Database &m_database;
    const ServiceClock &m_clock;
};

} // namespace demo
