#pragma once

#include <QDebug>
#include <QHashFunctions>

#include <compare>

// Which notification a local notification is: the record it is about and what for. Showing or
// scheduling a notification replaces the shown or pending one with the same key and never one
// with another key.
struct NotificationKey {
    enum class Kind {
        Test, // the test notification of the settings
        Reminder, // a planner task's reminder
        RepeatReminder, // a planner task's second reminder
        Renewal, // a contract's renewal reminder, one per renewal option
    };

    Kind kind = Kind::Test;
    qint64 recordId = 0; // the planner task or contract; 0 for the test notification
    int option = 0; // renewals: the renewal option id; 0 otherwise

    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads the defaulted comparison
    friend auto operator<=>(const NotificationKey &, const NotificationKey &) = default;
};

inline size_t qHash(const NotificationKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.kind), key.recordId, key.option);
}

// "reminder 7", "repeat 7", "renewal 3/8" (contract 3, option 8) or "test", for logs.
inline QDebug operator<<(QDebug debug, const NotificationKey &key)
{
    const QDebugStateSaver saver(debug);
    debug.nospace().noquote();
    switch (key.kind) {
    case NotificationKey::Kind::Test:
        return debug << "test";
    case NotificationKey::Kind::Reminder:
        return debug << "reminder " << key.recordId;
    case NotificationKey::Kind::RepeatReminder:
        return debug << "repeat " << key.recordId;
    case NotificationKey::Kind::Renewal:
        return debug << "renewal " << key.recordId << '/' << key.option;
    }
    return debug;
}
