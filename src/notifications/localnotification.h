#pragma once

#include <QString>

// What one desktop notification says and which record it leads to.
struct LocalNotification {
    qint64 id = 0; // ours; showing another with the same id replaces it
    QString title{};
    QString body{};
    QString payload{}; // given to the click handler; empty for none
};
