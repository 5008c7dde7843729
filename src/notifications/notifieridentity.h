#pragma once

#include <QString>
#include <QUuid>

// How the application introduces itself to the platform's notification facility.
struct NotifierIdentity {
    QString appName{};
    QString appUserModelId{}; // the identity Windows groups notifications by
    QUuid guid{}; // fixed; identifies the application to the notification centre
    QString iconPath{}; // empty: the platform's default
};
