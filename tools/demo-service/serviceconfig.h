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
//   TEZO_DEMO_TOKEN_TTL how long a session token lives, in whole seconds
//                       (default 30 days)
//   TEZO_DEMO_CONTROL_TOKEN  a secret of at least 32 characters that switches on
//                       the fault control (FaultControl); unset: no control at all
struct ServiceConfig {
    static constexpr quint16 kDefaultPort = 8765;
    static constexpr qint64 kDefaultTokenLifetimeSeconds = 30LL * 24 * 60 * 60;
    static constexpr qsizetype kMinControlTokenLength = 32;

    quint16 port = kDefaultPort;
    QString databasePath;
    DemoAccount demoAccount;
    // True when the demo password came from the environment; such a value is
    // treated as a secret and not echoed to the console.
    bool demoPasswordFromEnvironment = false;
    DemoBook::Size book = DemoBook::Size::Standard;
    QDateTime fixedNow; // invalid: the wall clock
    qint64 tokenLifetimeSeconds = kDefaultTokenLifetimeSeconds;
    // Empty: the fault control is off and its path answers 404 like any unknown one.
    QString controlToken;

    static std::optional<ServiceConfig> fromEnvironment(
        const QProcessEnvironment &environment, QString *errorMessage);
    static QString defaultDatabasePath();
    static DemoAccount defaultDemoAccount();
};

} // namespace demo
