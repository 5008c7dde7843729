#include "singleinstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

SingleInstance::SingleInstance(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{ }

bool SingleInstance::claim()
{
    if (!m_bus.isConnected()) return true;
    if (!m_bus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
        return true; // nothing to serve others with; this start runs all the same
    }
    const auto reply = m_bus.interface()->registerService(ServiceName,
        QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        return true;
    }
    m_bus.unregisterObject(ObjectPath);
    // No answer from the bus at all is no sign of another program.
    return !reply.isValid();
}

bool SingleInstance::activateRunning() const
{
    if (!m_bus.isConnected()) return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        ServiceName, ObjectPath, ServiceName, QStringLiteral("Activate"));
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Activate()
{
    Q_EMIT activated();
}
