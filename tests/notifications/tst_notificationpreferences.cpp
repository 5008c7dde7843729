/*
 * Checks how notification preferences are parsed, serialised, copied, stored locally and settled
 * against a remote service. Pure value tests compare JSON text, while the storage and network
 * tests drive a NotificationService through an in-memory store and a scripted fake server. Data
 * functions supply rows, and the test function of the same name fetches them by column name, so
 * column names and types must agree in both. Coroutine results are collected with runTask, which
 * exposes whether the task finished, its error and its value. In the overtaking tests the order is
 * essential: start the task, wait for its request to arrive, act as the user, and only then
 * release the held answer.
 */
#include "fakeservice.h"
#include "memorysecurestore.h"
#include "notificationpreferences.h"
#include "notificationservice.h"
#include "recordingnotifier.h"
#include "signedinclient.h"
#include "taskrunner.h"
#include "tezoapi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;
using Changes = NotificationPreferences::Changes;

// Lets the type travel through QVariant, which addColumn and QFETCH rely on. The macro has to
// stand at global scope, so it can't move into the anonymous namespace below.
Q_DECLARE_METATYPE(NotificationPreferences)

namespace {

const QString Key = QStringLiteral("notification_preferences");
const QString Path = QStringLiteral("/v1/notification-preferences");
const QString Get = QStringLiteral("GET");
const QString Patch = QStringLiteral("PATCH");

// Compared byte for byte with toJsonText, so key order and the absence of spaces matter. The
// renewal ids are ascending here, although the object itself holds its defaults as 10, 9, 8, 2.
const QByteArray DefaultJson = R"({"enabled":true,"planner_enabled":true,"renewal_enabled":true,)"
                               R"("sound_enabled":true,"quiet_hours_enabled":false,)"
                               R"("quiet_start_hour":22,"quiet_end_hour":8,)"
                               R"("remind_minutes_before":15,"renewal_reminder_ids":[2,8,9,10]})";

// Text that isn't a JSON object, such as broken JSON or an array, yields an empty map instead of
// an error. A typo in a row's JSON would therefore look like an empty object.
QVariantMap decode(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// Builds an expected value from the defaults plus the named changes, so a row lists only what
// differs. Designated initialisers must follow the declaration order of the fields in Changes.
NotificationPreferences with(const Changes &changes)
{
    return NotificationPreferences().copyWith(changes);
}

} // namespace

// The fixture holds one service and a raw view of its store, which lets tests plant and inspect
// records without going through the code under test.
class TestNotificationPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again for each data row, so no record or
    // simulated failure leaks from one row to the next.
    void init()
    {
        auto store = std::make_unique<MemorySecureStore>();
        // The pointer must be taken before the move below, after which the local unique_ptr is
        // null.
        m_store = store.get();
        m_notifications = std::make_unique<NotificationService>(
            std::make_unique<RecordingNotifier>(), std::move(store));
    }

    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<NotificationPreferences>("expected");

