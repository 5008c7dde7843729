#pragma once

#include <QString>

#include <exception>
#include <optional>

// The one error of the service client. The message is already worded in Russian for the user;
// a missing status means the service could not be reached (or the error arose in the client).
class ApiException : public std::exception
{
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
        std::optional<int> retryAfterSeconds = std::nullopt)
        : m_message(std::move(message))
        , m_statusCode(statusCode)
        , m_retryAfterSeconds(retryAfterSeconds)
        , m_what(m_message.toUtf8())
    { }

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] std::optional<int> statusCode() const { return m_statusCode; }
    // For a 429 (too many requests): how long the service asked to wait, from its Retry-After
    // header given in seconds.
    [[nodiscard]] std::optional<int> retryAfterSeconds() const { return m_retryAfterSeconds; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    std::optional<int> m_retryAfterSeconds;
    QByteArray m_what;
};
