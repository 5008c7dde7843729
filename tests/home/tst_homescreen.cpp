/*
 * Tests the home screen at two levels: HomeScreenState on its own, and the QML screen loaded on
 * top of it. A test scripts the service, makes the state, often loads the pop-ups and then shows
 * the view, after which it changes the state or calls the view's methods and checks the other
 * side. The view and its engine refer to the state, so they are taken down before it. Much of what
 * the view does arrives through the event loop, and those checks wait with the QTRY macros.
 */
#include "dashboardstate.h"
#include "fakeservice.h"
#include "homescreenstate.h"
#include "memorysecurestore.h"
#include "notificationservice.h"
#include "recordingnotifier.h"
#include "resourcepagestate.h"
#include "sessioncontroller.h"
#include "signedinclient.h"
#include "taskrunner.h"

#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules are linked statically, and each line pulls in the plugin of one of them. Without
// its line the linker may drop a module, and the import of it would then fail when the screen is
// loaded. A new module used by the screen needs a line here.
Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_RecordsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_HomePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SecurityPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_StatisticsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SearchPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_CommunicationsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_ContractsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_PlannerPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_EditorPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_ClientsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SheetsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_ListsPlugin)

using Section = CrmSection::Section;
using namespace std::chrono_literals;

// The main screen's state and its view: sections, page identity, clicked notifications, and
// the rail, drawer and labels by width.
class TestHomeScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any QML is loaded: the style of Qt Quick Controls cannot be changed after
    // the first control has been made.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void init()
    {
        m_client = std::make_unique<SignedInClient>();
        m_service = m_client->service.get();
        m_store = m_client->store.get();
        m_api = m_client->api.get();
        m_session = std::make_unique<SessionController>(m_api);
        // The notifier is handed over to the notification service, so its address is taken first;
        // after the move the local pointer is null. The address stays useful to see which
        // reminders are pending.
        auto notifier = std::make_unique<RecordingNotifier>();
        m_notifier = notifier.get();
        m_notifications = std::make_unique<NotificationService>(std::move(notifier),
            std::make_unique<MemorySecureStore>(), systemClock(), QByteArray("Asia/Yekaterinburg"));
        // The four record lists answer with nothing by default, so a record page can load in any
        // test. A test that needs other data scripts the path again.
        const QByteArray empty = R"({"data":{"items":[],"total":0}})";
        for (const char *path : {"/v1/clients", "/v1/vehicles", "/v1/contracts", "/v1/planner"}) {
            m_service->onJson(QStringLiteral("GET"), QString::fromLatin1(path), 200, empty);
        }
    }

    void cleanup()
    {
        // The order matters: the view was made by the engine and holds the home state as a
        // property, so it goes first, then the engine, and the state last.
        m_view.reset();
        m_engine.reset();
        m_home.reset();
    }

    void selectMakesAFreshPage()
    {
        HomeScreenState &home = makeHome();
        QCOMPARE(home.section(), Section::Dashboard);
        QVERIFY(!home.resourcePage());
        // The first selection brings the version from 0 to 1. Index 1 is the place of the clients
        // in the navigation, after the overview.
        home.select(Section::Clients);
        QCOMPARE(home.title(), QStringLiteral("Клиенты"));
        QCOMPARE(home.pageVersion(), 1);
        QCOMPARE(home.navigationIndex(), 1);
        // A QPointer turns null when its object is destroyed, so it can later show that the old
        // page is really gone and not merely replaced.
        QPointer<ResourcePageState> first = home.resourcePage();
        QVERIFY(first);
        QCOMPARE(first->definition().path(), QStringLiteral("clients"));

        // The same section again: a new page, not the old one.
        home.select(Section::Clients);
        QCOMPARE(home.pageVersion(), 2);
        // The old page may be destroyed a little after the call returns, so the check waits for
        // it.
        QTRY_VERIFY(!first);
        QVERIFY(home.resourcePage());
    }

    // Opening a record keeps the version; vehicles have no navigation entry.
    void openResourceFocusesTheRecord()
    {
        HomeScreenState &home = makeHome();
        home.openResource(Section::Vehicles, 42);
        QCOMPARE(home.section(), Section::Vehicles);
        QCOMPARE(home.focusId(), 42);
        // The version counts selections, not record openings, so it is still 0. The -1 means that
        // no navigation entry is highlighted.
        QCOMPARE(home.pageVersion(), 0);
        QCOMPARE(home.navigationIndex(), -1);
        QCOMPARE(home.title(), QStringLiteral("Автомобили"));
        QCOMPARE(home.resourcePage()->focusId(), 42);
        // The last two parts are the focused record, 42, and the version, 0. A change in either
        // gives another key.
        QCOMPARE(home.pageKey(), QStringLiteral("2:42:0"));
    }

    // A contract and a task clicked together: the contract opens, then the task; both values
    // are cleared afterwards.
    void clickedNotificationsOpenTheirRecords()
    {
        // Both ids are set before the state exists, as when a click starts the program. They are
        // picked up by start(), not by the constructor.
        m_notifications->setOpenedContractId(9);
        m_notifications->setOpenedPlannerId(5);
        HomeScreenState &home = makeHome();
        QSignalSpy pages(&home, &HomeScreenState::pageChanged);
        home.start();
        // The two page changes show that the contract was really opened before the task took its
        // place; the final section alone would not tell.
        QCOMPARE(pages.count(), 2);
        QCOMPARE(home.section(), Section::Planner);
        QCOMPARE(home.focusId(), 5);
        QCOMPARE(m_notifications->openedContractId(), std::nullopt);
        QCOMPARE(m_notifications->openedPlannerId(), std::nullopt);

        // After start() a new id is followed at once, without another call.
        m_notifications->setOpenedContractId(11);
        QCOMPARE(home.section(), Section::Contracts);
        QCOMPARE(home.focusId(), 11);
    }

    void navigationLeavesOutThreeSections()
    {
        HomeScreenState &home = makeHome();
        QStringList labels;
        for (const QVariant &entry : home.navigation()) {
            labels.append(entry.toMap().value(QStringLiteral("label")).toString());
        }
        // The order is checked along with the labels, as navigationIndex counts positions in this
        // list. Vehicles, SMS and GPT are the sections without an entry.
        QCOMPARE(labels,
            (QStringList{QStringLiteral("Обзор"), QStringLiteral("Клиенты"),
                QStringLiteral("Договоры"), QStringLiteral("Планировщик"),
                QStringLiteral("Общение"), QStringLiteral("Партнёрка"),
                QStringLiteral("Статистика"), QStringLiteral("Настройки")}));
        QCOMPARE(CrmSection::forTargetType(QStringLiteral("vehicles")), Section::Vehicles);
        // A type that has no section of its own leads to the overview instead of an error.
        QCOMPARE(CrmSection::forTargetType(QStringLiteral("messages")), Section::Dashboard);
    }

    // 900 px and wider: the rail; narrower: the menu button and drawer. Labels beside the
    // rail's icons from 1200 px.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<bool>("extended");
        // The widths stand on both sides of each limit, so a comparison that is off by one pixel
        // fails: 900 and 1200 belong to the wider layout.
        QTest::newRow("899") << 899 << false << false;
        QTest::newRow("900") << 900 << true << false;
        QTest::newRow("1199") << 1199 << true << false;
        QTest::newRow("1200") << 1200 << true << true;
    }

    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, rail);
        QFETCH(bool, extended);
        HomeScreenState &home = makeHome();
        QQuickItem *view = show(home, width);
        QVERIFY(view);
        QCOMPARE(child(view, "navigationRail")->isVisible(), rail);
        QCOMPARE(child(view, "menuButton")->isVisible(), !rail);
        // A narrow window's drawer opens from its edge too: it is there from the start.
        QCOMPARE(view->findChild<QObject *>(QStringLiteral("navigationDrawer")) != nullptr, !rail);
        QCOMPARE(view->property("extended").toBool(), extended);
        if (rail) {
            QCOMPARE(child(view, "navigationRail")->width(), extended ? 232.0 : 88.0);
        }
    }

    // The page follows the section: a list for record kinds, each other section its own page.
    void pageFollowsTheSection()
    {
        // start() is not called here, so the screen opens with the "not ready" page although the
        // section is already the overview. The overview's own page appears when it is selected
        // further down.
        HomeScreenState &home = makeHome();
        QQuickItem *view = show(home, 1300);
        QTRY_VERIFY(view->findChild<QQuickItem *>(QStringLiteral("notReadyPage")));
        home.select(Section::Contracts);
        QTRY_VERIFY(view->findChild<QQuickItem *>(QStringLiteral("resourcePage")));
        QCOMPARE(
            child(view, "sectionTitle")->property("text").toString(), QStringLiteral("Договоры"));
        // The list is empty because init scripted it so, and the text shows once that answer has
        // arrived.
        QTRY_VERIFY(child(view, "emptyText")->isVisible());
        home.select(Section::Statistics);
        QTRY_VERIFY(view->findChild<QQuickItem *>(QStringLiteral("statisticsPage")));
        // Waits for the former page to go as well, since finding the new one would not prove that
        // the old one was removed.
        QTRY_VERIFY(!view->findChild<QQuickItem *>(QStringLiteral("resourcePage")));
        home.select(Section::Dashboard);
        QTRY_VERIFY(view->findChild<QQuickItem *>(QStringLiteral("dashboardPage")));
        QTRY_VERIFY(!view->findChild<QQuickItem *>(QStringLiteral("statisticsPage")));
        // Each name is the objectName of the page's root as the lookup expects it, and it is
        // printed if the page does not appear.
        const std::pair<Section, const char *> others[]
            = {{Section::Communications, "communicationsPage"}, {Section::Partner, "partnerPage"},
                {Section::Settings, "settingsPage"}, {Section::Sms, "smsPage"},
                {Section::Gpt, "gptPage"}};
        for (const auto &[section, name] : others) {
            home.select(section);
            QTRY_VERIFY2(view->findChild<QQuickItem *>(QLatin1String(name)), name);
        }
        QVERIFY(!view->findChild<QQuickItem *>(QStringLiteral("notReadyPage")));
    }

    // The overview is the first page; each showing asks the service afresh, so its figures
    // follow edits made elsewhere; its rows open their records through the home screen.
    void dashboardThroughTheHomeScreen()
    {
        HomeScreenState &home = makeHome();
        home.start();
        QPointer<DashboardState> first = home.dashboardPage();
        QVERIFY(first);
        QVERIFY(!home.statisticsPage());
        // Requests to this one path are counted because each new overview page sends one, so the
        // count tells how many times the figures were asked for.
        const auto todayRequests = [this] {
            return std::count_if(m_service->requests().cbegin(), m_service->requests().cend(),
                [](const FakeService::Received &request) {
                    return request.path == QLatin1String("/v1/today");
                });
        };
        QTRY_COMPARE(todayRequests(), 1);

        // The test emits the page's signal itself, in place of a click on a row, and so covers the
        // link from the page to the home screen.
        Q_EMIT first->openRequested(Section::Planner, 5);
        QTRY_COMPARE(home.section(), Section::Planner);
        QCOMPARE(home.focusId(), 5);
        // Opening a record from the overview is not a selection, so the version stays at 0.
        QCOMPARE(home.pageVersion(), 0);
        QTRY_VERIFY(!first);

        home.select(Section::Dashboard);
        QVERIFY(home.dashboardPage());
        QVERIFY(!home.resourcePage());
        // The total is now 2: one request for the first page, which is gone, and one for the new
        // page.
        QTRY_COMPARE(todayRequests(), 2);
        home.select(Section::Statistics);
        QVERIFY(home.statisticsPage());
        QVERIFY(!home.dashboardPage());
    }

    // Hiding drops every entry of the task (the id from "Message_ID" when "id" is missing);
    // a refused hide keeps the queue and says why; rotation moves the front to the end.
    void popupQueue()
    {
        // The same task 42 comes twice, once under "Message_ID" as a number and once under "id" as
        // text, with task 7 between them.
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/planner/popups"), 200,
            R"({"data":[{"Message_ID":42,"name":"Позвонить"},{"id":7,"name":"Встреча"},)"
            R"({"id":"42","name":"Позвонить ещё раз"}]})");
        HomeScreenState &home = makeHome();
        QVERIFY(runTask(home.popups()->load()).finished);
        QCOMPARE(home.popups()->entries().size(), 3);
        QCOMPARE(SchedulerPopupsState::taskId(home.popups()->entries().constFirst().toMap()), 42);

        // The queue goes from 42, 7, "42" to 7, "42", 42, and after the second call to "42", 42,
        // 7, so the entry hidden below is the one with the text id.
        home.popups()->showNext();
        QCOMPARE(SchedulerPopupsState::taskId(home.popups()->entries().constFirst().toMap()), 7);
        home.popups()->showNext();

        QSignalSpy messages(&home, &HomeScreenState::message);
        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/planner/42/hide-popup"), 500,
            R"({"message":"Сбой"})");
        QVERIFY(
            runTask(home.popups()->hide(home.popups()->entries().constFirst().toMap())).finished);
        QCOMPARE(home.popups()->entries().size(), 3);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Сбой"));

        // The same path is scripted again, now with success. Both entries of task 42 go, though
        // one was passed in, and 7 is left.
        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/planner/42/hide-popup"), 200,
            R"({"data":{}})");
        QVERIFY(
            runTask(home.popups()->hide(home.popups()->entries().constFirst().toMap())).finished);
        QCOMPARE(home.popups()->entries().size(), 1);
        QCOMPARE(SchedulerPopupsState::taskId(home.popups()->entries().constFirst().toMap()), 7);

        // A poll that fails keeps what is shown.
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/planner/popups"), 500,
            R"({"message":"Сбой"})");
        QVERIFY(runTask(home.popups()->load()).finished);
        QCOMPARE(home.popups()->entries().size(), 1);

        // Without a usable id nothing is sent.
        const qsizetype before = m_service->requests().size();
        // The task still finishes, so a caller waiting for it is not left hanging; the request
        // count shows that it stopped before the service.
        QVERIFY(runTask(
            home.popups()->remove(QVariantMap{{QStringLiteral("name"), QStringLiteral("?")}}))
                    .finished);
        QCOMPARE(m_service->requests().size(), before);
    }

    // A notification clicked while the search, a confirmation or the drawer stands over the
    // page: each closes, and the record's page shows.
    void clickedNotificationClosesWhatStandsOver()
    {
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/planner/popups"), 200,
            R"({"data":[{"id":8,"name":"Позвонить"}]})");
        HomeScreenState &home = makeHome();
        QVERIFY(runTask(home.popups()->load()).finished);
        // A pop-up needs a window to open in, so unlike in the other tests the view is put into
        // one. This sets just the visual parent: m_view still owns the view when the window is
        // destroyed at the end of the test.
        QQuickWindow window;
        window.resize(1300, 800);
        QQuickItem *view = show(home, 1300);
        view->setParentItem(window.contentItem());
        window.show();
        QSignalSpy opened(&home, &HomeScreenState::recordOpenedFromNotification);
        // None is made before it is first asked for; each is opened as the screen opens it.
        const QStringList names{QStringLiteral("globalSearchDialog"),
            QStringLiteral("popupDeleteDialog"), QStringLiteral("navigationDrawer")};
        for (const QString &name : names)
            QVERIFY2(!view->findChild<QObject *>(name), qPrintable(name));
        // Calls the view's own methods by name. The deletion is asked for a given pop-up and so
        // takes an argument, while the other two take none. The result is false when the view has
        // no such method.
        const auto openAs = [view](const QString &name) {
            if (name == QLatin1String("popupDeleteDialog")) {
                const QVariant popup = QVariantMap{{QStringLiteral("id"), 8}};
                return QMetaObject::invokeMethod(view, "askPopupDelete", Q_ARG(QVariant, popup));
            }
            return QMetaObject::invokeMethod(
                view, name == QLatin1String("globalSearchDialog") ? "openSearch" : "openDrawer");
        };
        for (const QString &name : names) {
            QVERIFY2(openAs(name), qPrintable(name));
            auto *popup = view->findChild<QObject *>(name);
            QVERIFY2(popup, qPrintable(name));
            // Waits until the opening has finished, so that the click comes while the pop-up fully
            // stands over the page.
            QTRY_VERIFY2(popup->property("opened").toBool(), qPrintable(name));
            // The same contract is used in each round and is still noticed, because the id is
            // cleared once it has been followed. That makes one signal for each of the three
            // names.
            m_notifications->setOpenedContractId(11);
            QTRY_VERIFY2(!popup->property("visible").toBool(), qPrintable(name));
            QCOMPARE(home.section(), Section::Contracts);
        }
        QCOMPARE(opened.count(), names.size());
    }

    // A pop-up that names no task offers nothing to do; one that does, from the view's copy
    // with its id as a double, can be deleted, and its desktop reminder goes with it.
    void popupActions()
    {
        // An entry can be used when it gives a number to act on: a missing id and the text "x" do
        // not, while a double does.
        QVERIFY(!SchedulerPopupsState::usable({{QStringLiteral("name"), QStringLiteral("?")}}));
        QVERIFY(!SchedulerPopupsState::usable({{QStringLiteral("id"), QStringLiteral("x")}}));
        QVERIFY(SchedulerPopupsState::usable({{QStringLiteral("id"), 100000.0}}));

        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/planner/popups"), 200,
            R"({"data":[{"name":"Без номера"}]})");
        HomeScreenState &home = makeHome();
        QVERIFY(runTask(home.popups()->load()).finished);
        QQuickItem *view = show(home, 1300);
        for (const char *name : {"popupOpen", "popupHide", "popupDelete"}) {
            QVERIFY2(!child(view, name)->isEnabled(), name);
        }

        const QString task = QStringLiteral("/v1/planner/100000");
        // The notification service was given the system clock, so the date is counted from the
        // real present and lies a day ahead whenever the test runs.
        const QString date = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate);
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/planner/reminders"), 200,
            R"({"data":[{"id":100000,"name":"Позвонить","date":")" + date.toUtf8() + R"("}]})");
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/contracts/renewal-reminders"),
            200, R"({"data":[]})");
        // The reminder has to be pending before the deletion, or the empty list at the end would
        // prove nothing.
        QVERIFY(runTask(m_notifications->synchronizeFromService(m_api)).finished);
        QCOMPARE(m_notifier->pending().size(), 1);

        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/planner/popups"), 200,
            R"({"data":[{"id":100000,"name":"Позвонить"}]})");
        QVERIFY(runTask(home.popups()->load()).finished);
        QTRY_VERIFY(child(view, "popupDelete")->isEnabled());
        m_service->onJson(
            QStringLiteral("DELETE"), task + QStringLiteral("/popup"), 200, R"({"data":{}})");
        // From here on the service no longer lists the reminder, so another synchronization would
        // not bring it back.
        m_service->onJson(
            QStringLiteral("GET"), QStringLiteral("/v1/planner/reminders"), 200, R"({"data":[]})");
        QJSEngine engine;
        // The trip through a JavaScript value and back gives the entry the form it has when the
        // view passes it on, where numbers are doubles.
        const QVariantMap shown
            = engine.toScriptValue(home.popups()->entries().constFirst()).toVariant().toMap();
        home.popups()->requestRemove(shown);
        // requestRemove returns before the service has answered, so both effects are waited for.
        QTRY_VERIFY(home.popups()->entries().isEmpty());
        QTRY_VERIFY(m_notifier->pending().isEmpty());
    }

    // Folded, the stack is one chip; it stays folded through polls that bring nothing new and
    // unfolds when a new reminder arrives.
    void foldedStack()
    {
        const QString path = QStringLiteral("/v1/planner/popups");
        m_service->onJson(QStringLiteral("GET"), path, 200,
            R"({"data":[{"id":1,"name":"Первая"},{"id":2,"name":"Вторая"}]})");
        HomeScreenState &home = makeHome();
        QVERIFY(runTask(home.popups()->load()).finished);
        QQuickItem *view = show(home, 1300);
        QVERIFY(!child(view, "popupFoldedChip")->isVisible());
        // Emits the button's signal by name, which runs the same handler as a real click without
        // needing a window or a mouse position.
        QVERIFY(QMetaObject::invokeMethod(child(view, "popupFold"), "clicked"));
        QVERIFY(home.popups()->folded());
        QVERIFY(child(view, "popupFoldedChip")->isVisible());
        QCOMPARE(child(view, "popupFoldedChip")->property("text").toString(),
            QStringLiteral("Напоминания: 2"));
        QVERIFY(!child(view, "popupCards")->isVisible());
        QVERIFY(!child(view, "popupNextChip")->isVisible());

        // A poll that shrinks the list from two entries to one brings nothing new, so the stack
        // stays folded. The next poll adds id 3, which was not there before, and unfolds it.
        m_service->onJson(
            QStringLiteral("GET"), path, 200, R"({"data":[{"id":2,"name":"Вторая"}]})");
        QVERIFY(runTask(home.popups()->load()).finished);
        QVERIFY(home.popups()->folded());
        m_service->onJson(QStringLiteral("GET"), path, 200,
            R"({"data":[{"id":2,"name":"Вторая"},{"id":3,"name":"Новая"}]})");
        QVERIFY(runTask(home.popups()->load()).finished);
        QVERIFY(!home.popups()->folded());
        QVERIFY(child(view, "popupCards")->isVisible());

        home.popups()->setFolded(true);
        QVERIFY(QMetaObject::invokeMethod(child(view, "popupFoldedChip"), "clicked"));
        QVERIFY(!home.popups()->folded());
    }

    // One card: no chip, no layers; two: "Ещё 1" and one layer; six: "Ещё 5" and three.
    void popupStack_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("chip");
        QTest::addColumn<int>("layers");
        // The chip counts the cards behind the front one, and the layers follow the same number
        // but stop at three, so six cards give "Ещё 5" with 3 layers.
        QTest::newRow("1") << 1 << false << 0;
        QTest::newRow("2") << 2 << true << 1;
        QTest::newRow("6") << 6 << true << 3;
    }

    void popupStack()
    {
        QFETCH(int, count);
        QFETCH(bool, chip);
        QFETCH(int, layers);
        QByteArray items;
        for (int i = 1; i <= count; ++i) {
            items += (i > 1 ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i)
                + R"(,"name":"Задача ","comment":null})";
        }
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/planner/popups"), 200,
            "{\"data\":[" + items + "]}");
        HomeScreenState &home = makeHome();
        QVERIFY(runTask(home.popups()->load()).finished);
        QQuickItem *view = show(home, 1300);
        QQuickItem *stack = child(view, "popupStack");
        QVERIFY(stack->isVisible());
        QCOMPARE(stack->width(), 380.0);
        QCOMPARE(child(view, "popupNextChip")->isVisible(), chip);
        if (chip) {
            QCOMPARE(child(view, "popupNextChip")->property("text").toString(),
                QStringLiteral("Ещё %1").arg(count - 1));
        }
        QCOMPARE(stack->property("layers").toInt(), layers);
        QCOMPARE(child(view, "popupComment")->property("text").toString(),
            QStringLiteral("Откройте задачу в планировщике"));
    }

