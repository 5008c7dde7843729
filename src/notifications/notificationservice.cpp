/*
 * Brings planner reminders and contract renewals to the notifier and remembers which planner task
 * or contract a clicked notification asked to open. Work with the notifier starts with initialize,
 * which also picks the time zone for planning; synchronize then loads the preferences, cancels
 * what is pending and schedules a fresh plan. The preferences live in the secure store and can be
 * settled with the service. The coroutines can outlast this object or the user's session, so
 * before using members after a wait they check a QPointer and, where it matters, the session
 * counter.
 */
#include "notificationservice.h"

#include "apiexception.h"
#include "json.h"
#include "keychainsecurestore.h"
#include "notificationlogging.h"
#include "notificationplanning.h"
#include "securestore.h"
#include "tezoapi.h"
#include "traynotifier.h"

#ifdef TEZO_FREEDESKTOP_NOTIFICATIONS
#include "freedesktopnotifier.h"
#endif

#include <QCoreApplication>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

Q_LOGGING_CATEGORY(lcNotifications, "tezo.notifications")

namespace {

QPointer<NotificationService> s_instance;

std::optional<qint64> idFromValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return Json::wholeNumber(value);
}

// Nothing becomes a null variant rather than an invalid one, which QML sees as null instead of
// undefined; idFromValue reads it back as nothing.
QVariant valueFromId(std::optional<qint64> id)
{
    return id ? QVariant::fromValue(*id) : QVariant::fromValue(nullptr);
}

} // namespace

NotificationService::NotificationService(std::unique_ptr<Notifier> notifier,
    std::unique_ptr<SecureStore> storage, Clock clock, std::optional<QByteArray> hostZoneId,
    QObject *parent)
    : QObject(parent)
    , m_notifier(std::move(notifier))
    , m_storage(std::move(storage))
    , m_clock(std::move(clock))
    , m_hostZoneId(std::move(hostZoneId))
{ }

NotificationService::~NotificationService() = default;

// The application object becomes the parent and deletes the service, so the first call belongs
// after its creation.
NotificationService *NotificationService::instance()
{
    if (!s_instance) {
        s_instance = new NotificationService(createPlatformNotifier(),
            std::make_unique<KeychainSecureStore>(), systemClock(), std::nullopt,
            QCoreApplication::instance());
    }
    return s_instance;
}

void NotificationService::setInstance(NotificationService *service)
{
    s_instance = service;
}

std::unique_ptr<Notifier> NotificationService::createPlatformNotifier()
{
#ifdef TEZO_FREEDESKTOP_NOTIFICATIONS
    return std::make_unique<FreedesktopNotifier>();
#else
    return std::make_unique<TrayNotifier>();
#endif
}

NotifierIdentity NotificationService::identity()
{
    return {
        .appName = QStringLiteral("TEZO CRM"),
        .appUserModelId = QStringLiteral("Ru.TezoCrm.App"),
        .guid = QUuid(QStringLiteral("{6f1c2a7e-3b5d-4e8a-9c2f-71d04b8e5a39}")),
        .iconPath = QString(),
    };
}

// Tries the host's zone, then the fallback zone, then a fixed offset, so planning gets a valid
// zone even for an unknown id.
QTimeZone NotificationService::resolveZone(const QByteArray &hostZoneId)
{
    if (!hostZoneId.isEmpty()) {
        QTimeZone host(hostZoneId);
        if (host.isValid()) {
            return host;
        }
    }
    QTimeZone fallback(FallbackZoneId);
    if (fallback.isValid()) {
        return fallback;
    }
    // No zone database at all: the fallback zone's offset, which has had no daylight saving
    // time since 2014.
    return QTimeZone(5 * 3600);
}

