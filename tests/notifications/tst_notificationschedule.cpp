#include "manualclock.h"
#include "notificationschedule.h"
#include "taskrunner.h"
#include "traynotifier.h"

#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>

using namespace std::chrono_literals;

class TestNotificationSchedule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>(
            QDateTime::fromString(QStringLiteral("2025-03-01T12:00:00+05:00"), Qt::ISODate));
        m_presented.clear();
        m_schedule = std::make_unique<NotificationSchedule>(
            m_clock->clock(), [this](const LocalNotification &n) { m_presented.append(n.title); });
    }

    void momentThatHasComeIsPresentedAtOnce_data()
    {
        QTest::addColumn<qint64>("secondsFromNow");
        QTest::newRow("now") << 0LL;
        QTest::newRow("past") << -1LL;
    }

    void momentThatHasComeIsPresentedAtOnce()
    {
        QFETCH(qint64, secondsFromNow);
        m_schedule->add({1, QStringLiteral("a")}, m_clock->now().addSecs(secondsFromNow));
        QCOMPARE(m_presented, QStringList{QStringLiteral("a")});
        QVERIFY(m_schedule->pendingIds().isEmpty());
    }

    // A timer waits for the moment, but never longer than a minute before it looks again.
    void timerWait_data()
    {
        QTest::addColumn<qint64>("secondsFromNow");
        QTest::addColumn<qint64>("waitMs");
        QTest::newRow("soon") << 30LL << 30000LL;
        QTest::newRow("a minute") << 60LL << 60000LL;
        QTest::newRow("weeks ahead") << 28LL * 24 * 3600 << 60000LL;
    }

    void timerWait()
    {
        QFETCH(qint64, secondsFromNow);
        QFETCH(qint64, waitMs);
        m_schedule->add({1, QStringLiteral("a")}, m_clock->now().addSecs(secondsFromNow));
        QVERIFY(m_presented.isEmpty());
        QCOMPARE(m_schedule->pendingIds(), QList<qint64>{1});
        QCOMPARE(m_schedule->timerWait(1), std::optional(std::chrono::milliseconds(waitMs)));
    }

    void presentDueShowsWhatHasComeEarliestFirst()
    {
        const QDateTime now = m_clock->now();
        m_schedule->add({3, QStringLiteral("third")}, now.addSecs(3 * 3600));
        m_schedule->add({2, QStringLiteral("second")}, now.addSecs(2 * 3600));
        m_schedule->add({1, QStringLiteral("first")}, now.addSecs(3600));

        m_clock->advanceSecs(2 * 3600);
        m_schedule->presentDue();

        QCOMPARE(m_presented, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(m_schedule->pendingIds(), QList<qint64>{3});
        QCOMPARE(m_schedule->timerWait(3), std::optional(NotificationSchedule::LongestWait));

        m_clock->advanceSecs(3600 - 10);
        m_schedule->presentDue();
        QCOMPARE(m_schedule->timerWait(3), std::optional(std::chrono::milliseconds(10000)));
    }

    void sameIdReplacesTheWaitingOne()
    {
        m_schedule->add({1, QStringLiteral("old")}, m_clock->now().addSecs(3600));
        m_schedule->add({1, QStringLiteral("new")}, m_clock->now().addSecs(7200));
        QCOMPARE(m_schedule->pendingIds(), QList<qint64>{1});

        m_clock->advanceSecs(3600);
        m_schedule->presentDue();
        QVERIFY(m_presented.isEmpty());
        m_clock->advanceSecs(3600);
        m_schedule->presentDue();
        QCOMPARE(m_presented, QStringList{QStringLiteral("new")});
    }

    void clearDropsEverything()
    {
        m_schedule->add({1, QStringLiteral("a")}, m_clock->now().addSecs(60));
        m_schedule->add({2, QStringLiteral("b")}, m_clock->now().addSecs(120));
        m_schedule->clear();
        QVERIFY(m_schedule->pendingIds().isEmpty());
        QVERIFY(!m_schedule->timerWait(1));

        m_clock->advanceSecs(3600);
        m_schedule->presentDue();
        QVERIFY(m_presented.isEmpty());
    }

    void timerLooksAtTheClock()
    {
        // Armed for a few milliseconds; the clock has passed the moment when the timer ends.
        m_schedule->add({1, QStringLiteral("a")}, m_clock->now().addMSecs(5));
        m_clock->advanceSecs(1);
        QTRY_COMPARE(m_presented, QStringList{QStringLiteral("a")});
        QVERIFY(m_schedule->pendingIds().isEmpty());
    }

    void trayWithoutSystemTrayShowsNothing()
    {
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

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No system tray")));
        QCOMPARE(
            runTask(tray.showNow({1, QStringLiteral("a"), QString(), QStringLiteral("planner:1")}))
                .value,
            std::optional(false));
        QVERIFY(
            runTask(tray.schedule({2, QStringLiteral("b")}, m_clock->now().addSecs(60))).finished);
        QCOMPARE(tray.waiting().pendingIds(), QList<qint64>{2});
        QVERIFY(runTask(tray.cancelAll()).finished);
        QVERIFY(tray.waiting().pendingIds().isEmpty());

        auto *icon = tray.findChild<QSystemTrayIcon *>();
        QVERIFY(icon);
        Q_EMIT icon->messageClicked(); // nothing was shown, so nothing is opened
        QVERIFY(clicks.isEmpty());
    }

private:
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<NotificationSchedule> m_schedule;
    QStringList m_presented;
};

QTEST_MAIN(TestNotificationSchedule)
#include "tst_notificationschedule.moc"
