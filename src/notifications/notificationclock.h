#pragma once

#include <QDateTime>

#include <functional>

// The current moment. Injected wherever schedules are computed so that tests set the time.
using NotificationClock = std::function<QDateTime()>;

[[nodiscard]] inline NotificationClock systemNotificationClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}
