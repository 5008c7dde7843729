#pragma once

#include "notificationkey.h"

#include <QDateTime>
#include <QString>

// One notification planned by a synchronisation: what it says and when to show it.
struct NotificationCandidate {
    QString title{};
    QString body{};
    qint64 id = 0; // its number; different keys may share one
    NotificationKey key{};
    QString payload{}; // "planner:<id>" or "contract:<id>"
    QDateTime scheduled{}; // in the notification time zone
};
