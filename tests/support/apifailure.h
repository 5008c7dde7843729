#pragma once

#include "apiexception.h"
#include "securestoreerror.h"
#include "taskrunner.h"

#include <QString>

// "message (status)" of the ApiException a task ended with, "-" standing for no status; empty
// when the task succeeded. Other outcomes are named so a failing comparison says what happened.
template<typename T> QString failureOf(const TaskOutcome<T> &outcome)
{
    if (!outcome.finished) {
        return QStringLiteral("still running");
    }
    if (const auto error = outcome.template errorAs<ApiException>()) {
        const QString status
            = error->statusCode() ? QString::number(*error->statusCode()) : QStringLiteral("-");
        return QStringLiteral("%1 (%2)").arg(error->message(), status);
    }
    if (const auto error = outcome.template errorAs<SecureStoreError>()) {
        return QStringLiteral("store error: ") + error->message();
    }
    return outcome.error ? QStringLiteral("unexpected exception") : QString();
}

// The text failureOf gives for an ApiException with this message and status (-1: none).
inline QString apiFailure(const QString &message, int status = -1)
{
    return QStringLiteral("%1 (%2)").arg(
        message, status < 0 ? QStringLiteral("-") : QString::number(status));
}
