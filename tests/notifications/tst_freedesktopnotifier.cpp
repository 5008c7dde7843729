/*
 * Checks the notifier by what arrives at the other end of the bus. Before each test init() builds
 * a clock, a published server and an initialised notifier, in that order, and cleanup() takes the
 * notifier down before the server. A test runs the notifier's tasks, reads the recorded calls from
 * the server, and emits the server's signals to play a click, whose payload ends up in m_clicks.
 * Time moves only when a test moves the clock. Two tests add a second server that keeps
 * application notifications and use a notifier of their own.
 */
#include "fakenotificationserver.h"
#include "freedesktopnotifier.h"
#include "manualclock.h"
#include "memorysecurestore.h"
#include "notificationplanning.h"
#include "notificationservice.h"
#include "taskrunner.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

namespace {

NotificationKey reminderKey(qint64 taskId)
{
    return {NotificationKey::Kind::Reminder, taskId};
}

// The reminder of a planner task, numbered like the task.
LocalNotification notification(qint64 taskId, const QString &payload)
{
    return {reminderKey(taskId), taskId, QStringLiteral("Позвонить"),
        QStringLiteral("Скоро наступит срок задачи"), payload};
}

} // namespace

// Runs against a stand-in notification server on the private bus of the test run.
class TestFreedesktopNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected()) {
            // QSKIP in initTestCase skips all the test functions, not just this one.
            QSKIP("No session bus: run inside dbus-run-session");
        }
    }

    void init()
    {
        // A fixed start makes the moments computed from now() the same on each run.
        m_clock = std::make_unique<ManualClock>(
            QDateTime::fromString(QStringLiteral("2025-03-01T12:00:00+05:00"), Qt::ISODate));
        // The server has a connection of its own, apart from the notifier's sessionBus(), so calls
        // and signals travel over the bus between two peers. The name "fake" stays connected
        // between tests, and connectToBus then hands back the existing connection.
        m_server = std::make_unique<FakeNotificationServer>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake")));
        QVERIFY(m_server->publish());
        m_notifier = std::make_unique<FreedesktopNotifier>(
            QDBusConnection::sessionBus(), m_clock->clock());
        // One test object serves all the functions, so clicks of an earlier test would otherwise
        // still be in the list.
        m_clicks.clear();
        NotifierIdentity identity{.appName = QStringLiteral("TEZO CRM"),
            .appUserModelId = QStringLiteral("Ru.TezoCrm.App"),
            .guid = QUuid::createUuid(),
            .iconPath = QString()};
        Notifier::ClickHandler onClick
            = [this](const QString &payload) { m_clicks.append(payload); };
        QVERIFY(runTask(m_notifier->initialize(identity, onClick)).finished);
    }

    void cleanup()
    {
        // The desktop file name is process-wide and two tests set it. Clearing it here, even after
        // a failed test, keeps the next test from starting with it.
        QGuiApplication::setDesktopFileName({});
        // The notifier goes first, while its server is still on the bus. The clock is left for the
        // next init() to replace, because the notifier holds a callable that reads it.
        m_notifier.reset();
        m_server.reset();
    }

    void showNowSendsNotify()
    {
        const auto shown
            = runTask(m_notifier->showNow(notification(42, QStringLiteral("planner:7"))));

        // Comparing with an optional that holds true rejects both an empty result and false.
        QCOMPARE(shown.value, std::optional(true));
        QCOMPARE(m_server->shown().size(), 1);
        const FakeNotificationServer::Shown call = m_server->shown().first();
        QCOMPARE(call.appName, QStringLiteral("TEZO CRM"));
        // Zero asks for a new notification; any other number would name one to replace.
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.appIcon, QString());
        QCOMPARE(call.summary, QStringLiteral("Позвонить"));
        QCOMPARE(call.body, QStringLiteral("Скоро наступит срок задачи"));
        // Actions travel as a flat list of key and label pairs, so two entries make one action.
        // The key "default" is the one invoked by a click on the notification itself.
        QCOMPARE(call.actions.size(), 2);
        QCOMPARE(call.actions.first(), QStringLiteral("default"));
        // In the notification protocol -1 leaves the time on screen to the server.
        QCOMPARE(call.expireTimeout, -1);
    }

    void clickOnDefaultActionGivesThePayload()
    {
        QVERIFY(runTask(m_notifier->showNow(notification(42, QStringLiteral("planner:7")))).value);
        QVERIFY(runTask(m_notifier->showNow(notification(43, QStringLiteral("contract:9")))).value);
        // The server is new for each test, so these ids are 1 and 2, and contract + 100 below is
        // 102, an id it never gave out.
        const uint planner = m_server->shown().at(0).id;
        const uint contract = m_server->shown().at(1).id;

        // Signals from one sender arrive in order: the last one proves the others were handled.
        Q_EMIT m_server->ActionInvoked(contract + 100, QStringLiteral("default")); // not ours
        // The id is known but the action is not the default one, so the payload must not be
        // reported.
        Q_EMIT m_server->ActionInvoked(planner, QStringLiteral("snooze"));
        Q_EMIT m_server->ActionInvoked(contract, QStringLiteral("default"));

        // QTRY_COMPARE runs the event loop until the signals are delivered. Comparing the whole
        // list also shows that the two earlier signals added nothing.
        QTRY_COMPARE(m_clicks, QStringList{QStringLiteral("contract:9")});
    }

    void sameKeyReplacesTheShownNotification()
    {
        QVERIFY(runTask(m_notifier->showNow(notification(42, QStringLiteral("planner:7")))).value);
        QVERIFY(runTask(m_notifier->showNow(notification(42, QStringLiteral("planner:8")))).value);

        // The server records calls, not what is on screen, so a replacement counts as a second
        // entry.
        QCOMPARE(m_server->shown().size(), 2);
        // The first call is answered with id 1 and the second sends replacesId 1, which the server
        // answers with 1 again.
        QCOMPARE(m_server->shown().at(1).replacesId, m_server->shown().at(0).id);
        // Both calls share one id, so the click must give the payload of the later one, planner:8,
        // and not the one first stored for that id.
        Q_EMIT m_server->ActionInvoked(m_server->shown().at(1).id, QStringLiteral("default"));
        QTRY_COMPARE(m_clicks, QStringList{QStringLiteral("planner:8")});
    }

    void cancelAllClosesShownAndDropsWaiting()
    {
        QVERIFY(runTask(m_notifier->showNow(notification(1, QStringLiteral("planner:1")))).value);
        QVERIFY(runTask(m_notifier->showNow(notification(2, QStringLiteral("planner:2")))).value);
        QVERIFY(runTask(m_notifier->schedule(notification(3, QStringLiteral("planner:3")),
                            m_clock->now().addSecs(3600)))
                    .finished);
        // Only the notification an hour ahead is waiting; the two already shown are not in this
        // list.
        QCOMPARE(m_notifier->waiting().pendingKeys(), QList<NotificationKey>{reminderKey(3)});

        QVERIFY(!runTask(m_notifier->cancelAll()).error);

        QList<uint> closed = m_server->closed();
        // Sorted because the order in which notifications are closed is not under test. The
        // expected ids, 1 and 2, are already ascending.
        std::sort(closed.begin(), closed.end());
        QCOMPARE(closed, (QList<uint>{m_server->shown().at(0).id, m_server->shown().at(1).id}));
        QVERIFY(m_notifier->waiting().pendingKeys().isEmpty());

        // A click on a withdrawn notification leads nowhere.
        QVERIFY(runTask(m_notifier->showNow(notification(4, QStringLiteral("planner:4")))).value);
        Q_EMIT m_server->ActionInvoked(m_server->shown().at(0).id, QStringLiteral("default"));
        // This click is on the notification shown after the cancelling. It comes second, so once
        // its payload has arrived the click on the withdrawn one has been handled as well.
        Q_EMIT m_server->ActionInvoked(m_server->shown().at(2).id, QStringLiteral("default"));
        QTRY_COMPARE(m_clicks, QStringList{QStringLiteral("planner:4")});
    }

    void notificationClosedByTheServerIsForgotten()
    {
        QVERIFY(runTask(m_notifier->showNow(notification(1, QStringLiteral("planner:1")))).value);
        const uint first = m_server->shown().at(0).id;
        // Emitted directly and not through CloseNotification, so the server's closed() list stays
        // empty and can be checked at the end.
        Q_EMIT m_server->NotificationClosed(first, 2);
        Q_EMIT m_server->ActionInvoked(first, QStringLiteral("default"));
        QVERIFY(runTask(m_notifier->showNow(notification(2, QStringLiteral("planner:2")))).value);
        Q_EMIT m_server->ActionInvoked(m_server->shown().at(1).id, QStringLiteral("default"));
        QTRY_COMPARE(m_clicks, QStringList{QStringLiteral("planner:2")});

        QVERIFY(!runTask(m_notifier->cancelAll()).error);
        // Only the second id is closed. Had the notifier still remembered the first one, cancelAll
        // would have sent that id as well.
        QCOMPARE(m_server->closed(), QList<uint>{m_server->shown().at(1).id});
    }

    void scheduledMomentThatHasComeShowsAtOnce_data()
    {
        QTest::addColumn<qint64>("secondsFromNow");
        // Zero is the boundary: a moment equal to the clock's counts as come.
        QTest::newRow("now") << 0LL;
        QTest::newRow("past") << -600LL;
    }

    void scheduledMomentThatHasComeShowsAtOnce()
    {
        QFETCH(qint64, secondsFromNow);
        QVERIFY(runTask(m_notifier->schedule(notification(5, QStringLiteral("planner:5")),
                            m_clock->now().addSecs(secondsFromNow)))
                    .finished);
        // Compared without waiting: the call has to reach the server before the task of schedule()
        // finishes.
        QCOMPARE(m_server->shown().size(), 1);
        QVERIFY(m_notifier->waiting().pendingKeys().isEmpty());
    }

    void scheduledNotificationShowsWhenItsMomentComes()
    {
        QVERIFY(runTask(m_notifier->schedule(notification(5, QStringLiteral("planner:5")),
                            m_clock->now().addSecs(3600)))
                    .finished);
        // An hour ahead of the clock, so nothing may have been sent yet.
        QVERIFY(m_server->shown().isEmpty());

        // Moving the manual clock starts no timer, so presentDue() is called by hand. The clock
        // goes from 12:00 to 13:00, exactly the scheduled moment.
        m_clock->advanceSecs(3600);
        m_notifier->waiting().presentDue();

        // presentDue() gives the test no task to wait for, so the call is awaited through the
        // event loop.
        QTRY_COMPARE(m_server->shown().size(), 1);
        QCOMPARE(m_server->shown().first().summary, QStringLiteral("Позвонить"));
        Q_EMIT m_server->ActionInvoked(m_server->shown().first().id, QStringLiteral("default"));
        QTRY_COMPARE(m_clicks, QStringList{QStringLiteral("planner:5")});
    }

    // Planner task 115009 and the reminder a day before the end of contract 1 have the same
    // number. Each waits, shows and leads to its own record; neither takes the other's place.
    void remindersWithTheSameNumberAreKeptApart()
    {
        // The premise of the test: 270000 + 2 * 115009 and 500000 + 16 * 1 + 2 are both 500018.
        QCOMPARE(NotificationPlanning::plannerNotificationId(115009, false),
            NotificationPlanning::renewalNotificationId(1, 2));
        auto store = std::make_unique<MemorySecureStore>();
        // Written before the store is moved into the service. Option 2 alone leaves one renewal
        // reminder, a day before the end.
        store->values().insert(NotificationPreferences::StorageKey,
            QString::fromUtf8(NotificationPreferences()
                                  .copyWith({.renewalReminderIds = QList<int>{2}})
                                  .toJsonText()));
        auto desktop = std::make_unique<FreedesktopNotifier>(
            QDBusConnection::sessionBus(), m_clock->clock());
        // Ownership moves to the service on the next line; this pointer stays usable as long as
        // the service lives.
        FreedesktopNotifier *notifier = desktop.get();
        NotificationService service(std::move(desktop), std::move(store), m_clock->clock(),
            QByteArrayLiteral("Asia/Yekaterinburg"));
        const QVariantList planner{QVariantMap{{QStringLiteral("id"), 115009},
            {QStringLiteral("date"), QStringLiteral("2025-03-14 10:00")}}};
        const QVariantList contracts{QVariantMap{
            {QStringLiteral("id"), 1}, {QStringLiteral("end"), QStringLiteral("2025-03-15")}}};

        QVERIFY(!runTask(service.synchronize(planner, contracts)).error);
        // The reminder is due on 14 March at 09:45 and the renewal at 09:00 that day, yet the keys
        // are expected in this order, so it is not the order of the moments.
        QCOMPARE(notifier->waiting().pendingKeys(),
            (QList<NotificationKey>{reminderKey(115009), {NotificationKey::Kind::Renewal, 1, 2}}));

        // Fourteen days take the clock to noon on 15 March, past both moments, so one presentDue()
        // shows both.
        m_clock->advanceSecs(14 * 24 * 3600);
        notifier->waiting().presentDue();
        QTRY_COMPARE(m_server->shown().size(), 2);
        // With the shared number used as identity, the second call would have named the first
        // one's id here.
        QCOMPARE(m_server->shown().at(1).replacesId, 0u);
        Q_EMIT m_server->ActionInvoked(m_server->shown().at(0).id, QStringLiteral("default"));
        Q_EMIT m_server->ActionInvoked(m_server->shown().at(1).id, QStringLiteral("default"));
        QTRY_COMPARE(service.openedPlannerId(), std::optional<qint64>(115009));
        QCOMPARE(service.openedContractId(), std::optional<qint64>(1));
    }

    // Where the desktop keeps the application's notifications they go there, a click asking the
    // application for its open-notification action with the payload; cancelling withdraws them
    // there.
    void desktopKeepsTheApplicationsNotifications()
    {
        // Set before the notifier is built. The same text comes back below as the application id
        // of each addition.
        QGuiApplication::setDesktopFileName(QStringLiteral("ru.tezo.crm"));
        FakeAppNotificationServer keeper(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("keeper")));
        QVERIFY(keeper.publish());
        // A notifier of its own, while the one from init() stays alive. The ordinary server stays
        // published too, so the test can show that nothing went there.
        FreedesktopNotifier notifier(QDBusConnection::sessionBus(), m_clock->clock());
        QVERIFY(runTask(notifier.initialize({}, {})).finished);

        QVERIFY(runTask(notifier.showNow(notification(42, QStringLiteral("planner:7")))).value);
        const LocalNotification renewal{{NotificationKey::Kind::Renewal, 3, 8}, 3,
            QStringLiteral("Продление"), QStringLiteral("Скоро конец договора"),
            QStringLiteral("contract:3")};
        // The moment equals the clock's, so it is sent at once and makes the second addition.
        QVERIFY(runTask(notifier.schedule(renewal, m_clock->now())).finished);

        QCOMPARE(keeper.added().size(), 2);
        const FakeAppNotificationServer::Added reminder = keeper.added().at(0);
        QCOMPARE(reminder.appId, QStringLiteral("ru.tezo.crm"));
        // The text id is built from the key: kind and number here, with the option added for a
        // renewal, so {Renewal, 3, 8} becomes renewal-3-8.
        QCOMPARE(reminder.id, QStringLiteral("reminder-42"));
        QCOMPARE(reminder.notification.value(QStringLiteral("title")), QStringLiteral("Позвонить"));
        QCOMPARE(reminder.notification.value(QStringLiteral("body")),
            QStringLiteral("Скоро наступит срок задачи"));
        // The prefix "app." addresses an action of the application itself; the target below
        // carries the payload to it.
        QCOMPARE(reminder.notification.value(QStringLiteral("default-action")),
            QStringLiteral("app.open-notification"));
        QCOMPARE(reminder.notification.value(QStringLiteral("default-action-target")),
            QStringLiteral("planner:7"));
        QCOMPARE(keeper.added().at(1).id, QStringLiteral("renewal-3-8"));
        QVERIFY(m_server->shown().isEmpty());

        QVERIFY(!runTask(notifier.cancelAll()).error);
        QStringList removed = keeper.removed();
        removed.sort();
        QCOMPARE(removed,
            (QStringList{QStringLiteral("ru.tezo.crm/reminder-42"),
                QStringLiteral("ru.tezo.crm/renewal-3-8")}));
        QVERIFY(m_server->closed().isEmpty());
        // Frees the connection name, so the next connectToBus with "keeper" opens a new
        // connection.
        QDBusConnection::disconnectFromBus(QStringLiteral("keeper"));
    }

    // A desktop that does not know the program (not installed under its desktop entry) is
    // asked once; that notification and the later ones go to the notification server.
    void refusedByTheDesktopGoesToTheServer()
    {
        QGuiApplication::setDesktopFileName(QStringLiteral("ru.tezo.crm"));
        FakeAppNotificationServer keeper(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("keeper")));
        QVERIFY(keeper.publish());
        keeper.setRefusing(true);
        FreedesktopNotifier notifier(QDBusConnection::sessionBus(), m_clock->clock());
        QVERIFY(runTask(notifier.initialize({}, {})).finished);

        // Must come before the call that warns. The test fails if the message never appears.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("does not keep this program's notifications")));
        QVERIFY(runTask(notifier.showNow(notification(1, QStringLiteral("planner:1")))).value);
        QVERIFY(runTask(notifier.showNow(notification(2, QStringLiteral("planner:2")))).value);

        // One refusal after two notifications: the second went to the server without asking again.
        QCOMPARE(keeper.refusals(), 1);
        QCOMPARE(m_server->shown().size(), 2);
        QDBusConnection::disconnectFromBus(QStringLiteral("keeper"));
    }

    void withoutServerNothingIsShown()
    {
        // Withdrawn after init() has initialised the notifier, so the server is lost while the
        // notifier is in use.
        m_server->withdraw();
        const QRegularExpression failure(QStringLiteral("did not show notification"));

        // An ignored message is used up by one match, so it is announced again before the second
        // attempt.
        QTest::ignoreMessage(QtWarningMsg, failure);
        const auto shown
            = runTask(m_notifier->showNow(notification(1, QStringLiteral("planner:1"))));
        QCOMPARE(shown.value, std::optional(false));

        QTest::ignoreMessage(QtWarningMsg, failure);
        // Due at once, so it is tried and fails like the one above; the failure is logged and the
        // task still ends without an error.
        const auto scheduled = runTask(
            m_notifier->schedule(notification(2, QStringLiteral("planner:2")), m_clock->now()));
        QVERIFY(scheduled.finished);
        QVERIFY(!scheduled.error);

        // With nothing shown and no server on the bus, cancelling still has to finish without an
        // error.
        const auto cancelled = runTask(m_notifier->cancelAll());
        QVERIFY(cancelled.finished);
        QVERIFY(!cancelled.error);
        QVERIFY(m_server->shown().isEmpty());
    }

private:
    // Members are destroyed in reverse order, so the notifier goes before the server and the clock
    // it reads.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<FreedesktopNotifier> m_notifier;
    QStringList m_clicks;
};

// Creates a QCoreApplication, which gives D-Bus its event loop without needing a display.
QTEST_GUILESS_MAIN(TestFreedesktopNotifier)
#include "tst_freedesktopnotifier.moc"
