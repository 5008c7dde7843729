/*
 * Tests the global search from the state object up to the real QML dialog, against a fake service
 * whose replies each test sets. A query goes through setQuery and search or submit, the reply is
 * turned into hits in a list model, and choose reports the picked hit as a section and an id. Each
 * test gets a newly started signed-in page, so replies, recorded requests and saved copies don't
 * leak between rows. Replies have to be registered before the search starts. The keyboard test
 * drives the same state through a window and reads the result back from named items.
 */
#include "crmsection.h"
#include "fakeservice.h"
#include "globalsearchstate.h"
#include "globalsearchtarget.h"
#include "memorysecurestore.h"
#include "quickitems.h"
#include "signedinpage.h"
#include "taskrunner.h"
#include "viewgrab.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <optional>

// The QML modules are linked in as static plugins. Without these imports the engine would not find
// TezoCrm.Search when it loads the host item.
Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_RecordsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SearchPlugin)

using Section = CrmSection::Section;

// Lets a reply be stored in a QVariant, which the test table in emptyAndFailures_data needs for
// its column.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

const QString Get = QStringLiteral("GET");
const QString SearchPath = QStringLiteral("/v1/search");

// Hits of every kind in the service's order, with two that have no usable id.
const QByteArray Answer = R"({"data":[
    {"type":"clients","id":3,"title":"  Иван Петров ","subtitle":"+7 900 000-00-01"},
    {"type":"clients","id":4,"title":null,"subtitle":" "},
    {"type":"contracts","title":"Без номера","subtitle":"x"},
    {"type":"vehicles","id":"15","title":"Kia Rio","subtitle":null},
    {"type":"planner","id":-2,"title":"Звонок"},
    {"type":"messages","id":9,"title":"Письмо","subtitle":"Вчера"}]})";

// The decoded value of a query key as the client wrote it ("+" for a space); none when absent.
std::optional<QString> queryValue(const QString &rawQuery, const QString &name)
{
    for (const QString &pair : rawQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (pair.left(equals) != name) continue;
        // The plus signs must be replaced before percent-decoding. In "a%2Bb+c" the encoded plus
        // is then kept and the result is "a+b c"; the other way round both would become spaces.
        QByteArray value = pair.mid(equals + 1).toLatin1().replace('+', ' ');
        return QUrl::fromPercentEncoding(value);
    }
    return std::nullopt;
}

// Filters by path so that requests to other paths don't disturb the counts. The result is a
// snapshot, so call it again after each search.
QList<FakeService::Received> searchRequests(const FakeService &service)
{
    QList<FakeService::Received> found;
    for (const FakeService::Received &request : service.requests()) {
        if (request.path == SearchPath) found.append(request);
    }
    return found;
}

// A column of every row of the model.
QStringList column(MapListModel *model, const QString &key)
{
    // A missing key and a null value both come out as an empty string, which keeps one entry per
    // row and the columns aligned.
    QStringList values;
    for (const QVariantMap &row : model->rows())
        values.append(row.value(key).toString());
    return values;
}

// Types the text into whatever has the keyboard, one key at a time.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar unit : text) {
        // The key code comes from the upper-case letter and the text from the letter itself: "и"
        // is sent as key U+0418 with the text "и". This works per UTF-16 unit, so a character made
        // of two units would arrive as two keys.
        QTest::sendKeyEvent(
            QTest::Click, window, Qt::Key(unit.toUpper().unicode()), QString(unit), {});
    }
}

// The dialog in a window, as the home screen holds it.
const QByteArray Host = R"(
import QtQuick
import TezoCrm.Search
Item {
    id: host
    required property GlobalSearchState search
    property alias dialog: dialog
    GlobalSearchDialog { id: dialog; search: host.search }
})";

} // namespace

