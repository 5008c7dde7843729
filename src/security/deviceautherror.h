#pragma once

#include <QString>

#include <exception>

// The platform could not verify the user at all, as opposed to a verification that the user
// cancelled or failed. The kind tells the cases the user can act on apart.
class DeviceAuthError : public std::exception
{
public:
    enum class Kind {
        NoHardware, // no suitable verification mechanism exists on this device
        NotEnrolled, // the mechanism exists, but nothing is set up for this user
        Other,
    };

    DeviceAuthError(Kind kind, QString detail)
        : m_kind(kind)
        , m_detail(std::move(detail))
        , m_what(m_detail.toUtf8())
    { }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // What the platform said, for the log; never shown to the user as is.
    [[nodiscard]] QString detail() const { return m_detail; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_detail;
    QByteArray m_what;
};
