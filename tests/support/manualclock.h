#pragma once

#include "clock.h"

#include <QDateTime>

#include <chrono>

// A clock that shows what the test sets. It must outlive the clocks it hands out.
class ManualClock
{
public:
    explicit ManualClock(const QDateTime &now) { set(now); }
    explicit ManualClock(std::chrono::system_clock::time_point now)
        : m_now(now)
    { }

    [[nodiscard]] Clock clock() const
    {
        return [this] { return m_now; };
    }
    // The time shown, as a UTC date and time.
    [[nodiscard]] QDateTime now() const { return toDateTime(m_now); }
    void set(const QDateTime &now)
    {
        m_now = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(now.toMSecsSinceEpoch()));
    }
    void set(std::chrono::system_clock::time_point now) { m_now = now; }
    void advanceSecs(qint64 seconds) { m_now += std::chrono::seconds(seconds); }

private:
    std::chrono::system_clock::time_point m_now;
};
