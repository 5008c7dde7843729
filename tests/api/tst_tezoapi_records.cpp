// Records, overviews, search, pop-ups, reminders and preferences of the service client.
#include "apifixture.h"

// Runs calls of the service client against a fake HTTP service and checks both ends: the request
// that arrived and the result made from the answer. Each slot ending in _data fills a table, and
// the slot of the same name runs once per row: it signs in, registers an answer, runs the call as
// a task and compares. One test swaps the fake for a catcher of raw request lines, and another
// goes on to seed the local store and cut the connection. Rows depend on a fresh fixture, because
// they count requests from zero.
class TestTezoApiRecords : public QObject, protected ApiFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each data row, not just once per slot. The checks for exactly
    // one request can hold only if nothing is left over from the row before.
    void init() { initFixture(); }

    // ---- paged lists ----

    void pageQuery_data()
    {
        // Rows stream their values in the order of these columns, and Qt Test checks each type at
        // run time. A new column needs a value in every row below and a QFETCH in pageQuery().
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("page");
        QTest::addColumn<PageQuery>("query");
        QTest::addColumn<QString>("expected");

        const QString clients = QStringLiteral("clients");
        const QString planner = QStringLiteral("planner");
        // Shared by the planner and contracts rows, so that a difference in their expected queries
        // can come only from the resource. The blanks around the word must be gone from the
        // request. Designated initialisers have to keep the order in which PageQuery declares its
        // members.
        const PageQuery allPlannerFilters{.query = QStringLiteral(" звонок "),
            .limit = 20,
            .clientId = 3,
            .periodFilter = QStringLiteral("week"),
            .status = QStringLiteral("open"),
            .priority = QStringLiteral("high"),
            .sort = QStringLiteral("name"),
            .direction = QStringLiteral("asc")};
        // The UTF-8 bytes of the trimmed search word, percent-encoded: six letters of two bytes
        // each make twelve escapes, with no + for the outer blanks.
        const QString zvonok = QStringLiteral("%D0%B7%D0%B2%D0%BE%D0%BD%D0%BE%D0%BA");

        // The page number comes from the call's own argument, the limit of 50 from a default
        // PageQuery. Unset filters are left out rather than sent empty.
        QTest::newRow("defaults") << clients << 1 << PageQuery{}
                                  << QStringLiteral("paged=1&page=1&limit=50");
        // Trimming takes the tab as well as the spaces, leaving four letters, or eight escaped
        // bytes.
        QTest::newRow("search trimmed")
            << clients << 2 << PageQuery{.query = QStringLiteral("  Иван\t")}
            << QStringLiteral("paged=1&page=2&limit=50&q=%D0%98%D0%B2%D0%B0%D0%BD");
        // Unescaped, the & would begin a new parameter. It goes out as %26, the = as %3D and the
        // inner space as +, so a%26b%3Dc+d is still one value.
        QTest::newRow("search with separators")
            << clients << 1 << PageQuery{.query = QStringLiteral("a&b=c d")}
            << QStringLiteral("paged=1&page=1&limit=50&q=a%26b%3Dc+d");
        // A search that trims to nothing drops the parameter altogether; no bare "q=" is sent.
        QTest::newRow("blank search left out")
            << clients << 1 << PageQuery{.query = QStringLiteral("   ")}
            << QStringLiteral("paged=1&page=1&limit=50");
        QTest::newRow("client") << QStringLiteral("vehicles") << 3
                                << PageQuery{.limit = 20, .clientId = 9}
                                << QStringLiteral("paged=1&page=3&limit=20&client_id=9");
        // A negative id counts as no client, so the query equals that of the defaults.
        QTest::newRow("negative client left out")
            << QStringLiteral("vehicles") << 1 << PageQuery{.clientId = -4}
            << QStringLiteral("paged=1&page=1&limit=50");
        // The planner gets a period, a sort and a direction even when the caller sets none. Status
        // and priority have no such default and stay out.
        QTest::newRow("planner defaults")
            << planner << 1 << PageQuery{}
            << QStringLiteral("paged=1&page=1&limit=50&period_filter=all&sort=date&direction=desc");
        // The query is compared as text, so the order of parameters matters too: search, client,
        // period, status, priority, sort, direction.
        QTest::newRow("planner, everything")
            << planner << 4 << allPlannerFilters
            << QStringLiteral("paged=1&page=4&limit=20&q=") + zvonok
                + QStringLiteral("&client_id=3&period_filter=week&status=open&priority=high"
                                 "&sort=name&direction=asc");
        QTest::newRow("planner, status only")
            << planner << 1 << PageQuery{.status = QStringLiteral("done")}
            << QStringLiteral("paged=1&page=1&limit=50&period_filter=all&status=done&sort=date"
                              "&direction=desc");
        // The same filters as in the row before last, but of them just the search and the client
        // are sent: period, status, priority, sort and direction belong to the planner.
        QTest::newRow("planner filters not sent for contracts")
            << QStringLiteral("contracts") << 4 << allPlannerFilters
            << QStringLiteral("paged=1&page=4&limit=20&q=") + zvonok
                + QStringLiteral("&client_id=3");
    }

    void pageQuery()
    {
        QFETCH(QString, resource);
        QFETCH(int, page);
        QFETCH(PageQuery, query);
        QFETCH(QString, expected);
        signIn();
        // An empty data record is enough for the call to succeed; what the client reads from
        // answers is checked in pageAnswer().
        m_service->onJson(Get, QStringLiteral("/v1/") + resource, 200, R"({"data":{}})");

        const auto outcome = runTask(m_api->resourcePage(resource, page, query));

        // An empty text means the call did not fail. QCOMPARE leaves the slot on a mismatch, so
        // the checks below run only after a success.
        QCOMPARE(failureOf(outcome), QString());
        // Guards constFirst(), which must not be called on an empty list, and shows that signIn()
        // sends no request of its own.
        QCOMPARE(m_service->requests().size(), 1);
        const FakeService::Received &received = m_service->requests().constFirst();
        QCOMPARE(received.method, Get);
        QCOMPARE(received.path, QStringLiteral("/v1/") + resource);
        // The query is compared still encoded, so a change in escaping fails here even if it would
        // decode to the same text.
        QCOMPARE(received.query, expected);
        QCOMPARE(received.headers.value("authorization"), QByteArray("Bearer tok"));
    }

    // Rows vary the parts of the answer one by one. A part that is missing or of the wrong kind
    // gives a fallback value, never a failed call.
    void pageAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("hasMore");

        // One id is a number and the other a text: records are passed on as they came, without
        // converting their values.
        const QByteArray two = R"([{"id":1,"name":"Анна"},{"id":"2"}])";
        // The rest is pasted straight after the items, inside the data record, so it must be empty
        // or begin with a comma: ,"total":40 gives {"data":{"items":[...],"total":40}}.
        const auto page
            = [&two](const QByteArray &rest) { return R"({"data":{"items":)" + two + rest + "}}"; };
        QTest::newRow("complete") << page(R"(,"total":40,"has_more":true)") << two << qint64(40)
                                  << true;
        // Digits in a text are read as the number 40. A missing has_more means false.
        QTest::newRow("total as text") << page(R"(,"total":"40")") << two << qint64(40) << false;
        // Without a usable total the number of items on the page stands in for it, here 2. The
        // null, "abc" and 7.5 rows end the same way.
        QTest::newRow("total missing") << page({}) << two << qint64(2) << false;
        QTest::newRow("total null") << page(R"(,"total":null)") << two << qint64(2) << false;
        QTest::newRow("total not a number")
            << page(R"(,"total":"abc")") << two << qint64(2) << false;
        // A fraction is neither rounded nor cut to 7; it counts as unusable, and the item count is
        // taken.
        QTest::newRow("total fractional") << page(R"(,"total":7.5)") << two << qint64(2) << false;
        QTest::newRow("has_more false")
            << page(R"(,"has_more":false)") << two << qint64(2) << false;
        // Besides true itself, the number 1 and the text "1" mean yes. The text "true" and the
        // numbers 0 and 2 mean no, as the rows after this show.
        QTest::newRow("has_more 1") << page(R"(,"has_more":1)") << two << qint64(2) << true;
        QTest::newRow("has_more \"1\"") << page(R"(,"has_more":"1")") << two << qint64(2) << true;
        QTest::newRow("has_more \"true\"")
            << page(R"(,"has_more":"true")") << two << qint64(2) << false;
        QTest::newRow("has_more 0") << page(R"(,"has_more":0)") << two << qint64(2) << false;
        QTest::newRow("has_more 2") << page(R"(,"has_more":2)") << two << qint64(2) << false;
        // An element that is not a record becomes an empty one and keeps its place, so five
        // elements in give five records out.
        QTest::newRow("elements that are no records")
            << QByteArray(R"({"data":{"items":[{"id":1},5,"x",null,[1]],"total":5}})")
            << QByteArray(R"([{"id":1},{},{},{},{}])") << qint64(5) << false;
        // The parts are read independently: unusable items give an empty list, yet the total of
        // "3" and has_more are still taken.
        QTest::newRow("items not a list")
            << QByteArray(R"({"data":{"items":{"id":1},"total":"3","has_more":true}})")
            << QByteArray("[]") << qint64(3) << true;
        QTest::newRow("no items") << QByteArray(R"({"data":{"total":0}})") << QByteArray("[]")
                                  << qint64(0) << false;
        // Items and total are looked for inside data alone. The total of 1 beside the items is
        // ignored, and the fallback counts an empty list, giving 0.
        QTest::newRow("no data") << QByteArray(R"({"items":[{"id":1}],"total":1})")
                                 << QByteArray("[]") << qint64(0) << false;
        // A bare list is not taken for a page, though the calls that return plain lists expect
        // exactly this form (see listAnswer_data).
        QTest::newRow("data a list")
            << QByteArray(R"({"data":[{"id":1}]})") << QByteArray("[]") << qint64(0) << false;
        QTest::newRow("data a text")
            << QByteArray(R"({"data":"items"})") << QByteArray("[]") << qint64(0) << false;
        // A body of no bytes with status 200 is an empty page, not a malformed answer.
        QTest::newRow("empty answer") << QByteArray() << QByteArray("[]") << qint64(0) << false;
    }

    void pageAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, items);
        QFETCH(qint64, total);
        QFETCH(bool, hasMore);
        signIn();
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, answer);

        const auto outcome = runTask(m_api->resourcePage(QStringLiteral("clients"), 1));

        QCOMPARE(failureOf(outcome), QString());
        // The expected JSON goes through normalized() so that layout differences between the
        // literal and the client's output do not count.
        QCOMPARE(jsonOf(outcome.value->items), normalized(items));
        QCOMPARE(outcome.value->total, total);
        QCOMPARE(outcome.value->hasMore, hasMore);
    }

    void relatedToClient_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("expectedQuery");
        QTest::newRow("vehicles") << QStringLiteral("vehicles")
                                  << QStringLiteral("paged=1&page=1&limit=100&client_id=12");
        // The planner's defaults are added here as well, after the client, although the caller
        // passes no filters at all.
        QTest::newRow("planner") << QStringLiteral("planner")
                                 << QStringLiteral("paged=1&page=1&limit=100&client_id=12"
                                                   "&period_filter=all&sort=date&direction=desc");
    }

    void relatedToClient()
    {
        QFETCH(QString, resource);
        QFETCH(QString, expectedQuery);
        signIn();
        const QString path = QStringLiteral("/v1/") + resource;
        // The answer claims nine records and more pages but holds two. The checks below expect
        // just those two and a single request: the call does not go on to page 2.
        m_service->onJson(Get, path, 200,
            R"({"data":{"items":[{"id":1,"client_id":12},{"id":2,"client_id":12}],"total":9,)"
            R"("has_more":true}})");

        const auto outcome = runTask(m_api->relatedToClient(resource, 12));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(jsonOf(*outcome.value),
            normalized(R"([{"id":1,"client_id":12},{"id":2,"client_id":12}])"));
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().constFirst().query, expectedQuery);
        // A successful answer must leave nothing in the store either.
        QCOMPARE(copyKeys(), QStringList());

        // A client's records are never answered from the copy of the first page.
        m_store->values().insert(copyKey(resource + QStringLiteral("_page_1")),
            QStringLiteral(R"([{"id":1,"client_id":12}])"));
        // Replaces the 200 answer for the same path with a broken connection. The call has to
        // report Unreachable even though a matching record for client 12 was just stored.
        m_service->on(Get, path, {.mode = FakeService::Reply::Mode::Cut});
        QCOMPARE(failureOf(runTask(m_api->relatedToClient(resource, 12))), apiFailure(Unreachable));
    }

    // ---- single records, overviews, lists and changes ----

    void calls_data()
    {
        // Qt Test fills the table before init() runs for a row, so a row cannot hold the row's
        // client. It holds a function that calls() hands the client to, and asVariant() brings
        // tasks with different results to one type.
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType"); // empty: none sent
        QTest::addColumn<QByteArray>("expected"); // empty: no result

        const QString none;
        // Serves three columns: no request body, no content type and, as the expected value, no
        // result. Several in a row are therefore separate columns.
        const QByteArray noBody;
        const QByteArray anna = R"({"data":{"id":15,"name":"Анна"}})";

        // The caller gets what is inside data, without the wrapper around it.
        QTest::newRow("record") << ApiCall(
            [](TezoApi &api) { return asVariant(api.resource(QStringLiteral("clients"), 15)); })
                                << anna << Get << QStringLiteral("/v1/clients/15") << none << noBody
                                << noBody << QByteArray(R"({"id":15,"name":"Анна"})");
        // The id beside a missing data is not picked up: the call succeeds with an empty record.
        QTest::newRow("record without data") << ApiCall([](TezoApi &api) {
            return asVariant(api.resource(QStringLiteral("planner"), 3));
        }) << QByteArray(R"({"id":3})") << Get
                                             << QStringLiteral("/v1/planner/3") << none << noBody
                                             << noBody << QByteArray("{}");
        QTest::newRow("record, data a list") << ApiCall([](TezoApi &api) {
            return asVariant(api.resource(QStringLiteral("clients"), 15));
        }) << QByteArray(R"({"data":[{"id":15}]})")
                                             << Get << QStringLiteral("/v1/clients/15") << none
                                             << noBody << noBody << QByteArray("{}");
        // The body is compared byte for byte. Its keys are expected in alphabetical order, not in
        // the order given here.
        QTest::newRow("create") << ApiCall([](TezoApi &api) {
            return asVariant(api.create(QStringLiteral("vehicles"),
                {{QStringLiteral("mark"), QStringLiteral("Лада")}, {QStringLiteral("year"), 2019},
                    {QStringLiteral("client_id"), 3}}));
        }) << QByteArray(R"({"data":{"id":8,"mark":"Лада"}})")
                                << Post << QStringLiteral("/v1/vehicles") << none
                                << QByteArray(R"({"client_id":3,"mark":"Лада","year":2019})")
                                << JsonType << QByteArray(R"({"id":8,"mark":"Лада"})");
        QTest::newRow("create, answer without data") << ApiCall([](TezoApi &api) {
            return asVariant(api.create(
                QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Анна")}}));
        }) << QByteArray(R"({"message":"Создано"})") << Post
                                                     << QStringLiteral("/v1/clients") << none
                                                     << QByteArray(R"({"name":"Анна"})") << JsonType
                                                     << QByteArray("{}");
        // A null must reach the service as null and not be dropped, since leaving a key out and
        // setting it to null are different changes.
        QTest::newRow("update") << ApiCall([](TezoApi &api) {
            return asVariant(api.update(QStringLiteral("contracts"), 12,
                {{QStringLiteral("end"), QStringLiteral("2025-01-31")},
                    {QStringLiteral("numb"), QVariant::fromValue(nullptr)}}));
        }) << QByteArray(R"({"data":{"id":12,"end":"2025-01-31"}})")
                                << Patch << QStringLiteral("/v1/contracts/12") << none
                                << QByteArray(R"({"end":"2025-01-31","numb":null})") << JsonType
                                << QByteArray(R"({"id":12,"end":"2025-01-31"})");
        // An update without changes is still sent, with {} as its body. An answer whose data is a
        // text gives an empty record.
        QTest::newRow("update, data not a record")
            << ApiCall([](TezoApi &api) {
                   return asVariant(api.update(QStringLiteral("clients"), 4, {}));
               })
            << QByteArray(R"({"data":"ok"})") << Patch << QStringLiteral("/v1/clients/4") << none
            << QByteArray("{}") << JsonType << QByteArray("{}");
        QTest::newRow("remove") << ApiCall(
            [](TezoApi &api) { return asVariant(api.remove(QStringLiteral("planner"), 4)); })
                                << QByteArray("{}") << Delete << QStringLiteral("/v1/planner/4")
                                << none << noBody << noBody << noBody;
        QTest::newRow("dictionaries")
            << ApiCall([](TezoApi &api) { return asVariant(api.dictionaries()); })
            << QByteArray(R"({"data":{"statuses":["new","done"]}})") << Get
            << QStringLiteral("/v1/dictionaries") << none << noBody << noBody
            << QByteArray(R"({"statuses":["new","done"]})");
        QTest::newRow("today") << ApiCall([](TezoApi &api) { return asVariant(api.today()); })
                               << QByteArray(R"({"data":{"calls":2}})") << Get
                               << QStringLiteral("/v1/today") << none << noBody << noBody
                               << QByteArray(R"({"calls":2})");
        // The call takes the group first, but the query has the period first.
        QTest::newRow("statistics") << ApiCall([](TezoApi &api) {
            return asVariant(api.statistics(QStringLiteral("clients"), QStringLiteral("month")));
        }) << QByteArray(R"({"data":{"total":4}})")
                                    << Get << QStringLiteral("/v1/statistics")
                                    << QStringLiteral("period=month&group=clients") << noBody
                                    << noBody << QByteArray(R"({"total":4})");
        // An empty group leaves its parameter out.
        QTest::newRow("statistics without group") << ApiCall([](TezoApi &api) {
            return asVariant(api.statistics(QString(), QStringLiteral("week")));
        }) << QByteArray(R"({"data":{}})") << Get << QStringLiteral("/v1/statistics")
                                                  << QStringLiteral("period=week") << noBody
                                                  << noBody << QByteArray("{}");
        // Blanks are part of this search and go out as +, unlike globalSearch() and the paged
        // lists, which trim.
        QTest::newRow("communications, blanks kept") << ApiCall([](TezoApi &api) {
            return asVariant(api.communications(QStringLiteral(" a ")));
        }) << QByteArray(R"({"data":[{"id":1,"text":"Звонок"}]})")
                                                     << Get << QStringLiteral("/v1/communications")
                                                     << QStringLiteral("q=+a+") << noBody << noBody
                                                     << QByteArray(R"([{"id":1,"text":"Звонок"}])");
        QTest::newRow("communications, all")
            << ApiCall([](TezoApi &api) { return asVariant(api.communications()); })
            << QByteArray(R"({"data":[]})") << Get << QStringLiteral("/v1/communications") << none
            << noBody << noBody << QByteArray("[]");
        QTest::newRow("search, trimmed")
            << ApiCall([](TezoApi &api) {
                   return asVariant(api.globalSearch(QStringLiteral("  Иван ")));
               })
            << QByteArray(R"({"data":[{"type":"clients","id":1,"title":"Иван"}]})") << Get
            << QStringLiteral("/v1/search") << QStringLiteral("q=%D0%98%D0%B2%D0%B0%D0%BD")
            << noBody << noBody << QByteArray(R"([{"type":"clients","id":1,"title":"Иван"}])");
        QTest::newRow("planner pop-ups")
            << ApiCall([](TezoApi &api) { return asVariant(api.plannerPopups()); })
            << QByteArray(R"({"data":[{"id":4}]})") << Get << QStringLiteral("/v1/planner/popups")
            << none << noBody << noBody << QByteArray(R"([{"id":4}])");
        // This request carries {} as plain text, not with the JSON type that create and update
        // use, and its answer is not returned.
        QTest::newRow("hide pop-up")
            << ApiCall([](TezoApi &api) { return asVariant(api.hidePlannerPopup(4)); })
            << QByteArray("{}") << Post << QStringLiteral("/v1/planner/4/hide-popup") << none
            << QByteArray("{}") << QByteArray("text/plain; charset=utf-8") << noBody;
        // The path ends in /popup: without that ending it would be the request that remove() sends
        // for the planner record itself.
        QTest::newRow("delete pop-up")
            << ApiCall([](TezoApi &api) { return asVariant(api.deletePlannerPopup(31)); })
            << QByteArray("{}") << Delete << QStringLiteral("/v1/planner/31/popup") << none
            << noBody << noBody << noBody;
        QTest::newRow("planner reminders")
            << ApiCall([](TezoApi &api) { return asVariant(api.plannerReminders()); })
            << QByteArray(R"({"data":[{"id":5,"name":"Звонок"}]})") << Get
            << QStringLiteral("/v1/planner/reminders") << none << noBody << noBody
            << QByteArray(R"([{"id":5,"name":"Звонок"}])");
        QTest::newRow("contract renewals")
            << ApiCall([](TezoApi &api) { return asVariant(api.contractRenewals()); })
            << QByteArray(R"({"data":[{"id":6,"end":"2025-03-01"}]})") << Get
            << QStringLiteral("/v1/contracts/renewal-reminders") << none << noBody << noBody
            << QByteArray(R"([{"id":6,"end":"2025-03-01"}])");
        QTest::newRow("notification preferences")
            << ApiCall([](TezoApi &api) { return asVariant(api.notificationPreferences()); })
            << QByteArray(R"({"data":{"email":true,"sms":false}})") << Get
            << QStringLiteral("/v1/notification-preferences") << none << noBody << noBody
            << QByteArray(R"({"email":true,"sms":false})");
        QTest::newRow("save notification preferences")
            << ApiCall([](TezoApi &api) {
                   return asVariant(api.saveNotificationPreferences(
                       {{QStringLiteral("sms"), true}, {QStringLiteral("email"), false}}));
               })
            << QByteArray(R"({"data":{"email":false,"sms":true}})") << Patch
            << QStringLiteral("/v1/notification-preferences") << none
            << QByteArray(R"({"email":false,"sms":true})") << JsonType
            << QByteArray(R"({"email":false,"sms":true})");
    }

    void calls()
    {
        QFETCH(ApiCall, call);
        QFETCH(QByteArray, answer);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, expected);
        signIn();
        m_service->onJson(method, path, 200, answer);

        const auto outcome = runTask(call(*m_api));

        QCOMPARE(failureOf(outcome), QString());
        // An empty expectation stands for "no result" and is not JSON, so it is compared as it is
        // instead of being normalized.
        QCOMPARE(jsonOf(*outcome.value), expected.isEmpty() ? expected : normalized(expected));
        QCOMPARE(m_service->requests().size(), 1);
        const FakeService::Received &received = m_service->requests().constFirst();
        QCOMPARE(received.method, method);
        QCOMPARE(received.path, path);
        QCOMPARE(received.query, query);
        QCOMPARE(received.body, body);
        // A header that was not sent reads as an empty value, which is how rows without a body
        // match.
        QCOMPARE(received.headers.value("content-type"), contentType);
        QCOMPARE(received.headers.value("authorization"), QByteArray("Bearer tok"));
    }

    // Compares the raw request line, where a stray "?" after the path would show. In calls() the
    // query would be empty with or without it.
    void noQueryWithoutParameters_data()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QByteArray>("target");

        // The path prefix of the service. The raw line contains it, while the paths given to the
        // fake service begin at /v1. Inside the lambdas the same name means the client.
        const QByteArray api(ServiceAddress::ApiPath);
        QTest::newRow("statistics, nothing")
            << ApiCall([](TezoApi &api) { return asVariant(api.statistics({}, {})); })
            << api + "/v1/statistics";
        // With the period missing, the group comes directly after the "?", without a leading &.
        QTest::newRow("statistics, group only") << ApiCall([](TezoApi &api) {
            return asVariant(api.statistics(QStringLiteral("vehicles"), {}));
        }) << api + "/v1/statistics?group=vehicles";
        QTest::newRow("communications, nothing")
            << ApiCall([](TezoApi &api) { return asVariant(api.communications(QString())); })
            << api + "/v1/communications";
        // The search trims to nothing, yet the request is still made, without q.
        QTest::newRow("search, blanks only") << ApiCall([](TezoApi &api) {
            return asVariant(api.globalSearch(QStringLiteral(" \t ")));
        }) << api + "/v1/search";
    }

    void noQueryWithoutParameters()
    {
        QFETCH(ApiCall, call);
        QFETCH(QByteArray, target);
        RequestLineCatcher catcher;
        // The address has to change before the call, so that the request goes to the catcher and
        // not to the fake service. The catcher lives until the slot ends and so outlasts the task.
        useBaseUrl(catcher.baseUrl());
        signIn();

        const auto outcome = runTask(call(*m_api));

        QCOMPARE(failureOf(outcome), QString());
        // Comparing the whole list also proves that exactly one request was made.
        QCOMPARE(catcher.lines, QList<QByteArray>{"GET " + target + " HTTP/1.1"});
    }

    void listAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("records") << QByteArray(R"({"data":[{"id":1,"at":"10:00"},{"id":2}]})")
                                 << QByteArray(R"([{"id":1,"at":"10:00"},{"id":2}])");
        // The same rule as for pages: four elements in, four records out, with empty ones in place
        // of those that are not records.
        QTest::newRow("elements that are no records") << QByteArray(
            R"({"data":[{"id":1},7,"x",null]})") << QByteArray(R"([{"id":1},{},{},{}])");
        // A single record is not wrapped into a list of one.
        QTest::newRow("data a record") << QByteArray(R"({"data":{"id":1}})") << QByteArray("[]");
        // The text looks like a list but is not parsed a second time.
        QTest::newRow("data a text") << QByteArray(R"({"data":"[]"})") << QByteArray("[]");
        QTest::newRow("no data") << QByteArray(R"({"items":[{"id":1}]})") << QByteArray("[]");
        // A list without the data wrapper is ignored, even though its elements are valid records.
        QTest::newRow("answer a list") << QByteArray(R"([{"id":1}])") << QByteArray("[]");
    }

    void listAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, expected);
        signIn();
        m_service->onJson(Get, QStringLiteral("/v1/planner/reminders"), 200, answer);

        const auto outcome = runTask(m_api->plannerReminders());

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(jsonOf(*outcome.value), normalized(expected));
    }
};

// Starts a QCoreApplication, which gives the tasks an event loop without needing a display. The
// .moc include after it is required because a Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTezoApiRecords)
#include "tst_tezoapi_records.moc"
