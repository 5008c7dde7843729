#include "fakedeviceauth.h"
#include "fakeservice.h"
#include "memorysecurestore.h"
#include "notificationservice.h"
#include "recordingnotifier.h"
#include "securestoreerror.h"
#include "sessioncontroller.h"
#include "taskrunner.h"
#include "tezocrmapp.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QWindow>

#include <algorithm>

using namespace std::chrono_literals;
using Content = TezoCrmApp::Content;
using Lifecycle = TezoCrmApp::Lifecycle;

namespace {

// A memory store that writes every removal into a log shared with other stores, so a test can
// tell in which order two stores were cleared. One key can be made unreadable.
class LoggingStore : public MemorySecureStore
{
public:
    explicit LoggingStore(QStringList *log)
        : m_log(log)
    { }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (key == m_unreadable) {
            throw SecureStoreError(QStringLiteral("ключ недоступен"));
        }
        co_return co_await MemorySecureStore::read(std::move(key));
    }
    QCoro::Task<> remove(QString key) override
    {
        m_log->append(key);
        return MemorySecureStore::remove(key);
    }
    void setUnreadable(const QString &key) { m_unreadable = key; }

private:
    QStringList *m_log;
    QString m_unreadable;
};

} // namespace

class TestTezoCrmApp : public QObject
{
    Q_OBJECT

    // The root under test; the fixture owns it so that cleanup() can let its background work
    // finish first.
    TezoCrmApp *makeRoot()
    {
        auto store = std::make_unique<LoggingStore>(&m_removals);
        m_store = store.get();
        auto auth = std::make_unique<FakeDeviceAuth>();
        m_auth = auth.get();
        m_root = std::make_unique<TezoCrmApp>(std::move(store), m_service->baseUrl(),
            m_notifications.get(), std::move(auth), [this] { return m_now; });
        return m_root.get();
    }

    [[nodiscard]] qsizetype profileRequests() const
    {
        return std::count_if(m_service->requests().cbegin(), m_service->requests().cend(),
            [](const FakeService::Received &request) {
                return request.path == QStringLiteral("/v1/profile");
            });
    }

    void storeSession()
    {
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        m_store->values().insert(TezoApi::UserIdKey, QStringLiteral("5"));
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/profile"), 200,
            R"({"data":{"id":5,"name":"Анна"}})");
    }

