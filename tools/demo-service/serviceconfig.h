#pragma once

#include "accounts.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// Runtime settings of the demo service, read from the environment:
//   TEZO_DEMO_PORT      TCP port on 127.0.0.1 (default 8765; 0 picks a free one)
//   TEZO_DEMO_DB        SQLite file (default: per-user data directory)
//   TEZO_DEMO_EMAIL     e-mail of the seeded demo account
//   TEZO_DEMO_PASSWORD  password of the seeded demo account
struct ServiceConfig
{
    static constexpr quint16 kDefaultPort = 8765;

    quint16 port = kDefaultPort;
    QString databasePath;
    DemoAccount demoAccount;
    // True when the demo password came from the environment; such a value is
    // treated as a secret and not echoed to the console.
    bool demoPasswordFromEnvironment = false;

    static std::optional<ServiceConfig> fromEnvironment(const QProcessEnvironment &environment,
                                                        QString *errorMessage);
    static QString defaultDatabasePath();
    static DemoAccount defaultDemoAccount();
};
