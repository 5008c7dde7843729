/*
 * Drives the settings page's state, and once the QML page itself, against a fake service,
 * in-memory stores, a fake device check and a notifier that records calls. Each test starts from
 * the objects init() wires together, primes the service's answers, then calls make() for a
 * SettingsState borrowing them. Work is a coroutine run to its end with runTask, or a call that
 * returns early and is waited for with the QTRY macros. Results are read in up to three places:
 * the state, the preferences stored through NotificationService, and the requests the fake service
 * received. Answers must be primed before the call that asks for them.
 */
#include "applockcontroller.h"
#include "fakedeviceauth.h"
#include "memorysecurestore.h"
#include "notificationservice.h"
#include "quickitems.h"
#include "recordingnotifier.h"
#include "settingsstate.h"
#include "signedinclient.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML modules need a reference from the executable, or the linker may drop them.
// Without these the page could not be found under qrc:/TezoCrm or would fail on its own imports.
Q_IMPORT_QML_PLUGIN(TezoCrm_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SecurityPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)

namespace {

// Method and path together pick a primed answer in onJson. Being at namespace scope, these names
// can also be used in the captureless lambdas that search the received requests.
const QString Get = QStringLiteral("GET");
const QString Patch = QStringLiteral("PATCH");
const QString Preferences = QStringLiteral("/v1/notification-preferences");
const QString Reminders = QStringLiteral("/v1/planner/reminders");
const QString Renewals = QStringLiteral("/v1/contracts/renewal-reminders");
// Handed to the state as the administrator's e-mail. It is lower case without spaces, while the
// first test's profile has capitals and padding, so a plain string comparison would fail there.
const QString Administrator = QStringLiteral("admin@tezo.ru");

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Quick Controls takes its style when the first QML importing it loads, so the style is set
    // before any test can create a view.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // Runs before each test function and each data row, so no request, stored choice or
    // notification carries over. A failed check here makes Qt Test skip that test's body.
    void init()
    {
        m_client = std::make_unique<SignedInClient>();
        // A borrowed pointer: the client owns the fake service, so it is valid until m_client is
        // reset.
        m_service = m_client->service.get();
        QVERIFY(m_client->signIn());
        // The raw pointers are taken before the moves below, since afterwards the local
        // unique_ptrs no longer give access to the objects. They stay usable while m_notifications
        // lives.
        auto notifier = std::make_unique<RecordingNotifier>();
        m_notifier = notifier.get();
        auto store = std::make_unique<MemorySecureStore>();
        m_store = store.get();
        // The time zone is fixed, so the service is not given whatever zone the machine happens to
        // run in. The clock is the real one.
        m_notifications = std::make_unique<NotificationService>(
            std::move(notifier), std::move(store), systemClock(), QByteArray("Europe/Moscow"));
        m_lockStore = std::make_unique<MemorySecureStore>();
        m_auth = std::make_unique<FakeDeviceAuth>();
        // The lock borrows its store and device check, so both must outlive it. cleanup() resets
        // the lock, and init() replaces the other two only after that.
        m_lock = std::make_unique<AppLockController>(m_lockStore.get(), m_auth.get());
        // Default answers for what follows a change of preferences: the two lists a reschedule
        // reads, and the PATCH that sends the choice. The profile and the preferences GET are left
        // to the tests that load.
        m_service->onJson(Get, Reminders, 200, R"({"data":[]})");
        m_service->onJson(Get, Renewals, 200, R"({"data":[]})");
        m_service->onJson(Patch, Preferences, 200, R"({"data":{}})");
    }

    void cleanup()
    {
        // Users go before what they use: the state holds plain pointers to the lock, the
        // notifications and the client's api, so resetting it last would leave it pointing at
        // freed objects.
        m_state.reset();
        m_lock.reset();
        m_notifications.reset();
        m_client.reset();
    }

