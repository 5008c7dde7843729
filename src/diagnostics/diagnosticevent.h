#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One finished request as the request log keeps it. Never holds a query, a body, an answer or
// a token: only what is safe to copy into a support message.
struct DiagnosticEvent {
    QDateTime time; // local time when the request ended
    QString method; // "GET", "POST", "PATCH" or "DELETE"
    QString path; // below the base address, without the query
    qint64 durationMs = 0;
    std::optional<int> statusCode; // none for "network-error"
    QString result; // "ok", "network-error", "invalid-json" or "http-error"

    // One line of the diagnostics text: time, method, path, status or "-", duration, result.
    [[nodiscard]] QString format() const;

    // Local time as 2026-12-15T09:05:03.042, without a zone.
    [[nodiscard]] static QString formatTime(const QDateTime &time);

    friend bool operator==(const DiagnosticEvent &, const DiagnosticEvent &) = default;
};