QCoro::Task<> NotificationService::initialize()
{
    if (m_initialized) {
        co_return;
    }
    if (m_initializing) {
        co_await qCoro(this, &NotificationService::initializationEnded);
        co_return;
    }
    m_initializing = true;
    m_zone = resolveZone(m_hostZoneId ? *m_hostZoneId : QTimeZone::systemTimeZoneId());

    QPointer self(this);
    std::exception_ptr failure;
    try {
        // The handler may be called long after this method has ended, so it holds the guarded
        // pointer: a click after the service is gone does nothing.
        Notifier::ClickHandler onClick = [self](const QString &payload) {
            if (self) {
                self->openNotification(payload);
            }
        };
        co_await m_notifier->initialize(identity(), std::move(onClick));
        if (self) {
            const std::optional<QString> launch = co_await m_notifier->launchPayload();
            if (self && launch && !launch->isEmpty()) {
                openNotification(*launch);
            }
        }
    } catch (...) {
        // Held back until the flags are reset and the waiting callers are woken; thrown from here,
        // it would leave m_initializing set and later calls waiting.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Both flags are set before the signal, since waiting callers resume on it. After a failure
    // m_initialized stays false, so a later call tries again.
    m_initializing = false;
    m_initialized = !failure;
    Q_EMIT initializationEnded();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> NotificationService::setKeptTasks(QVariantList tasks)
{
    m_keptTasks.clear();
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        QVariantMap task = Json::asMap(tasks.at(i));
        // Replaces any id the task came with by one made from its position: the third task gets
        // KeptTaskIdBase + 2.
        task.insert(QStringLiteral("id"), KeptTaskIdBase + i);
        m_keptTasks.append(task);
    }
    co_await synchronize(m_plannerReminders, m_contractRenewals);
}

QCoro::Task<> NotificationService::synchronize(
    QVariantList plannerReminders, QVariantList contractRenewals)
{
    // Remembered before the kept tasks are appended; the other way round, each setKeptTasks would
    // pass the earlier kept tasks in again and they would pile up.
    m_plannerReminders = plannerReminders;
    m_contractRenewals = contractRenewals;
    plannerReminders += m_keptTasks;
    QPointer self(this);
    // A sign-out on the way ends this: the reminders are the user's who left.
    const quint64 session = m_session;
    const auto current = [&] { return self && m_session == session; };
    co_await initialize();
    if (!current()) {
        co_return;
    }
    const NotificationPreferences preferences = co_await loadPreferences();
    if (!current()) {
        co_return;
    }
    // Comes before the enabled check, so switching notifications off also removes those already
    // pending.
    co_await m_notifier->cancelAll();
    if (!current() || !preferences.enabled()) {
        co_return;
    }
    const QList<NotificationCandidate> candidates = NotificationPlanning::plan(
        plannerReminders, contractRenewals, preferences, currentDateTime(m_clock), m_zone);
    for (const NotificationCandidate &candidate : candidates) {
        LocalNotification notification{
            candidate.key, candidate.id, candidate.title, candidate.body, candidate.payload};
        co_await m_notifier->schedule(std::move(notification), candidate.scheduled);
        if (!current()) {
            co_return;
        }
    }
}

QCoro::Task<> NotificationService::cancelAll()
{
    QPointer self(this);
    co_await initialize();
    if (!self) {
        co_return;
    }
    co_await m_notifier->cancelAll();
}

QCoro::Task<> NotificationService::clearForLogout()
{
    // Raised before the first wait, so that a synchronize or a settling already under way sees on
    // resuming that the session has ended.
    ++m_session;
    // Emptied before the wait as well, so that a setKeptTasks call in the meantime plans none of
    // the leaving user's reminders.
    m_plannerReminders.clear();
    m_contractRenewals.clear();
    m_keptTasks.clear();
    QPointer self(this);
    co_await cancelAll();
    if (!self) {
        co_return;
    }
    co_await m_storage->remove(NotificationPreferences::StorageKey);
    if (!self) {
        co_return;
    }
    setOpenedPlannerId(std::nullopt);
    setOpenedContractId(std::nullopt);
}

// Goes ahead whatever the preferences say, since they aren't loaded here. Gives false when the
// service is deleted while waiting for permission, otherwise the notifier's answer.
QCoro::Task<bool> NotificationService::showTest()
{
    QPointer self(this);
    co_await requestPermission();
    if (!self) {
        co_return false;
    }
    LocalNotification test{NotificationKey{NotificationKey::Kind::Test},
        NotificationPlanning::TestNotificationId, QStringLiteral("TEZO CRM"),
        QStringLiteral("Системные уведомления работают."), QString()};
    co_return co_await m_notifier->showNow(std::move(test));
}

// True means that initialization succeeded; a failure comes out as an exception, not as false.
QCoro::Task<bool> NotificationService::requestPermission()
{
    co_await initialize();
    co_return true;
}

// A read error, a missing entry, malformed JSON and JSON that isn't an object all give the
// defaults, so callers need no fallback of their own.
QCoro::Task<NotificationPreferences> NotificationService::loadPreferences()
{
    std::optional<QString> text;
    try {
        text = co_await m_storage->read(NotificationPreferences::StorageKey);
    } catch (const std::exception &error) {
        qCWarning(lcNotifications).noquote()
            << "Notification preferences cannot be read, using the defaults:"
            << QString::fromUtf8(error.what());
        text.reset();
    }
    if (!text) {
        co_return NotificationPreferences();
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        co_return NotificationPreferences();
    }
    co_return NotificationPreferences::fromJson(document.object().toVariantMap());
}

QCoro::Task<> NotificationService::savePreferences(NotificationPreferences preferences)
{
    ++m_choices; // a settling with the service that began before this leaves it alone
    co_await storePreferences(std::move(preferences));
}

// Writes without counting a choice, so reconcilePreferences can store the service's copy without
// it passing for the user's.
QCoro::Task<> NotificationService::storePreferences(NotificationPreferences preferences)
{
    co_await m_storage->write(
        NotificationPreferences::StorageKey, QString::fromUtf8(preferences.toJsonText()));
}

QCoro::Task<> NotificationService::synchronizeFromService(TezoApi *api)
{
    QPointer self(this);
    QPointer<TezoApi> client(api);
    const quint64 session = m_session;
    const quint64 generation = api->sessionGeneration();
    auto reminders = api->plannerReminders();
    auto renewals = api->contractRenewals();
    QVariantList plannerReminders;
    QVariantList contractRenewals;
    bool complete = true;
    try {
        plannerReminders = co_await reminders;
    } catch (const ApiException &) {
        // One missing half is enough to stop: synchronize cancels everything first, so planning
        // from partial data would lose the other half's notifications.
        complete = false;
    }
    try {
        contractRenewals = co_await renewals;
    } catch (const ApiException &) {
        complete = false;
    }
    // Answers for a session that has ended since (signed out, or another user signed in)
    // schedule nothing.
    if (!self || !complete || !client || m_session != session
        || client->sessionGeneration() != generation) {
        co_return;
    }
    co_await synchronize(plannerReminders, contractRenewals);
}

// Settles the two copies and returns the one in effect: the service's if it is marked as
// configured, otherwise the local one, which is then sent. When overtaken, it reads the store
// again, as the copy loaded at the start may be stale.
QCoro::Task<NotificationPreferences> NotificationService::reconcilePreferences(TezoApi *api)
{
    QPointer self(this);
    QPointer<TezoApi> client(api);
    const quint64 session = m_session;
    const quint64 choices = m_choices;
    const quint64 generation = api->sessionGeneration();
    // The user's latest choice wins, and a session that has ended is not written for: a
    // settling overtaken by either changes nothing here or on the service.
    const auto overtaken = [&] {
        // The order matters: self is tested before members are read, and client before it is asked
        // for its generation.
        return !self || !client || m_session != session || m_choices != choices
            || client->sessionGeneration() != generation;
    };
    const NotificationPreferences local = co_await loadPreferences();
    if (!self) {
        co_return local;
    }
    if (overtaken()) {
        co_return co_await loadPreferences();
    }
    QVariantMap remote;
    bool reached = true;
    try {
        remote = co_await api->notificationPreferences();
    } catch (const ApiException &error) {
        qCInfo(lcNotifications).noquote()
            << "Notification preferences not settled with the service:" << error.message();
        reached = false;
    }
    if (!self) {
        co_return local;
    }
    if (overtaken()) {
        co_return co_await loadPreferences();
    }
    if (!reached) {
        co_return local;
    }
    const QVariant configured = remote.value(QStringLiteral("_configured"));
    // Only a real boolean true counts; with the text "true" or a missing key the local copy is
    // sent instead.
    if (configured.typeId() == QMetaType::Bool && configured.toBool()) {
        const NotificationPreferences fromService = NotificationPreferences::fromJson(remote);
        co_await storePreferences(fromService);
        co_return fromService;
    }
    try {
        co_await api->saveNotificationPreferences(local.toVariantMap());
    } catch (const ApiException &error) {
        qCInfo(lcNotifications).noquote()
            << "Notification preferences not sent to the service:" << error.message();
    }
    co_return local;
}

void NotificationService::setOpenedPlannerId(std::optional<qint64> id)
{
    // Opening the id that is already set emits nothing, so a listener hears of a second click only
    // if the id was reset in between.
    if (m_openedPlannerId != id) {
        m_openedPlannerId = id;
        Q_EMIT openedPlannerIdChanged();
    }
}

void NotificationService::setOpenedContractId(std::optional<qint64> id)
{
    if (m_openedContractId != id) {
        m_openedContractId = id;
        Q_EMIT openedContractIdChanged();
    }
}

QVariant NotificationService::openedPlannerIdValue() const
{
    return valueFromId(m_openedPlannerId);
}

QVariant NotificationService::openedContractIdValue() const
{
    return valueFromId(m_openedContractId);
}

void NotificationService::setOpenedPlannerIdValue(const QVariant &id)
{
    setOpenedPlannerId(idFromValue(id));
}

void NotificationService::setOpenedContractIdValue(const QVariant &id)
{
    setOpenedContractId(idFromValue(id));
}

// Expects a kind and a number: "planner:42" sets the opened planner id to 42, "contract:7" the
// contract id to 7. With a known kind but an unreadable number, as in "planner:x", that id is
// reset to nothing; other shapes and kinds change nothing.
void NotificationService::openNotification(const QString &payload)
{
    const QStringList parts = payload.split(u':');
    if (parts.size() != 2) {
        return;
    }
    bool ok = false;
    const qint64 number = parts.at(1).toLongLong(&ok);
    const std::optional<qint64> id = ok ? std::optional(number) : std::nullopt;
    if (parts.at(0) == QLatin1String("planner")) {
        setOpenedPlannerId(id);
    } else if (parts.at(0) == QLatin1String("contract")) {
        setOpenedContractId(id);
    }
}