    // The service's stored choice wins over the local one and is kept here; the profile's
    // e-mail decides the diagnostics in any case and spacing.
    void loadsTheServiceChoiceAndTheProfile()
    {
        m_service->onJson(Get, QStringLiteral("/v1/profile"), 200,
            R"({"data":{"id":7,"name":"Анна","email":"  Admin@Tezo.RU ","phone":"+7 900"}})");
        // The answer differs from the defaults on purpose: planner off, 45 minutes, one renewal
        // chip. With _configured true it counts as a choice already made on the service.
        m_service->onJson(Get, Preferences, 200,
            R"({"data":{"_configured":true,"enabled":true,"planner_enabled":false,)"
            R"("remind_minutes_before":45,"renewal_reminder_ids":[2]}})");
        SettingsState &state = make();
        // The state counts as loading from construction, before load() is called, so a page shown
        // early does not present defaults as settled values.
        QVERIFY(state.loading());
        QVERIFY(runTask(state.load()).finished);
        QVERIFY(!state.loading());
        QCOMPARE(state.profileName(), QStringLiteral("Анна"));
        QCOMPARE(state.profilePhone(), QStringLiteral("+7 900"));
        QVERIFY(state.administrator());
        QVERIFY(!state.plannerEnabled());
        QCOMPARE(state.leadTimeIndex(), -1); // 45 minutes is none of the choices
        QCOMPARE(state.renewalReminderIds(), QList<int>{2});
        // Reads back through the same NotificationService, which shows that load() wrote the
        // service's choice to the local store and did not just display it.
        const NotificationPreferences stored
            = runTask(m_notifications->loadPreferences()).value.value();
        QVERIFY(stored == state.preferences());
    }

    // Without a profile the page still loads, as "Пользователь" with no diagnostics.
    void loadsWithoutAProfile()
    {
        m_service->onJson(Get, QStringLiteral("/v1/profile"), 500, R"({"message":"Сбой"})");
        // Both requests fail, so there is neither a service choice nor, in the fresh store, a
        // local one. The preferences must then equal a default-constructed value, and load() must
        // still finish.
        m_service->onJson(Get, Preferences, 500, R"({"message":"Сбой"})");
        SettingsState &state = make();
        QVERIFY(runTask(state.load()).finished);
        QVERIFY(!state.loading());
        QCOMPARE(state.profileName(), QStringLiteral("Пользователь"));
        QVERIFY(state.profileEmail().isEmpty());
        QVERIFY(!state.administrator());
        QVERIFY(state.preferences() == NotificationPreferences());
    }

    // A choice made while the page settles with the service is the one that stays, shown,
    // stored and on the service.
    void choiceWhileLoadingWins()
    {
        m_service->onJson(Get, QStringLiteral("/v1/profile"), 200, R"({"data":{"id":7}})");
        // Holds the GET open, so load() stays suspended until answerHeld() releases it below. That
        // makes the overlap the same on each run instead of a matter of timing.
        m_service->neverAnswer(Get, Preferences);
        SettingsState &state = make();
        // A QCoro task starts at once, so load() is already under way here. The task is kept in
        // order to wait for its end later.
        QCoro::Task<> loading = state.load();
        // The change has to come after the GET has gone out. Made earlier, it would be an ordinary
        // change before loading and the overlap would not be exercised.
        QTRY_VERIFY(std::any_of(m_service->requests().cbegin(), m_service->requests().cend(),
            [](const auto &request) { return request.path == Preferences; }));
        // Runs to the end, PATCH included, while load() is still waiting.
        QVERIFY(runTask(state.change(state.preferences().copyWith({.plannerEnabled = false})))
                    .finished);
        // The late answer says planner_enabled true, the opposite of the choice just made. If
        // load() applied it, the checks of the state and of the store below would both fail.
        QVERIFY(m_service->answerHeld(
            200, R"({"data":{"_configured":true,"enabled":true,"planner_enabled":true}})"));
        QVERIFY(runTask(std::move(loading)).finished);
        QVERIFY(!state.plannerEnabled());
        const NotificationPreferences stored
            = runTask(m_notifications->loadPreferences()).value.value();
        QVERIFY(!stored.plannerEnabled());
        QCOMPARE(patches(), 1); // the choice; nothing after it
        const auto patch
            = std::find_if(m_service->requests().cbegin(), m_service->requests().cend(),
                [](const auto &request) { return request.method == Patch; });
        // The count of one above means find_if has found a request, so patch does not point past
        // the end.
        QVERIFY(patch->body.contains(R"("planner_enabled":false)"));
    }

