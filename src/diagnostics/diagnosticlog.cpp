/*
 * Keeps recent requests in one process-wide list and turns them into plain text for support. add()
 * appends finished events and trims the front, format() writes one event as a line, and
 * exportText() puts those lines, oldest first, under a header of build and service facts.
 */
#include "diagnosticlog.h"

#include "tezoconfig.h"

#include <QStringList>

DiagnosticLog &DiagnosticLog::instance()
{
    static DiagnosticLog log;
    return log;
}

void DiagnosticLog::add(DiagnosticEvent event)
{
    m_events.append(std::move(event));
    // The front of the list holds the oldest events: with 100 kept, the next one makes 101 and the
    // first is removed.
    if (m_events.size() > MaxEvents) {
        m_events.remove(0, m_events.size() - MaxEvents);
    }
}

QString DiagnosticEvent::formatTime(const QDateTime &time)
{
    // QDateTime keeps milliseconds only, so the three further digits of microseconds, written
    // only when they are not all zero, never appear.
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QString DiagnosticEvent::format() const
{
    // A GET of clients answered 200 after 42 ms ends in "GET clients 200 42ms ok"; without a
    // status, "-" keeps the later parts in their places.
    return QStringLiteral("%1 %2 %3 %4 %5ms %6")
        .arg(formatTime(time), method, path,
            statusCode ? QString::number(*statusCode) : QStringLiteral("-"))
        .arg(durationMs)
        .arg(result);
}

QString DiagnosticLog::exportText(const QString &apiBaseUrl, const QDateTime &generated) const
{
    QStringList lines{
        QStringLiteral("TEZO CRM diagnostics"),
        QStringLiteral("Version: " TEZO_VERSION_STRING),
        QStringLiteral("Platform: " TEZO_PLATFORM_WORD),
        QStringLiteral("API: ") + apiBaseUrl,
        QStringLiteral("Generated: ") + DiagnosticEvent::formatTime(generated),
        QStringLiteral("SMS: disabled"),
        QString(),
        QStringLiteral("Recent requests (parameters and payloads are never recorded):"),
    };
    if (m_events.isEmpty()) {
        lines.append(QStringLiteral("No requests recorded"));
    }
    for (const DiagnosticEvent &event : m_events) {
        lines.append(event.format());
    }
    return lines.join(QLatin1Char('\n'));
}
