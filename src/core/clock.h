#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

// The current moment. Every rule that depends on the time (the lock after 30 seconds in the
// background, reminder schedules) takes a Clock, so tests set the time instead of waiting.
using Clock = std::function<std::chrono::system_clock::time_point()>;

[[nodiscard]] inline Clock systemClock()
{
    return [] { return std::chrono::system_clock::now(); };
}

// The moment as a UTC date and time (millisecond precision).
[[nodiscard]] inline QDateTime toDateTime(std::chrono::system_clock::time_point moment)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count(),
        Qt::UTC);
}

// The clock's current moment as a UTC date and time.
[[nodiscard]] inline QDateTime currentDateTime(const Clock &clock)
{
    return toDateTime(clock());
}
