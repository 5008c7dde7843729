/*
 * Checks how waiting notifications are kept, timed and presented, using a clock that the test
 * moves by hand. The schedule under test reports through a callback that appends titles to
 * m_presented, so a test reads both what was shown and in which order. Most tests add entries,
 * advance the clock, call presentDue and compare the titles and the keys still waiting. One test
 * leaves the work to a real timer, and the last one drives a TrayNotifier, which keeps its own
 * waiting schedule.
 */
#include "manualclock.h"
#include "notificationplanning.h"
#include "notificationschedule.h"
#include "taskrunner.h"
#include "traynotifier.h"

#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>

using namespace std::chrono_literals;

namespace {

NotificationKey reminderKey(qint64 taskId)
{
    return {NotificationKey::Kind::Reminder, taskId};
}

// The reminder of a planner task, numbered like the task.
LocalNotification reminder(qint64 taskId, const QString &title, const QString &payload = {})
{
    return {reminderKey(taskId), taskId, title, QString(), payload};
}

} // namespace

class TestNotificationSchedule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before each test function and each data row, so every row starts at
        // this moment with nothing waiting. The clock has to exist first, because the schedule is
        // built from it.
        m_clock = std::make_unique<ManualClock>(
            QDateTime::fromString(QStringLiteral("2025-03-01T12:00:00+05:00"), Qt::ISODate));
        m_presented.clear();
        m_schedule = std::make_unique<NotificationSchedule>(
            m_clock->clock(), [this](const LocalNotification &n) { m_presented.append(n.title); });
    }

    void momentThatHasComeIsPresentedAtOnce_data()
    {
        QTest::addColumn<qint64>("secondsFromNow");
        // The boundary counts as come: a moment equal to now is presented inside add, just like
        // one a second ago, and no key is left waiting.
        QTest::newRow("now") << 0LL;
        QTest::newRow("past") << -1LL;
    }

    void momentThatHasComeIsPresentedAtOnce()
    {
        QFETCH(qint64, secondsFromNow);
        m_schedule->add(reminder(1, QStringLiteral("a")), m_clock->now().addSecs(secondsFromNow));
        QCOMPARE(m_presented, QStringList{QStringLiteral("a")});
        QVERIFY(m_schedule->pendingKeys().isEmpty());
    }

    // A timer waits for the moment, but never longer than a minute before it looks again.
    void timerWait_data()
    {
        QTest::addColumn<qint64>("secondsFromNow");
        QTest::addColumn<qint64>("waitMs");
        QTest::newRow("soon") << 30LL << 30000LL;
        QTest::newRow("a minute") << 60LL << 60000LL;
        // 28 days are 2,419,200,000 ms, more than a signed 32-bit count of milliseconds can hold,
        // yet the expected wait is still the one-minute cap.
        QTest::newRow("weeks ahead") << 28LL * 24 * 3600 << 60000LL;
    }

    void timerWait()
    {
        QFETCH(qint64, secondsFromNow);
        QFETCH(qint64, waitMs);
        m_schedule->add(reminder(1, QStringLiteral("a")), m_clock->now().addSecs(secondsFromNow));
        QVERIFY(m_presented.isEmpty());
        QCOMPARE(m_schedule->pendingKeys(), QList<NotificationKey>{reminderKey(1)});
        QCOMPARE(m_schedule->timerWait(reminderKey(1)),
            std::optional(std::chrono::milliseconds(waitMs)));
    }

    void presentDueShowsWhatHasComeEarliestFirst()
    {
        const QDateTime now = m_clock->now();
        // Added latest first, so the expected order can't come from the order of adding.
        m_schedule->add(reminder(3, QStringLiteral("third")), now.addSecs(3 * 3600));
        m_schedule->add(reminder(2, QStringLiteral("second")), now.addSecs(2 * 3600));
        m_schedule->add(reminder(1, QStringLiteral("first")), now.addSecs(3600));

        // After two hours "first" is an hour overdue and "second" is due exactly now. "third"
        // still has an hour to go, so its wait is the cap.
        m_clock->advanceSecs(2 * 3600);
        m_schedule->presentDue();

        QCOMPARE(m_presented, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(m_schedule->pendingKeys(), QList<NotificationKey>{reminderKey(3)});
        QCOMPARE(m_schedule->timerWait(reminderKey(3)),
            std::optional(NotificationSchedule::LongestWait));

        // 3590 of the remaining 3600 seconds pass. presentDue shows nothing here but sets the wait
        // anew, to the 10 seconds that are left.
        m_clock->advanceSecs(3600 - 10);
        m_schedule->presentDue();
        QCOMPARE(
            m_schedule->timerWait(reminderKey(3)), std::optional(std::chrono::milliseconds(10000)));
    }

    void sameKeyReplacesTheWaitingOne()
    {
        m_schedule->add(reminder(1, QStringLiteral("old")), m_clock->now().addSecs(3600));
        m_schedule->add(reminder(1, QStringLiteral("new")), m_clock->now().addSecs(7200));
        QCOMPARE(m_schedule->pendingKeys(), QList<NotificationKey>{reminderKey(1)});

        // This is the old entry's moment. Had it survived the second add, "old" would be presented
        // here.
        m_clock->advanceSecs(3600);
        m_schedule->presentDue();
        QVERIFY(m_presented.isEmpty());
        m_clock->advanceSecs(3600);
        m_schedule->presentDue();
        QCOMPARE(m_presented, QStringList{QStringLiteral("new")});
    }

    // Planner task 115009's reminder and contract 1's reminder a day before its end have the
    // same number: neither replaces the other.
    void sameNumberWithAnotherKeyReplacesNothing()
    {
        const qint64 number = NotificationPlanning::renewalNotificationId(1, 2);
        QCOMPARE(NotificationPlanning::plannerNotificationId(115009, false), number);
        const NotificationKey renewalKey{NotificationKey::Kind::Renewal, 1, 2};
        m_schedule->add(
            {renewalKey, number, QStringLiteral("renewal")}, m_clock->now().addSecs(3600));
        m_schedule->add(
            {reminderKey(115009), number, QStringLiteral("task")}, m_clock->now().addSecs(7200));
        // The renewal was added first and is due first, yet the reminder key is listed first: the
        // order of pendingKeys follows neither adding nor moments.
        QCOMPARE(
            m_schedule->pendingKeys(), (QList<NotificationKey>{reminderKey(115009), renewalKey}));

        m_clock->advanceSecs(7200);
        m_schedule->presentDue();
        QCOMPARE(m_presented, (QStringList{QStringLiteral("renewal"), QStringLiteral("task")}));
    }

    void clearDropsEverything()
    {
        m_schedule->add(reminder(1, QStringLiteral("a")), m_clock->now().addSecs(60));
        m_schedule->add(reminder(2, QStringLiteral("b")), m_clock->now().addSecs(120));
        m_schedule->clear();
        QVERIFY(m_schedule->pendingKeys().isEmpty());
        // A key that isn't waiting has no wait at all, which reads as an empty optional.
        QVERIFY(!m_schedule->timerWait(reminderKey(1)));

        m_clock->advanceSecs(3600);
        m_schedule->presentDue();
        QVERIFY(m_presented.isEmpty());
    }

    void timerLooksAtTheClock()
    {
        // Armed for a few milliseconds; the clock has passed the moment when the timer ends.
        m_schedule->add(reminder(1, QStringLiteral("a")), m_clock->now().addMSecs(5));
        m_clock->advanceSecs(1);
        // presentDue isn't called here. QTRY_COMPARE runs the event loop while it retries, which
        // lets the real timer fire.
        QTRY_COMPARE(m_presented, QStringList{QStringLiteral("a")});
        QVERIFY(m_schedule->pendingKeys().isEmpty());
    }

    void trayWithoutSystemTrayShowsNothing()
    {
        // With a real tray the notification could be shown, and the false expected below would not
        // hold.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QSKIP("This desktop has a system tray");
        }
        TrayNotifier tray(m_clock->clock());
        QStringList clicks;
        Notifier::ClickHandler onClick
            = [&clicks](const QString &payload) { clicks.append(payload); };
        QVERIFY(runTask(tray.initialize({.appName = QStringLiteral("TEZO CRM"),
                                            .appUserModelId = QString(),
                                            .guid = QUuid(),
                                            .iconPath = QString()},
                            onClick))
                    .finished);

        // Has to be registered before the call that logs the warning. Qt Test also fails the test
        // if the message doesn't come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No system tray")));
        QCOMPARE(
            runTask(tray.showNow(reminder(1, QStringLiteral("a"), QStringLiteral("planner:1"))))
                .value,
            std::optional(false));
        // A minute ahead, so it waits in the notifier's own schedule, where cancelAll must then
        // reach it.
        QVERIFY(runTask(tray.schedule(reminder(2, QStringLiteral("b")), m_clock->now().addSecs(60)))
                    .finished);
        QCOMPARE(tray.waiting().pendingKeys(), QList<NotificationKey>{reminderKey(2)});
        QVERIFY(runTask(tray.cancelAll()).finished);
        QVERIFY(tray.waiting().pendingKeys().isEmpty());

        // The icon is a child object of the notifier, so the test can find it and emit its click
        // signal by hand.
        auto *icon = tray.findChild<QSystemTrayIcon *>();
        QVERIFY(icon);
        Q_EMIT icon->messageClicked(); // nothing was shown, so nothing is opened
        QVERIFY(clicks.isEmpty());
    }

private:
    // Declared before the schedule and so destroyed after it, since the schedule works with this
    // clock.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<NotificationSchedule> m_schedule;
    QStringList m_presented;
};

// Creates a full GUI application object, which the system tray icon needs.
QTEST_MAIN(TestNotificationSchedule)
#include "tst_notificationschedule.moc"
