#pragma once

#include "clock.h"
#include "notificationpreferences.h"
#include "notifier.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QTimeZone>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

class SecureStore;
class TezoApi;

// Turns the service's planner reminders and contract renewal dates into desktop notifications,
// following the user's notification preferences, and tells which record the user opened by
// clicking a notification. One instance serves the process (instance()); tests make their own
// with a recording notifier, a memory store and a fixed clock.
class NotificationService : public QObject
{
    Q_OBJECT

    // The planner task or contract id of the last clicked notification; null when none or
    // after the observer handled it and set it back to null. Announced only on change.
    Q_PROPERTY(QVariant openedPlannerId READ openedPlannerIdValue WRITE setOpenedPlannerIdValue
            NOTIFY openedPlannerIdChanged)
    Q_PROPERTY(QVariant openedContractId READ openedContractIdValue WRITE setOpenedContractIdValue
            NOTIFY openedContractIdChanged)

public:
    // Used when the host's time zone cannot be told or is unknown.
    static inline const QByteArray FallbackZoneId = QByteArrayLiteral("Asia/Yekaterinburg");

    // hostZoneId: the zone to use in place of the host's (tests); asked of the system when
    // empty.
    NotificationService(std::unique_ptr<Notifier> notifier, std::unique_ptr<SecureStore> storage,
        Clock clock = systemClock(), std::optional<QByteArray> hostZoneId = std::nullopt,
        QObject *parent = nullptr);
    ~NotificationService() override;

    // The process-wide service, made on first use with the platform's notifier and the
    // platform's secure store, and owned by the application object.
    [[nodiscard]] static NotificationService *instance();
    // Makes instance() give this service (not owned), e.g. one built on test doubles; null
    // forgets it.
    static void setInstance(NotificationService *service);

    // Desktop notifications through the session bus on Linux and other free desktops, tray
    // messages elsewhere.
    [[nodiscard]] static std::unique_ptr<Notifier> createPlatformNotifier();
    // How the application introduces itself to the notification facility.
    [[nodiscard]] static NotifierIdentity identity();
    // The zone with this id, or the fallback zone when the id is empty or unknown.
    [[nodiscard]] static QTimeZone resolveZone(const QByteArray &hostZoneId);

    [[nodiscard]] bool isInitialized() const { return m_initialized; }
    // The zone scheduled moments are expressed in; valid once initialised.
    [[nodiscard]] QTimeZone timeZone() const { return m_zone; }
    [[nodiscard]] Notifier *notifier() const { return m_notifier.get(); }

    // Sets the time zone, initialises the notifier and takes over the click that started the
    // process, if any. Only the first call does anything.
    QCoro::Task<> initialize();
    // Replaces every scheduled notification with those the records call for now: at most the
    // 60 earliest, nothing when notifications are off. Reads the stored preferences anew.
    QCoro::Task<> synchronize(QVariantList plannerReminders, QVariantList contractRenewals);
    // New planner tasks kept on the device, not on the service yet: reminded like the service's
    // (under ids of their own, from KeptTaskIdBase up). Planned at once with the service's
    // reminders and renewals last given to synchronize(), and with every later synchronisation.
    QCoro::Task<> setKeptTasks(QVariantList tasks);
    static constexpr qint64 KeptTaskIdBase = qint64(1) << 50;
    // Withdraws every notification of the application, shown or pending.
    QCoro::Task<> cancelAll();
    // On sign-out, before the credentials go: cancels everything, removes the stored
    // preferences and forgets the opened record.
    QCoro::Task<> clearForLogout();
    // Shows the test notification whatever the preferences; false when the platform did not
    // take it.
    QCoro::Task<bool> showTest();
    // Initialises the service; there is nothing to ask the user on the desktop, so always true.
    QCoro::Task<bool> requestPermission();

    // The stored preferences; the defaults when nothing is stored or it cannot be read.
    QCoro::Task<NotificationPreferences> loadPreferences();
    // Stores the user's choice; a failing store throws SecureStoreError. A settling with the
    // service that is still waiting when this is called is dropped.
    QCoro::Task<> savePreferences(NotificationPreferences preferences);
    // Settles the stored preferences with the service's copy and gives the one in force: the
    // service's when it has ever stored a choice (it is then stored here too), otherwise the
    // local one, which is then sent to the service. When the service cannot be reached the
    // local preferences stay in force.
    QCoro::Task<NotificationPreferences> reconcilePreferences(TezoApi *api);
    // Fetches the planner reminders and the contract renewals at once and hands both to
    // synchronize(). When either request fails with ApiException nothing changes.
    QCoro::Task<> synchronizeFromService(TezoApi *api);

    // A click on one of the program's notifications: "contract:<id>" or "planner:<id>" sets the
    // record to open; anything else is ignored. The notifier's clicks come here, and so do those
    // the desktop delivers by activating the application, also when it started the program for
    // one, at any time (a value set before the root exists is what the home screen opens first).
    void openNotification(const QString &payload);

    [[nodiscard]] std::optional<qint64> openedPlannerId() const { return m_openedPlannerId; }
    [[nodiscard]] std::optional<qint64> openedContractId() const { return m_openedContractId; }
    void setOpenedPlannerId(std::optional<qint64> id);
    void setOpenedContractId(std::optional<qint64> id);

    [[nodiscard]] QVariant openedPlannerIdValue() const;
    [[nodiscard]] QVariant openedContractIdValue() const;
    void setOpenedPlannerIdValue(const QVariant &id);
    void setOpenedContractIdValue(const QVariant &id);

Q_SIGNALS:
    void openedPlannerIdChanged();
    void openedContractIdChanged();
    // An initialize() that others waited for has ended, whether it succeeded or not.
    void initializationEnded();

private:
    QCoro::Task<> storePreferences(NotificationPreferences preferences);

    std::unique_ptr<Notifier> m_notifier;
    std::unique_ptr<SecureStore> m_storage;
    Clock m_clock;
    std::optional<QByteArray> m_hostZoneId;
    QTimeZone m_zone;
    bool m_initialized = false;
    bool m_initializing = false;
    std::optional<qint64> m_openedPlannerId;
    std::optional<qint64> m_openedContractId;
    quint64 m_session = 0; // raised by each sign-out; work begun before it stops
    // What synchronize() was given last, and the kept tasks planned with it.
    QVariantList m_plannerReminders;
    QVariantList m_contractRenewals;
    QVariantList m_keptTasks;
    quint64 m_choices = 0; // raised by each choice the user saves
};
