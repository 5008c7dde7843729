#pragma once

#include "notifier.h"

#include <QList>

// A notifier for tests: remembers what it was asked to do and shows nothing. A click on a
// notification is simulated with click().
class RecordingNotifier : public Notifier
{
public:
    struct Scheduled {
        LocalNotification notification;
        QDateTime moment;
    };

    QCoro::Task<> initialize(NotifierIdentity identity, ClickHandler onClick) override;
    QCoro::Task<std::optional<QString>> launchPayload() override;
    QCoro::Task<bool> showNow(LocalNotification notification) override;
    QCoro::Task<> schedule(LocalNotification notification, QDateTime moment) override;
    QCoro::Task<> cancelAll() override;

    // What launchPayload() gives.
    void setLaunchPayload(std::optional<QString> payload) { m_launchPayload = std::move(payload); }
    // What showNow() gives; true unless told otherwise.
    void setShowResult(bool shown) { m_showResult = shown; }
    // Runs the click handler as the platform would when the user clicks a notification.
    void click(const QString &payload) const;

    [[nodiscard]] int initializeCount() const { return m_initializeCount; }
    [[nodiscard]] const NotifierIdentity &identity() const { return m_identity; }
    [[nodiscard]] const QList<LocalNotification> &shown() const { return m_shown; }
    // Everything scheduled since the notifier was made.
    [[nodiscard]] const QList<Scheduled> &scheduled() const { return m_scheduled; }
    // What waits after the last cancelAll(): what was scheduled since, in order, each
    // notification replaced by a later one with the same key, as a platform's notifier does.
    [[nodiscard]] QList<Scheduled> pending() const;
    [[nodiscard]] int cancelCount() const { return m_cancelCount; }

private:
    int m_initializeCount = 0;
    NotifierIdentity m_identity;
    ClickHandler m_onClick;
    std::optional<QString> m_launchPayload;
    bool m_showResult = true;
    QList<LocalNotification> m_shown;
    QList<Scheduled> m_scheduled;
    qsizetype m_pendingFrom = 0;
    int m_cancelCount = 0;
};
