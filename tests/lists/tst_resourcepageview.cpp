/*
 * Shows the list page in a window and checks its layout, its texts and its answers to clicks and
 * keys while a fake service plays the server. A test first sets the replies, then calls show(),
 * which makes a page state over the signed-in client's API, starts loading and puts the page in
 * the window. Replies have to be in place before that call, because loading starts at once. After
 * that the test looks up items by name, acts on them and compares three things: the items, the
 * page state and the requests the service received. Replies and rendering arrive through the event
 * loop, so most waiting is done with QTRY macros and not with fixed pauses.
 */
#include "fakeservice.h"
#include "memorysecurestore.h"
#include "pagewindow.h"
#include "quickitems.h"
#include "resourcepagestate.h"
#include "resourceschema.h"
#include "signedinclient.h"
#include "taskrunner.h"

#include <QAccessible>
#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML modules have to be imported by name. Without these lines the linker may
// drop the plugins, and the engine would then not find the modules when the page is loaded.
Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_RecordsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_ContractsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_PlannerPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_EditorPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_ClientsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SheetsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_ListsPlugin)

using namespace std::chrono_literals;

namespace {
const QString Get = QStringLiteral("GET");
// One record out of a stated total of three, with has_more set, so the count line and the paging
// row both have something to show. Status 1 and a date in 2030 keep the task from counting as past
// its date.
const QByteArray OneTask
    = R"({"data":{"items":[{"id":1,"name":"Позвонить","status":1,"date":"2030-01-01 10:00:00"}],"total":3,"has_more":true}})";
} // namespace

