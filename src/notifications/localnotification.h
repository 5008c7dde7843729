#pragma once

#include "notificationkey.h"

#include <QString>

// What one desktop notification says and which record it leads to.
struct LocalNotification {
    NotificationKey key{}; // showing another with the same key replaces it; no other does
    qint64 id
        = 0; // its number (NotificationPlanning's ids), for logs; different keys may share one
    QString title{};
    QString body{};
    QString payload{}; // given to the click handler; empty for none
};
