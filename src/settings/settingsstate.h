#pragma once

#include "applockcontroller.h"
#include "autostartentry.h"
#include "backgroundmode.h"
#include "notificationpreferences.h"
#include "pagestate.h"

#include <QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>
#include <QVariantMap>

class NotificationService;
class TezoApi;

// The settings section: the signed-in user's profile, the app-lock switch, every notification
// preference and, for the administrator, the diagnostics. A preference change takes effect at
// once: the choice is shown, stored here, sent to the service, and the local notifications are
// rescheduled from the service's lists (or all withdrawn when nothing is to be shown). Failures
// of the service are not shown: the local choice holds, and the notifications stay as last
// scheduled.
class SettingsState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen for its settings section")

    Q_PROPERTY(AppLockController *appLock READ appLock CONSTANT)
    // "Пользователь" when the profile has no name or could not be read.
    Q_PROPERTY(QString profileName READ profileName NOTIFY profileChanged)
    Q_PROPERTY(QString profileEmail READ profileEmail NOTIFY profileChanged)
    Q_PROPERTY(QString profilePhone READ profilePhone NOTIFY profileChanged)
    // The profile is the administrator account's: the diagnostics section shows.
    Q_PROPERTY(bool administrator READ administrator NOTIFY profileChanged)
    Q_PROPERTY(QString serviceAddress READ serviceAddress CONSTANT)
    // The autostart entry is there: the program starts hidden when the user logs in.
    Q_PROPERTY(bool startsAtLogin READ startsAtLogin NOTIFY startsAtLoginChanged)
    // What closing the window does; empty until the application says.
    Q_PROPERTY(QString closingNote READ closingNote NOTIFY closingNoteChanged)

    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool plannerEnabled READ plannerEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool renewalEnabled READ renewalEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool soundEnabled READ soundEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool quietHoursEnabled READ quietHoursEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(int quietStartHour READ quietStartHour NOTIFY preferencesChanged)
    Q_PROPERTY(int quietEndHour READ quietEndHour NOTIFY preferencesChanged)
    // The index of the lead time among leadTimeOptions; -1 when the value is none of them.
    Q_PROPERTY(int leadTimeIndex READ leadTimeIndex NOTIFY preferencesChanged)
    Q_PROPERTY(QList<int> renewalReminderIds READ renewalReminderIds NOTIFY preferencesChanged)
    // {value, text} entries of the drop-downs and chips, in display order.
    Q_PROPERTY(QVariantList leadTimeOptions READ leadTimeOptions CONSTANT)
    Q_PROPERTY(QVariantList renewalOptions READ renewalOptions CONSTANT)
    Q_PROPERTY(QVariantList hourOptions READ hourOptions CONSTANT)

public:
    // The administrator address compares with the profile's e-mail, in any case and spacing.
    // None of the inputs is owned; they must outlive this object.
    SettingsState(TezoApi *api, NotificationService *notifications, AppLockController *appLock,
        QString administratorEmail, QObject *parent = nullptr);

    [[nodiscard]] AppLockController *appLock() const { return m_appLock; }
    [[nodiscard]] QString profileName() const;
    [[nodiscard]] QString profileEmail() const;
    [[nodiscard]] QString profilePhone() const;
    [[nodiscard]] bool administrator() const;
    [[nodiscard]] QString serviceAddress() const;
    [[nodiscard]] bool startsAtLogin() const { return m_autostart.enabled(); }
    [[nodiscard]] QString closingNote() const;

    // Whether the program runs on with its window closed (not owned).
    void setBackgroundMode(BackgroundMode *mode);
    // The autostart entry the switch writes; this program's in the user's folder by default.
    void setAutostartEntry(AutostartEntry entry);

    [[nodiscard]] const NotificationPreferences &preferences() const { return m_preferences; }
    [[nodiscard]] bool notificationsEnabled() const { return m_preferences.enabled(); }
    [[nodiscard]] bool plannerEnabled() const { return m_preferences.plannerEnabled(); }
    [[nodiscard]] bool renewalEnabled() const { return m_preferences.renewalEnabled(); }
    [[nodiscard]] bool soundEnabled() const { return m_preferences.soundEnabled(); }
    [[nodiscard]] bool quietHoursEnabled() const { return m_preferences.quietHoursEnabled(); }
    [[nodiscard]] int quietStartHour() const { return m_preferences.quietStartHour(); }
    [[nodiscard]] int quietEndHour() const { return m_preferences.quietEndHour(); }
    [[nodiscard]] int leadTimeIndex() const;
    [[nodiscard]] QList<int> renewalReminderIds() const
    {
        return m_preferences.renewalReminderIds();
    }
    [[nodiscard]] static QVariantList leadTimeOptions();
    [[nodiscard]] static QVariantList renewalOptions();
    [[nodiscard]] static QVariantList hourOptions();

    // Reads the local preferences and the profile, then settles the preferences with the
    // service; the home screen calls it once when it makes the page.
    Q_INVOKABLE void start();
    QCoro::Task<> load();

    // The controls. Turning notifications on first asks the platform for permission.
    Q_INVOKABLE void setNotificationsEnabled(bool on);
    Q_INVOKABLE void setPlannerEnabled(bool on);
    Q_INVOKABLE void setRenewalEnabled(bool on);
    Q_INVOKABLE void setSoundEnabled(bool on);
    Q_INVOKABLE void setQuietHoursEnabled(bool on);
    Q_INVOKABLE void setQuietStartHour(int hour);
    Q_INVOKABLE void setQuietEndHour(int hour);
    Q_INVOKABLE void setRemindMinutesBefore(int minutes);
    // A renewal chip: chosen, or cleared unless it is the last one chosen.
    Q_INVOKABLE void toggleRenewalOption(int optionId);

    // Shows the preferences, stores them, sends them to the service and reschedules.
    QCoro::Task<> change(NotificationPreferences preferences);
    Q_INVOKABLE void changeAppLock(bool on);
    // Writes or removes the autostart entry; a failure is shown and the switch stays.
    Q_INVOKABLE void changeStartsAtLogin(bool on);
    Q_INVOKABLE void test();
    Q_INVOKABLE void copyDiagnostics();

Q_SIGNALS:
    void profileChanged();
    void preferencesChanged();
    void startsAtLoginChanged();
    void closingNoteChanged();

private:
    void requestChange(const NotificationPreferences::Changes &changes);

    QPointer<TezoApi> m_api;
    QPointer<NotificationService> m_notifications;
    QPointer<AppLockController> m_appLock;
    QPointer<BackgroundMode> m_backgroundMode;
    AutostartEntry m_autostart = AutostartEntry::forThisProgram();
    QString m_administratorEmail;
    NotificationPreferences m_preferences;
    QVariantMap m_profile;
    quint64 m_changes = 0; // raised by each change the user makes
};