        QTest::newRow("empty object") << QByteArray("{}") << NotificationPreferences();
        QTest::newRow("every switch flipped by booleans")
            << QByteArray(R"({"enabled":false,"planner_enabled":false,"renewal_enabled":false,)"
                          R"("sound_enabled":false,"quiet_hours_enabled":true})")
            << with({.enabled = false,
                   .plannerEnabled = false,
                   .renewalEnabled = false,
                   .soundEnabled = false,
                   .quietHoursEnabled = true});
        // Values that are merely falsy, such as 0, null or an empty array, don't switch anything
        // off, and neither does the text "false". The text "true" likewise doesn't turn quiet
        // hours on.
        QTest::newRow("switches on unless the boolean false")
            << QByteArray(R"({"enabled":"false","planner_enabled":0,"renewal_enabled":null,)"
                          R"("sound_enabled":[],"quiet_hours_enabled":"true"})")
            << NotificationPreferences();
        QTest::newRow("quiet hours only by the boolean true")
            << QByteArray(R"({"quiet_hours_enabled":1})") << NotificationPreferences();
        // Whole numbers outside 0 to 23 move to the nearest bound instead of falling back to the
        // default: -3 becomes 0 and 99 becomes 23.
        QTest::newRow("hours clamped")
            << QByteArray(R"({"quiet_start_hour":-3,"quiet_end_hour":99})")
            << with({.quietStartHour = 0, .quietEndHour = 23});
        QTest::newRow("hour as text, too large a number")
            << QByteArray(R"({"quiet_start_hour":"7","quiet_end_hour":30})")
            << with({.quietStartHour = 7, .quietEndHour = 23});
        // Unusable hours fall back to 22 and 8. The 7.5 is rejected, not truncated to 7.
        QTest::newRow("hour that is no whole number")
            << QByteArray(R"({"quiet_start_hour":"вечер","quiet_end_hour":7.5})")
            << NotificationPreferences();
        // A boolean isn't read as a number: true leaves the end hour at 8 instead of making it 1.
        QTest::newRow("hour null or boolean")
            << QByteArray(R"({"quiet_start_hour":null,"quiet_end_hour":true})")
            << NotificationPreferences();
        // Unlike the hours, minutes are accepted as given, whether large or, in the next row,
        // negative.
        QTest::newRow("minutes as text without range check") << QByteArray(
            R"({"remind_minutes_before":"1440"})") << with({.remindMinutesBefore = 1440});
        QTest::newRow("negative minutes kept")
            << QByteArray(R"({"remind_minutes_before":-5})") << with({.remindMinutesBefore = -5});
        QTest::newRow("minutes not a number")
            << QByteArray(R"({"remind_minutes_before":"скоро"})") << NotificationPreferences();
        // The text "10" is converted, 3 is dropped because it isn't a known option, and the second
        // 11 is dropped as a repeat, leaving 10 and 11.
        QTest::newRow("renewal ids: text, unknown id, duplicate")
            << QByteArray(R"({"renewal_reminder_ids":["10",3,11,11]})")
            << with({.renewalReminderIds = QList<int>{10, 11}});
        // Duplicates are recognised after conversion, so the number 9 repeats the text "9". The
        // first position of each id is kept: 2, 9, 4.
        QTest::newRow("renewal ids in order of first appearance")
            << QByteArray(R"({"renewal_reminder_ids":[2,"9",4,2,9]})")
            << with({.renewalReminderIds = QList<int>{2, 9, 4}});
        // An empty list gives the default ids, so a record can't express "no renewal reminders"
        // this way; renewal_enabled is the separate switch.
        QTest::newRow("renewal ids: empty array")
            << QByteArray(R"({"renewal_reminder_ids":[]})") << NotificationPreferences();
        QTest::newRow("renewal ids: a number instead of an array")
            << QByteArray(R"({"renewal_reminder_ids":8})") << NotificationPreferences();
        // Once every entry has been discarded, the result is the same as for an empty list: the
        // defaults.
        QTest::newRow("renewal ids: nothing valid")
            << QByteArray(R"({"renewal_reminder_ids":["x",99,1.5,null,{}]})")
            << NotificationPreferences();
    }

    // The ids are compared separately because the JSON text sorts them, which would hide a wrong
    // order in the parsed list.
    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(NotificationPreferences, expected);

        const NotificationPreferences actual = NotificationPreferences::fromJson(decode(json));

        QCOMPARE(actual.toJsonText(), expected.toJsonText());
        QCOMPARE(actual.renewalReminderIds(), expected.renewalReminderIds());
    }

    // In memory the default ids run from the longest notice to the shortest (28, 14, 7 and 1
    // days), while the text lists them by ascending id.
    void defaultsAreTheDocumentedValues()
    {
        const NotificationPreferences defaults;
        QCOMPARE(defaults.toJsonText(), DefaultJson);
        QCOMPARE(defaults.renewalReminderIds(), (QList<int>{10, 9, 8, 2}));
    }

    // The ids go in as 11, 4 and are written as 4, 11, yet the reparsed object must equal the
    // original. Equality therefore must not depend on the order of the ids.
    void toJsonRoundTrips()
    {
        const NotificationPreferences chosen = with({.enabled = false,
            .soundEnabled = false,
            .quietHoursEnabled = true,
            .quietStartHour = 23,
            .quietEndHour = 6,
            .remindMinutesBefore = 60,
            .renewalReminderIds = QList<int>{11, 4}});
        const QByteArray text = chosen.toJsonText();
        QCOMPARE(text,
            QByteArray(R"({"enabled":false,"planner_enabled":true,"renewal_enabled":true,)"
                       R"("sound_enabled":false,"quiet_hours_enabled":true,)"
                       R"("quiet_start_hour":23,"quiet_end_hour":6,)"
                       R"("remind_minutes_before":60,"renewal_reminder_ids":[4,11]})"));
        QVERIFY(NotificationPreferences::fromJson(decode(text)) == chosen);
        QCOMPARE(chosen.toVariantMap(), decode(text));
    }

    // Copying leaves the source untouched and carries over unnamed fields, here the start hour 21.
    // Ids given to copyWith are also freed of repeats, so 2, 2 becomes 2.
    void copyWithReplacesOnlyWhatIsGiven()
    {
        const NotificationPreferences original = with({.quietStartHour = 21});
        const NotificationPreferences changed
            = original.copyWith({.plannerEnabled = false, .renewalReminderIds = QList<int>{2, 2}});

        QCOMPARE(original.toJsonText(), with({.quietStartHour = 21}).toJsonText());
        QVERIFY(!changed.plannerEnabled());
        QCOMPARE(changed.renewalReminderIds(), QList<int>{2});
        QCOMPARE(changed.quietStartHour(), 21);
        // Undoing both changes must restore equality, which shows that no other field was altered
        // on the way.
        QVERIFY(changed.copyWith(
                    {.plannerEnabled = true, .renewalReminderIds = QList<int>{10, 9, 8, 2}})
            == original);
        QVERIFY(!(changed == original));
    }

    // Options are listed by growing number of days, not by id, which is why 11 (21 days) comes
    // before 10 (28 days). An unknown id such as 3 gives nullopt, not a zero.
    void renewalOptions()
    {
        QCOMPARE(NotificationPreferences::renewalOptionIds(), (QList<int>{2, 4, 6, 8, 9, 11, 10}));
        const QList<std::pair<int, int>> days{
            {2, 1}, {4, 3}, {6, 5}, {8, 7}, {9, 14}, {11, 21}, {10, 28}};
        for (const auto &[id, count] : days) {
            QCOMPARE(NotificationPreferences::renewalOptionDays(id), std::optional(count));
        }
        QCOMPARE(NotificationPreferences::renewalOptionDays(3), std::nullopt);
    }

    void load_data()
    {
        // An empty optional means that no record is planted at all, which differs from planting
        // unreadable text.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<NotificationPreferences>("expected");

        QTest::newRow("nothing stored")
            << std::optional<QString>() << false << NotificationPreferences();
        QTest::newRow("stored record")
            << std::optional(QStringLiteral(R"({"enabled":false,"quiet_end_hour":"6"})")) << false
            << with({.enabled = false, .quietEndHour = 6});
        QTest::newRow("not JSON") << std::optional(QStringLiteral("{enabled")) << false
                                  << NotificationPreferences();
        QTest::newRow("not an object")
            << std::optional(QStringLiteral("[false]")) << false << NotificationPreferences();
        // The planted record would switch notifications off, so getting the defaults shows that it
        // was not used when the store failed.
        QTest::newRow("store unavailable") << std::optional(QStringLiteral(R"({"enabled":false})"))
                                           << true << NotificationPreferences();
    }

    // Loading never reports an error in these rows: a missing, malformed or unreachable record
    // becomes the defaults. Saving behaves differently and passes a store failure to its caller.
    void load()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, storeFails);
        QFETCH(NotificationPreferences, expected);
        if (stored) {
            m_store->values().insert(Key, *stored);
        }
        if (storeFails) {
            m_store->setFailure(QStringLiteral("locked"));
        }

        const auto loaded = runTask(m_notifications->loadPreferences());

        QVERIFY(loaded.finished);
        QVERIFY(!loaded.error);
        QCOMPARE(loaded.value->toJsonText(), expected.toJsonText());
    }

    // The record is checked directly in the store as well as by loading it, so matching mistakes
    // in saving and loading could not cancel out.
    void saveWritesTheJsonText()
    {
        const NotificationPreferences chosen = with({.remindMinutesBefore = 30});
        QVERIFY(!runTask(m_notifications->savePreferences(chosen)).error);
        QCOMPARE(m_store->values().value(Key).toUtf8(), chosen.toJsonText());
        QCOMPARE(runTask(m_notifications->loadPreferences()).value->remindMinutesBefore(), 30);
    }

    // The caller has to learn that a choice was not kept, so the failure arrives as a
    // SecureStoreError in the finished task.
    void saveFailureIsPassedOn()
    {
        m_store->setFailure(QStringLiteral("locked"));
        const auto saved = runTask(m_notifications->savePreferences(NotificationPreferences()));
        QVERIFY(saved.finished);
        QVERIFY(saved.errorAs<SecureStoreError>());
    }

    // Which copy wins when the local and the service's preferences are settled.
    void reconcile_data()
    {
        QTest::addColumn<int>("getStatus"); // 0: the service never answers
        QTest::addColumn<QByteArray>("serviceData");
        QTest::addColumn<int>("patchStatus");
        QTest::addColumn<bool>("serviceWins");
        QTest::addColumn<bool>("uploads");

        // Only a boolean true in _configured marks the service's data as a real choice. Fields
        // absent here, such as the minutes, take their defaults when this copy wins.
        const QByteArray configured
            = R"({"_configured":true,"enabled":false,"quiet_start_hour":20})";
        const QByteArray unconfigured = R"({"enabled":false,"quiet_start_hour":20})";
        QTest::newRow("service has a choice") << 200 << configured << 200 << true << false;
        QTest::newRow("service never stored a choice")
            << 200 << unconfigured << 200 << false << true;
        QTest::newRow("configured false")
            << 200 << QByteArray(R"({"_configured":false,"enabled":false})") << 200 << false
            << true;
        QTest::newRow("configured as text")
            << 200 << QByteArray(R"({"_configured":"true","enabled":false})") << 200 << false
            << true;
        // A failed upload neither surfaces as an error nor changes the outcome: the local copy
        // stays and the single PATCH still counts as made.
        QTest::newRow("upload fails") << 200 << unconfigured << 500 << false << true;
        // Without a successful answer it is unknown whether the service holds a choice, so nothing
        // is uploaded that might overwrite it. The body sent with the 500 is ignored even though
        // it says configured.
        QTest::newRow("service error") << 500 << configured << 200 << false << false;
        QTest::newRow("service unreachable") << 0 << configured << 200 << false << false;
    }

    void reconcile()
    {
        QFETCH(int, getStatus);
        QFETCH(QByteArray, serviceData);
        QFETCH(int, patchStatus);
        QFETCH(bool, serviceWins);
        QFETCH(bool, uploads);

        SignedInClient client;
        FakeService &service = *client.service;
        TezoApi &api = *client.api;
        // Keeps the row without an answer short, since there the settling can only go on once the
        // request times out.
        api.setRequestTimeout(300ms);
        if (getStatus == 0) {
            service.neverAnswer(Get, Path);
        } else {
            service.onJson(Get, Path, getStatus, R"({"data":)" + serviceData + '}');
        }
        service.onJson(Patch, Path, patchStatus, R"({"data":{}})");
        // Changed offline: the service's choice replaces even this.
        const NotificationPreferences local = with({.remindMinutesBefore = 45});
        m_store->values().insert(Key, QString::fromUtf8(local.toJsonText()));

        const auto settled = runTask(m_notifications->reconcilePreferences(&api));

        QVERIFY(settled.finished);
        QVERIFY(!settled.error);
        const NotificationPreferences expected
            = serviceWins ? NotificationPreferences::fromJson(decode(serviceData)) : local;
        QCOMPARE(settled.value->toJsonText(), expected.toJsonText());
        // The store must hold the winner in normalised form. For the first row that means the full
        // record with enabled false, start hour 20 and minutes back at 15, without the _configured
        // marker.
        QCOMPARE(m_store->values().value(Key).toUtf8(), expected.toJsonText());
        // The GET is recorded too, so uploads are filtered out by method before counting.
        QList<FakeService::Received> patches;
        for (const auto &request : service.requests()) {
            if (request.method == Patch) {
                patches.append(request);
            }
        }
        QCOMPARE(patches.size(), uploads ? 1 : 0);
        if (uploads) {
            // Compared as maps, so key order in the request body is irrelevant, but the whole
            // local record must be sent, not just the changed minutes.
            QCOMPARE(decode(patches.first().body), decode(local.toJsonText()));
        }
    }

    // A settling that began before the user's own choice, or before a sign-out, changes
    // nothing when its answer comes: not the store, not the service.
    void overtakenSettlingChangesNothing_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<QByteArray>("serviceData");
        const QByteArray configured = R"({"_configured":true,"enabled":false})";
        QTest::newRow("user's choice, service's copy") << false << configured;
        QTest::newRow("user's choice, service has none") << false << QByteArray("{}");
        QTest::newRow("signed out, service's copy") << true << configured;
        QTest::newRow("signed out, service has none") << true << QByteArray("{}");
    }

    // Three distinct values tell the outcomes apart: 45 minutes stored beforehand, 60 as the
    // user's later choice, and enabled false from the service.
    void overtakenSettlingChangesNothing()
    {
        QFETCH(bool, signOut);
        QFETCH(QByteArray, serviceData);
        SignedInClient client;
        FakeService &service = *client.service;
        TezoApi &api = *client.api;
        // Holds the request open until answerHeld releases it, which creates the gap in which the
        // user acts.
        service.neverAnswer(Get, Path);
        service.onJson(Patch, Path, 200, R"({"data":{}})");
        m_store->values().insert(
            Key, QString::fromUtf8(with({.remindMinutesBefore = 45}).toJsonText()));

        QCoro::Task<NotificationPreferences> settling = m_notifications->reconcilePreferences(&api);
        // Waiting for the request proves that the settling is already under way. Acting earlier
        // would test a settling that starts after the choice.
        QTRY_COMPARE(service.requests().size(), 1);
        const NotificationPreferences choice = with({.remindMinutesBefore = 60});
        if (signOut) {
            QVERIFY(runTask(m_notifications->clearForLogout()).finished);
        } else {
            QVERIFY(runTask(m_notifications->savePreferences(choice)).finished);
        }
        QVERIFY(service.answerHeld(200, R"({"data":)" + serviceData + '}'));
        const auto settled = runTask(std::move(settling));
        QVERIFY(settled.finished);
        QVERIFY(!settled.error);

        // The one request is the GET. Rows where the service has no choice would otherwise upload
        // the outdated 45 minutes.
        QCOMPARE(service.requests().size(), 1); // nothing uploaded
        if (signOut) {
            QVERIFY(!m_store->values().contains(Key));
        } else {
            QCOMPARE(m_store->values().value(Key).toUtf8(), choice.toJsonText());
            // The task returns the newer choice as well, so a caller that applies its result
            // doesn't bring back the old values.
            QCOMPARE(settled.value->toJsonText(), choice.toJsonText());
        }
    }

    // Reminders fetched for a user who signs out before they arrive are not scheduled.
    void remindersAnsweredAfterSignOut_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("still signed in") << false;
        QTest::newRow("signed out") << true;
    }

    // The signed-in row is the control: it shows that the same answer does schedule something, so
    // an empty list after sign-out is meaningful.
    void remindersAnsweredAfterSignOut()
    {
        QFETCH(bool, signOut);
        SignedInClient client;
        FakeService &service = *client.service;
        TezoApi &api = *client.api;
        const QString remindersPath = QStringLiteral("/v1/planner/reminders");
        service.neverAnswer(Get, remindersPath);
        // An empty list here means that anything pending can only come from the planner answer.
        service.onJson(
            Get, QStringLiteral("/v1/contracts/renewal-reminders"), 200, R"({"data":[]})");
        // The service takes ownership, so this pointer may be used only while notifications is
        // alive.
        auto *notifier = new RecordingNotifier;
        NotificationService notifications(
            std::unique_ptr<Notifier>(notifier), std::make_unique<MemorySecureStore>());

        QCoro::Task<> sync = notifications.synchronizeFromService(&api);
        // Searches by path instead of counting, because the synchronisation may send other
        // requests as well.
        QTRY_VERIFY(std::any_of(service.requests().cbegin(), service.requests().cend(),
            [&](const auto &request) { return request.path == remindersPath; }));
        if (signOut) QVERIFY(runTask(notifications.clearForLogout()).finished);
        // A day ahead keeps the reminder in the future even after the default 15 minutes' notice
        // is subtracted.
        const QString date = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate);
        QVERIFY(service.answerHeld(
            200, R"({"data":[{"id":5,"name":"Позвонить","date":")" + date.toUtf8() + R"("}]})"));
        QVERIFY(runTask(std::move(sync)).finished);
        QCOMPARE(notifier->pending().isEmpty(), signOut);
    }

    // With no record on either side the defaults count as the local copy and are uploaded, and the
    // GET must come before the PATCH.
    void reconcileWithNothingStoredUploadsTheDefaults()
    {
        SignedInClient client;
        FakeService &service = *client.service;
        TezoApi &api = *client.api;
        service.onJson(Get, Path, 200, R"({"data":{}})");
        service.onJson(Patch, Path, 200, R"({"data":{}})");

        const auto settled = runTask(m_notifications->reconcilePreferences(&api));

        QVERIFY(!settled.error);
        QCOMPARE(settled.value->toJsonText(), DefaultJson);
        QCOMPARE(service.requests().size(), 2);
        QCOMPARE(service.requests().at(1).method, Patch);
        QCOMPARE(decode(service.requests().at(1).body), decode(DefaultJson));
    }

private:
    // Not owned: it points into the store handed to the service and is renewed by init together
    // with it.
    MemorySecureStore *m_store = nullptr;
    std::unique_ptr<NotificationService> m_notifications;
};

// Runs on a QCoreApplication, which provides the event loop without needing a display. The moc
// include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestNotificationPreferences)
#include "tst_notificationpreferences.moc"
