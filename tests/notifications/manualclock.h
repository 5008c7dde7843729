/*
 * Hands out a callable that reads the held moment anew at each call, so later changes are seen;
 * this object must outlive that callable.
 */
#pragma once

#include "notificationclock.h"

// A clock that shows what the test sets.
class ManualClock
{
public:
    explicit ManualClock(QDateTime now)
        : m_now(std::move(now))
    { }

    [[nodiscard]] NotificationClock clock() const
    {
        return [this] { return m_now; };
    }
    [[nodiscard]] const QDateTime &now() const { return m_now; }
    void set(QDateTime now) { m_now = std::move(now); }
    void advanceSecs(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};
