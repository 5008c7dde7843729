#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Where a password-based device verification gets the user's password from. The application
// implements it with its own dialog; tests with a scripted answer.
class PasswordPrompt
{
public:
    virtual ~PasswordPrompt() = default;

    // Asks for the password of the user's account under a heading that names reason. Nothing
    // when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> askPassword(QString reason) = 0;
    // The check of the password given last is over. messages are the system's texts from that
    // check, to be shown as plain text; none when it said nothing.
    virtual void finish(QStringList messages) = 0;
};
