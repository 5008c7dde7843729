#include "manualclock.h"
#include "memorysecurestore.h"
#include "notificationplanning.h"
#include "notificationservice.h"
#include "recordingnotifier.h"
#include "taskrunner.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using Changes = NotificationPreferences::Changes;

namespace {

// The store entry that holds the preferences as JSON text. Tests write it directly to set up a
// user's choices before the service reads them.
const QString Key = QStringLiteral("notification_preferences");
// Serves both as the zone given to the service and as the expected fallback in resolveZone. It is
// five hours ahead of UTC on the dates used here, which matches the +05:00 in the expected
// moments.
const QByteArray ZoneId = QByteArrayLiteral("Asia/Yekaterinburg");

QDateTime at(const QString &text)
{
    // The text carries an offset, and toTimeZone keeps the same instant while attaching the named
    // zone.
    return QDateTime::fromString(text, Qt::ISODate).toTimeZone(QTimeZone(ZoneId));
}

QVariantMap task(qint64 id, const QString &date)
{
    // The date stays plain text without a zone, so reading "10:00" as local time is left to the
    // code under test.
    return {{QStringLiteral("id"), id}, {QStringLiteral("date"), date},
        {QStringLiteral("name"), QStringLiteral("Задача %1").arg(id)}};
}

// An optional id as the test tables write it: -1 for none.
std::optional<qint64> idOrNone(qint64 id)
{
    return id < 0 ? std::nullopt : std::optional(id);
}

} // namespace

// Opens once: what waits for it goes on.
class Gate : public QObject
{
    Q_OBJECT

public:
    // A signal isn't remembered: opening the gate before anyone waits would release nobody.
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

// A notifier whose initialisation waits until its gate opens.
class GatedNotifier : public RecordingNotifier
{
public:
    // The parameters are taken by value, so they live in the coroutine's frame and are still there
    // after the wait.
    QCoro::Task<> initialize(NotifierIdentity identity, ClickHandler onClick) override
    {
        // The recording part runs after the gate opens, so a test can look at the service while
        // its initialisation is half done.
        co_await qCoro(&m_gate, &Gate::opened);
        co_await RecordingNotifier::initialize(std::move(identity), std::move(onClick));
    }

