/*
 * Shows, replaces and withdraws notifications through D-Bus calls that wait for their replies as
 * coroutines. Immediate notifications and those whose timer has run out meet in present(), which
 * tries the desktop's store if initialize() found one and otherwise uses the notification server.
 * Successful calls leave ids in the maps, which cancelAll() uses to withdraw what is shown and the
 * signal handlers use to match clicks and closings. Other calls can run during a wait, so code
 * that needs the object afterwards checks a QPointer, and m_generation tells whether a
 * cancellation came in between.
 */
#include "freedesktopnotifier.h"

#include "notificationlogging.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QPointer>

namespace {
const QString DefaultAction = QStringLiteral("default");

// The notification's name among the application's notifications the desktop keeps.
QString keptId(const NotificationKey &key)
{
    // Equal keys give equal ids, so a new notification takes the place of the kept one. The prefix
    // separates a task's two reminders ("reminder-7", "repeat-7"), and the option separates
    // renewals of one contract ("renewal-3-8").
    switch (key.kind) {
    case NotificationKey::Kind::Test:
        return QStringLiteral("test");
    case NotificationKey::Kind::Reminder:
        return QStringLiteral("reminder-%1").arg(key.recordId);
    case NotificationKey::Kind::RepeatReminder:
        return QStringLiteral("repeat-%1").arg(key.recordId);
    case NotificationKey::Kind::Renewal:
        return QStringLiteral("renewal-%1-%2").arg(key.recordId).arg(key.option);
    }
    return {};
}
} // namespace

// The parameter clock has been moved from by the time m_waiting is built, so m_waiting takes
// m_clock, which must stay declared before it. The timer callback drops the task present()
// returns; the coroutine still runs to its end.
FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, Clock clock, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_clock(std::move(clock))
    , m_waiting(
          m_clock, [this](const LocalNotification &notification) { present(notification); }, this)
{ }

FreedesktopNotifier::~FreedesktopNotifier() = default;

QCoro::Task<> FreedesktopNotifier::initialize(NotifierIdentity identity, ClickHandler onClick)
{
    m_identity = std::move(identity);
    m_onClick = std::move(onClick);
    // A repeated call only replaces the identity and the click handler; the subscriptions and the
    // question to the bus below happen once.
    if (m_initialized) {
        co_return;
    }
    m_initialized = true;
    if (!m_bus.isConnected()) {
        qCWarning(lcNotifications) << "No session bus; desktop notifications are unavailable";
        co_return;
    }
    // Slots are found by their text signature, so their argument types must keep matching those of
    // the signals.
    const bool actions = m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"),
        this, SLOT(handleActionInvoked(uint, QString)));
    const bool closings = m_bus.connect(Service, Path, Interface,
        QStringLiteral("NotificationClosed"), this, SLOT(handleNotificationClosed(uint, uint)));
    if (!actions || !closings) {
        qCWarning(lcNotifications)
            << "Cannot follow clicks on notifications:" << m_bus.lastError().message();
    }
    if (QGuiApplication::desktopFileName().isEmpty()) {
        co_return; // the desktop knows applications by their desktop entry
    }
    QPointer self(this);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    call << AppService;
    // Until this answer arrives m_desktopKeeps is false, so a notification shown meanwhile goes to
    // the server. An error or a timeout leaves it that way.
    const QDBusPendingCall pending = m_bus.asyncCall(call, static_cast<int>(m_callTimeout.count()));
    const QDBusMessage reply = co_await pending;
    if (self && reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        m_desktopKeeps = reply.arguments().constFirst().toBool();
    }
}

QCoro::Task<std::optional<QString>> FreedesktopNotifier::launchPayload()
{
    co_return std::nullopt;
}

QCoro::Task<bool> FreedesktopNotifier::showNow(LocalNotification notification)
{
    return present(std::move(notification));
}

QCoro::Task<> FreedesktopNotifier::schedule(LocalNotification notification, QDateTime moment)
{
    // A moment equal to now counts as due, and one already past is shown at once rather than
    // dropped.
    if (moment <= currentDateTime(m_clock)) {
        co_await present(std::move(notification));
        co_return;
    }
    m_waiting.add(notification, moment);
}

QCoro::Task<> FreedesktopNotifier::cancelAll()
{
    // Everything up to the first wait happens in one go. The maps are copied and emptied first
    // because notifications shown during the waits below add new entries, which must neither
    // disturb the loops nor be withdrawn by them.
    ++m_generation;
    m_waiting.clear();
    const QList<uint> shown = m_serverIds.values();
    const QStringList kept = m_kept.values();
    m_serverIds.clear();
    m_payloads.clear();
    m_kept.clear();
    QPointer self(this);
    const QString appId = QGuiApplication::desktopFileName();
    for (const QString &id : kept) {
        co_await withdrawKept(appId, id);
        if (!self) {
            co_return;
        }
    }
    for (const uint serverId : shown) {
        co_await close(serverId);
        if (!self) {
            co_return;
        }
    }
}