// The global search: what is sent for which query, what is shown for the answer (the service's
// or the saved copies'), a failure, choosing a hit, and the page worked with the keyboard.
class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The style has to be chosen before the first QML with controls is loaded; later it would have
    // no effect.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // Runs before each test and each data row. The two pointers are borrowed from m_page and hold
    // until cleanup resets it.
    void init()
    {
        QVERIFY(m_page.start());
        m_service = &m_page.service();
        m_state = m_page.state.get();
    }

    // Also runs after a failed test, so a window left open by an early return is closed here.
    void cleanup()
    {
        m_view.reset(); // before the state it shows
        m_page.reset();
    }

    // One element of the answer as a hit: the id from its text, the lines trimmed, the kind's
    // label, picture and section.
    void targetFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("kindLabel");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<Section>("section");
        QTest::newRow("client") << QByteArray(
            R"({"type":"clients","id":3,"title":" Анна ","subtitle":" +7 "})")
                                << "clients" << qint64(3) << "Анна"
                                << "+7"
                                << "Клиент"
                                << "person_outline" << Section::Clients;
        // An id sent as text counts like a number: "15" gives 15.
        QTest::newRow("vehicle, id as text")
            << QByteArray(R"({"type":"vehicles","id":"15","title":"Kia"})") << "vehicles"
            << qint64(15) << "Kia"
            << ""
            << "Авто"
            << "directions_car" << Section::Vehicles;
        // A missing id becomes 0, which the hit list later treats as unusable. The null title
        // stays empty here; the replacement text "Без названия" appears only in the hit list.
        QTest::newRow("contract without id")
            << QByteArray(R"({"type":"contracts","title":null,"subtitle":null})") << "contracts"
            << qint64(0) << ""
            << ""
            << "Договор"
            << "description" << Section::Contracts;
        // JSON has one number type, so 8.0 must be read as the whole number 8.
        QTest::newRow("task") << QByteArray(R"({"type":"planner","id":8.0,"title":"Звонок"})")
                              << "planner" << qint64(8) << "Звонок"
                              << ""
                              << "Задача"
                              << "event_note" << Section::Planner;
        // An unknown type is kept as text rather than refused. It gets no label, the general
        // search picture and the Dashboard section, and an id that isn't a number becomes 0.
        QTest::newRow("other kind") << QByteArray(R"({"type":"messages","id":"x","title":"?"})")
                                    << "messages" << qint64(0) << "?"
                                    << ""
                                    << ""
                                    << "search" << Section::Dashboard;
        QTest::newRow("no type") << QByteArray(R"({"type":null,"id":5})") << "" << qint64(5) << ""
                                 << ""
                                 << ""
                                 << "search" << Section::Dashboard;
    }

    void targetFromJson()
    {
        QFETCH(QByteArray, json);
        // The JSON goes through a variant map, the form fromJson takes, so nulls and number types
        // are converted here as well.
        const GlobalSearchTarget target
            = GlobalSearchTarget::fromJson(QJsonDocument::fromJson(json).toVariant().toMap());
        QTEST(target.type, "type");
        QTEST(target.id, "id");
        QTEST(target.title, "title");
        QTEST(target.subtitle, "subtitle");
        QTEST(target.kindLabel(), "kindLabel");
        QTEST(target.glyph(), "glyph");
        QTEST(target.section(), "section");
    }

    // Fewer than 2 characters once trimmed: the hint, and nothing is sent. From 2 on the
    // trimmed query is sent.
    void queryLength_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("sent"); // empty: nothing sent
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("spaces") << "   "
                                << "";
        QTest::newRow("one letter") << "и"
                                    << "";
        // Five characters long but one after trimming, so the limit must be applied to the trimmed
        // text.
        QTest::newRow("one letter in spaces") << "  и  "
                                              << "";
        QTest::newRow("two letters in spaces") << "  ив  "
                                               << "ив";
        QTest::newRow("inner space kept") << " Иван Петров "
                                          << "Иван Петров";
    }

    void queryLength()
    {
        QFETCH(QString, query);
        QFETCH(QString, sent);
        // A reply is set for the short queries too, so that a request sent by mistake would be
        // answered and show up in the count.
        m_service->onJson(Get, SearchPath, 200, R"({"data":[]})");
        m_state->setQuery(query);
        // The task must finish even when nothing is sent. The query counts as submitted in both
        // cases, so the hint depends on its length as well as on submission.
        QVERIFY(runTask(m_state->search()).finished);
        QVERIFY(m_state->submitted());
        const QList<FakeService::Received> requests = searchRequests(*m_service);
        if (sent.isEmpty()) {
            QVERIFY(requests.isEmpty());
            QVERIFY(m_state->hintShown());
            QCOMPARE(m_state->statusText(), GlobalSearchState::Hint);
        } else {
            QCOMPARE(requests.size(), 1);
            QCOMPARE(queryValue(requests.constFirst().query, QStringLiteral("q")), sent);
            QVERIFY(!m_state->hintShown());
            QCOMPARE(m_state->statusText(), GlobalSearchState::NothingFound);
        }
    }

    // Hits in the order received, those without a positive id left out; each submission asks
    // again; a chosen hit names its section and record.
    void hitsAndChoice()
    {
        m_service->onJson(Get, SearchPath, 200, Answer);
        // Attached before the search so that it watches the model while it is being filled, and
        // reports broken model signals as test failures.
        QAbstractItemModelTester tester(
            m_state->hits(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_state->setQuery(QStringLiteral("ив"));
        QVERIFY(runTask(m_state->search()).finished);
        MapListModel *hits = m_state->hits();
        // Of the six elements in the answer four remain: the contract has no id and the planner
        // entry has -2. The text id "15" is usable, and the null title is replaced.
        QCOMPARE(column(hits, QStringLiteral("title")),
            (QStringList{QStringLiteral("Иван Петров"), QStringLiteral("Без названия"),
                QStringLiteral("Kia Rio"), QStringLiteral("Письмо")}));
        QCOMPARE(column(hits, QStringLiteral("subtitle")),
            (QStringList{QStringLiteral("+7 900 000-00-01"), QString(), QString(),
                QStringLiteral("Вчера")}));
        QCOMPARE(column(hits, QStringLiteral("kindLabel")),
            (QStringList{QStringLiteral("Клиент"), QStringLiteral("Клиент"), QStringLiteral("Авто"),
                QString()}));
        // The message has an empty kind label above but still gets the group "Другое", so its row
        // is never without a heading text.
        QCOMPARE(column(hits, QStringLiteral("group")),
            (QStringList{QStringLiteral("Клиенты"), QStringLiteral("Клиенты"),
                QStringLiteral("Автомобили"), QStringLiteral("Другое")}));
        QCOMPARE(m_state->statusText(), QString());

        // Searching again with an unchanged query must send a second request, not reuse the first
        // answer.
        QVERIFY(runTask(m_state->search()).finished);
        QCOMPARE(searchRequests(*m_service).size(), 2);

        QSignalSpy chosen(m_state, &GlobalSearchState::chosen);
        // Indexes count the rows shown, not the elements received: Kia Rio is row 2 although it is
        // the fourth element of the answer.
        QVERIFY(m_state->choose(2));
        QVERIFY(m_state->choose(3));
        // Rows 0 to 3 exist, so 4 and -1 lie just outside on either side. They return false and
        // must not emit, which the count of two confirms.
        QVERIFY(!m_state->choose(4));
        QVERIFY(!m_state->choose(-1));
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(0).at(0).value<Section>(), Section::Vehicles);
        QCOMPARE(chosen.at(0).at(1).toLongLong(), 15);
        QCOMPARE(chosen.at(1).at(0).value<Section>(), Section::Dashboard);
        QCOMPARE(chosen.at(1).at(1).toLongLong(), 9);
    }

    // Only hits without an id: "Ничего не найдено". A refusal shows the service's message, an
    // unreachable service without saved copies the connection message.
    void emptyAndFailures_data()
    {
        QTest::addColumn<FakeService::Reply>("reply");
        QTest::addColumn<QString>("status");
        // The service does answer here, but id 0 is not positive. The list ends up empty, with the
        // same text as for an answer without hits.
        QTest::newRow("no usable id")
            << FakeService::Reply{.body = R"({"data":[{"type":"clients","id":0}]})"}
            << QStringLiteral("Ничего не найдено");
        QTest::newRow("refused") << FakeService::Reply{.status = 500,
            .body = R"({"message":"Поиск недоступен"})"}
                                 << QStringLiteral("Поиск недоступен");
        QTest::newRow("unreachable") << FakeService::Reply{.mode = FakeService::Reply::Mode::Cut}
                                     << QStringLiteral("Нет соединения с TEZO CRM");
    }

    void emptyAndFailures()
    {
        QFETCH(FakeService::Reply, reply);
        QFETCH(QString, status);
        m_service->on(Get, SearchPath, reply);
        m_state->setQuery(QStringLiteral("ив"));
        // A failure also ends the task normally and clears the loading flag; it is told apart only
        // by the status text.
        QVERIFY(runTask(m_state->search()).finished);
        QVERIFY(!m_state->loading());
        QCOMPARE(m_state->hits()->count(), 0);
        QCOMPARE(m_state->statusText(), status);
    }

    // Unreachable: the saved lists answer, clients first, hits looking like the service's.
    void offlineHitsFromSavedCopies()
    {
        // The vehicles are saved first although the clients must come first in the result, so the
        // order can't come from the order of saving.
        m_page.client->store->values().insert(QStringLiteral("offline_cache_7_vehicles"),
            QStringLiteral(
                R"([{"id":21,"mark":"Лада","model":"Vesta","year":2020,"power":null}])"));
        m_page.client->store->values().insert(QStringLiteral("offline_cache_7_clients"),
            QStringLiteral(R"([{"id":5,"name":"Ольга","name1":"Лада","phone":" ","email":null},)"
                           R"({"id":6,"name":"Пётр","phone":"+7 901"}])"));
        m_service->on(Get, SearchPath, FakeService::Reply{.mode = FakeService::Reply::Mode::Cut});
        // The spaces and the small first letter check that saved copies are searched with the
        // trimmed text and without regard to case, in Cyrillic too. It matches the client's name1
        // and the vehicle's mark, but nothing in the record with id 6.
        m_state->setQuery(QStringLiteral(" лада "));
        QVERIFY(runTask(m_state->search()).finished);
        // Hits from saved copies hide the failed connection, so no error may remain.
        QCOMPARE(m_state->error(), QString());
        // Titles join their parts with " · ". In the subtitles blank and null parts are dropped:
        // the client's phone " " and null email leave nothing, and the vehicle keeps "2020"
        // without its null power.
        QCOMPARE(column(m_state->hits(), QStringLiteral("title")),
            (QStringList{QStringLiteral("Ольга · Лада"), QStringLiteral("Лада · Vesta")}));
        QCOMPARE(column(m_state->hits(), QStringLiteral("subtitle")),
            (QStringList{QString(), QStringLiteral("2020")}));
        QCOMPARE(column(m_state->hits(), QStringLiteral("type")),
            (QStringList{QStringLiteral("clients"), QStringLiteral("vehicles")}));
        QSignalSpy chosen(m_state, &GlobalSearchState::chosen);
        QVERIFY(m_state->choose(1));
        QCOMPARE(chosen.at(0).at(0).value<Section>(), Section::Vehicles);
        QCOMPARE(chosen.at(0).at(1).toLongLong(), 21);
    }

    // Editing the query goes back to the hint and drops the search still running: its late
    // answer shows nothing. A new opening starts empty.
    void editingDropsTheResults()
    {
        m_service->neverAnswer(Get, SearchPath);
        m_state->setQuery(QStringLiteral("ив"));
        // Starts the search without waiting, unlike runTask, which would never see this one
        // finish.
        m_state->submit();
        QVERIFY(m_state->loading());
        // While loading, neither the hint nor "nothing found" is shown.
        QCOMPARE(m_state->statusText(), QString());
        // The request must have reached the service before the query is edited; otherwise there
        // would be nothing to answer late.
        QTRY_COMPARE(searchRequests(*m_service).size(), 1);

        m_state->setQuery(QStringLiteral("ива"));
        QVERIFY(!m_state->loading());
        QVERIFY(!m_state->submitted());
        QCOMPARE(m_state->statusText(), GlobalSearchState::Hint);
        // Created after the edit so that the edit's own change isn't counted.
        QSignalSpy changes(m_state, &GlobalSearchState::viewChanged);
        QVERIFY(m_service->answerHeld(200, Answer));
        // The wait returns false when no signal came within 300 ms. Here that silence is the
        // expected result, so a passing run takes this long.
        QVERIFY(!changes.wait(300));
        QCOMPARE(m_state->hits()->count(), 0);

        // Replaces the reply that never came, and shows that the dropped search doesn't block a
        // new one.
        m_service->onJson(Get, SearchPath, 200, Answer);
        QVERIFY(runTask(m_state->search()).finished);
        QCOMPARE(m_state->hits()->count(), 4);
        m_state->reset();
        QCOMPARE(m_state->query(), QString());
        QCOMPARE(m_state->hits()->count(), 0);
        QVERIFY(m_state->hintShown());
    }

    // The page by keyboard at a wide and a narrow window: the hint while typing, the clear
    // button only with a query, Enter searches, the hits with their kinds, Down and Enter open
    // the marked hit and close the page; Esc closes it too.
    void dialogByKeyboard_data()
    {
        QTest::addColumn<int>("width");
        // The two widths lie on either side of the 960 limit for a hit's width: at 1400 a hit is
        // 960 wide, at 800 it fills the window.
        QTest::newRow("1400") << 1400;
        QTest::newRow("800") << 800;
    }

    void dialogByKeyboard()
    {
        QFETCH(int, width);
        m_service->onJson(Get, SearchPath, 200, Answer);
        QObject *dialog = showDialog(width);
        QVERIFY(dialog);
        QQuickWindow *window = m_view.get();
        QQuickItem *root = window->contentItem();
        QVERIFY(QMetaObject::invokeMethod(dialog, "openSearch"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(!findItem(root, "searchClear")->isVisible());
        QQuickItem *status = findItem(root, "searchStatus");
        QCOMPARE(status->property("text").toString(), GlobalSearchState::Hint);
        QVERIFY(status->isVisible());

        // The text goes to whatever has the focus, so this also checks that opening the dialog
        // puts the cursor into the search field.
        typeText(window, QStringLiteral("ив"));
        QCOMPARE(m_state->query(), QStringLiteral("ив"));
        QVERIFY(findItem(root, "searchClear")->isVisible());
        // Typing alone sends nothing; the request waits for Enter.
        QVERIFY(searchRequests(*m_service).isEmpty());
        QCOMPARE(status->property("text").toString(), GlobalSearchState::Hint);

        QTest::keyClick(window, Qt::Key_Return);
        QQuickItem *list = findItem(root, "searchHits");
        QTRY_VERIFY(list->isVisible());
        QVERIFY(!status->isVisible());
        // The list creates its rows after it becomes visible, so the last one is awaited before
        // the others are read directly.
        QTRY_VERIFY(findItem(root, "searchHit_3"));
        QQuickItem *vehicle = findItem(root, "searchHit_2");
        QCOMPARE(
            findItem(vehicle, "hitTitle")->property("text").toString(), QStringLiteral("Kia Rio"));
        QVERIFY(!findItem(vehicle, "hitSubtitle")->isVisible());
        QCOMPARE(findItem(vehicle, "hitKind")->property("text").toString(), QStringLiteral("Авто"));
        QVERIFY(!findItem(findItem(root, "searchHit_3"), "hitKind")->isVisible());
        // A heading over each run of one kind: clients (two), vehicles, other.
        QStringList headings;
        // Item names repeat in each row, so the heading is looked up inside its own row. Row 1
        // follows another client, so its heading is hidden and gives an empty string.
        for (const char *name : {"searchHit_0", "searchHit_1", "searchHit_2", "searchHit_3"}) {
            QQuickItem *heading = findItem(findItem(root, name), "hitGroup");
            headings.append(
                heading->isVisible() ? heading->property("text").toString() : QString());
        }
        QCOMPARE(headings,
            (QStringList{QStringLiteral("Клиенты"), QString(), QStringLiteral("Автомобили"),
                QStringLiteral("Другое")}));
        QCOMPARE(findItem(vehicle, "hitGroup")->property("text").toString(),
            QStringLiteral("Автомобили"));
        QCOMPARE(vehicle->width(), qMin(qreal(width), 960.0));
        grabForReview(window, QStringLiteral("search-hits-%1").arg(width));

        QSignalSpy chosen(m_state, &GlobalSearchState::chosen);
        // Four Down presses lead to the last row, 3, and must not wrap round to the top; one Up
        // then marks row 2, the vehicle.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Up);
        QVERIFY(findItem(vehicle, "hitRow")->property("highlighted").toBool());
        QVERIFY(
            !findItem(findItem(root, "searchHit_0"), "hitRow")->property("highlighted").toBool());
        // The same key that started the search now opens the marked hit, so which one it does
        // depends on whether a hit is marked.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Section>(), Section::Vehicles);
        // Closing may take a moment, so the check polls instead of reading once.
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // Opened again: empty; Esc leaves without a choice.
        QVERIFY(QMetaObject::invokeMethod(dialog, "openSearch"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The earlier query must be gone, which shows that opening the dialog starts the state
        // afresh.
        QCOMPARE(findItem(root, "searchField")->property("text").toString(), QString());
        grabForReview(window, QStringLiteral("search-hint-%1").arg(width));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Still the one choice from before: Esc emitted nothing.
        QCOMPARE(chosen.count(), 1);
    }

private:
    // Returns the dialog, or null after a QML error or when the window doesn't appear, so callers
    // must check it. The window stays in m_view until cleanup.
    QObject *showDialog(int width)
    {
        m_view = std::make_unique<QQuickView>();
        // The modules are compiled into the resources, so the engine has to look for imports
        // there.
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        m_view->resize(width, 760);
        QQmlComponent component(m_view->engine());
        component.setData(Host, QUrl(QStringLiteral("qrc:/tst_search/Host.qml")));
        // The search property is required in the host, so it has to be given at creation; setting
        // it afterwards would be too late.
        auto *host = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("search"), QVariant::fromValue(m_state)}}));
        if (!host) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        // Two parents are needed: the first makes the view own the host, and the second places it
        // in the scene so that it is drawn.
        host->setParent(m_view.get());
        host->setParentItem(m_view->contentItem());
        m_view->show();
        // Key events and visibility checks need a window that is really on screen.
        if (!QTest::qWaitForWindowExposed(m_view.get())) return nullptr;
        return host->property("dialog").value<QObject *>();
    }

    // Owns the service and the state that the two raw pointers below refer to.
    SignedInPage<GlobalSearchState> m_page;
    FakeService *m_service = nullptr;
    GlobalSearchState *m_state = nullptr;
    // Declared after m_page and so destroyed before it, the same order cleanup uses.
    std::unique_ptr<QQuickView> m_view;
};

// The keyboard test opens a real window, so this needs a GUI application.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