    void open() { m_gate.open(); }

private:
    Gate m_gate;
};

class TestNotificationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>(at(QStringLiteral("2025-03-01T12:00:00+05:00")));
        auto notifier = std::make_unique<RecordingNotifier>();
        auto store = std::make_unique<MemorySecureStore>();
        // Taken before the move below, which leaves the unique pointers empty. They stay valid as
        // long as m_service lives, and the next init replaces them together with it.
        m_notifier = notifier.get();
        m_store = store.get();
        m_service = std::make_unique<NotificationService>(
            std::move(notifier), std::move(store), m_clock->clock(), ZoneId);
    }

    void initializeOnceWithTheIdentity()
    {
        QVERIFY(!m_service->isInitialized());
        QVERIFY(!runTask(m_service->initialize()).error);
        QVERIFY(!runTask(m_service->initialize()).error);
        // Asking for permission goes through the same initialisation, so after three calls the
        // notifier's count must still be 1.
        QVERIFY(!runTask(m_service->requestPermission()).error);

        QVERIFY(m_service->isInitialized());
        QCOMPARE(m_notifier->initializeCount(), 1);
        QCOMPARE(m_notifier->identity().appName, QStringLiteral("TEZO CRM"));
        QCOMPARE(m_notifier->identity().appUserModelId, QStringLiteral("Ru.TezoCrm.App"));
        QVERIFY(!m_notifier->identity().guid.isNull());
        // Asking for the identity again gives the same guid, so it isn't made up anew on each
        // call.
        QCOMPARE(m_notifier->identity().guid, NotificationService::identity().guid);
        QVERIFY(m_notifier->identity().iconPath.isEmpty());
        QCOMPARE(m_service->timeZone().id(), ZoneId);
    }

    void overlappingInitializationsInitializeOnce()
    {
        auto notifier = std::make_unique<GatedNotifier>();
        GatedNotifier *gated = notifier.get();
        NotificationService service(
            std::move(notifier), std::make_unique<MemorySecureStore>(), m_clock->clock(), ZoneId);

        // A task runs as soon as it is called, up to its first real wait. Both calls are therefore
        // already held up when the gate opens, and the second has to join the first instead of
        // initialising again.
        QCoro::Task<> first = service.initialize();
        QCoro::Task<> second = service.synchronize({}, {});
        QVERIFY(!service.isInitialized());
        gated->open();

        QVERIFY(!runTask(std::move(first)).error);
        QVERIFY(!runTask(std::move(second)).error);
        QVERIFY(service.isInitialized());
        QCOMPARE(gated->initializeCount(), 1);
        // The one cancel comes from synchronize, which shows that it went on with its work after
        // the shared initialisation.
        QCOMPARE(gated->cancelCount(), 1);
    }

    void resolveZone_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("host zone") << QByteArray("Europe/Moscow") << QByteArray("Europe/Moscow");
        // An empty name and a name that isn't a known zone both end at the fallback, so the
        // service gets a usable zone either way.
        QTest::newRow("no host zone") << QByteArray() << ZoneId;
        QTest::newRow("unknown host zone") << QByteArray("Mars/Olympus_Mons") << ZoneId;
    }

    void resolveZone()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, expected);
        QCOMPARE(NotificationService::resolveZone(host).id(), expected);
    }

    void launchPayloadOpensTheRecord()
    {
        // Has to be set before initialize, which is where the service picks up the payload that
        // started the program.
        m_notifier->setLaunchPayload(QStringLiteral("contract:17"));
        QSignalSpy contract(m_service.get(), &NotificationService::openedContractIdChanged);

        QVERIFY(!runTask(m_service->initialize()).error);

        QCOMPARE(m_service->openedContractId(), std::optional<qint64>(17));
        QCOMPARE(contract.count(), 1);
        QVERIFY(!m_service->openedPlannerId());
    }

    // The desktop may start the program for a clicked notification and deliver the click
    // before the service is ready, or later, when it is: the record opens either way.
    void desktopActivationOpensTheRecord()
    {
        m_service->openNotification(QStringLiteral("contract:17"));
        QVERIFY(!runTask(m_service->initialize()).error);
        QCOMPARE(m_service->openedContractId(), std::optional<qint64>(17));

        m_service->openNotification(QStringLiteral("planner:4"));
        QCOMPARE(m_service->openedPlannerId(), std::optional<qint64>(4));
    }

    // A click on a notification, by its payload, from a given opened planner id.
    void clickedPayload_data()
    {
        QTest::addColumn<qint64>("plannerBefore");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<qint64>("planner");
        QTest::addColumn<qint64>("contract");
        QTest::addColumn<int>("plannerChanges");
        QTest::addColumn<int>("contractChanges");

        // Columns: planner id before, payload, planner and contract id after, then the number of
        // change signals for each. Here none becomes 42 with one planner signal.
        QTest::newRow("planner") << -1LL << "planner:42" << 42LL << -1LL << 1 << 0;
        QTest::newRow("contract") << -1LL << "contract:17" << -1LL << 17LL << 0 << 1;
        // Setting the id it already has gives no signal.
        QTest::newRow("same planner again") << 42LL << "planner:42" << 42LL << -1LL << 0 << 0;
        QTest::newRow("another planner") << 42LL << "planner:43" << 43LL << -1LL << 1 << 0;
        // The kind is known but the id can't be read, so 42 is cleared to none with one signal. In
        // the next row there is nothing to clear, so the count is 0.
        QTest::newRow("non-numeric id clears") << 42LL << "planner:x" << -1LL << -1LL << 1 << 0;
        QTest::newRow("non-numeric id while none") << -1LL << "planner:x" << -1LL << -1LL << 0 << 0;
        QTest::newRow("empty id clears") << 42LL << "planner:" << -1LL << -1LL << 1 << 0;
        // From here on the payload as a whole isn't understood, and the opened id 42 stays as it
        // was, unlike the unreadable ids above.
        QTest::newRow("unknown kind") << 42LL << "other:5" << 42LL << -1LL << 0 << 0;
        QTest::newRow("three parts") << 42LL << "contract:1:2" << 42LL << -1LL << 0 << 0;
        QTest::newRow("no colon") << 42LL << "planner42" << 42LL << -1LL << 0 << 0;
        QTest::newRow("empty") << 42LL << "" << 42LL << -1LL << 0 << 0;
    }

    void clickedPayload()
    {
        QFETCH(qint64, plannerBefore);
        QFETCH(QString, payload);
        QFETCH(qint64, planner);
        QFETCH(qint64, contract);
        QFETCH(int, plannerChanges);
        QFETCH(int, contractChanges);
        QVERIFY(!runTask(m_service->initialize()).error);
        // Set before the spies exist, so this change isn't counted among the signals expected from
        // the click.
        m_service->setOpenedPlannerId(idOrNone(plannerBefore));
        QSignalSpy plannerSpy(m_service.get(), &NotificationService::openedPlannerIdChanged);
        QSignalSpy contractSpy(m_service.get(), &NotificationService::openedContractIdChanged);

        m_notifier->click(payload);

        QCOMPARE(m_service->openedPlannerId(), idOrNone(planner));
        QCOMPARE(m_service->openedContractId(), idOrNone(contract));
        QCOMPARE(plannerSpy.count(), plannerChanges);
        QCOMPARE(contractSpy.count(), contractChanges);
    }

    void openedIdsAsProperties()
    {
        QVERIFY(!runTask(m_service->initialize()).error);
        QSignalSpy plannerSpy(m_service.get(), &NotificationService::openedPlannerIdChanged);
        // No opened record reads as a null variant through the property, so an observer can tell
        // it from a real id.
        QVERIFY(m_service->property("openedPlannerId").isNull());

        m_notifier->click(QStringLiteral("planner:42"));
        QCOMPARE(m_service->property("openedPlannerId").toLongLong(), 42);

        // The observer that handled the click sets the value back to none.
        QVERIFY(m_service->setProperty("openedPlannerId", QVariant::fromValue(nullptr)));
        QVERIFY(!m_service->openedPlannerId());
        QVERIFY(m_service->property("openedPlannerId").isNull());
        // One signal for the click that set 42 and one for setting it back to none.
        QCOMPARE(plannerSpy.count(), 2);

        // A plain int is accepted and converted to the optional 64-bit id.
        QVERIFY(m_service->setProperty("openedContractId", 5));
        QCOMPARE(m_service->openedContractId(), std::optional<qint64>(5));
    }

    void synchronizeSchedulesTheCandidates()
    {
        // 30 minutes differ from the default of 15, so the moments below also prove that the
        // stored preferences were used.
        m_store->values().insert(Key,
            QString::fromUtf8(
                NotificationPreferences().copyWith({.remindMinutesBefore = 30}).toJsonText()));
        // Task 7 is listed before task 8 but is due twelve days later, so the result has to be
        // sorted by moment.
        const QVariantList planner{task(7, QStringLiteral("2025-03-14 10:00")),
            task(8, QStringLiteral("2025-03-02 10:00"))};
        const QVariantList renewals{QVariantMap{
            {QStringLiteral("id"), 3}, {QStringLiteral("end"), QStringLiteral("2025-03-14")}}};

        QVERIFY(!runTask(m_service->synchronize(planner, renewals)).error);

        QCOMPARE(m_notifier->initializeCount(), 1);
        QCOMPARE(m_notifier->cancelCount(), 1);
        // The same planning code is called directly with the same inputs. This checks that the
        // service passes its clock, zone and preferences on, and that each field reaches the
        // notifier unchanged.
        const auto expected = NotificationPlanning::plan(planner, renewals,
            NotificationPreferences().copyWith({.remindMinutesBefore = 30}), m_clock->now(),
            QTimeZone(ZoneId));
        const auto scheduled = m_notifier->pending();
        QCOMPARE(scheduled.size(), 4); // task 8, 7 days and 1 day before the end, task 7
        QCOMPARE(m_notifier->scheduled().size(), scheduled.size());
        for (qsizetype i = 0; i < scheduled.size(); ++i) {
            QCOMPARE(scheduled[i].notification.key, expected[i].key);
            QCOMPARE(scheduled[i].notification.id, expected[i].id);
            QCOMPARE(scheduled[i].notification.title, expected[i].title);
            QCOMPARE(scheduled[i].notification.body, expected[i].body);
            QCOMPARE(scheduled[i].notification.payload, expected[i].payload);
            QCOMPARE(scheduled[i].moment.toString(Qt::ISODate),
                expected[i].scheduled.toString(Qt::ISODate));
        }
        // Fixed moments, independent of the planning call above: 10:00 less 30 minutes is 09:30,
        // first for task 8 and last for task 7.
        QCOMPARE(scheduled.first().moment, at(QStringLiteral("2025-03-02T09:30:00+05:00")));
        QCOMPARE(scheduled.last().moment, at(QStringLiteral("2025-03-14T09:30:00+05:00")));
    }

    // New tasks kept on the device are reminded with the service's at once, and at every later
    // synchronisation, until they are no longer kept.
    void keptTasksAreReminded()
    {
        const QVariantList planner{task(7, QStringLiteral("2025-03-14 10:00"))};
        QVERIFY(!runTask(m_service->synchronize(planner, {})).error);
        QCOMPARE(m_notifier->pending().size(), 1);
        // The 0 just fills the helper's argument. A kept task has no id, so the entry is removed
        // again below.
        QVariantMap kept = task(0, QStringLiteral("2025-03-05 10:00:00"));
        kept.remove(QStringLiteral("id"));
        // The planner list isn't passed here, yet task 7 is still expected afterwards: the service
        // has to remember what it was last given.
        QVERIFY(!runTask(m_service->setKeptTasks({kept})).error);
        const auto payloads = [this] {
            QStringList found;
            for (const auto &scheduled : m_notifier->pending())
                found.append(scheduled.notification.payload);
            return found;
        };
        // Having no id of its own, the first kept task is numbered from KeptTaskIdBase. It comes
        // first in the list because 5 March is before 14 March.
        const QString keptPayload
            = QStringLiteral("planner:%1").arg(NotificationService::KeptTaskIdBase);
        QCOMPARE(payloads(), QStringList({keptPayload, QStringLiteral("planner:7")}));
        QVERIFY(!runTask(m_service->synchronize(planner, {})).error);
        QCOMPARE(payloads(), QStringList({keptPayload, QStringLiteral("planner:7")}));

        QVERIFY(!runTask(m_service->setKeptTasks({})).error);
        QCOMPARE(payloads(), QStringList({QStringLiteral("planner:7")}));
    }

    void synchronizeReadsThePreferencesEachTime()
    {
        const QVariantList planner{task(7, QStringLiteral("2025-03-14 10:00"))};
        QVERIFY(!runTask(m_service->synchronize(planner, {})).error);
        QCOMPARE(m_notifier->pending().size(), 1);

        // Changed behind the service's back between two synchronisations. Preferences remembered
        // from the first run would leave task 7 scheduled.
        m_store->values().insert(Key,
            QString::fromUtf8(
                NotificationPreferences().copyWith({.plannerEnabled = false}).toJsonText()));
        QVERIFY(!runTask(m_service->synchronize(planner, {})).error);

        // Each synchronisation cancels before it schedules, so the second run removes the reminder
        // of the first even though it adds none.
        QCOMPARE(m_notifier->cancelCount(), 2);
        QVERIFY(m_notifier->pending().isEmpty());
    }

    void synchronizeWhenSwitchedOffOnlyCancels()
    {
        m_store->values().insert(Key, QStringLiteral(R"({"enabled":false})"));
        QVERIFY(!runTask(m_service->synchronize({task(7, QStringLiteral("2025-03-14 10:00"))}, {}))
                     .error);
        // The cancel still happens when notifications are off. Without it, reminders scheduled
        // earlier would go on appearing.
        QCOMPARE(m_notifier->cancelCount(), 1);
        QVERIFY(m_notifier->scheduled().isEmpty());
    }

    void synchronizeWithUnreadablePreferencesUsesTheDefaults()
    {
        // Makes reading the store fail. The synchronisation must not pass that error on, and the
        // default of 15 minutes turns 10:00 into 09:45.
        m_store->setFailure(QStringLiteral("locked"));
        QVERIFY(!runTask(m_service->synchronize({task(7, QStringLiteral("2025-03-14 10:00"))}, {}))
                     .error);
        QCOMPARE(m_notifier->pending().size(), 1);
        QCOMPARE(
            m_notifier->pending().first().moment, at(QStringLiteral("2025-03-14T09:45:00+05:00")));
    }

    void synchronizeKeepsTheSixtyEarliest()
    {
        QVariantList planner;
        // Task N is due N days from now, and the list runs from the latest to the earliest.
        // Keeping the first sixty entries as given would pick tasks 100 to 41 instead of 1 to 60.
        for (int id = 100; id >= 1; --id) {
            planner.append(task(id,
                m_clock->now()
                    .toTimeZone(QTimeZone(ZoneId))
                    .addDays(id)
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        }
        QVERIFY(!runTask(m_service->synchronize(planner, {})).error);

        const auto scheduled = m_notifier->pending();
        QCOMPARE(scheduled.size(), 60);
        QCOMPARE(scheduled.first().notification.id,
            NotificationPlanning::plannerNotificationId(1, false));
        QCOMPARE(scheduled.last().notification.id,
            NotificationPlanning::plannerNotificationId(60, false));
    }

    void cancelAllInitializesAndCancels()
    {
        // Called on a service that was not initialised, so it has to do that itself before it can
        // cancel.
        QVERIFY(!runTask(m_service->cancelAll()).error);
        QCOMPARE(m_notifier->initializeCount(), 1);
        QCOMPARE(m_notifier->cancelCount(), 1);
    }

    void clearForLogout()
    {
        m_store->values().insert(Key, QStringLiteral(R"({"enabled":false})"));
        m_store->values().insert(QStringLiteral("tezo_api_token"), QStringLiteral("tok"));
        // Also initialises the service, which hands the notifier its click handler. The clicks
        // below depend on that.
        QVERIFY(!runTask(m_service->synchronize({}, {})).error);
        m_notifier->click(QStringLiteral("planner:4"));
        m_notifier->click(QStringLiteral("contract:9"));
        QSignalSpy plannerSpy(m_service.get(), &NotificationService::openedPlannerIdChanged);
        QSignalSpy contractSpy(m_service.get(), &NotificationService::openedContractIdChanged);

        QVERIFY(!runTask(m_service->clearForLogout()).error);

        // One cancel from the synchronisation above and one from the logout.
        QCOMPARE(m_notifier->cancelCount(), 2);
        QVERIFY(!m_store->values().contains(Key));
        // Logout here removes the preferences entry alone and leaves the store's other values in
        // place.
        QVERIFY(m_store->values().contains(QStringLiteral("tezo_api_token")));
        QVERIFY(!m_service->openedPlannerId());
        QVERIFY(!m_service->openedContractId());
        QCOMPARE(plannerSpy.count(), 1);
        QCOMPARE(contractSpy.count(), 1);
        // The next user starts from the defaults.
        QVERIFY(runTask(m_service->loadPreferences()).value->enabled());
    }

    void clearForLogoutPassesOnAStoreFailure()
    {
        m_store->setFailure(QStringLiteral("locked"));
        const auto outcome = runTask(m_service->clearForLogout());
        QVERIFY(outcome.finished);
        // Unlike in synchronize, a store failure reaches the caller, with its own type. The
        // notifications are cancelled all the same, as the count below shows.
        QVERIFY(outcome.errorAs<SecureStoreError>());
        QCOMPARE(m_notifier->cancelCount(), 1);
    }

    void showTest_data()
    {
        QTest::addColumn<bool>("platformShows");
        QTest::newRow("shown") << true;
        QTest::newRow("not shown") << false;
    }

    void showTest()
    {
        QFETCH(bool, platformShows);
        // The test notification is sent even when the user has switched notifications off, and the
        // result is whatever the notifier reports.
        m_store->values().insert(Key, QStringLiteral(R"({"enabled":false})"));
        m_notifier->setShowResult(platformShows);

        const auto outcome = runTask(m_service->showTest());

        QCOMPARE(outcome.value, std::optional(platformShows));
        QCOMPARE(m_notifier->initializeCount(), 1);
        QCOMPARE(m_notifier->shown().size(), 1);
        const LocalNotification shown = m_notifier->shown().first();
        QCOMPARE(shown.key, NotificationKey{NotificationKey::Kind::Test});
        QCOMPARE(shown.id, 269999);
        QCOMPARE(shown.title, QStringLiteral("TEZO CRM"));
        QCOMPARE(shown.body, QStringLiteral("Системные уведомления работают."));
        // With an empty payload a click on it opens no record.
        QVERIFY(shown.payload.isEmpty());
    }

    void instanceCanBeReplaced()
    {
        NotificationService::setInstance(m_service.get());
        QCOMPARE(NotificationService::instance(), m_service.get());
        // The next init destroys this service, so the shared pointer must not go on pointing at
        // it.
        NotificationService::setInstance(nullptr);
    }

private:
    std::unique_ptr<ManualClock> m_clock;
    // Neither pointer owns its object: both belong to the service below.
    RecordingNotifier *m_notifier = nullptr;
    MemorySecureStore *m_store = nullptr;
    std::unique_ptr<NotificationService> m_service;
};

// No window or tray is involved here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestNotificationService)
#include "tst_notificationservice.moc"
