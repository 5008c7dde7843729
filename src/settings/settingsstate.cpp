/*
 * Backs the settings page. load() gathers the preferences and the profile, while each preference
 * control goes through requestChange() to change(), which shows the choice first and then stores,
 * sends and applies it. The two can overlap, and m_changes tells load() whether the user has
 * chosen something meanwhile. Slots start their coroutines detached, so these guard the page and
 * the services with QPointers across awaits. Autostart, the app lock and the test notification
 * take separate paths that report failures as page messages.
 */
#include "settingsstate.h"

#include "apiexception.h"
#include "detached.h"
#include "diagnosticlog.h"
#include "json.h"
#include "notificationservice.h"
#include "tezoapi.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "tezo.settings")

struct Choice {
    int value;
    const char16_t *text;
};

// The values are minutes before the due time, so 1440 is 24 times 60. The order is the display
// order, and leadTimeIndex() returns positions in it.
constexpr Choice LeadTimes[] = {{0, u"В срок"}, {5, u"За 5 минут"}, {15, u"За 15 минут"},
    {30, u"За 30 минут"}, {60, u"За 1 час"}, {1440, u"За сутки"}};

// Renewal reminder options by their service ids, from the earliest reminder to the latest.
constexpr Choice Renewals[] = {{10, u"За 4 недели"}, {11, u"За 3 недели"}, {9, u"За 2 недели"},
    {8, u"За 1 неделю"}, {6, u"За 5 дней"}, {4, u"За 3 дня"}, {2, u"За 1 день"}};

QVariantMap choice(int value, const QString &text)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

// The array is taken by reference so that its length N is deduced and the loop covers it exactly.
template<std::size_t N> QVariantList choiceList(const Choice (&choices)[N])
{
    QVariantList list;
    for (const Choice &entry : choices) {
        list.append(choice(entry.value, QString::fromUtf16(entry.text)));
    }
    return list;
}

} // namespace

SettingsState::SettingsState(TezoApi *api, NotificationService *notifications,
    AppLockController *appLock, QString administratorEmail, QObject *parent)
    : PageState(parent)
    , m_api(api)
    , m_notifications(notifications)
    , m_appLock(appLock)
    , m_administratorEmail(administratorEmail.trimmed().toLower())
{
    // The page counts as loading from its creation, before start() is called.
    setLoading(true);
}

QString SettingsState::profileName() const
{
    const QString name = Json::displayText(m_profile.value(QStringLiteral("name")));
    return name.isEmpty() ? QStringLiteral("Пользователь") : name;
}

QString SettingsState::profileEmail() const
{
    return Json::displayText(m_profile.value(QStringLiteral("email")));
}

QString SettingsState::profilePhone() const
{
    return Json::displayText(m_profile.value(QStringLiteral("phone")));
}

bool SettingsState::administrator() const
{
    const QString email = profileEmail().toLower();
    // Without the empty check, a missing profile would match an administrator address that was
    // left empty.
    return !email.isEmpty() && email == m_administratorEmail;
}

QString SettingsState::serviceAddress() const
{
    return m_api ? m_api->baseUrl().toString() : QString();
}

// A lead time of 15 gives index 2, while 45 is not offered and gives -1.
int SettingsState::leadTimeIndex() const
{
    for (std::size_t i = 0; i < std::size(LeadTimes); ++i) {
        if (LeadTimes[i].value == m_preferences.remindMinutesBefore()) return int(i);
    }
    return -1;
}

QVariantList SettingsState::leadTimeOptions()
{
    return choiceList(LeadTimes);
}

QVariantList SettingsState::renewalOptions()
{
    return choiceList(Renewals);
}

