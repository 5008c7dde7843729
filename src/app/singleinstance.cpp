#include "singleinstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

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
    QDBusMessage call = QDBusMessage::createMethodCall(
        ServiceName, ObjectPath, Interface, QStringLiteral("Activate"));
    call << QVariantMap();
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Activate(const QVariantMap &platformData)
{
    Q_UNUSED(platformData)
    Q_EMIT activated();
}

void SingleInstance::Open(const QStringList &uris, const QVariantMap &platformData)
{
    // The program opens no files or links; being asked to is being asked for the window.
    Q_UNUSED(uris)
    Activate(platformData);
}

void SingleInstance::ActivateAction(
    const QString &name, const QVariantList &parameter, const QVariantMap &platformData)
{
    Q_UNUSED(platformData)
    if (name != OpenNotificationAction || parameter.size() != 1) {
        return; // an action the program does not have
    }
    QVariant target = parameter.constFirst();
    if (target.metaType() == QMetaType::fromType<QDBusVariant>()) {
        target = target.value<QDBusVariant>().variant();
    }
    if (target.metaType() != QMetaType::fromType<QString>()) {
        return;
    }
    Q_EMIT notificationClicked(target.toString());
}
