#pragma once

#include "diagnosticevent.h"

#include <QList>

// The in-memory log of the last requests of this process, oldest first. Nothing is persisted.
class DiagnosticLog
{
public:
    static constexpr qsizetype MaxEvents = 100;

    static DiagnosticLog &instance();

    void add(DiagnosticEvent event);
    void clear() { m_events.clear(); }
    [[nodiscard]] const QList<DiagnosticEvent> &events() const { return m_events; }

    // The text that support asks for: build and service facts, then one line per request.
    // Never holds parameters, bodies, answers or tokens, because the log never holds them.
    [[nodiscard]] QString exportText(
        const QString &apiBaseUrl, const QDateTime &generated = QDateTime::currentDateTime()) const;

private:
    QList<DiagnosticEvent> m_events;
};
