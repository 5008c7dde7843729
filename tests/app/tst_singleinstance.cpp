#include "singleinstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

// Runs on a private session bus (dbus-run-session); a second connection to it stands for a
// second start of the program.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartBringsTheFirstForward()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        SingleInstance first;
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activated);

        QDBusConnection other
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        QVERIFY(other.isConnected());
        {
            SingleInstance second(other);
            QVERIFY(!second.claim());
            // The running program answers from its own event loop.
            bool answered = false;
            QMetaObject::invokeMethod(
                this, [&] { answered = second.activateRunning(); }, Qt::QueuedConnection);
            QTRY_COMPARE(activated.count(), 1);
            QTRY_VERIFY(answered);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    }

    // What the desktop asks of the program through its bus name, as its notification list
    // and its launcher send it (a notification's target comes wrapped in a variant).
    void desktopCallsReachTheProgram()
    {
        SingleInstance program;
        QVERIFY(program.claim());
        QSignalSpy activated(&program, &SingleInstance::activated);
        QSignalSpy clicked(&program, &SingleInstance::notificationClicked);

        QDBusConnection desktop
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
        QVERIFY(desktop.isConnected());
        const auto action = [&](const QString &name, const QVariantList &parameter) {
            QDBusMessage call = QDBusMessage::createMethodCall(SingleInstance::ServiceName,
                SingleInstance::ObjectPath, SingleInstance::Interface,
                QStringLiteral("ActivateAction"));
            call << name << QVariant(parameter) << QVariantMap();
            desktop.asyncCall(call);
        };
        const QVariant payload = QVariant::fromValue(QDBusVariant(QStringLiteral("contract:9")));
        // Neither an action the program lacks, nor a target of another kind or count, opens
        // anything.
        action(QStringLiteral("quit"), {payload});
        action(SingleInstance::OpenNotificationAction, {});
        action(SingleInstance::OpenNotificationAction, {QVariant::fromValue(QDBusVariant(7))});
        action(SingleInstance::OpenNotificationAction, {payload, payload});
        action(SingleInstance::OpenNotificationAction, {payload});
        QDBusMessage activate = QDBusMessage::createMethodCall(SingleInstance::ServiceName,
            SingleInstance::ObjectPath, SingleInstance::Interface, QStringLiteral("Activate"));
        activate << QVariantMap();
        desktop.asyncCall(activate);

        // Calls from one sender are handled in order: the last one proves the others were.
        QTRY_COMPARE(activated.count(), 1);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toString(), QStringLiteral("contract:9"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

    // No session bus: every start runs.
    void withoutABusEveryStartRuns()
    {
        SingleInstance alone(QDBusConnection(QStringLiteral("never connected")));
        QVERIFY(alone.claim());
        QVERIFY(!alone.activateRunning());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