// The reference stays valid across the waits because present() holds the notification in its own
// frame while it awaits this call.
QCoro::Task<bool> FreedesktopNotifier::keep(const LocalNotification &notification)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    const QString appId = QGuiApplication::desktopFileName();
    const QString id = keptId(notification.key);
    QVariantMap content{
        {QStringLiteral("title"), notification.title}, {QStringLiteral("body"), notification.body}};
    if (!notification.payload.isEmpty()) {
        content.insert(QStringLiteral("default-action"), OpenAction);
        content.insert(QStringLiteral("default-action-target"), notification.payload);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        AppService, AppPath, AppInterface, QStringLiteral("AddNotification"));
    call << appId << id << content;
    const QDBusPendingCall pending = m_bus.asyncCall(call, static_cast<int>(m_callTimeout.count()));
    const QDBusMessage reply = co_await pending;
    if (!self) {
        co_return false;
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcNotifications).noquote()
            << "The desktop does not keep this program's notifications; using the notification "
               "server instead:"
            << reply.errorName() << reply.errorMessage();
        co_return false;
    }
    if (generation != m_generation) {
        // Cancelled while the desktop was taking it.
        co_await withdrawKept(appId, id);
        // True although nothing stays on screen: false would make present() show the cancelled
        // notification through the server.
        co_return true;
    }
    // No signal reports the end of a kept notification here, so the entry stays until cancelAll().
    m_kept.insert(notification.key, id);
    co_return true;
}

QCoro::Task<> FreedesktopNotifier::withdrawKept(const QString &appId, const QString &id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        AppService, AppPath, AppInterface, QStringLiteral("RemoveNotification"));
    call << appId << id;
    const QDBusPendingCall pending = m_bus.asyncCall(call, static_cast<int>(m_callTimeout.count()));
    const QDBusMessage reply = co_await pending;
    // No member is used after the wait, so this needs no QPointer; callers check their own.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcNotifications).noquote() << "Cannot withdraw notification" << id << ":"
                                             << reply.errorName() << reply.errorMessage();
    }
}

QCoro::Task<bool> FreedesktopNotifier::present(LocalNotification notification)
{
    QPointer self(this);
    if (m_desktopKeeps) {
        if (co_await keep(notification)) {
            co_return true;
        }
        // keep() also gives false when the object was destroyed during its wait, so this check
        // must come before any member is touched.
        if (!self) {
            co_return false;
        }
        m_desktopKeeps = false; // asked once; it will not take the next one either
    }
    const quint64 generation = m_generation;
    // 0 asks for a new notification. If this key is still shown as 12, sending 12 makes the server
    // replace that one.
    const uint replaces = m_serverIds.value(notification.key, 0);

    QVariantMap hints;
    const QString desktopEntry = QGuiApplication::desktopFileName();
    if (!desktopEntry.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The order and types are fixed by the Notify call: the actions are pairs of key and label,
    // and -1 leaves the display time to the server.
    call << m_identity.appName << replaces << m_identity.iconPath << notification.title
         << notification.body << QStringList{DefaultAction, QStringLiteral("Открыть")} << hints
         << qint32(-1);
    const QDBusPendingCall pending = m_bus.asyncCall(call, static_cast<int>(m_callTimeout.count()));
    const QDBusMessage reply = co_await pending;
    if (!self) {
        co_return false;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        qCWarning(lcNotifications).noquote()
            << "The notification server did not show notification" << notification.id << ":"
            << reply.errorName() << reply.errorMessage();
        co_return false;
    }
    const uint serverId = reply.arguments().constFirst().toUInt();
    if (generation != m_generation) {
        // Cancelled while the server was showing it.
        co_await close(serverId);
        co_return true;
    }
    // If 12 was to be replaced but the server answered 15, the payload of 12 would otherwise stay
    // behind with no key leading to it.
    if (replaces != 0 && replaces != serverId) {
        m_payloads.remove(replaces);
    }
    m_serverIds.insert(notification.key, serverId);
    m_payloads.insert(serverId, notification.payload);
    co_return true;
}

QCoro::Task<> FreedesktopNotifier::close(uint serverId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        Service, Path, Interface, QStringLiteral("CloseNotification"));
    call << serverId;
    const QDBusPendingCall pending = m_bus.asyncCall(call, static_cast<int>(m_callTimeout.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcNotifications).noquote() << "Cannot close notification" << serverId << ":"
                                             << reply.errorName() << reply.errorMessage();
    }
}

void FreedesktopNotifier::handleActionInvoked(uint serverId, const QString &actionKey)
{
    const auto it = m_payloads.constFind(serverId);
    if (it == m_payloads.cend() || actionKey != DefaultAction) {
        return; // another application's notification, or an action we did not offer
    }
    // A copy: the click handler may close notifications and so change the map.
    const QString payload = *it; // NOLINT(performance-unnecessary-copy-initialization)
    if (m_onClick) {
        m_onClick(payload);
    }
}

void FreedesktopNotifier::handleNotificationClosed(uint serverId, uint reason)
{
    // However it ended, the id is finished: the next notification with that key is sent with 0 as
    // a new one.
    Q_UNUSED(reason)
    forget(serverId);
}

void FreedesktopNotifier::forget(uint serverId)
{
    // Nothing removed means another application's id or one cancelAll() already cleared, so no key
    // needs searching for.
    if (m_payloads.remove(serverId) == 0) {
        return;
    }
    for (auto it = m_serverIds.begin(); it != m_serverIds.end(); ++it) {
        if (it.value() == serverId) {
            // Erasing invalidates the iterator, so the loop must end here.
            m_serverIds.erase(it);
            break;
        }
    }
}
