#pragma once

#include "localnotification.h"
#include "notifieridentity.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <optional>

// The platform's local-notification facility: shows a notification now or at a moment, takes
// back everything it showed or holds, and reports a click on one of its notifications with the
// notification's payload. Every operation runs on the UI thread.
class Notifier
{
public:
    using ClickHandler = std::function<void(const QString &payload)>;

    virtual ~Notifier() = default;

    // Called once before anything else. The click handler runs on the UI thread.
    virtual QCoro::Task<> initialize(NotifierIdentity identity, ClickHandler onClick) = 0;
    // The payload of the notification whose click started this process, if any.
    virtual QCoro::Task<std::optional<QString>> launchPayload() = 0;
    // Shows the notification at once; false when the platform did not take it.
    virtual QCoro::Task<bool> showNow(LocalNotification notification) = 0;
    // Shows the notification at the moment, or at once when the moment has come. Replaces a
    // pending or shown notification with the same key, never one with another key. A platform
    // failure at the moment of showing is logged, not reported.
    virtual QCoro::Task<> schedule(LocalNotification notification, QDateTime moment) = 0;
    // Withdraws every notification of the application, shown or pending.
    virtual QCoro::Task<> cancelAll() = 0;
};
