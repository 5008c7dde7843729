#pragma once

#include <QString>

#include <exception>

// The platform's secret store itself failed (unreachable, locked, refused). Distinct from
// "no such entry", which reads as an empty optional.
class SecureStoreError : public std::exception
{
public:
    explicit SecureStoreError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    { }

    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