private Q_SLOTS:
    void init()
    {
        m_removals.clear();
        m_now = std::chrono::system_clock::time_point(1'700'000'000s);
        m_service = std::make_unique<FakeService>();
        auto notifier = std::make_unique<RecordingNotifier>();
        m_notifier = notifier.get();
        auto notificationStore = std::make_unique<LoggingStore>(&m_removals);
        notificationStore->values().insert(
            QStringLiteral("notification_preferences"), QStringLiteral("{}"));
        m_notifications = std::make_unique<NotificationService>(std::move(notifier),
            std::move(notificationStore), systemClock(), QByteArray("Asia/Yekaterinburg"));
    }

    // The root goes with whatever is still in flight: that must be safe.
    void cleanup() { m_root.reset(); }

    void firstShowsProgressThenLogin()
    {
        auto root = makeRoot();
        QCOMPARE(root->content(), Content::Progress);
        root->start();
        QTRY_COMPARE(root->content(), Content::Login);
        QVERIFY(m_service->requests().isEmpty());
    }

    void storedSessionGoesStraightHome()
    {
        auto root = makeRoot();
        storeSession();
        QList<Content> seen;
        connect(root, &TezoCrmApp::contentChanged, this, [&] { seen.append(root->content()); });
        root->start();
        QTRY_COMPARE(root->content(), Content::Home);
        QVERIFY(!seen.contains(Content::Login)); // never the sign-in screen on the way
    }

    // With the lock on, a stored session shows progress, then the lock screen, never home.
    void lockOnStartsLocked()
    {
        auto root = makeRoot();
        storeSession();
        m_store->values().insert(AppLockController::EnabledKey, QStringLiteral("1"));
        QList<Content> seen;
        connect(root, &TezoCrmApp::contentChanged, this, [&] { seen.append(root->content()); });
        root->start();
        QTRY_COMPARE(root->content(), Content::Lock);
        QVERIFY(!seen.contains(Content::Home));
        QVERIFY(!seen.contains(Content::Login));
    }

    // The lock screen never covers the sign-in screen; it waits for the sign-in.
    void lockWaitsForSignIn()
    {
        auto root = makeRoot();
        m_store->values().insert(AppLockController::EnabledKey, QStringLiteral("1"));
        root->start();
        QTRY_COMPARE(root->content(), Content::Login);
        QVERIFY(root->appLock()->locked());
        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), 200,
            R"({"token":"t","user":{"id":5}})");
        QVERIFY(
            *runTask(root->session()->login(QStringLiteral("a@b.ru"), QStringLiteral("x"))).value);
        QCOMPARE(root->content(), Content::Lock);
    }

    // With a session stored, a lock switch that cannot be read keeps the application locked,
    // says why, refuses to unlock and opens only once a retry reads the switch.
    void unreadableLockSwitchKeepsTheAppLocked()
    {
        auto root = makeRoot();
        storeSession();
        m_store->setUnreadable(AppLockController::EnabledKey);
        root->start();
        QTRY_COMPARE(root->content(), Content::Lock);
        QCOMPARE(root->appLock()->storageError(), QStringLiteral("ключ недоступен"));
        m_auth->setResult(true);
        QVERIFY(!*runTask(root->appLock()->unlock()).value);
        QCOMPARE(root->content(), Content::Lock);

        m_store->setUnreadable(QString());
        root->appLock()->reload();
        QTRY_COMPARE(root->content(), Content::Home);
        QVERIFY(root->appLock()->storageError().isEmpty());
    }

    // Destroying the root while the session restore, the lock and a profile refresh still wait
    // for the service touches nothing that is gone (the sanitizer run checks it).
    void destroyedWithRequestsInFlight()
    {
        auto root = makeRoot();
        storeSession();
        m_service->neverAnswer(QStringLiteral("GET"), QStringLiteral("/v1/profile"));
        root->start();
        QTRY_VERIFY(profileRequests() == 1);
        QCOMPARE(root->content(), Content::Progress);
        m_root.reset();
        QTest::qWait(50); // nothing left behind may wake up now
        QCOMPARE(m_service->requests().size(), 1);
    }

    void unavailableStoreIsShownAndRetried()
    {
        auto root = makeRoot();
        m_store->setFailure(QStringLiteral("The name org.freedesktop.secrets was not provided"));
        root->start();
        QTRY_COMPARE(root->content(), Content::StorageUnavailable);
        QVERIFY(root->storageError().contains(QStringLiteral("org.freedesktop.secrets")));

        m_store->setFailure(QString());
        root->retry();
        QTRY_COMPARE(root->content(), Content::Login);
        QVERIFY(root->storageError().isEmpty());
    }

    // How long the application was away, and in which order it went, decides the lock; every
    // return refreshes the profile of a signed-in user.
    void lifecycle_data()
    {
        QTest::addColumn<QList<Lifecycle>>("away");
        QTest::addColumn<std::chrono::microseconds>("duration");
        QTest::addColumn<bool>("locks");

        using L = Lifecycle;
        QTest::newRow("29.999999 s")
            << QList<L>{L::Paused} << std::chrono::microseconds(29'999'999) << false;
        QTest::newRow("30 s") << QList<L>{L::Paused} << std::chrono::microseconds(30'000'000)
                              << true;
        QTest::newRow("hidden 45 s")
            << QList<L>{L::Hidden} << std::chrono::microseconds(45'000'000) << true;
        QTest::newRow("inactive does not count")
            << QList<L>{L::Inactive} << std::chrono::microseconds(60'000'000) << false;
        QTest::newRow("resumed without leaving")
            << QList<L>{} << std::chrono::microseconds(60'000'000) << false;
    }

    void lifecycle()
    {
        QFETCH(QList<Lifecycle>, away);
        QFETCH(std::chrono::microseconds, duration);
        QFETCH(bool, locks);

        auto root = makeRoot();
        storeSession();
        m_store->values().insert(AppLockController::EnabledKey, QStringLiteral("1"));
        root->start();
        QTRY_COMPARE(root->content(), Content::Lock);
        m_auth->setResult(true);
        QVERIFY(*runTask(root->appLock()->unlock()).value);
        QCOMPARE(root->content(), Content::Home);
        m_service->clearRequests();

        for (Lifecycle state : away) {
            root->handleLifecycle(state);
        }
        m_now += duration;
        root->handleLifecycle(Lifecycle::Resumed);

        QCOMPARE(root->content(), locks ? Content::Lock : Content::Home);
        QTRY_COMPARE(profileRequests(), 1); // in every case
    }

    // Another program's window in front leaves ours visible: that is not the background.
    void applicationStates_data()
    {
        QTest::addColumn<Qt::ApplicationState>("state");
        QTest::addColumn<Lifecycle>("lifecycle");
        QTest::newRow("active") << Qt::ApplicationActive << Lifecycle::Resumed;
        QTest::newRow("inactive") << Qt::ApplicationInactive << Lifecycle::Inactive;
        QTest::newRow("hidden") << Qt::ApplicationHidden << Lifecycle::Hidden;
        QTest::newRow("suspended") << Qt::ApplicationSuspended << Lifecycle::Paused;
    }

    void applicationStates()
    {
        QFETCH(Qt::ApplicationState, state);
        QFETCH(Lifecycle, lifecycle);
        QCOMPARE(TezoCrmApp::lifecycleFor(state), lifecycle);
    }

    void secondBackgroundChangeDoesNotMoveTheStart()
    {
        auto root = makeRoot();
        m_store->values().insert(AppLockController::EnabledKey, QStringLiteral("1"));
        root->start();
        QTRY_VERIFY(!root->appLock()->loading());
        m_auth->setResult(true);
        QVERIFY(*runTask(root->appLock()->unlock()).value);

        root->handleLifecycle(Lifecycle::Paused);
        m_now += 20s;
        root->handleLifecycle(Lifecycle::Hidden);
        m_now += 15s;
        root->handleLifecycle(Lifecycle::Resumed);
        QVERIFY(root->appLock()->locked()); // 35 s from the first change
        QCOMPARE(profileRequests(), 0); // signed out: no profile refresh
    }

    // Signed out, a click changes nothing on screen: no dialog closes and a hidden window
    // stays hidden. Signed in, dialogs close and the window comes forward.
    void notificationClickClosesDialogsOnlyWhenSignedIn()
    {
        auto root = makeRoot();
        QWindow window;
        root->watch(&window);
        root->start();
        QTRY_COMPARE(root->content(), Content::Login);
        QSignalSpy close(root, &TezoCrmApp::dialogsCloseRequested);
        m_notifications->setOpenedPlannerId(7);
        QCOMPARE(close.count(), 0);
        QVERIFY(!window.isVisible());
        m_notifications->setOpenedPlannerId(std::nullopt);

        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), 200,
            R"({"token":"t","user":{"id":5}})");
        QVERIFY(
            *runTask(root->session()->login(QStringLiteral("a@b.ru"), QStringLiteral("x"))).value);
        m_notifications->setOpenedContractId(9);
        QCOMPARE(close.count(), 1);
        QVERIFY(window.isVisible());
        m_notifications->setOpenedContractId(std::nullopt); // handled: nothing more to do
        QCOMPARE(close.count(), 1);
    }

    // With a tray the window closes into it and comes back from it, or from a clicked
    // notification; without one closing closes.
    void closingTheWindowGoesToTheTrayOnlyWhileOneShows()
    {
        auto root = makeRoot();
        QWindow window;
        root->watch(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), 200,
            R"({"token":"t","user":{"id":5}})");
        QVERIFY(
            *runTask(root->session()->login(QStringLiteral("a@b.ru"), QStringLiteral("x"))).value);
        root->setTrayAvailable(true);
        QVERIFY(root->background()->available());
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        QVERIFY(!window.close());
        QVERIFY(!window.isVisible());
        m_notifications->setOpenedPlannerId(7);
        QVERIFY(window.isVisible());
        m_notifications->setOpenedPlannerId(std::nullopt);

        root->setTrayAvailable(false);
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    // A start at login stays hidden only while the tray icon shows.
    void hiddenStartShowsTheWindowWithoutATray_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }

    void hiddenStartShowsTheWindowWithoutATray()
    {
        QFETCH(bool, tray);
        auto root = makeRoot();
        root->setStartHidden(true);
        QWindow window;
        root->watch(&window);
        root->setTrayAvailable(tray);
        QCOMPARE(window.isVisible(), !tray);
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

    // Signing in reconciles the preferences and hands reminders and renewals to the scheduler.
    void signedInUserGetsNotificationsScheduled()
    {
        // Record times are wall-clock times of the notification service's zone.
        const QByteArray soon = QDateTime::currentDateTimeUtc()
                                    .toTimeZone(QTimeZone("Asia/Yekaterinburg"))
                                    .addSecs(3600)
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                    .toUtf8();
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/notification-preferences"),
            200, R"({"data":{"_configured":false}})");
        m_service->onJson(QStringLiteral("PATCH"), QStringLiteral("/v1/notification-preferences"),
            200, R"({"data":{}})");
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/planner/reminders"), 200,
            "{\"data\":[{\"id\":3,\"status\":1,\"name\":\"Позвонить\",\"date\":\"" + soon
                + "\",\"reminder_at\":\"" + soon + "\"}]}");
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/contracts/renewal-reminders"),
            200, R"({"data":[]})");
        auto root = makeRoot();
        storeSession();
        root->start();
        QTRY_COMPARE(root->content(), Content::Home);
        QTRY_VERIFY(!m_notifier->scheduled().isEmpty());
        QCOMPARE(
            m_notifier->scheduled().constFirst().notification.payload, QStringLiteral("planner:3"));
    }

    void signOutClearsNotificationsBeforeCredentials()
    {
        auto root = makeRoot();
        storeSession();
        root->start();
        QTRY_COMPARE(root->content(), Content::Home);
        QVERIFY(runTask(m_notifications->synchronize({}, {})).finished);

        QVERIFY(runTask(root->session()->logout()).finished);
        QCOMPARE(root->content(), Content::Login);
        QVERIFY(m_notifier->cancelCount() > 0);
        const qsizetype preferences
            = m_removals.indexOf(QStringLiteral("notification_preferences"));
        const qsizetype token = m_removals.indexOf(TezoApi::TokenKey);
        QVERIFY(preferences >= 0);
        QVERIFY(token > preferences);
    }

private:
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<NotificationService> m_notifications;
    RecordingNotifier *m_notifier = nullptr;
    LoggingStore *m_store = nullptr;
    FakeDeviceAuth *m_auth = nullptr;
    QStringList m_removals;
    std::chrono::system_clock::time_point m_now;
    std::unique_ptr<TezoCrmApp> m_root;
};

QTEST_MAIN(TestTezoCrmApp)
#include "tst_tezocrmapp.moc"