    // Every change is stored and sent; notifications are withdrawn without fetching anything
    // when nothing is to be shown, and rescheduled from the service's lists otherwise.
    void changeRules_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("planner");
        QTest::addColumn<bool>("renewal");
        QTest::addColumn<bool>("fetched");
        // The main switch outranks the kinds: both are on here, yet no list is to be fetched. The
        // next row reaches the same result with the main switch on and both kinds off.
        QTest::newRow("all off") << false << true << true << false;
        QTest::newRow("both kinds off") << true << false << false << false;
        QTest::newRow("planner only") << true << true << false << true;
    }

    void changeRules()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, planner);
        QFETCH(bool, renewal);
        QFETCH(bool, fetched);
        // load() is not called, so a request for the reminders seen below can only come from the
        // change itself.
        SettingsState &state = make();
        // The check at the end is for an increase over this number, so cancels made earlier cannot
        // satisfy it.
        const int cancelsBefore = m_notifier->cancelCount();
        const NotificationPreferences chosen = NotificationPreferences().copyWith(
            {.enabled = enabled, .plannerEnabled = planner, .renewalEnabled = renewal});
        QVERIFY(runTask(state.change(chosen)).finished);

        QVERIFY(state.preferences() == chosen);
        QVERIFY(runTask(m_notifications->loadPreferences()).value.value() == chosen);
        const auto &requests = m_service->requests();
        const auto sent = std::find_if(requests.cbegin(), requests.cend(),
            [](const FakeService::Received &r) { return r.method == Patch; });
        QVERIFY(sent != requests.cend());
        // Parses the body instead of searching its text, so the order and spacing of the JSON do
        // not matter.
        QCOMPARE(QJsonDocument::fromJson(sent->body).object().value(QStringLiteral("enabled")),
            QJsonValue(enabled));
        const bool askedForLists = std::any_of(requests.cbegin(), requests.cend(),
            [](const FakeService::Received &r) { return r.path == Reminders; });
        QCOMPARE(askedForLists, fetched);
        // Withdrawing is a cancel of its own; a reschedule starts with one too.
        QVERIFY(m_notifier->cancelCount() > cancelsBefore);
    }

    // The last chosen renewal chip stays chosen, and the unchanged choice is still sent.
    void lastRenewalChipStays()
    {
        SettingsState &state = make();
        QVERIFY(runTask(
            state.change(NotificationPreferences().copyWith({.renewalReminderIds = QList<int>{2}})))
                    .finished);
        // The change above has already sent a PATCH of its own, so the toggles are counted from
        // here.
        const qsizetype sentBefore = patches();
        // Taking 2 out of {2} would leave no chip, so the list stays {2}. The toggle returns
        // before its request is sent, so the PATCH is the sign that it has been handled.
        state.toggleRenewalOption(2);
        QTRY_COMPARE(patches(), sentBefore + 1);
        QCOMPARE(state.renewalReminderIds(), QList<int>{2});
        state.toggleRenewalOption(8);
        QTRY_COMPARE(patches(), sentBefore + 2);
        QCOMPARE(state.renewalReminderIds(), QList<int>({2, 8}));
        // With {2, 8} chosen, 2 may go because 8 remains.
        state.toggleRenewalOption(2);
        QTRY_COMPARE(state.renewalReminderIds(), QList<int>{8});
    }

    // Offline the choice is kept here and nothing is said.
    void offlineChangeStaysLocal()
    {
        SettingsState &state = make();
        QSignalSpy messages(&state, &PageState::message);
        // Both halves of a change fail here: sending the choice, and fetching a list to reschedule
        // from. change() must still finish with the choice stored.
        m_service->onJson(Patch, Preferences, 500, R"({"message":"Сбой"})");
        m_service->onJson(Get, Reminders, 500, R"({"message":"Сбой"})");
        const NotificationPreferences chosen
            = NotificationPreferences().copyWith({.soundEnabled = false});
        QVERIFY(runTask(state.change(chosen)).finished);
        QVERIFY(runTask(m_notifications->loadPreferences()).value.value() == chosen);
        // No waiting is needed: change() has run to its end, so a message sent by it would already
        // be in the spy.
        QCOMPARE(messages.size(), 0);
    }

    void testNotification_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("shown") << true << QStringLiteral("Тестовое уведомление отправлено");
        QTest::newRow("not shown")
            << false
            << QStringLiteral("Рабочий стол не показал уведомление: служба уведомлений "
                              "недоступна");
    }

    void testNotification()
    {
        QFETCH(bool, shown);
        QFETCH(QString, text);
        // Decides what the notifier reports for the coming notification, and with it which of the
        // two texts the page gives.
        m_notifier->setShowResult(shown);
        SettingsState &state = make();
        QSignalSpy messages(&state, &PageState::message);
        state.test();
        // test() returns before the outcome is known, so the message is waited for. Its text is
        // the first argument of the first recorded signal.
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), text);
    }

    void copyDiagnostics()
    {
        SettingsState &state = make();
        QSignalSpy messages(&state, &PageState::message);
        state.copyDiagnostics();
        // Diagnostics are copied within the call, so the clipboard and the message can be checked
        // straight away. The clipboard needs a GUI application, which QTEST_MAIN sets up.
        QVERIFY(QGuiApplication::clipboard()->text().contains(state.serviceAddress()));
        QCOMPARE(messages.first().first().toString(),
            QStringLiteral("Диагностика скопирована без персональных данных"));
    }

    // A refused app-lock change keeps the switch off, and says why when there is a reason.
    void appLockRefused_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("explained");
        QTest::newRow("no device verification") << false << true;
        QTest::newRow("verification declined") << true << false;
    }

    void appLockRefused()
    {
        QFETCH(bool, supported);
        QFETCH(bool, explained);
        // The lock's stored setting is loaded first, so the attempt below starts from a settled
        // lock.
        QVERIFY(runTask(m_lock->load()).finished);
        m_auth->setSupported(supported);
        m_auth->setResult(false);
        SettingsState &state = make();
        QSignalSpy messages(&state, &PageState::message);
        state.changeAppLock(true);
        QTRY_VERIFY(!m_lock->busy());
        // Gives a queued message the chance to arrive. Without this turn of the event loop the row
        // expecting no message could pass merely by looking too early.
        QCoreApplication::processEvents();
        QVERIFY(!m_lock->enabled());
        // The error is empty exactly when no explanation is expected: a declined verification is
        // the user's own answer, while a missing one has to be explained.
        QCOMPARE(m_lock->error().isEmpty(), !explained);
        QCOMPARE(messages.size(), explained ? 1 : 0);
        if (explained) QCOMPARE(messages.first().first().toString(), m_lock->error());
    }

    // The page: notifications off disables the other controls (they keep their values), the
    // renewal chips and the quiet period show with their switches, diagnostics only for the
    // administrator.
    // The Exec line survives any path the program may live at; a line break cannot be written.
    void autostartExecLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/tezo-crm")
                               << QStringLiteral(R"(Exec="/usr/bin/tezo-crm" --hidden)");
        QTest::newRow("space") << QStringLiteral("/opt/Tezo CRM/tezo-crm")
                               << QStringLiteral(R"(Exec="/opt/Tezo CRM/tezo-crm" --hidden)");
        // Two layers of escaping apply. Inside the quotes a double quote, dollar sign or backtick
        // gets a backslash, and the desktop file's string rules double that backslash, so $x
        // becomes \\$x. A percent sign would start a field code and is doubled: 100% becomes
        // 100%%.
        QTest::newRow("reserved")
            << QStringLiteral(R"(/home/a"b/$x`y`/100%/tezo-crm)")
            << QStringLiteral(R"(Exec="/home/a\\"b/\\$x\\`y\\`/100%%/tezo-crm" --hidden)");
        // One backslash becomes two for the quoting and four for the string rules.
        QTest::newRow("backslash") << QStringLiteral(R"(/home/a\b/tezo-crm)")
                                   << QStringLiteral(R"(Exec="/home/a\\\\b/tezo-crm" --hidden)");
        // An empty expectation means that no entry text may be produced at all.
        QTest::newRow("line break") << QStringLiteral("/home/a\nb/tezo-crm") << QString();
    }

    void autostartExecLine()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        const QString text = AutostartEntry::entryText(program);
        if (exec.isEmpty()) {
            QVERIFY(text.isEmpty());
            return;
        }
        // Splitting into lines makes contains() compare the Exec line as a whole, so a missing or
        // surplus escape fails. The group header has to be the first line.
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
        QVERIFY2(lines.contains(exec), qPrintable(text));
    }

    // The switch writes and removes the entry; an entry the desktop switched off reads as off;
    // a folder that cannot be made is reported and the switch stays off.
    void startsAtLoginSwitch()
    {
        QTemporaryDir home;
        SettingsState &state = make();
        const QString folder = home.filePath(QStringLiteral("autostart"));
        // Points the switch at a temporary folder, leaving the real autostart folder alone. The
        // folder does not exist yet, so switching on has to create it.
        state.setAutostartEntry(AutostartEntry(folder, QStringLiteral("/usr/bin/tezo-crm")));
        QSignalSpy changed(&state, &SettingsState::startsAtLoginChanged);
        QSignalSpy messages(&state, &PageState::message);
        QVERIFY(!state.startsAtLogin());

        state.changeStartsAtLogin(true);
        QVERIFY(state.startsAtLogin());
        QCOMPARE(changed.count(), 1);
        QFile entry(folder + QStringLiteral("/tezo-crm.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(entry.readAll()),
            AutostartEntry::entryText(QStringLiteral("/usr/bin/tezo-crm")));
        // A QFile that is open cannot be opened again in another mode, so it is closed before the
        // append below.
        entry.close();

        QVERIFY(entry.open(QIODevice::Append));
        // Hidden=true is how a desktop entry is marked as disabled while its file stays. The state
        // is not told of the edit, so the next check shows that startsAtLogin() reads the file
        // afresh.
        entry.write("Hidden=true\n");
        entry.close();
        QVERIFY(!state.startsAtLogin());

        // The switch already reads as off, yet changing it to off must still remove the disabled
        // file.
        state.changeStartsAtLogin(false);
        QVERIFY(!entry.exists());
        QVERIFY(!state.startsAtLogin());
        QVERIFY(messages.isEmpty());

        // A regular file stands where a parent folder would be needed, so creating file/autostart
        // fails whatever rights the test runs with.
        QFile blocker(home.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        state.setAutostartEntry(AutostartEntry(
            home.filePath(QStringLiteral("file/autostart")), QStringLiteral("/usr/bin/tezo-crm")));
        state.changeStartsAtLogin(true);
        QVERIFY(!state.startsAtLogin());
        QCOMPARE(messages.count(), 1);
        QVERIFY(messages.at(0).at(0).toString().startsWith(
            QStringLiteral("Не удалось создать папку автозапуска")));
    }

    void closingNoteFollowsTheTray()
    {
        SettingsState &state = make();
        QVERIFY(state.closingNote().isEmpty());
        BackgroundMode mode;
        state.setBackgroundMode(&mode);
        // The spy is made after the mode is set, so the single signal counted below comes from
        // setAvailable().
        QSignalSpy changed(&state, &SettingsState::closingNoteChanged);
        QVERIFY(state.closingNote().contains(QStringLiteral("завершает программу")));
        mode.setAvailable(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(state.closingNote().contains(QStringLiteral("остаётся работать в фоне")));
    }

    void page()
    {
        m_service->onJson(Get, QStringLiteral("/v1/profile"), 200,
            R"({"data":{"id":7,"name":"Анна","email":"anna@example.ru"}})");
        // With _configured false the service has no choice of its own, so loading sends the local
        // one up. That is the one PATCH expected below.
        m_service->onJson(Get, Preferences, 200, R"({"data":{"_configured":false}})");
        SettingsState &state = make();
        state.start(); // as the home screen does when it makes the page
        // Declared after the state was made and destroyed at the end of this function, so the page
        // never outlives the state it is bound to.
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Initial properties are applied while the root object is created, so they have to be set
        // before setSource().
        view.setInitialProperties({{QStringLiteral("state"), QVariant::fromValue(&state)}});
        view.setSource(QUrl(QStringLiteral("qrc:/TezoCrm/Settings/SettingsPage.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.resize(800, 900);
        view.show();
        QTRY_VERIFY(!state.loading());
        // Loaded once: the view starts nothing of its own.
        const auto &requests = m_service->requests();
        const auto count = [&](const QString &method, const QString &path) {
            return std::count_if(requests.cbegin(), requests.cend(), [&](const auto &request) {
                return request.method == method && request.path == path;
            });
        };
        QCOMPARE(count(Get, QStringLiteral("/v1/profile")), 1);
        QCOMPARE(count(Get, Preferences), 1);
        QCOMPARE(patches(), 1);
        QQuickItem *root = view.rootObject();
        QVERIFY(!findItem(root, "diagnosticsCard")->isVisible());
        QVERIFY(findItem(root, "renewalChips")->isVisible());
        QVERIFY(!findItem(root, "quietPeriodRow")->isVisible());
        QVERIFY(findItem(root, "plannerRow")->isEnabled());

        // The object name "switch" is looked up inside a named row, because other rows have a
        // switch of the same name.
        QQuickItem *master = findItem(findItem(root, "notificationsRow"), "switch");
        // toggle() flips the checked value, but Qt emits toggled only for a user's action. The
        // signal is therefore invoked separately, as a click would do both.
        QVERIFY(QMetaObject::invokeMethod(master, "toggle"));
        QVERIFY(QMetaObject::invokeMethod(master, "toggled"));
        QTRY_VERIFY(!state.notificationsEnabled());
        QVERIFY(!findItem(root, "plannerRow")->isEnabled());
        QVERIFY(!findItem(root, "testNotification")->isEnabled());
        QVERIFY(findItem(findItem(root, "plannerRow"), "switch")->property("checked").toBool());
        QVERIFY(findItem(root, "renewalChips")->isVisible());
        QTRY_VERIFY(m_notifier->cancelCount() > 0);

        state.setQuietHoursEnabled(true);
        QTRY_VERIFY(findItem(root, "quietPeriodRow")->isVisible());
        // The quiet period had no start set by this test, so the box shows the default one.
        QCOMPARE(findItem(root, "quietStartBox")->property("currentText").toString(),
            QStringLiteral("22:00"));
    }

private:
    // Called by the tests rather than by init(), so that answers and lock state can be prepared
    // first. The reference holds until the next make() or cleanup().
    SettingsState &make()
    {
        m_state = std::make_unique<SettingsState>(
            m_client->api.get(), m_notifications.get(), m_lock.get(), Administrator);
        return *m_state;
    }

    // Counts PATCH requests to any path since init().
    qsizetype patches() const
    {
        const auto &requests = m_service->requests();
        return std::count_if(requests.cbegin(), requests.cend(),
            [](const FakeService::Received &r) { return r.method == Patch; });
    }

    // Members are destroyed in reverse order, so the state declared last goes first, as in
    // cleanup(). The plain pointers between them own nothing and are set again by init().
    std::unique_ptr<SignedInClient> m_client;
    FakeService *m_service = nullptr;
    RecordingNotifier *m_notifier = nullptr;
    MemorySecureStore *m_store = nullptr;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<MemorySecureStore> m_lockStore;
    std::unique_ptr<FakeDeviceAuth> m_auth;
    std::unique_ptr<AppLockController> m_lock;
    std::unique_ptr<SettingsState> m_state;
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
