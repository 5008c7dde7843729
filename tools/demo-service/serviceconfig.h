#pragma once

#include "accounts.h"
#include "demobook.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace demo {

// Runtime settings of the demo service, read from the environment:
//   TEZO_DEMO_PORT      TCP port on 127.0.0.1 (default 8765; 0 picks a free one)
//   TEZO_DEMO_DB        SQLite file (default: per-user data directory)
//   TEZO_DEMO_EMAIL     e-mail of the seeded demo account
//   TEZO_DEMO_PASSWORD  password of the seeded demo account
//   TEZO_DEMO_BOOK      size of the demo account's book: "standard" (default,
//                       300 clients) or "large" (2,000 clients); used when the
//                       book is first seeded
//   TEZO_DEMO_NOW       a fixed "now" for the service, e.g. 2025-03-14T12:00:00
//                       (local time); the wall clock when unset
struct ServiceConfig {
    static constexpr quint16 kDefaultPort = 8765;

    quint16 port = kDefaultPort;
    QString databasePath;
    DemoAccount demoAccount;
    // True when the demo password came from the environment; such a value is
    // treated as a secret and not echoed to the console.
    bool demoPasswordFromEnvironment = false;
    DemoBook::Size book = DemoBook::Size::Standard;
    QDateTime fixedNow; // invalid: the wall clock

    static std::optional<ServiceConfig> fromEnvironment(
        const QProcessEnvironment &environment, QString *errorMessage);
    static QString defaultDatabasePath();
    static DemoAccount defaultDemoAccount();
};

} // namespace demo
