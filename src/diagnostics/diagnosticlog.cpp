#include "diagnosticlog.h"

DiagnosticLog &DiagnosticLog::instance()
{
    static DiagnosticLog log;
    return log;
}

void DiagnosticLog::add(DiagnosticEvent event)
{
    m_events.append(std::move(event));
    if (m_events.size() > MaxEvents) {
        m_events.remove(0, m_events.size() - MaxEvents);
    }
}