private:
    // The reference is good until the next call or cleanup, as both destroy the state. Answers and
    // opened ids that must be there from the beginning have to be set before this call.
    HomeScreenState &makeHome()
    {
        m_home = std::make_unique<HomeScreenState>(m_api, m_session.get(), m_notifications.get());
        return *m_home;
    }

    // Meant to be called once in a test, after makeHome. It returns null when the screen could not
    // be made, with the QML errors in the log.
    QQuickItem *show(HomeScreenState &home, int width)
    {
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(
            m_engine.get(), QUrl(QStringLiteral("qrc:/TezoCrm/Home/HomeScreen.qml")));
        // The properties are given at creation, so bindings see the home state and the size from
        // the start. The component may go out of scope afterwards, but the engine must outlive the
        // view.
        m_view.reset(component.createWithInitialProperties(
            {{QStringLiteral("home"), QVariant::fromValue(&home)}, {QStringLiteral("width"), width},
                {QStringLiteral("height"), 800}}));
        if (!m_view) qWarning().noquote() << component.errorString();
        return qobject_cast<QQuickItem *>(m_view.get());
    }

    // Stops the whole run when the item is missing, so the callers can use the result without a
    // null check. Where an item is allowed to be absent, the tests call findChild themselves.
    static QQuickItem *child(QQuickItem *view, const char *name)
    {
        auto *item = view->findChild<QQuickItem *>(QString::fromLatin1(name));
        if (!item) qFatal("no item %s", name);
        return item;
    }

    // The order of these members also matters for the last test: they are destroyed from the
    // bottom up, so the view goes before the engine, the engine before the home state, and that
    // before the objects it was built from.
    std::unique_ptr<SignedInClient> m_client;
    FakeService *m_service = nullptr;
    MemorySecureStore *m_store = nullptr;
    TezoApi *m_api = nullptr;
    std::unique_ptr<SessionController> m_session;
    RecordingNotifier *m_notifier = nullptr;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<HomeScreenState> m_home;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_view;
};

// Unlike the editor's tests, these create Qt Quick items and a window, so they need an application
// with a GUI.
QTEST_MAIN(TestHomeScreen)
#include "tst_homescreen.moc"
