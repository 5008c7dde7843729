#pragma once

#include <QDateTime>

namespace demo {

// The service's notion of "now". Normally the wall clock; a fixed moment can
// be set (TEZO_DEMO_NOW) so that demo data and date filters are reproducible.
// All record dates are local wall-clock times.
class ServiceClock
{
public:
    void setFixedNow(const QDateTime &moment) { m_fixed = moment; }
    bool isFixed() const { return m_fixed.isValid(); }

    QDateTime now() const
    {
        const QDateTime moment = m_fixed.isValid() ? m_fixed : QDateTime::currentDateTime();
        // Whole seconds: every stored date has second precision.
        return moment.addMSecs(-moment.time().msec());
    }
    QDate today() const { return now().date(); }

    // Text form of every stored date-time: "2025-03-14 09:05:00".
    static QString format(const QDateTime &moment)
    {
        return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    static QString format(const QDate &day) { return format(QDateTime(day, QTime(0, 0))); }

private:
    QDateTime m_fixed;
};

} // namespace demo
