#include "freedesktopnotifier.h"

#include "notificationlogging.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QPointer>

namespace {
const QString DefaultAction = QStringLiteral("default");
} // namespace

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
    if (m_initialized) {
        co_return;
    }
    m_initialized = true;
    if (!m_bus.isConnected()) {
        qCWarning(lcNotifications) << "No session bus; desktop notifications are unavailable";
        co_return;
    }
    const bool actions = m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"),
        this, SLOT(handleActionInvoked(uint, QString)));
    const bool closings = m_bus.connect(Service, Path, Interface,
        QStringLiteral("NotificationClosed"), this, SLOT(handleNotificationClosed(uint, uint)));
    if (!actions || !closings) {
        qCWarning(lcNotifications)
            << "Cannot follow clicks on notifications:" << m_bus.lastError().message();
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
    if (moment <= currentDateTime(m_clock)) {
        co_await present(std::move(notification));
        co_return;
    }
    m_waiting.add(notification, moment);
}

QCoro::Task<> FreedesktopNotifier::cancelAll()
{
    ++m_generation;
    m_waiting.clear();
    const QList<uint> shown = m_serverIds.values();
    m_serverIds.clear();
    m_payloads.clear();
    QPointer self(this);
    for (const uint serverId : shown) {
        co_await close(serverId);
        if (!self) {
            co_return;
        }
    }
}

QCoro::Task<bool> FreedesktopNotifier::present(LocalNotification notification)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    const uint replaces = m_serverIds.value(notification.key, 0);

    QVariantMap hints;
    const QString desktopEntry = QGuiApplication::desktopFileName();
    if (!desktopEntry.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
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
    Q_UNUSED(reason)
    forget(serverId);
}

void FreedesktopNotifier::forget(uint serverId)
{
    if (m_payloads.remove(serverId) == 0) {
        return;
    }
    for (auto it = m_serverIds.begin(); it != m_serverIds.end(); ++it) {
        if (it.value() == serverId) {
            m_serverIds.erase(it);
            break;
        }
    }
}
