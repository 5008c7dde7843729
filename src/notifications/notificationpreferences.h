#pragma once

#include "json.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <optional>

// The user's choice of which local notifications are scheduled and when. An immutable value:
// every change makes a new record (copyWith). The same JSON form is kept in the secure store
// and on the service; reading it never fails, odd values fall back field by field.
class NotificationPreferences
{
public:
    // Fields to replace in copyWith; a field left empty keeps the current value.
    struct Changes {
        std::optional<bool> enabled{};
        std::optional<bool> plannerEnabled{};
        std::optional<bool> renewalEnabled{};
        std::optional<bool> soundEnabled{};
        std::optional<bool> quietHoursEnabled{};
        std::optional<int> quietStartHour{};
        std::optional<int> quietEndHour{};
        std::optional<int> remindMinutesBefore{};
        std::optional<QList<int>> renewalReminderIds{};
    };

    // The secure-store key holding the JSON text of toJson().
    static inline const QString StorageKey = QStringLiteral("notification_preferences");

    // The default record: everything on except quiet hours (22 to 8), 15 minutes of lead time,
    // renewal reminders 28, 14, 7 and 1 days before the end.
    NotificationPreferences() = default;

    [[nodiscard]] static NotificationPreferences fromJson(const QVariantMap &map);
    // The nine keys in their fixed order; the renewal ids sorted ascending.
    [[nodiscard]] JsonFields toJson() const;
    // toJson() as compact JSON text, for the secure store.
    [[nodiscard]] QByteArray toJsonText() const;
    // toJson() as a map, for the service client.
    [[nodiscard]] QVariantMap toVariantMap() const;

    [[nodiscard]] NotificationPreferences copyWith(const Changes &changes) const;

    [[nodiscard]] bool enabled() const { return m_enabled; }
    [[nodiscard]] bool plannerEnabled() const { return m_plannerEnabled; }
    [[nodiscard]] bool renewalEnabled() const { return m_renewalEnabled; }
    [[nodiscard]] bool soundEnabled() const { return m_soundEnabled; }
    [[nodiscard]] bool quietHoursEnabled() const { return m_quietHoursEnabled; }
    [[nodiscard]] int quietStartHour() const { return m_quietStartHour; }
    [[nodiscard]] int quietEndHour() const { return m_quietEndHour; }
    [[nodiscard]] int remindMinutesBefore() const { return m_remindMinutesBefore; }
    // The chosen renewal option ids, without duplicates, in the order they were chosen.
    [[nodiscard]] const QList<int> &renewalReminderIds() const { return m_renewalReminderIds; }

    // The renewal option ids the service knows, in order of their day counts: 2, 4, 6, 8, 9,
    // 11, 10.
    [[nodiscard]] static QList<int> renewalOptionIds();
    // Days before a contract's end for a renewal option id; nothing for an unknown id.
    [[nodiscard]] static std::optional<int> renewalOptionDays(int optionId);

    // Equal when every field is; the renewal ids compare as a set.
    friend bool operator==(const NotificationPreferences &a, const NotificationPreferences &b);

private:
    bool m_enabled = true;
    bool m_plannerEnabled = true;
    bool m_renewalEnabled = true;
    bool m_soundEnabled = true;
    bool m_quietHoursEnabled = false;
    int m_quietStartHour = 22;
    int m_quietEndHour = 8;
    int m_remindMinutesBefore = 15;
    QList<int> m_renewalReminderIds{10, 9, 8, 2};
};