QVariantList SettingsState::hourOptions()
{
    QVariantList hours;
    for (int hour = 0; hour < 24; ++hour) {
        // The number is padded to two digits in base 10: hour 7 gives the value 7 with the text
        // 07:00.
        hours.append(choice(hour, QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'))));
    }
    return hours;
}

void SettingsState::start()
{
    startDetached(load(), "Loading the settings");
}

QCoro::Task<> SettingsState::load()
{
    const quint64 loadNumber = beginLoad();
    // Remembered before the first await, to be compared once the answers are in.
    const quint64 changes = m_changes;
    QPointer self(this);
    NotificationPreferences preferences;
    QVariantMap profile;
    try {
        if (m_notifications) preferences = co_await m_notifications->loadPreferences();
        if (!self) co_return;
        // This inner handler keeps a refused profile request from skipping the reconciliation
        // below, which the outer handlers would do.
        try {
            if (m_api) profile = co_await m_api->profile();
        } catch (const ApiException &error) {
            // The page goes on without a profile.
            qCInfo(lcSettings).noquote() << "No profile for the settings:" << error.message();
        }
        if (!self) co_return;
        if (m_notifications && m_api) {
            // The reconciled preferences replace those read from the store. If this throws, the
            // stored ones remain in the variable and are shown.
            preferences = co_await m_notifications->reconcilePreferences(m_api);
        }
    } catch (const OperationCancelled &) {
        co_return;
    } catch (const std::exception &error) {
        // The store could not be read or written: what was read so far is shown.
        qCWarning(lcSettings).noquote() << "Settings read only in part:" << error.what();
    }
    // A load that a later one has overtaken must not publish its older answers.
    if (!self || !isCurrent(loadNumber)) co_return;
    // A choice made while the page loaded stays shown: it is the newer one.
    if (changes == m_changes) m_preferences = preferences;
    m_profile = profile;
    Q_EMIT preferencesChanged();
    Q_EMIT profileChanged();
    endLoad(loadNumber);
}

QCoro::Task<> SettingsState::change(NotificationPreferences preferences)
{
    // Raised before the first await, so that a load already under way sees it and does not
    // overwrite the choice.
    ++m_changes;
    m_preferences = preferences;
    Q_EMIT preferencesChanged();
    // The change is the agent's whether or not the page is still shown when a step ends: it is
    // stored, sent and applied to the end.
    QPointer self(this);
    // Copied into the coroutine frame because the members vanish with the page, while the
    // remaining steps must still run. Each copy turns null if its service is destroyed.
    QPointer<NotificationService> notifications = m_notifications;
    QPointer<TezoApi> api = m_api;
    // Without the notification service the choice is only shown: it is neither stored nor sent.
    if (!notifications) co_return;
    try {
        co_await notifications->savePreferences(preferences);
    } catch (const std::exception &error) {
        qCWarning(lcSettings).noquote() << "Notification preferences not stored:" << error.what();
        // A failed save is reported, but the choice is still sent and applied.
        if (self) self->showMessage(QStringLiteral("Не удалось сохранить настройки на устройстве"));
    }
    if (api) {
        try {
            co_await api->saveNotificationPreferences(preferences.toVariantMap());
        } catch (const ApiException &error) {
            qCInfo(lcSettings).noquote()
                << "Notification preferences not sent to the service:" << error.message();
        }
    }
    // The service may have been destroyed during the awaits above, so it is checked again.
    if (!notifications) co_return;
    // With the main switch on and only the planner off, renewals still need scheduling. Everything
    // is withdrawn only when the main switch or both kinds are off.
    if (!preferences.enabled()
        || (!preferences.plannerEnabled() && !preferences.renewalEnabled())) {
        co_await notifications->cancelAll();
        co_return;
    }
    if (api) co_await notifications->synchronizeFromService(api);
}

void SettingsState::requestChange(const NotificationPreferences::Changes &changes)
{
    // The changes are laid over the preferences shown now. A QCoro task runs at once up to its
    // first suspension, so m_preferences is already updated on return and a second quick change
    // builds on the first.
    startDetached(change(m_preferences.copyWith(changes)), "Changing the notification settings");
}

void SettingsState::setNotificationsEnabled(bool on)
{
    // Switching off needs no permission, and without the service there is nobody to ask.
    if (!on || !m_notifications) {
        requestChange({.enabled = on});
        return;
    }
    // The lambda takes the page as a parameter and captures nothing: parameters are kept in the
    // coroutine frame, whereas captures would die with the temporary lambda at the first
    // suspension. The result of the permission request is not used, so the preference is switched
    // on once the request ends without an exception.
    startDetached(
        [](QPointer<SettingsState> self) -> QCoro::Task<> {
            co_await self->m_notifications->requestPermission();
            if (self) self->requestChange({.enabled = true});
        }(this),
        "Turning notifications on");
}

void SettingsState::setPlannerEnabled(bool on)
{
    requestChange({.plannerEnabled = on});
}

void SettingsState::setRenewalEnabled(bool on)
{
    requestChange({.renewalEnabled = on});
}

void SettingsState::setSoundEnabled(bool on)
{
    requestChange({.soundEnabled = on});
}

void SettingsState::setQuietHoursEnabled(bool on)
{
    requestChange({.quietHoursEnabled = on});
}

void SettingsState::setQuietStartHour(int hour)
{
    requestChange({.quietStartHour = hour});
}

void SettingsState::setQuietEndHour(int hour)
{
    requestChange({.quietEndHour = hour});
}

void SettingsState::setRemindMinutesBefore(int minutes)
{
    requestChange({.remindMinutesBefore = minutes});
}

// With 9 and 2 chosen, toggling 9 leaves 2; toggling 2 then keeps it, as the last one. A new id is
// appended, so the list follows the order of choosing and not the display order.
void SettingsState::toggleRenewalOption(int optionId)
{
    QList<int> ids = m_preferences.renewalReminderIds();
    if (!ids.contains(optionId)) {
        ids.append(optionId);
    } else if (ids.size() > 1) {
        ids.removeAll(optionId);
    }
    // Runs even when the last option was kept, so the unchanged list is stored and sent again.
    requestChange({.renewalReminderIds = ids});
}

void SettingsState::changeAppLock(bool on)
{
    if (!m_appLock) return;
    startDetached(
        [](QPointer<SettingsState> self, QPointer<AppLockController> lock,
            bool value) -> QCoro::Task<> {
            const bool done = co_await lock->setEnabled(value);
            if (!self || !lock) co_return;
            // A refusal without an error text stays silent; the page shows a message only when the
            // lock gives one.
            if (!done && !lock->error().isEmpty()) self->showMessage(lock->error());
        }(this, m_appLock, on),
        "Changing the app lock");
}

QString SettingsState::closingNote() const
{
    return m_backgroundMode ? m_backgroundMode->closingNote() : QString();
}

void SettingsState::setBackgroundMode(BackgroundMode *mode)
{
    // The old object must stop signalling this page. This also prevents a double connection when
    // the same object is set twice.
    if (m_backgroundMode) disconnect(m_backgroundMode, nullptr, this, nullptr);
    m_backgroundMode = mode;
    if (mode) {
        connect(mode, &BackgroundMode::availableChanged, this, &SettingsState::closingNoteChanged);
    }
    // The note comes from another object now, or is empty after null, so views must read it again.
    Q_EMIT closingNoteChanged();
}

void SettingsState::setAutostartEntry(AutostartEntry entry)
{
    m_autostart = std::move(entry);
    Q_EMIT startsAtLoginChanged();
}

void SettingsState::changeStartsAtLogin(bool on)
{
    const QString failure = m_autostart.setEnabled(on);
    if (!failure.isEmpty()) {
        // Only the path goes to the log; the reason is shown to the user.
        qCWarning(lcSettings) << "Autostart entry" << m_autostart.path() << "not changed";
        showMessage(failure);
    }
    // Sent after a failure too: the view then reads startsAtLogin again from the file, and the
    // switch returns to the real state.
    Q_EMIT startsAtLoginChanged();
}

void SettingsState::test()
{
    if (!m_notifications) return;
    startDetached(
        [](QPointer<SettingsState> self,
            QPointer<NotificationService> notifications) -> QCoro::Task<> {
            // The notification is shown even if the page closes meanwhile; only the message about
            // it needs the page.
            const bool shown = co_await notifications->showTest();
            if (!self) co_return;
            self->showMessage(shown ? QStringLiteral("Тестовое уведомление отправлено")
                                    : QStringLiteral("Рабочий стол не показал уведомление: "
                                                     "служба уведомлений недоступна"));
        }(this, m_notifications),
        "Showing the test notification");
}

void SettingsState::copyDiagnostics()
{
    // The address is empty when the service client is gone, and the log is still copied.
    QGuiApplication::clipboard()->setText(DiagnosticLog::instance().exportText(serviceAddress()));
    showMessage(QStringLiteral("Диагностика скопирована без персональных данных"));
}
