/*
 * Answers notification calls over D-Bus and records them, so that a test can read back what its
 * client sent. publish() exports an object at a fixed path and then takes the service name; from
 * then on the bus calls the slots, which append to the lists behind the accessors. The first class
 * exports its signals too, so emitting one in a test sends it to the client over the bus. The
 * second can be switched to answer additions with an error.
 */
#include "fakenotificationserver.h"

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString AppService = QStringLiteral("org.gtk.Notifications");
const QString AppPath = QStringLiteral("/org/gtk/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer(QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{ }

FakeNotificationServer::~FakeNotificationServer()
{
    withdraw();
}

bool FakeNotificationServer::publish()
{
    // The object is registered before the name, so a client that sees the name finds the object
    // already in place.
    return m_connection.registerObject(
               Path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_connection.registerService(Service);
}

void FakeNotificationServer::withdraw()
{
    m_connection.unregisterService(Service);
    m_connection.unregisterObject(Path);
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
    const QString &summary, const QString &body, const QStringList &actions,
    const QVariantMap &hints, int expireTimeout)
{
    // A non-zero replacesId is answered unchanged; otherwise the counter gives 1, 2 and so on.
    // Replacements are recorded as separate calls too.
    const uint id = replacesId != 0 ? replacesId : ++m_lastId;
    m_shown.append(
        {appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    m_closed.append(id);
    Q_EMIT NotificationClosed(id, 3);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

FakeAppNotificationServer::FakeAppNotificationServer(QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{ }

FakeAppNotificationServer::~FakeAppNotificationServer()
{
    m_connection.unregisterService(AppService);
    m_connection.unregisterObject(AppPath);
}

bool FakeAppNotificationServer::publish()
{
    return m_connection.registerObject(AppPath, this, QDBusConnection::ExportAllSlots)
        && m_connection.registerService(AppService);
}

void FakeAppNotificationServer::AddNotification(
    const QString &appId, const QString &id, const QVariantMap &notification)
{
    if (m_refusing) {
        ++m_refusals;
        // sendErrorReply answers the call itself, so no ordinary empty reply follows when the slot
        // returns.
        sendErrorReply(QStringLiteral("org.gtk.Notifications.InvalidApp"),
            QStringLiteral("The application is not installed"));
        return;
    }
    m_added.append({appId, id, notification});
}

void FakeAppNotificationServer::RemoveNotification(const QString &appId, const QString &id)
{
    m_removed.append(appId + QLatin1Char('/') + id);
}