// The list page as laid out: which parts show for which state and width.
class TestResourcePageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The style has to be chosen before the first Qt Quick control is loaded, as later calls have
    // no effect. This slot runs once, ahead of the tests.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // Runs before each test function and again before each of its data rows. A new client each
    // time means that replies, recorded requests and stored values do not leak from one row into
    // the next.
    void init()
    {
        m_client = std::make_unique<SignedInClient>();
        // The three raw pointers are borrowed from m_client, which owns the objects. They stay
        // good until the next init() replaces the client, so they outlive the page state and the
        // window, which cleanup() drops first.
        m_service = m_client->service.get();
        m_store = m_client->store.get();
        m_api = m_client->api.get();
        QVERIFY(m_client->signIn());
    }

    void cleanup()
    {
        // The order matters: the page in the window works on the state, so the window goes first
        // and no binding is left looking at a destroyed state. The state in turn was given m_api,
        // which is still alive here because m_client is kept until the next init().
        m_window.reset();
        m_state.reset();
    }

    // Four buttons in a window from 760 pixels (whatever the row's own width), a menu below;
    // the filter panel open from 720, closed below.
    void plannerByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<bool>("filtersOpen");
        // The rows and the panel are 48 pixels narrower than the page (24 on each side).
        QTest::newRow("window 760") << 760 << true << false;
        // The buttons go by the window and not by the row. At 760 the row is only 712 wide and
        // still has its buttons; one pixel less and the menu takes over. The panel, at 712 or 711,
        // is closed in both cases.
        QTest::newRow("window 759") << 759 << false << false;
        // The panel goes by its own width: 768 - 48 = 720 opens it, while 767 - 48 = 719 in the
        // next row leaves it closed. Both widths are above 760, so the buttons show either way.
        QTest::newRow("panel 720") << 768 << true << true;
        QTest::newRow("panel 719") << 767 << true << false;
    }

    void plannerByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, buttons);
        QFETCH(bool, filtersOpen);
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200, OneTask);
        QQuickItem *view = show(plannerDefinition(), width);
        // The row does not exist until the reply has arrived and the list has made it, so the
        // lookup is tested for null before isVisible() and both are repeated on each try. Once the
        // title shows, the checks below can read the row directly.
        QTRY_VERIFY(child(view, "rowTitle") && child(view, "rowTitle")->isVisible());
        QCOMPARE(child(view, "rowButtons")->isVisible(), buttons);
        QCOMPARE(child(view, "rowMenu")->isVisible(), !buttons);
        QCOMPARE(child(view, "filterBody")->isVisible(), filtersOpen);
        // The count line sets the records loaded against the service's total: one item and
        // "total":3 in OneTask.
        QCOMPARE(child(view, "countLine")->property("text").toString(),
            QStringLiteral("Показано 1 из 3"));
        QTRY_VERIFY(child(view, "pagingRow") && child(view, "pagingRow")->isVisible());
    }

    // A narrow task row's menu: each entry does what it says.
    void rowMenuEntriesAct_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("effect");
        QTest::newRow("edit") << QStringLiteral("Изменить") << QStringLiteral("editor");
        QTest::newRow("delete") << QStringLiteral("Удалить") << QStringLiteral("confirmation");
        QTest::newRow("done") << QStringLiteral("Отметить выполненной") << QStringLiteral("sent");
    }

    void rowMenuEntriesAct()
    {
        QFETCH(QString, entry);
        QFETCH(QString, effect);
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200, OneTask);
        // Set for all three rows, though only "done" is expected to send it.
        m_service->onJson(
            QStringLiteral("PATCH"), QStringLiteral("/v1/planner/1"), 200, R"({"data":{"id":1}})");
        // 700 is under the 760 limit, so the row offers its menu instead of the buttons.
        QQuickItem *view = show(plannerDefinition(), 700);
        QQuickItem *menu = nullptr;
        QTRY_VERIFY((menu = child(view, "rowMenu")) && menu->isVisible());
        // Raises the button's signal directly, so the test does not depend on where the button
        // lies or on the window being active.
        QVERIFY(QMetaObject::invokeMethod(menu, "clicked"));
        QObject *item = nullptr;
        // Goes through the QObject tree, since a menu's entries are shown in a popup and not
        // inside the row's own items. Comparing the class by its name avoids including a private
        // Qt header.
        for (QObject *candidate : menu->findChildren<QObject *>()) {
            if (candidate->inherits("QQuickMenuItem")
                && candidate->property("text").toString() == entry) {
                item = candidate;
            }
        }
        QVERIFY2(item, qPrintable(entry));
        QVERIFY(QMetaObject::invokeMethod(item, "triggered"));
        if (effect == QLatin1String("editor")) {
            QTRY_VERIFY(m_state->editor());
            // The entry has to open the task that already exists, not an empty form for a new one.
            QVERIFY(!m_state->editor()->creating());
        } else if (effect == QLatin1String("confirmation")) {
            QObject *dialog = view->findChild<QObject *>(QStringLiteral("removeDialog"));
            QTRY_VERIFY(dialog->property("visible").toBool());
        } else {
            // The request leaves through the event loop, so the list of received requests is
            // searched again on each try until a PATCH turns up.
            QTRY_VERIFY(std::any_of(m_service->requests().cbegin(), m_service->requests().cend(),
                [](const FakeService::Received &r) {
                    return r.method == QStringLiteral("PATCH");
                }));
        }
    }

    // A task's row takes its bar, background and chip from its status.
    void plannerRowByStatus_data()
    {
        // A piece of JSON with the status and the date, which plannerRowByStatus() places inside a
        // full record.
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("chipColor");
        QTest::newRow("new") << R"("status":1,"date":"2030-01-01 10:00:00")"
                             << "#3B82F6"
                             << "#FFFFFF"
                             << "fiber_new"
                             << "#2563EB";
        QTest::newRow("in work") << R"("status":2,"date":"2030-01-01 10:00:00")"
                                 << "#7C3AED"
                                 << "#FFFFFF"
                                 << "pending_actions"
                                 << "#2563EB";
        // Same status as "in work". Only the date differs, 2001 instead of 2030, and that alone
        // turns the violet bar red and changes the background, icon and chip.
        QTest::newRow("past its date") << R"("status":2,"date":"2001-01-01 10:00:00")"
                                       << "#EF2929"
                                       << "#FFF3F3"
                                       << "error"
                                       << "#DC2626";
        // Also dated 2001, but a finished task stays green: a past date does not make it overdue.
        QTest::newRow("done") << R"("status":3,"date":"2001-01-01 10:00:00")"
                              << "#22A447"
                              << "#F0FDF4"
                              << "check_circle"
                              << "#15803D";
        // The status is the string "4" here and a number in the other rows, so the page has to
        // accept both forms.
        QTest::newRow("cancelled") << R"("status":"4","date":"2030-01-01 10:00:00")"
                                   << "#94A3B8"
                                   << "#F8FAFC"
                                   << "cancel"
                                   << "#64748B";
    }

    void plannerRowByStatus()
    {
        QFETCH(QString, task);
        QFETCH(QString, accent);
        QFETCH(QString, background);
        QFETCH(QString, icon);
        QFETCH(QString, chipColor);
        // The piece completes the record: for "done" the item becomes
        // {"id":1,"name":"Позвонить","status":3,"date":"2001-01-01 10:00:00"}. The body is a byte
        // array, hence the conversion to UTF-8.
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200,
            R"({"data":{"items":[{"id":1,"name":"Позвонить",)" + task.toUtf8()
                + R"(}],"total":1}})");
        QQuickItem *view = show(plannerDefinition(), 1000);
        QTRY_VERIFY(child(view, "accentBar"));
        QQuickItem *bar = child(view, "accentBar");
        QCOMPARE(bar->property("color").value<QColor>(), QColor(accent));
        // The background belongs to the item that holds the bar, so it is read from the bar's
        // parent. Comparing QColor values rather than strings makes the spelling of a colour
        // irrelevant.
        QCOMPARE(bar->parentItem()->property("color").value<QColor>(), QColor(background));
        QQuickItem *statusIcon = child(view, "statusIcon");
        QCOMPARE(statusIcon->property("name").toString(), icon);
        QCOMPARE(statusIcon->property("color").value<QColor>(), QColor(chipColor));
    }

    // A period chip asks again when clicked, even the chosen one, and the chosen one stays
    // marked: a click does not toggle it off.
    void periodChipsStayChosen()
    {
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200, OneTask);
        QQuickItem *view = show(plannerDefinition(), 1000);
        QTRY_VERIFY(child(view, "rowTitle") && child(view, "rowTitle")->isVisible());
        QQuickItem *all = child(view, "periodChip_all");
        QQuickItem *today = child(view, "periodChip_today");
        QVERIFY(all && today);
        // The click below aims at the middle of the chip, which means nothing until the layout has
        // given it a width.
        QTRY_VERIFY(all->isVisible() && all->width() > 0);
        QVERIFY(all->property("checked").toBool());

        // Counts by path alone, so a request counts whatever period its query asks for.
        const auto plannerRequests = [this] {
            return std::count_if(m_service->requests().cbegin(), m_service->requests().cend(),
                [](const FakeService::Received &r) {
                    return r.path == QStringLiteral("/v1/planner");
                });
        };
        // Taken after the first load, so that load is not mistaken for the answer to the click.
        const qsizetype before = plannerRequests();
        // A real mouse click, not a raised signal: the chip's own handling of a press has to run,
        // because that is what could toggle it off. The position is converted because mouseClick()
        // expects window coordinates.
        QTest::mouseClick(view->window(), Qt::LeftButton, {},
            all->mapToScene(QPointF(all->width() / 2, all->height() / 2)).toPoint());
        QTRY_COMPARE(plannerRequests(), before + 1);
        QVERIFY(all->property("checked").toBool());
        QCOMPARE(m_state->periodFilter(), QStringLiteral("all"));

        QTest::mouseClick(view->window(), Qt::LeftButton, {},
            today->mapToScene(QPointF(today->width() / 2, today->height() / 2)).toPoint());
        // Choosing another period has to move the mark, so both chips are checked: the new one is
        // on and the old one is off.
        QTRY_COMPARE(m_state->periodFilter(), QStringLiteral("today"));
        QVERIFY(today->property("checked").toBool());
        QVERIFY(!all->property("checked").toBool());
    }

    // One row of columns from 1380 pixels, stacked below; the frame shows the renewal mark.
    void contractCardByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // The card is 48 pixels narrower than the page, like the rows of the planner: 1428 - 48 =
        // 1380 gets one row of columns, and 1427 - 48 = 1379 is stacked.
        QTest::newRow("card 1380") << 1428 << true;
        QTest::newRow("card 1379") << 1427 << false;
    }

    void contractCardByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        m_service->onJson(Get, QStringLiteral("/v1/contracts"), 200,
            R"({"data":{"items":[{"id":4,"insurance_name":"ОСАГО","numb":"ХХХ 1","prolongation":1,)"
            R"("contract":2,"contract_name":"Новый","company_name":"Страховая №1","client_name":"Фёдоров Антон Борисович","car":"Nissan X-Trail","num_auto":"С537ХА66","comment":"Оплата картой в офисе","begin":"2026-12-13","end":"2027-12-12","date":"2026-12-15","amount":5230,"amount_percent":1150.6,"percent":22,"user_name":"Анна Сергеевна Петрова","created":"2026-12-09 10:00:00"}],"total":1}})");
        QQuickItem *view = show(contractsDefinition(), width);
        // Only the layout the width calls for is made.
        QTRY_VERIFY(child(view, wide ? "wideContract" : "narrowContract"));
        QVERIFY(!child(view, wide ? "narrowContract" : "wideContract"));
        QCOMPARE(child(view, "contractHeading")->property("text").toString(),
            QStringLiteral("ОСАГО №ХХХ 1"));
        // The record has "prolongation":1, and this green is the mark expected for it.
        QCOMPARE(child(view, "markBar")->property("color").value<QColor>(), QColor("#22A447"));

        // The insurer's name shows over its logo while the pointer is there; the tooltip is
        // made when the pointer first comes.
        QQuickItem *logo = child(view, "insurerLogo");
        QVERIFY(logo);
        QVERIFY(!logo->findChild<QObject *>(QStringLiteral("logoTip")));
        auto *window = view->window();
        QTest::mouseMove(window, logo->mapToScene(QPointF(10, 10)).toPoint());
        QObject *tip = nullptr;
        // The pointer is fetched again on each try, because the tooltip appears some time after
        // the mouse arrives and is null until then.
        QTRY_VERIFY((tip = logo->findChild<QObject *>(QStringLiteral("logoTip")))
            && tip->property("visible").toBool());
        QCOMPARE(tip->property("text").toString(), QStringLiteral("Страховая №1"));
        // A point in the window's corner, away from the logo, ends the hover. The tooltip object
        // stays, so its visibility can still be read.
        QTest::mouseMove(window, QPoint(2, 2));
        QTRY_VERIFY(!tip->property("visible").toBool());

        // Across the line the card changes its layout live.
        view->window()->setWidth(wide ? 1427 : 1428);
        // The width moves by one pixel, 1428 to 1427 or back, so from here on the layout shown is
        // the opposite of what "wide" says. Both checks wait, since one layout has to be made and
        // the other has to go.
        QTRY_VERIFY(child(view, wide ? "narrowContract" : "wideContract"));
        QTRY_VERIFY(!child(view, wide ? "wideContract" : "narrowContract"));

        // The actions are focusable buttons named by their tips; a click runs one.
        QQuickItem *actions = child(view, wide ? "contractActions" : "contractActionsWide");
        // The names are chosen the other way round for the same reason: a card that began wide is
        // stacked by now and has "contractActions", and one that began stacked has
        // "contractActionsWide".
        QVERIFY(actions);
        QQuickItem *edit = nullptr;
        for (QQuickItem *button : actions->childItems()) {
            if (button->property("tip").toString() == QStringLiteral("Изменить")) edit = button;
        }
        QVERIFY(edit);
        // Asks for what a screen reader would be given. The role, the name and the focusable flag
        // are read from there and not from the QML properties.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Изменить"));
        QVERIFY(accessible->state().focusable);
        // The buttons were made by the change of layout just now and may not have been laid out
        // yet. With no width the click would land on the button's edge.
        QTRY_VERIFY(edit->width() > 0);
        QTest::mouseClick(
            window, Qt::LeftButton, {}, edit->mapToScene(QPointF(edit->width() / 2, 24)).toPoint());
        QTRY_VERIFY(m_state->editor());
    }

    // The add button keeps its whole word from 720 pixels, a bare "+" below; the search field
    // gives way, and nothing in the row is cut.
    void addButtonByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("1400") << 1400 << QStringLiteral("+  Добавить");
        QTest::newRow("800") << 800 << QStringLiteral("+  Добавить");
        QTest::newRow("720") << 720 << QStringLiteral("+  Добавить");
        // This limit is compared with the page's full width, with no 48 pixels taken off: 720
        // keeps the word and 719 loses it.
        QTest::newRow("719") << 719 << QStringLiteral("+");
        QTest::newRow("360") << 360 << QStringLiteral("+");
    }

    void addButtonByWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, text);
        m_service->onJson(
            Get, QStringLiteral("/v1/clients"), 200, R"({"data":{"items":[],"total":0}})");
        QQuickItem *view = show(clientsDefinition(), width);
        // The page has to reach the requested width before the texts that depend on it are read.
        QTRY_COMPARE(view->width(), qreal(width));
        QQuickItem *button = child(view, "addButton");
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), text);
        // The button's content item draws the text, and its "truncated" property tells whether the
        // text was cut short, which the button's own text would not reveal.
        auto *label = button->property("contentItem").value<QQuickItem *>();
        QVERIFY(label);
        QTRY_VERIFY(button->width() > 0);
        QVERIFY2(
            !label->property("truncated").toBool(), qPrintable(label->property("text").toString()));
        // A button squeezed by its neighbours would be narrower than the width it asks for.
        QVERIFY(button->width() >= button->implicitWidth());
        const QQuickItem *menu = child(view, "pageMenu");
        // The menu's right edge, converted to page coordinates, has to lie inside the page. At 360
        // this would catch a row that runs past the edge.
        QVERIFY(menu->mapToItem(view, QPointF(menu->width(), 0)).x() <= view->width());
    }

    // Takes one page from an empty but successful answer to a failed one. The empty text, the
    // count line and the error panel depend on each other, so each state also checks what must
    // stay hidden.
    void emptyAndFailed()
    {
        m_service->onJson(
            Get, QStringLiteral("/v1/clients"), 200, R"({"data":{"items":[],"total":0}})");
        QQuickItem *view = show(clientsDefinition(), 1000);
        QTRY_VERIFY(child(view, "emptyText")->isVisible());
        QVERIFY(!child(view, "countLine")->isVisible());
        QVERIFY(!child(view, "errorPanel")->isVisible());

        // The same path now answers with an error, and reload() makes the page that is already
        // shown ask again.
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 500, R"({"message":"Сбой"})");
        m_state->reload();
        QTRY_VERIFY(child(view, "errorPanel")->isVisible());
        // The text is the service's own message taken from the body of the failed reply. The list
        // still has no records, yet the empty text gives way, as a failure says nothing about
        // whether records exist.
        QCOMPARE(child(view, "errorText")->property("text").toString(), QStringLiteral("Сбой"));
        QVERIFY(!child(view, "emptyText")->isVisible());
    }

    // A first page from the offline copy shows the card above the list.
    void offlineCard()
    {
        // The stored page is a bare array of records, without the "data", "items" and "total"
        // around a service reply. It has to be stored before show() starts loading.
        m_store->values().insert(QStringLiteral("offline_cache_7_clients_page_1"),
            QStringLiteral(R"([{"id":1,"name":"Анна"}])"));
        m_service->on(Get, QStringLiteral("/v1/clients"), {.mode = FakeService::Reply::Mode::Cut});
        QQuickItem *view = show(clientsDefinition(), 1000);
        QTRY_VERIFY(child(view, "offlineCard")->isVisible());
        QTRY_VERIFY(child(view, "rowTitle"));
        // This name was put into the store and not into any reply, so seeing it proves that the
        // row came from the offline copy.
        QCOMPARE(child(view, "rowTitle")->property("text").toString(), QStringLiteral("Анна"));
    }

    // The arrow keys walk the rows; Enter opens the current one, Delete asks to delete it.
    void keyboardWalksTheRows()
    {
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200,
            R"({"data":{"items":[{"id":1,"name":"Анна"},{"id":2,"name":"Борис"},)"
            R"({"id":3,"name":"Вера"}],"total":3}})");
        QQuickItem *view = show(clientsDefinition(), 1000);
        QTRY_VERIFY(child(view, "rowTitle"));
        auto *list = child(view, "recordList");
        // The list handles the keys, so it needs the focus within the window. The window itself
        // also has to be active, which is waited for below.
        list->forceActiveFocus();
        QTRY_VERIFY(list->hasActiveFocus());
        auto *window = qobject_cast<QQuickWindow *>(m_window.window.get());
        // The signal is declared in QML and has no C++ member to point at, so the spy needs the
        // SIGNAL() text form.
        QSignalSpy opened(view, SIGNAL(rowOpened(QVariant)));

        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Down);
        // The list starts on row 0, so one press of Down gives index 1, the second client. The row
        // itself also has to know that it is current, as checked next.
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        auto *current = qvariant_cast<QQuickItem *>(list->property("currentItem"));
        QVERIFY(current && current->property("keyboardCurrent").toBool());
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        // The signal carries the whole record as a map. Id 2 shows that Enter took the current row
        // and not the first one.
        QCOMPARE(opened.first().first().toMap().value(QStringLiteral("id")).toInt(), 2);
        QVERIFY(m_state->details()); // a client opens its card
        QCOMPARE(m_state->details()->title(), QStringLiteral("Борис"));
        m_state->closeDetails();
        // Waits until the card is really gone before the list gets the focus back; otherwise the
        // Delete key could reach the card.
        QTRY_VERIFY(!view->findChild<QObject *>(QStringLiteral("clientDetails")));

        list->forceActiveFocus();
        QTRY_VERIFY(list->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Delete);
        QObject *dialog = view->findChild<QObject *>(QStringLiteral("removeDialog"));
        QTRY_VERIFY(dialog->property("visible").toBool());
    }

    // "Добавить" opens the editor; Save with a required field empty shows its message and sends
    // nothing; filled in, it sends the task, closes, reloads and says so.
    void editorAddsATask()
    {
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200, OneTask);
        m_service->onJson(
            QStringLiteral("POST"), QStringLiteral("/v1/planner"), 200, R"({"data":{"id":2}})");
        QQuickItem *view = show(plannerDefinition(), 1000);
        QTRY_VERIFY(child(view, "rowTitle"));
        QVERIFY(QMetaObject::invokeMethod(child(view, "addButton"), "clicked"));
        QTRY_VERIFY(m_state->editor());
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = view->findChild<QObject *>(QStringLiteral("resourceEditor"))));
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Добавить задачу"));
        // The status choices, a new task's chosen; a click chooses another.
        QList<QQuickItem *> statuses
            = findItems(dialog->property("contentItem").value<QQuickItem *>(), "statusChoice");
        // The search also returns choices that are hidden. They are removed so that the names, and
        // the positions 0 and 2 used below, cover just what the user sees.
        statuses.removeIf([](const QQuickItem *status) { return !status->isVisible(); });
        QStringList names;
        for (QQuickItem *status : statuses)
            names.append(status->property("name").toString());
        QCOMPARE(names,
            (QStringList{QStringLiteral("Новая"), QStringLiteral("В работе"),
                QStringLiteral("Выполнена"), QStringLiteral("Отменена"),
                QStringLiteral("Просрочена")}));
        QVERIFY(statuses.at(0)->property("checked").toBool());
        QVERIFY(QMetaObject::invokeMethod(statuses.at(2), "clicked"));
        // The third choice, "Выполнена", has to put its code "3" into the field, the same status
        // that a finished task has in plannerRowByStatus_data().
        QCOMPARE(m_state->editor()->text(QStringLiteral("status")), QStringLiteral("3"));
        QTRY_VERIFY(statuses.at(2)->property("checked").toBool());
        QVERIFY(!statuses.at(0)->property("checked").toBool());

        QObject *save = dialog->findChild<QObject *>(QStringLiteral("editorSave"));
        QVERIFY(save);
        const qsizetype before = m_service->requests().size();
        QVERIFY(QMetaObject::invokeMethod(save, "clicked"));
        QTRY_COMPARE(
            m_state->editor()->error(QStringLiteral("name")), QStringLiteral("Обязательное поле"));
        // The message has appeared and the number of requests has not changed, so the missing
        // field was noticed before anything was sent.
        QCOMPARE(m_service->requests().size(), before);

        m_state->editor()->setText(QStringLiteral("name"), QStringLiteral("Позвонить"));
        m_state->editor()->setDateTime(QStringLiteral("date"), QDate(2030, 1, 2), 10, 0);
        // The spy has to exist before the second click, because a signal sent earlier would not be
        // recorded.
        QSignalSpy messages(m_state.get(), &PageState::message);
        QVERIFY(QMetaObject::invokeMethod(save, "clicked"));
        QTRY_VERIFY(!m_state->editor());
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Изменения сохранены"));
        QTRY_VERIFY(!view->findChild<QObject *>(QStringLiteral("resourceEditor")));
        // Searches all requests and not just the last one, since the list is loaded again after
        // the save.
        QVERIFY(std::any_of(m_service->requests().cbegin(), m_service->requests().cend(),
            [](const FakeService::Received &r) { return r.method == QStringLiteral("POST"); }));
    }

    // Record text that looks like markup is shown as typed: the card fetches nothing.
    void markupInARecordIsText()
    {
        // Listens on a free local port that the system picks. An image loaded from the tag would
        // have to connect here, which makes a fetch visible.
        QTcpServer images;
        QVERIFY(images.listen(QHostAddress::LocalHost));
        const QString tag
            = QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\">").arg(images.serverPort());
        // The tag contains quotes that JSON has to escape. Qt writes it as the only element of an
        // array, and cutting the first and last byte, the brackets, leaves a ready JSON string
        // with its own quotes. That is why the bodies below add none around it.
        const QByteArray name = QJsonDocument(QJsonArray{tag}).toJson(QJsonDocument::Compact);
        const QByteArray quoted = name.mid(1, name.size() - 2);
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200,
            R"({"data":{"items":[{"id":7,"name":)" + quoted + R"(,"comment":)" + quoted
                + R"(}],"total":1}})");
        // The card also lists vehicles and contracts, so the tag goes into their fields too, even
        // into "percent", where a number would be usual.
        m_service->onJson(Get, QStringLiteral("/v1/vehicles"), 200,
            R"({"data":{"items":[{"id":1,"mark":)" + quoted + R"(,"model":"X"}],"total":1}})");
        m_service->onJson(Get, QStringLiteral("/v1/contracts"), 200,
            R"({"data":{"items":[{"id":2,"client_id":7,"contract_name":)" + quoted
                + R"(,"percent":)" + quoted + R"(}],"total":1}})");
        QQuickItem *view = show(clientsDefinition(), 1000);
        QObject *card = openFirstClient(view);
        QVERIFY(card);
        auto *title = card->findChild<QQuickItem *>(QStringLiteral("clientTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), tag);
        // Something that should not happen cannot be waited for, so a fetch gets half a second to
        // show itself. The second check then polls the socket once more for a connection the event
        // loop has not yet picked up.
        QTest::qWait(500);
        QVERIFY(!images.hasPendingConnections());
        QVERIFY(!images.waitForNewConnection(0));
    }

    // A client's card lists what the service holds for the client, or says why it cannot;
    // "Изменить" leads to the editor for the same client.
    void clientCard_data()
    {
        // The number is used as the HTTP status of the contracts reply, and it also decides which
        // body is sent and which texts are expected.
        QTest::addColumn<int>("contractsStatus");
        QTest::newRow("three vehicles, no contracts") << 200;
        QTest::newRow("contracts fail") << 500;
    }

    void clientCard()
    {
        QFETCH(int, contractsStatus);
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200,
            R"({"data":{"items":[{"id":7,"name":"Анна","email":"anna@example.ru"}],"total":1}})");
        m_service->onJson(Get, QStringLiteral("/v1/vehicles"), 200,
            R"({"data":{"items":[{"id":1,"mark":"Лада"},{"id":2,"mark":"Киа"},)"
            R"({"id":3,"mark":"Шкода"}],"total":3}})");
        m_service->onJson(Get, QStringLiteral("/v1/contracts"), contractsStatus,
            contractsStatus == 200 ? R"({"data":{"items":[],"total":0}})"
                                   : R"({"message":"Сбой"})");
        QQuickItem *view = show(clientsDefinition(), 1000);
        QObject *card = openFirstClient(view);
        QVERIFY(card);
        // openFirstClient() returns after the card has finished loading, so the last request is
        // one of the card's own, and it has to be limited to this client.
        QVERIFY(m_service->requests().last().query.contains(QStringLiteral("client_id=7")));
        auto *phone = card->findChild<QQuickItem *>(QStringLiteral("callButton"));
        auto *email = card->findChild<QQuickItem *>(QStringLiteral("emailButton"));
        QVERIFY(phone && email);
        // The record has an email and no phone, so the card offers one button and hides the other.
        QVERIFY(!phone->isVisible());
        QTRY_VERIFY(email->isVisible());
        auto *error = card->findChild<QQuickItem *>(QStringLiteral("relatedError"));
        if (contractsStatus == 200) {
            // The headings carry the number of records, and an empty list still gets its heading
            // with a zero.
            QCOMPARE(card->findChild<QQuickItem *>(QStringLiteral("vehiclesHeading"))
                         ->property("text")
                         .toString(),
                QStringLiteral("Автомобили (3)"));
            QCOMPARE(card->findChild<QQuickItem *>(QStringLiteral("contractsHeading"))
                         ->property("text")
                         .toString(),
                QStringLiteral("Договоры (0)"));
            QVERIFY(!error->isVisible());
        } else {
            // The vehicles did arrive, but one failed list is enough to show the line, which ends
            // with the service's own message.
            QTRY_VERIFY(error->isVisible());
            QCOMPARE(error->property("text").toString(),
                QStringLiteral("Связанные данные недоступны: Сбой"));
        }

        QVERIFY(QMetaObject::invokeMethod(
            card->findChild<QObject *>(QStringLiteral("detailsEdit")), "clicked"));
        QTRY_VERIFY(m_state->editor());
        // The card and the editor are not open together: going on to edit closes the card.
        QVERIFY(!m_state->details());
        QCOMPARE(m_state->editor()->title(), QStringLiteral("Изменить клиента"));
        QCOMPARE(
            m_state->editor()->text(QStringLiteral("email")), QStringLiteral("anna@example.ru"));
    }

    // A choice box shows the field's own choice: nothing chosen stays "Не выбрано" when the
    // service's lists arrive (a drop-down given a list would take its first entry), and a
    // choice made shows.
    void choiceBoxShowsTheFieldsChoice()
    {
        m_service->onJson(
            Get, QStringLiteral("/v1/contracts"), 200, R"({"data":{"items":[],"total":0}})");
        m_service->onJson(Get, QStringLiteral("/v1/dictionaries"), 200,
            R"({"data":{"contract":[{"id":1,"name":"Новый"},{"id":2,"name":"Пролонгация"}]}})");
        QQuickItem *view = show(contractsDefinition(), 1400);
        QTRY_VERIFY(child(view, "emptyText")->isVisible());
        QQuickItem *field = newRecordField(view, "field_contract");
        QVERIFY(field);
        QQuickItem *box = nullptr;
        // The drop-down may be made later than the field around it, so it is looked up again on
        // each try.
        QTRY_VERIFY((box = findItem(field, "selectBox")));
        QCOMPARE(box->property("currentIndex").toInt(), -1);
        QCOMPARE(box->property("displayText").toString(), QStringLiteral("Не выбрано"));
        // The field holds the id from the dictionary as text, and the box has to show the name
        // that belongs to it: "2" becomes "Пролонгация".
        m_state->editor()->setText(QStringLiteral("contract"), QStringLiteral("2"));
        QTRY_COMPARE(box->property("displayText").toString(), QStringLiteral("Пролонгация"));
    }

    // The phone box takes digits, "+", spaces, brackets and hyphens, 24 characters at most.
    void phoneFieldFiltersTyping()
    {
        m_service->onJson(
            Get, QStringLiteral("/v1/clients"), 200, R"({"data":{"items":[],"total":0}})");
        QQuickItem *view = show(clientsDefinition(), 1000);
        QTRY_VERIFY(child(view, "emptyText")->isVisible());
        QQuickItem *field = newRecordField(view, "field_phone");
        QVERIFY(field);
        auto *box = findItem(field, "textBox");
        QVERIFY(box);
        auto *window = qobject_cast<QQuickWindow *>(m_window.window.get());
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        box->forceActiveFocus();
        QTRY_VERIFY(box->hasActiveFocus());
        // Sends one key at a time, as a user would, because the filter has to act on typing.
        // Setting the text property would not go through the keyboard.
        const auto type = [window](const char *text) {
            for (const char *c = text; *c; ++c)
                QTest::keyClick(window, *c);
        };
        // The letters a and b are dropped and the rest is kept, so 14 typed characters leave 12.
        // The editor's state has to hold the same filtered text as the box.
        type("+7 (9a1b2) 3-4");
        QCOMPARE(box->property("text").toString(), QStringLiteral("+7 (912) 3-4"));
        QCOMPARE(m_state->editor()->text(QStringLiteral("phone")), QStringLiteral("+7 (912) 3-4"));
        // Thirteen more digits would make 12 + 13 = 25 characters. The last one is refused and the
        // length stays at 24.
        type("5678901234567");
        QCOMPARE(box->property("text").toString().size(), 24);
    }

    // While an export fetches, a modal progress with its cancel shows; cancelling closes it.
    void exportProgressAndCancel()
    {
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200,
            R"({"data":{"items":[{"id":1,"name":"Анна"}],"total":1}})");
        QQuickItem *view = show(clientsDefinition(), 1000);
        QTRY_VERIFY(child(view, "rowTitle"));
        // Made for the first export only.
        QVERIFY(!view->findChild<QObject *>(QStringLiteral("exportProgress")));

        // Set only after the row has appeared. Any earlier, the page's own first load would hang
        // as well. From here on a request for clients stays open, which keeps the export running.
        m_service->neverAnswer(Get, QStringLiteral("/v1/clients"));
        QTemporaryDir dir;
        m_state->requestExport(
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.csv"))), QStringLiteral("csv"));
        // Looked up once without waiting: the progress object has to exist as soon as
        // requestExport() returns.
        QObject *progress = view->findChild<QObject *>(QStringLiteral("exportProgress"));
        QVERIFY(progress);
        QTRY_VERIFY(progress->property("visible").toBool());
        QObject *cancel = progress->findChild<QObject *>(QStringLiteral("cancelExport"));
        QVERIFY(cancel);
        QVERIFY(QMetaObject::invokeMethod(cancel, "clicked"));
        QTRY_VERIFY(!progress->property("visible").toBool());
        QVERIFY(!m_state->exporting());
        // Releases the held answer after the cancel. A true result shows that the export had
        // really sent its request, and the late answer must not bring the export back to life.
        QVERIFY(m_service->answerHeld(200, R"({"data":{"items":[],"total":0}})"));
        // Gives the late answer time to be handled, so that a file written by mistake would be
        // there to find. The temporary folder removes itself at the end of the test.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.csv"))));
    }

