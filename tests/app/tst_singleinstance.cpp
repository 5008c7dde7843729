#include "singleinstance.h"

#include <QDBusConnection>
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
