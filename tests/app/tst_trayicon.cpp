// The tray icon against a stand-in for the desktop's tray on a private bus: the main window
// makes the icon shortly after the start, the window closes into it, and a click on the icon
// brings the window back.
#include "fakedeviceauth.h"
#include "mainwindow.h"
#include "memorysecurestore.h"
#include "notificationservice.h"
#include "recordingnotifier.h"
#include "tezocrmapp.h"
#include "windowmodules.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const auto WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The desktop's side of the tray protocol: a host is there, and items register with it.
class FakeTrayWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    [[nodiscard]] bool hostRegistered() const { return true; }
    [[nodiscard]] int protocolVersion() const { return 0; }
    [[nodiscard]] QStringList items() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_items;
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service)
    {
        const QMutexLocker lock(&m_mutex);
        m_items.append(service);
    }
    void RegisterStatusNotifierHost(const QString &) { }

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The watcher answers from its own thread and bus connection: the tray asks it with
    // blocking calls from this one.
    void initTestCase()
    {
        m_watcherThread.start();
        m_watcher = std::make_unique<FakeTrayWatcher>();
        m_watcher->moveToThread(&m_watcherThread);
        bool published = false;
        QMetaObject::invokeMethod(
            m_watcher.get(),
            [this, &published] {
                QDBusConnection bus = QDBusConnection::connectToBus(
                    QDBusConnection::SessionBus, QStringLiteral("fake-tray"));
                published = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"),
                                m_watcher.get(), QDBusConnection::ExportAllContents)
                    && bus.registerService(WatcherService);
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(published);
    }

    void cleanupTestCase()
    {
        QMetaObject::invokeMethod(
            m_watcher.get(),
            [] { QDBusConnection::disconnectFromBus(QStringLiteral("fake-tray")); },
            Qt::BlockingQueuedConnection);
        m_watcherThread.quit();
        m_watcherThread.wait();
    }

    void windowClosesIntoTheTrayAndComesBack()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        auto notifications = std::make_unique<NotificationService>(
            std::make_unique<RecordingNotifier>(), std::make_unique<MemorySecureStore>());
        TezoCrmApp root(std::make_unique<MemorySecureStore>(),
            QUrl(QStringLiteral("http://127.0.0.1:9")), notifications.get(),
            std::make_unique<FakeDeviceAuth>());
        root.start();
        QQmlApplicationEngine engine;
        QQuickWindow *shown = loadMainWindow(engine, &root);
        QVERIFY(shown);
        QWindow &window = *shown;
        root.watch(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The window makes the icon a moment after the start, once it knows a tray is there.
        QTRY_COMPARE_WITH_TIMEOUT(m_watcher->items().size(), 1, 10000);
        QVERIFY(root.background()->available());

        QVERIFY(!window.close());
        QVERIFY(!window.isVisible());

        // A click on the icon, as the desktop reports it.
        QDBusMessage click = QDBusMessage::createMethodCall(m_watcher->items().constFirst(),
            QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"));
        click << 0 << 0;
        QVERIFY(QDBusConnection::sessionBus().send(click));
        QTRY_VERIFY(window.isVisible());
    }

private:
    QThread m_watcherThread;
    std::unique_ptr<FakeTrayWatcher> m_watcher;
};

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