private:
    // Loading starts before the window is shown, but the reply is handled later by the event loop,
    // so callers still have to wait for rows. Call it once per test: a second call would destroy
    // the state that the first page is still using.
    QQuickItem *show(const ResourceDefinition &definition, int width)
    {
        m_state = std::make_unique<ResourcePageState>(m_api, definition);
        m_state->reload();
        return m_window.show("TezoCrm.Lists", "ResourcePage", m_state.get(), width);
    }

    // Gives null for an item that has not been made, and the tests use that to tell "not made"
    // from "made but hidden".
    static QQuickItem *child(QQuickItem *view, const char *name) { return findItem(view, name); }

    // The field of the editor of a new record, opened and shown; null when it did not show.
    QQuickItem *newRecordField(QQuickItem *view, const char *name)
    {
        // Called without a record, edit() starts a new one.
        m_state->edit();
        QQuickItem *field = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            // The dialog and its fields are made after the state changes, so both are looked up
            // again on each try. The search starts from the dialog's content item, because a
            // popup's content is not among the page's own items.
            const auto *dialog = view->findChild<QObject *>(QStringLiteral("resourceEditor"));
            field = dialog
                ? findItem(qvariant_cast<QQuickItem *>(dialog->property("contentItem")), name)
                : nullptr;
            return field != nullptr;
        });
        return shown ? field : nullptr;
    }

    // The first client's card, opened from its row and loaded; null when it did not open.
    QObject *openFirstClient(QQuickItem *view)
    {
        // The record read below exists only once the list has loaded, and a visible row title is
        // the sign of that.
        if (!QTest::qWaitFor([&] { return child(view, "rowTitle") != nullptr; })) return nullptr;
        // Raises the page's signal with the first record, just as opening the row would, so
        // neither focus nor position matters.
        QMetaObject::invokeMethod(
            view, "rowOpened", Q_ARG(QVariant, QVariant(m_state->model()->record(0))));
        QObject *card = nullptr;
        const bool loaded = QTest::qWaitFor([&] {
            card = view->findChild<QObject *>(QStringLiteral("clientDetails"));
            // Loading ends when the related lists have been answered, whether with records or with
            // an error, so the caller can check the headings or the error line at once.
            return card && m_state->details() && !m_state->details()->loading();
        });
        return loaded ? card : nullptr;
    }

    // Owns the service, the store and the API that the three pointers below refer to. It is
    // declared ahead of the state and the window, and members are destroyed in reverse order, so
    // the client also goes last when the test object itself is destroyed.
    std::unique_ptr<SignedInClient> m_client;
    FakeService *m_service = nullptr;
    MemorySecureStore *m_store = nullptr;
    TezoApi *m_api = nullptr;
    std::unique_ptr<ResourcePageState> m_state;
    PageWindow m_window;
};

// Provides main(), which creates the application object and runs the slots. The .moc file has to
// be included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestResourcePageView)
#include "tst_resourcepageview.moc"
