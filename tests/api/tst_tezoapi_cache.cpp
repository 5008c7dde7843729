// The offline copies the service client leaves behind for the times the service cannot be
// reached: written only for the user who asked, read back offline, searched offline.
#include "apifixture.h"

// Runs the service client's page, overview, renewals and search calls against a scripted service
// and a key-value store the tests can read and fill, then compares the copies in the store record
// by record. The tests that write copies sign in, script an answer, run the call, and look at both
// the outcome and the stored copies. The offline tests go the other way: they plant a copy, make
// the request fail, and check what the call hands back and that the store stays as it was. Rows
// come from the matching _data slots, which Qt Test pairs with a test by name. A page leaves two
// copies, one for the page and one merged list for the resource; offline pages are read from the
// first, offline search from the second.
class TestTezoApiCache : public QObject, protected ApiFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and again before each data row. The tests count on
    // starting without copies: several compare the complete list of copy keys, so one left by an
    // earlier row would fail them.
    void init() { initFixture(); }

    // ---- offline copies of pages ----

    void pageCopies_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("page");
        QTest::addColumn<PageQuery>("query");
        // Whether this request may leave copies. When false, the test expects no copy at all,
        // neither of the page nor in the merged list.
        QTest::addColumn<bool>("kept");

        const QString clients = QStringLiteral("clients");
        const QString planner = QStringLiteral("planner");
        QTest::newRow("first look") << clients << 1 << PageQuery{} << true;
        // A search of blanks counts as no search, and the limit does not matter either: ten
        // records asked for as page 3 are kept under the same name as a page of the usual size,
        // vehicles_page_3.
        QTest::newRow("first look, other limit, blank search")
            << QStringLiteral("vehicles") << 3
            << PageQuery{.query = QStringLiteral(" "), .limit = 10} << true;
        QTest::newRow("planner first look") << planner << 2 << PageQuery{} << true;
        QTest::newRow("search") << clients << 1 << PageQuery{.query = QStringLiteral("Анна")}
                                << false;
        QTest::newRow("client") << QStringLiteral("contracts") << 1 << PageQuery{.clientId = 4}
                                << false;
        // The planner rows from here on set one field each, so if the client forgets one of them
        // when deciding whether to keep a page, exactly that row fails.
        QTest::newRow("planner period")
            << planner << 1 << PageQuery{.periodFilter = QStringLiteral("week")} << false;
        QTest::newRow("planner status")
            << planner << 1 << PageQuery{.status = QStringLiteral("open")} << false;
        QTest::newRow("planner priority")
            << planner << 1 << PageQuery{.priority = QStringLiteral("high")} << false;
        QTest::newRow("planner sort")
            << planner << 1 << PageQuery{.sort = QStringLiteral("name")} << false;
        QTest::newRow("planner direction")
            << planner << 1 << PageQuery{.direction = QStringLiteral("asc")} << false;
    }

    void pageCopies()
    {
        QFETCH(QString, resource);
        QFETCH(int, page);
        QFETCH(PageQuery, query);
        QFETCH(bool, kept);
        signIn();
        // The answer mixes a record with a numeric id, a bare 5 and a record with a text id. In
        // the copies the 5 turns into an empty record and "2" stays text.
        m_service->onJson(Get, QStringLiteral("/v1/") + resource, 200,
            pagedAnswer(R"([{"id":1,"name":"Анна"},5,{"id":"2","name":"Борис"}])"));

        const auto outcome = runTask(m_api->resourcePage(resource, page, query));

        QCOMPARE(failureOf(outcome), QString());
        if (!kept) {
            QCOMPARE(copyKeys(), QStringList());
            return;
        }
        const QString pageName = resource + QStringLiteral("_page_") + QString::number(page);
        // The full list of keys is compared, so a copy under an unexpected name fails too. For
        // page 2 of the planner the names are planner and planner_page_2.
        QCOMPARE(copyKeys(), (QStringList{copyKey(resource), copyKey(pageName)}));
        const QByteArray records
            = normalized(R"([{"id":1,"name":"Анна"},{},{"id":"2","name":"Борис"}])");
        QCOMPARE(storedCopy(pageName), records);
        // The merged list was empty before, so after one page it holds the same records in the
        // same order, including the empty one without an id.
        QCOMPARE(storedCopy(resource), records);
    }

    // A page answered after its user signed out, or after another user signed in, leaves no
    // copy under anyone's key.
    void copiesStayWithTheUserWhoAsked_data()
    {
        QTest::addColumn<bool>("anotherUser");
        QTest::newRow("signed out") << false;
        QTest::newRow("another user signed in") << true;
    }

    void copiesStayWithTheUserWhoAsked()
    {
        QFETCH(bool, anotherUser);
        signIn();
        m_service->onJson(
            Get, QStringLiteral("/v1/clients"), 200, pagedAnswer(R"([{"id":1,"name":"Анна"}])"));
        // The page is asked for while the first user is still signed in and finished only after
        // the session has changed. Asking after the logout would test a different case, a request
        // made without that user.
        auto page = m_api->resourcePage(QStringLiteral("clients"), 1); // on its way

        QVERIFY(runTask(m_api->logout()).finished);
        if (anotherUser) {
            // The second session is put straight into the store instead of going through a login,
            // and hasSession() confirms that the client accepts it before the late page is
            // finished.
            m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok8"));
            m_store->values().insert(TezoApi::UserIdKey, QStringLiteral("8"));
            QVERIFY(*runTask(m_api->hasSession()).value);
        }
        // The page itself is still delivered without a failure; only its copies are dropped. The
        // store is checked across users, so a copy under the new user's key would fail as well.
        QCOMPARE(failureOf(runTask(std::move(page))), QString());
        QCOMPARE(copyKeys(), QStringList());
    }

    // Checks how a page is merged into the list already stored. Records are matched by id, with 1
    // and "1" counting as the same; a match is replaced where it stands, and an unknown id goes to
    // the end. Records without an id all count as one and the same record.
    void mergedList()
    {
        signIn();
        // Left by an earlier run of the program.
        m_store->values().insert(copyKey(QStringLiteral("clients")),
            QStringLiteral(
                R"([{"id":1,"name":"Анна"},{"id":"2","name":"Борис"},{"name":"Без номера"}])"));
        const QString path = QStringLiteral("/v1/clients");

        // The answer comes in the order 1, 3, 2, no id, but the stored list begins with 1, 2, no
        // id. Those three are replaced in place and 3, the only new one, is appended: 1, 2, no id,
        // 3.
        m_service->onJson(Get, path, 200,
            pagedAnswer(R"([{"id":"1","name":"Анна Ивановна"},{"id":3,"name":"Вера"},)"
                        R"({"id":2,"name":"Борис Петрович"},{"name":"Тоже без номера"}])"));
        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 1))), QString());
        QCOMPARE(storedCopy(QStringLiteral("clients")),
            normalized(R"([{"id":"1","name":"Анна Ивановна"},{"id":2,"name":"Борис Петрович"},)"
                       R"({"name":"Тоже без номера"},{"id":3,"name":"Вера"}])"));

        // Record 3 is already fourth in the list and is updated there, while 4 is new and goes
        // last, although the answer names 4 first. The list grows from four records to five.
        m_service->onJson(
            Get, path, 200, pagedAnswer(R"([{"id":4,"name":"Глеб"},{"id":3,"name":"Вера Н."}])"));
        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 2))), QString());
        QCOMPARE(storedCopy(QStringLiteral("clients")),
            normalized(R"([{"id":"1","name":"Анна Ивановна"},{"id":2,"name":"Борис Петрович"},)"
                       R"({"name":"Тоже без номера"},{"id":3,"name":"Вера Н."},)"
                       R"({"id":4,"name":"Глеб"}])"));
        // Page copies are not merged: each keeps the order of its own answer, and fetching page 2
        // leaves the copy of page 1 alone, with the older name of record 3.
        QCOMPARE(storedCopy(QStringLiteral("clients_page_1")),
            normalized(R"([{"id":"1","name":"Анна Ивановна"},{"id":3,"name":"Вера"},)"
                       R"({"id":2,"name":"Борис Петрович"},{"name":"Тоже без номера"}])"));
        QCOMPARE(storedCopy(QStringLiteral("clients_page_2")),
            normalized(R"([{"id":4,"name":"Глеб"},{"id":3,"name":"Вера Н."}])"));
    }

    // The copies hold the same records as the answer, however the service wrote them.
    void copiesKeepTheRecords_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("records"); // the page, as given and as kept
        // What the merged list should hold. It differs from the page only where several elements
        // lack an id, because those fall together into one.
        QTest::addColumn<QByteArray>("merged");

        const QByteArray json = "application/json";
        const QByteArray two = R"([{"id":1,"name":"Анна"},{"id":2}])";
        QTest::newRow("compact") << json
                                 << QByteArray(R"({"data":{"items":[{"id":1,"name":"Анна"},)"
                                               R"({"id":2}],"total":2}})")
                                 << two << two;
        // Blanks and line breaks around the keys, colons and commas, and "total" placed ahead of
        // "items", must not change which records are found.
        QTest::newRow("spread over lines")
            << json
            << QByteArray("{\n  \"data\" : {\n    \"total\": 2,\n    \"items\" : [\n"
                          "      { \"id\" : 1, \"name\" : \"Анна\" } ,\n"
                          "      {\"id\":2}\n    ]\n  }\n}\n")
            << two << two;
        // Ordinary literals from here on: moc misreads raw strings whose texts hold brackets or
        // escaped quotes.
        QTest::newRow("escapes and brackets in texts")
            << json
            << QByteArray("{\"data\":{\"items\":[{\"id\":1,\"note\":\"он сказал \\\"да\\\", \\\\ "
                          "]}{[\",\"u\":"
                          "\"\\u0410\\n\\t\"},{\"id\":2,\"tags\":[\"a]\",\"b}\",\",\"]}]}}")
            << QByteArray(
                   "[{\"id\":1,\"note\":\"он сказал \\\"да\\\", \\\\ ]}{[\",\"u\":\"А\\n\\t\"},"
                   "{\"id\":2,\"tags\":[\"a]\",\"b}\",\",\"]}]")
            << QByteArray(
                   "[{\"id\":1,\"note\":\"он сказал \\\"да\\\", \\\\ ]}{[\",\"u\":\"А\\n\\t\"},"
                   "{\"id\":2,\"tags\":[\"a]\",\"b}\",\",\"]}]");
        // Only the list directly under "data" is the page. The "items" under "meta" and "extra"
        // must not be picked up, while the one inside record 1 belongs to that record and stays in
        // it.
        QTest::newRow("items elsewhere too")
            << json
            << QByteArray(R"({"meta":{"items":[{"id":9}]},"data":{"total":2,"extra":{"items":[]},)"
                          R"("items":[{"id":1,"items":[{"id":8}]},{"id":2}],"has_more":false}})")
            << QByteArray(R"([{"id":1,"items":[{"id":8}]},{"id":2}])")
            << QByteArray(R"([{"id":1,"items":[{"id":8}]},{"id":2}])");
        QTest::newRow("key written with an escape")
            << json
            << QByteArray(
                   "{\"data\":{\"it\\u0065ms\":[{\"id\":1,\"n\":\"\\\"x\\\"\"},{\"id\":2}]}}")
            << QByteArray("[{\"id\":1,\"n\":\"\\\"x\\\"\"},{\"id\":2}]")
            << QByteArray("[{\"id\":1,\"n\":\"\\\"x\\\"\"},{\"id\":2}]");
        // The escaped key keeps the slicer out: the copies are written from the records.
        QTest::newRow("lone surrogate in a text")
            << json << QByteArray("{\"data\":{\"it\\u0065ms\":[{\"id\":1,\"n\":\"\\ud800x\"}]}}")
            << QByteArray("[{\"id\":1,\"n\":\"\\ud800x\"}]")
            << QByteArray("[{\"id\":1,\"n\":\"\\ud800x\"}]");
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; passing it
        // through one would give 9007199254740992. The expected records write 1.0 as 1 and 1e3 as
        // 1000.
        QTest::newRow("numbers")
            << json
            << QByteArray(R"({"data":{"items":[{"id":1,"a":1.0,"b":-0.5,"c":1e3,)"
                          R"("d":9007199254740993,"e":2.5e-7,"f":[0,true,null]}]}})")
            << QByteArray(R"([{"id":1,"a":1,"b":-0.5,"c":1000,"d":9007199254740993,"e":2.5e-7,)"
                          R"("f":[0,true,null]}])")
            << QByteArray(R"([{"id":1,"a":1,"b":-0.5,"c":1000,"d":9007199254740993,"e":2.5e-7,)"
                          R"("f":[0,true,null]}])");
        // Taking the first list found would keep record 1. The parsed page and the copies have to
        // agree on the last one, record 2.
        QTest::newRow("items named twice, the last counts")
            << json << QByteArray(R"({"data":{"items":[{"id":1}],"total":1,"items":[{"id":2}]}})")
            << QByteArray(R"([{"id":2}])") << QByteArray(R"([{"id":2}])");
        // In the page each of the four odd elements becomes an empty record, so the count of five
        // is kept. The merged list matches records by id, and the four without one collapse into a
        // single empty record.
        QTest::newRow("elements that are no records")
            << json << QByteArray(R"({"data":{"items":[{"id":1},"x",[{"id":2}],null,3]}})")
            << QByteArray(R"([{"id":1},{},{},{},{}])") << QByteArray(R"([{"id":1},{}])");
        // The byte E9 is é in Latin-1 but not valid UTF-8 on its own here. The answer has to be
        // decoded by the charset in its content type before it is kept, since the copy is expected
        // to hold the same text as the UTF-8 literal.
        QTest::newRow("latin-1 answer")
            << QByteArray("application/json; charset=ISO-8859-1")
            << QByteArray("{\"data\":{\"items\":[{\"id\":1,\"name\":\"caf\xE9\"}]}}")
            << QByteArray(R"([{"id":1,"name":"café"}])")
            << QByteArray(R"([{"id":1,"name":"café"}])");
        // The three bytes ahead of the opening brace are the UTF-8 byte order mark. They must
        // neither make the answer unreadable nor end up in the copies.
        QTest::newRow("byte order mark")
            << json
            << QByteArray("\xEF\xBB\xBF{\"data\":{\"items\":[{\"id\":1,\"name\":\"Анна\"}]}}")
            << QByteArray(R"([{"id":1,"name":"Анна"}])")
            << QByteArray(R"([{"id":1,"name":"Анна"}])");
    }

    void copiesKeepTheRecords()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, records);
        QFETCH(QByteArray, merged);
        signIn();
        // The reply is spelled out here instead of using onJson() because the content type changes
        // from row to row.
        m_service->on(Get, QStringLiteral("/v1/clients"),
            {.status = 200, .contentType = contentType, .body = answer});

        const auto outcome = runTask(m_api->resourcePage(QStringLiteral("clients"), 1));

        QCOMPARE(failureOf(outcome), QString());
        // The records handed to the caller and those in the page copy are held against the same
        // expectation, so a page read back offline cannot differ from the one seen online.
        QCOMPARE(jsonOf(outcome.value->items), normalized(records));
        QCOMPARE(storedCopy(QStringLiteral("clients_page_1")), normalized(records));
        QCOMPARE(storedCopy(QStringLiteral("clients")), normalized(merged));
    }

    // A list kept by an earlier run is written again, with the new page, as the same records.
    void storedListIsRewrittenFaithfully()
    {
        signIn();
        // The planted list gathers what a rewrite could spoil: escaped quotes and backslashes, a
        // control character, a large exponent, nested empty lists and objects, an empty text, and
        // a whole number beyond the exact range of a double.
        const QByteArray stored
            = "[{\"id\":1,\"s\":\"кавычки \\\" и \\\\ слеш\\nперевод \\u0001 \\t "
              "таб\",\"n\":[1,2.5,-3,1e+21,"
              R"(null,true,false],"o":{"z":{"y":[],"x":{}}},"f":0.1,"big":9007199254740993,)"
              R"("neg":-7,"e":""},{"id":"2","name":"Борис"}])";
        m_store->values().insert(copyKey(QStringLiteral("clients")), QString::fromUtf8(stored));
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, pagedAnswer(R"([{"id":3}])"));

        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 2))), QString());

        // The expectation is built by parsing the planted text with Qt and appending record 3,
        // which has an unknown id and so comes after 1 and "2". Qt sorts the fields of an object
        // by name, which is why the text is not compared as planted.
        QJsonArray expected = QJsonDocument::fromJson(stored).array();
        expected.append(QJsonObject{{QStringLiteral("id"), 3}});
        QCOMPARE(storedCopy(QStringLiteral("clients")),
            QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }

    // Two ways a stored list can be unusable: text that breaks off and does not parse, and valid
    // JSON that holds a record where a list is needed.
    void mergedListDamagedCopyStartsAfresh_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::newRow("not JSON") << QStringLiteral("[{\"id\":1");
        QTest::newRow("a record") << QStringLiteral(R"({"id":1,"name":"Анна"})");
    }

    // An unusable list must not fail the page or block later copies. It is treated as if nothing
    // were stored, so the merged list then holds just the two records of the new page.
    void mergedListDamagedCopyStartsAfresh()
    {
        QFETCH(QString, damaged);
        signIn();
        m_store->values().insert(copyKey(QStringLiteral("vehicles")), damaged);
        m_service->onJson(Get, QStringLiteral("/v1/vehicles"), 200,
            pagedAnswer(R"([{"id":1,"mark":"Лада"},{"id":2,"mark":"Уаз"}])"));

        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("vehicles"), 1))), QString());

        QCOMPARE(storedCopy(QStringLiteral("vehicles")),
            normalized(R"([{"id":1,"mark":"Лада"},{"id":2,"mark":"Уаз"}])"));
    }

    // The merged list is limited to 500 records. Two pages of 250 fill it exactly; a third page
    // then brings one known record and one new one, to show that a full list still takes updates
    // but no additions.
    void mergedListKeepsFiveHundred()
    {
        signIn();
        const QString path = QStringLiteral("/v1/clients");
        const QString name = QStringLiteral("name");
        const QString client = QStringLiteral("Клиент");
        m_service->onJson(Get, path, 200, pagedAnswer(numbered(1, 250, name, client)));
        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 1))), QString());
        m_service->onJson(Get, path, 200, pagedAnswer(numbered(251, 500, name, client)));
        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 2))), QString());

        // Id 17 is in the list and gets its new name. Id 501 would be the 501st record and is left
        // out; no older record is pushed out to make room for it.
        const QByteArray lastPage
            = R"([{"id":"17","name":"Клиент 17, новый адрес"},{"id":501,"name":"Клиент 501"}])";
        m_service->onJson(Get, path, 200, pagedAnswer(lastPage));
        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 3))), QString());

        QJsonArray expected = QJsonDocument::fromJson(numbered(1, 500, name, client)).array();
        // Ids start at 1 and positions at 0, so record 17 sits at position 16. Its id is expected
        // as text, because the whole record is taken from the newer answer.
        expected.replace(16,
            QJsonObject{{QStringLiteral("id"), QStringLiteral("17")},
                {name, QStringLiteral("Клиент 17, новый адрес")}});
        QCOMPARE(storedCopy(QStringLiteral("clients")),
            QJsonDocument(expected).toJson(QJsonDocument::Compact));
        // The limit concerns the merged list alone: the copy of page 3 still holds record 501.
        QCOMPARE(storedCopy(QStringLiteral("clients_page_3")), normalized(lastPage));
    }

    void offlinePage_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("page");
        QTest::addColumn<PageQuery>("query");
        QTest::addColumn<Failure>("failure");
        // When false, the client has a token but no user id, and so cannot tell whose copy it may
        // read.
        QTest::addColumn<bool>("withUserId");
        QTest::addColumn<QString>("key"); // where the copy is stored
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QByteArray>("expected"); // empty: fails with expectedFailure
        QTest::addColumn<QString>("expectedFailure");

        const QString clients = QStringLiteral("clients");
        const QString copy = QStringLiteral(R"([{"id":1,"name":"Анна"},{"id":"2"}])");
        // Records served from a copy each carry an "_offline" mark, which the stored copy does not
        // have. Their other fields are unchanged, the text id "2" included.
        const QByteArray served
            = R"([{"id":1,"name":"Анна","_offline":true},{"id":"2","_offline":true}])";
        const QString page1 = copyKey(QStringLiteral("clients_page_1"));
        const QString unreachable = apiFailure(Unreachable);

        QTest::newRow("cut, page copy")
            << clients << 2 << PageQuery{} << Failure::Cut << true
            << copyKey(QStringLiteral("clients_page_2")) << copy << served << QString();
        // A service that does not answer in time is treated like a cut connection: both count as
        // unreachable and lead to the copy.
        QTest::newRow("no answer in time, page copy")
            << QStringLiteral("planner") << 1 << PageQuery{} << Failure::Silent << true
            << copyKey(QStringLiteral("planner_page_1")) << copy << served << QString();
        // The same rule as for writing: a blank search and another limit still mean the plain
        // page, so the copy of page 1 is served.
        QTest::newRow("other limit, blank search")
            << clients << 1 << PageQuery{.query = QStringLiteral("  "), .limit = 10} << Failure::Cut
            << true << page1 << copy << served << QString();
        // Page 1 is stored but page 2 is asked for. The copy of another page is no substitute, so
        // the call fails as unreachable.
        QTest::newRow("page never kept") << clients << 2 << PageQuery{} << Failure::Cut << true
                                         << page1 << copy << QByteArray() << unreachable;
        // The merged list is not cut into pages to make up for a missing page copy, even when it
        // holds records.
        QTest::newRow("only the merged list")
            << clients << 1 << PageQuery{} << Failure::Cut << true << copyKey(clients) << copy
            << QByteArray() << unreachable;
        // This and the next two rows plant copies that cannot be served: broken text, a record in
        // place of a list, and an empty list. An empty list counts as no copy, so the caller
        // learns that the service is unreachable instead of seeing an empty page.
        QTest::newRow("copy not JSON")
            << clients << 1 << PageQuery{} << Failure::Cut << true << page1
            << QStringLiteral("[{\"id\":1,") << QByteArray() << unreachable;
        QTest::newRow("copy a record")
            << clients << 1 << PageQuery{} << Failure::Cut << true << page1
            << QStringLiteral(R"({"id":1})") << QByteArray() << unreachable;
        QTest::newRow("copy empty") << clients << 1 << PageQuery{} << Failure::Cut << true << page1
                                    << QStringLiteral("[]") << QByteArray() << unreachable;
        // The copy lies under the key of user 8 while someone else is signed in, so it must not be
        // shown.
        QTest::newRow("copy of another user")
            << clients << 1 << PageQuery{} << Failure::Cut << true
            << copyKey(QStringLiteral("clients_page_1"), QStringLiteral("8")) << copy
            << QByteArray() << unreachable;
        QTest::newRow("no user id") << clients << 1 << PageQuery{} << Failure::Cut << false << page1
                                    << copy << QByteArray() << unreachable;
        // A narrowed request is not answered from the copy of the plain page, which would show
        // records that do not match. This holds for the search here and for the client and planner
        // filters below.
        QTest::newRow("search") << clients << 1 << PageQuery{.query = QStringLiteral("Анна")}
                                << Failure::Cut << true << page1 << copy << QByteArray()
                                << unreachable;
        QTest::newRow("client") << clients << 1 << PageQuery{.clientId = 5} << Failure::Cut << true
                                << page1 << copy << QByteArray() << unreachable;
        QTest::newRow("planner filter")
            << QStringLiteral("planner") << 1 << PageQuery{.status = QStringLiteral("open")}
            << Failure::Cut << true << copyKey(QStringLiteral("planner_page_1")) << copy
            << QByteArray() << unreachable;
        // The service was reached and answered with an error, so its own message and status are
        // passed on although a usable copy is stored.
        QTest::newRow("service error")
            << clients << 1 << PageQuery{} << Failure::ServerError << true << page1 << copy
            << QByteArray() << apiFailure(QStringLiteral("Сбой"), 500);
    }

    void offlinePage()
    {
        QFETCH(QString, resource);
        QFETCH(int, page);
        QFETCH(PageQuery, query);
        QFETCH(Failure, failure);
        QFETCH(bool, withUserId);
        QFETCH(QString, key);
        QFETCH(QString, copy);
        QFETCH(QByteArray, expected);
        QFETCH(QString, expectedFailure);
        withUserId ? signIn() : tokenOnly();
        m_store->values().insert(key, copy);
        fail(Get, QStringLiteral("/v1/") + resource, failure);
        // Taken after the copy is planted and before the call, so the comparison at the end covers
        // what the call itself does to the store.
        const QHash<QString, QString> before = m_store->values();

        const auto outcome = runTask(m_api->resourcePage(resource, page, query));

        QCOMPARE(failureOf(outcome), expectedFailure);
        if (expectedFailure.isEmpty()) {
            QCOMPARE(jsonOf(outcome.value->items), normalized(expected));
            // The copy is a bare list of records without the service's total, so the total is the
            // number of records served, 2 for the usual copy, and no further page is promised.
            QCOMPARE(outcome.value->total, qint64(outcome.value->items.size()));
            QCOMPARE(outcome.value->hasMore, false);
        }
        // Reading offline changes nothing in the store: served records are not written back with
        // their marks, and a damaged copy is not removed.
        QCOMPARE(m_store->values(), before);
    }

    // ---- today's overview and contract renewals ----

    void savedCopyWritten_data()
    {
        // The call is a column of its own so that one test body can run both methods. asVariant()
        // brings their results, a record and a list, to a common type.
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("today") << ApiCall([](TezoApi &api) { return asVariant(api.today()); })
                               << QStringLiteral("/v1/today") << QStringLiteral("today")
                               << QByteArray(R"({"data":{"calls":3,"tasks":[{"id":1}]}})")
                               << QByteArray(R"({"calls":3,"tasks":[{"id":1}]})");
        // As with pages, an element that is no record, here 7, becomes an empty one, while a null
        // inside a record is kept as null.
        QTest::newRow("renewals") << ApiCall([](TezoApi &api) {
            return asVariant(api.contractRenewals());
        }) << QStringLiteral("/v1/contracts/renewal-reminders")
                                  << QStringLiteral("contract_renewals")
                                  << QByteArray(
                                         R"({"data":[{"id":4,"end":"2025-03-01","sum":null},7]})")
                                  << QByteArray(R"([{"id":4,"end":"2025-03-01","sum":null},{}])");
    }

    void savedCopyWritten()
    {
        QFETCH(ApiCall, call);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, expected);
        signIn();
        // An older copy is planted first. Unlike the merged lists it has to be replaced as a
        // whole, so nothing of "old" may remain.
        m_store->values().insert(copyKey(name), QStringLiteral(R"({"old":true})"));
        m_service->onJson(Get, path, 200, answer);

        const auto outcome = runTask(call(*m_api));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(jsonOf(*outcome.value), normalized(expected));
        // One key and no more: these two calls keep a single copy each, without pages or a merged
        // list.
        QCOMPARE(copyKeys(), QStringList{copyKey(name)});
        QCOMPARE(storedCopy(name), normalized(expected));
    }

    void savedCopyFallback_data()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("withUserId");
        QTest::addColumn<QString>("copy"); // null: none stored
        QTest::addColumn<QByteArray>("expected"); // empty: fails with expectedFailure
        QTest::addColumn<QString>("expectedFailure");

        // Shared by the rows below, which differ in the failure, the stored copy and whether the
        // user id is known.
        const ApiCall today = [](TezoApi &api) { return asVariant(api.today()); };
        const ApiCall renewals = [](TezoApi &api) { return asVariant(api.contractRenewals()); };
        const QString todayPath = QStringLiteral("/v1/today");
        const QString renewalsPath = QStringLiteral("/v1/contracts/renewal-reminders");
        const QString todayName = QStringLiteral("today");
        const QString renewalsName = QStringLiteral("contract_renewals");
        const QString todayCopy = QStringLiteral(R"({"calls":3,"tasks":[{"id":1}]})");
        const QString renewalsCopy = QStringLiteral(R"([{"id":4,"end":"2025-03-01"},{"id":5}])");
        const QString unreachable = apiFailure(Unreachable);
        const QString serverError = apiFailure(QStringLiteral("Сбой"), 500);
        const QByteArray none;

        // The overview is one record, so the "_offline" mark is added to it once, at the top
        // level; the tasks inside are not marked.
        QTest::newRow("today, cut")
            << today << todayPath << todayName << Failure::Cut << true << todayCopy
            << QByteArray(R"({"calls":3,"tasks":[{"id":1}],"_offline":true})") << QString();
        QTest::newRow("today, no answer in time")
            << today << todayPath << todayName << Failure::Silent << true << todayCopy
            << QByteArray(R"({"calls":3,"tasks":[{"id":1}],"_offline":true})") << QString();
        // QString() is null, and the test then plants nothing. An empty but non-null text would be
        // stored.
        QTest::newRow("today, no copy") << today << todayPath << todayName << Failure::Cut << true
                                        << QString() << none << unreachable;
        QTest::newRow("today, copy not JSON")
            << today << todayPath << todayName << Failure::Cut << true
            << QStringLiteral("{\"calls\":") << none << unreachable;
        // The overview has to be a record. A list is refused even though it parses and holds a
        // record that looks right; for renewals the shapes are the other way round.
        QTest::newRow("today, copy a list")
            << today << todayPath << todayName << Failure::Cut << true
            << QStringLiteral(R"([{"calls":3}])") << none << unreachable;
        QTest::newRow("today, no user id") << today << todayPath << todayName << Failure::Cut
                                           << false << todayCopy << none << unreachable;
        QTest::newRow("today, service error")
            << today << todayPath << todayName << Failure::ServerError << true << todayCopy << none
            << serverError;
        // The records come back exactly as stored, without the "_offline" mark that pages and the
        // overview get.
        QTest::newRow("renewals, cut")
            << renewals << renewalsPath << renewalsName << Failure::Cut << true << renewalsCopy
            << QByteArray(R"([{"id":4,"end":"2025-03-01"},{"id":5}])") << QString();
        // As with pages, an empty list counts as no copy, so the failure is reported instead of an
        // empty list of renewals.
        QTest::newRow("renewals, empty copy")
            << renewals << renewalsPath << renewalsName << Failure::Cut << true
            << QStringLiteral("[]") << none << unreachable;
        QTest::newRow("renewals, no copy")
            << renewals << renewalsPath << renewalsName << Failure::Cut << true << QString() << none
            << unreachable;
        QTest::newRow("renewals, copy a record")
            << renewals << renewalsPath << renewalsName << Failure::Cut << true
            << QStringLiteral(R"({"id":4})") << none << unreachable;
        QTest::newRow("renewals, copy not JSON")
            << renewals << renewalsPath << renewalsName << Failure::Cut << true
            << QStringLiteral("[{\"id\":4}") << none << unreachable;
        QTest::newRow("renewals, no user id")
            << renewals << renewalsPath << renewalsName << Failure::Cut << false << renewalsCopy
            << none << unreachable;
        QTest::newRow("renewals, service error")
            << renewals << renewalsPath << renewalsName << Failure::ServerError << true
            << renewalsCopy << none << serverError;
    }

    void savedCopyFallback()
    {
        QFETCH(ApiCall, call);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(Failure, failure);
        QFETCH(bool, withUserId);
        QFETCH(QString, copy);
        QFETCH(QByteArray, expected);
        QFETCH(QString, expectedFailure);
        withUserId ? signIn() : tokenOnly();
        if (!copy.isNull()) {
            m_store->values().insert(copyKey(name), copy);
        }
        fail(Get, path, failure);
        const QHash<QString, QString> before = m_store->values();

        const auto outcome = runTask(call(*m_api));

        QCOMPARE(failureOf(outcome), expectedFailure);
        if (expectedFailure.isEmpty()) {
            QCOMPARE(jsonOf(*outcome.value), normalized(expected));
        }
        QCOMPARE(m_store->values(), before);
    }

    // ---- what every copy needs ----

    void copiesNeedAUserId_data() { copyWriters(); }

    // With a token but no user id there is no key to keep a copy under. The call must still
    // succeed, with the copy silently left out.
    void copiesNeedAUserId()
    {
        QFETCH(ApiCall, call);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        tokenOnly();
        m_service->onJson(Get, path, 200, answer);

        const auto outcome = runTask(call(*m_api));

        QCOMPARE(failureOf(outcome), QString());
        // The whole store is compared, not just the copies, so an entry of some other kind left by
        // the call would also fail the test.
        QCOMPARE(m_store->values(),
            (QHash<QString, QString>{{TezoApi::TokenKey, QStringLiteral("tok")}}));
    }

    void copyStoreFailureIsPassedOn_data() { copyWriters(); }

    // Uses the same calls as copiesNeedAUserId(), now with a store that refuses copies. The answer
    // has arrived, yet the call reports the store's failure, because these calls wait for their
    // copy; further pages do not, as furtherPageDoesNotWaitForItsCopies() shows.
    void copyStoreFailureIsPassedOn()
    {
        QFETCH(ApiCall, call);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        signIn();
        m_store->refuseCopies();
        m_service->onJson(Get, path, 200, answer);

        const auto outcome = runTask(call(*m_api));

        QCOMPARE(failureOf(outcome), QStringLiteral("store error: ") + Refused);
        // A single request means that the refused copy neither made the client ask the service
        // again nor passed for an unreachable service.
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(copyKeys(), QStringList());
    }

    // A further page is handed over as soon as the service answers: its copies follow, in the
    // order the pages came, and a store that refuses them does not keep the page from the list.
    // The first page waits for its own copy only; the merged list follows.
    void furtherPageDoesNotWaitForItsCopies()
    {
        signIn();
        // The delay makes the order of writes visible. With instant writes, the checks for copies
        // that are not there yet could not tell waiting from not waiting.
        m_store->setWriteDelay(std::chrono::milliseconds(300));
        const QString path = QStringLiteral("/v1/clients");
        m_service->onJson(Get, path, 200,
            pagedAnswer(numbered(1, 2, QStringLiteral("name"), QStringLiteral("Клиент"))));
        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 1))), QString());
        QVERIFY(storedCopy(QStringLiteral("clients_page_1")) != "(none)");
        QCOMPARE(storedCopy(QStringLiteral("clients")), QByteArray("(none)"));

        // Page 2 brings ids 20 and 21, page 3 ids 30 and 31. They do not overlap with each other
        // or with page 1, so each page adds two records to the merged list.
        for (int page = 2; page <= 3; ++page) {
            m_service->onJson(Get, path, 200,
                pagedAnswer(numbered(
                    page * 10, page * 10 + 1, QStringLiteral("name"), QStringLiteral("Клиент"))));
            const auto outcome = runTask(m_api->resourcePage(QStringLiteral("clients"), page));
            QCOMPARE(failureOf(outcome), QString());
            QCOMPARE(outcome.value->items.size(), 2);
        }
        // Both pages are already in the caller's hands while even the copy of page 2 is still to
        // be written. The loop must therefore finish before the delayed writes get that far.
        QCOMPARE(storedCopy(QStringLiteral("clients_page_2")), QByteArray("(none)"));
        // QTRY_COMPARE keeps the event loop running and looks again until the copy appears or its
        // time runs out, which gives the pending writes a chance to finish.
        QTRY_COMPARE(storedCopy(QStringLiteral("clients_page_3")),
            normalized(numbered(30, 31, QStringLiteral("name"), QStringLiteral("Клиент"))));
        // Checked without waiting on purpose: the copy of page 3 is there, so the copy of page 2
        // must have been written before it.
        QCOMPARE(storedCopy(QStringLiteral("clients_page_2")),
            normalized(numbered(20, 21, QStringLiteral("name"), QStringLiteral("Клиент"))));
        // Three pages of two records with different ids make 6. This is polled because the last
        // write of the merged list may come after the copy of page 3.
        QTRY_COMPARE(
            QJsonDocument::fromJson(storedCopy(QStringLiteral("clients"))).array().size(), 6);

        // The store starts refusing only after the earlier copies are complete. Page 4 still
        // arrives with its two records, where a first page would have reported the store's
        // failure.
        m_store->refuseCopies();
        m_service->onJson(Get, path, 200,
            pagedAnswer(numbered(40, 41, QStringLiteral("name"), QStringLiteral("Клиент"))));
        const auto refused = runTask(m_api->resourcePage(QStringLiteral("clients"), 4));
        QCOMPARE(failureOf(refused), QString());
        QCOMPARE(refused.value->items.size(), 2);
    }

    // A first page the same as the copy this client last wrote is not written again (the
    // stored text is marked here to see whether it was); a changed page is.
    void unchangedCopyIsNotWrittenAgain()
    {
        signIn();
        const QString path = QStringLiteral("/v1/clients");
        const QString pageKey = copyKey(QStringLiteral("clients_page_1"));
        const QByteArray first = numbered(1, 2, QStringLiteral("name"), QStringLiteral("Клиент"));
        const QByteArray changed = numbered(1, 3, QStringLiteral("name"), QStringLiteral("Клиент"));
        // The same two records come twice, then three records twice, so each change is followed by
        // a repeat. The fourth visit shows that the client compares with the latest copy it wrote,
        // not with the first.
        const struct {
            QByteArray answer;
            bool written;
        } visits[] = {{first, true}, {first, false}, {changed, true}, {changed, false}};
        for (const auto &visit : visits) {
            // The stored text is replaced behind the client's back. The client goes by what it
            // last wrote and not by what the store holds now, so after an unchanged page the "[]"
            // is still there, and after a changed one it is overwritten.
            m_store->values().insert(pageKey, QStringLiteral("[]"));
            m_service->onJson(Get, path, 200, pagedAnswer(visit.answer));
            QCOMPARE(
                failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 1))), QString());
            QCOMPARE(storedCopy(QStringLiteral("clients_page_1")),
                visit.written ? normalized(visit.answer) : QByteArray("[]"));
        }
    }

    // A search result is not kept, so a store that refuses copies must not make it fail. For a
    // page that is kept, the same refusal is reported to the caller.
    void pagesOutsideTheFirstLookNeedNoStore()
    {
        signIn();
        m_store->refuseCopies();
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, pagedAnswer(R"([{"id":1}])"));

        const auto outcome = runTask(m_api->resourcePage(
            QStringLiteral("clients"), 1, PageQuery{.query = QStringLiteral("Анна")}));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(jsonOf(outcome.value->items), normalized(R"([{"id":1}])"));
    }

    // ---- search without the service ----

    void offlineSearch_data()
    {
        QTest::addColumn<QByteArray>("clients"); // the stored lists; empty: none
        QTest::addColumn<QByteArray>("vehicles");
        QTest::addColumn<QByteArray>("contracts");
        QTest::addColumn<QByteArray>("planner");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("withUserId");
        QTest::addColumn<QStringList>("expected"); // "type id title" of each hit
        QTest::addColumn<QString>("expectedFailure");

        const QString name = QStringLiteral("name");
        const QByteArray none;
        const QString unreachable = apiFailure(Unreachable);

        // Twenty clients match but twelve are expected, the first ones in stored order. The limit
        // holds for each kind by itself, so the vehicle is still found after the clients have used
        // up theirs.
        QStringList twelveThenOne;
        for (int n = 1; n <= 12; ++n) {
            twelveThenOne.append(QStringLiteral("clients %1 Иванов %1").arg(n));
        }
        twelveThenOne.append(QStringLiteral("vehicles 7 Лада · Веста"));
        // The vehicle matches through its owner, Иванова, a field that its title does not show.
        // Vehicle 6 has no matching value and is left out.
        QTest::newRow("twelve of each kind at most")
            << numbered(1, 20, name, QStringLiteral("Иванов"))
            << QByteArray(
                   R"([{"id":6,"mark":"Уаз"},{"id":7,"mark":"Лада","model":"Веста","owner":"Иванова"}])")
            << none << none << QStringLiteral("иванов") << Failure::Cut << true << twelveThenOne
            << QString();
        // The ids run 3, 2, 1 in the expected hits, which shows that the order comes from the
        // kinds, not from the ids. Vehicles have no match here and leave no gap.
        QTest::newRow("kinds in fixed order")
            << QByteArray(R"([{"id":3,"name":"Петров"}])")
            << QByteArray(R"([{"id":4,"mark":"Лада"}])")
            << QByteArray(R"([{"id":2,"insurance":"ОСАГО","numb":"ПЕТРОВ-1"}])")
            << QByteArray(R"([{"id":1,"name":"Позвонить Петрову"}])") << QStringLiteral("петров")
            << Failure::Cut << true
            << QStringList{QStringLiteral("clients 3 Петров"),
                   QStringLiteral("contracts 2 ОСАГО · ПЕТРОВ-1"),
                   QStringLiteral("planner 1 Позвонить Петрову")}
            << QString();
        // Blanks around the query are dropped and letter case is ignored, for Cyrillic too. Hits
        // keep the order of the stored list, so 9 comes before 2.
        QTest::newRow("stored order, case and blanks")
            << QByteArray(
                   R"([{"id":9,"name":"Ким Б."},{"id":5,"name":"Анна"},{"id":2,"name":"КИМ А."}])")
            << none << none << none << QStringLiteral("  кИм\t") << Failure::Cut << true
            << QStringList{QStringLiteral("clients 9 Ким Б."), QStringLiteral("clients 2 КИМ А.")}
            << QString();
        // Numbers are searched as text: "2019" matches the numeric year of vehicle 1 and not the
        // 2020 of vehicle 2.
        QTest::newRow("numbers")
            << none
            << QByteArray(
                   R"([{"id":1,"mark":"Лада","year":2019},{"id":2,"mark":"Уаз","year":2020}])")
            << none << none << QStringLiteral("2019") << Failure::Cut << true
            << QStringList{QStringLiteral("vehicles 1 Лада")} << QString();
        QTest::newRow("id counts")
            << QByteArray(R"([{"id":1,"name":"Борис"},{"id":777,"name":"Анна"}])") << none << none
            << none << QStringLiteral("777") << Failure::Cut << true
            << QStringList{QStringLiteral("clients 777 Анна")} << QString();
        // A null value is searched as the text "null", again without regard to case, so planner
        // entry 5 is found by its empty comment while 6, with a dash, is not.
        QTest::newRow("null as text")
            << none << none << none
            << QByteArray(
                   R"([{"id":5,"name":"Звонок","comment":null},{"id":6,"name":"Встреча","comment":"—"}])")
            << QStringLiteral("NULL") << Failure::Cut << true
            << QStringList{QStringLiteral("planner 5 Звонок")} << QString();
        // A nested object is searched as its JSON text, so a query with braces and quotes can
        // match inside it. Client 2 has the same city name as a plain text and does not match.
        QTest::newRow("nested values as JSON")
            << QByteArray(
                   R"([{"id":1,"name":"Анна","address":{"city":"Омск"}},{"id":2,"name":"Омск"}])")
            << none << none << none << QStringLiteral(R"({"city":"омск"})") << Failure::Cut << true
            << QStringList{QStringLiteral("clients 1 Анна")} << QString();
        // Each value has to match on its own. The query joins two neighbouring values with the
        // control character U+001F, so it would match if the values were searched as one text with
        // that separator.
        QTest::newRow("no match across two values")
            << QByteArray(R"([{"id":1,"name":"Анна","name1":"Иванова"}])") << none << none << none
            << QStringLiteral("анна") + QChar(0x1F) + QStringLiteral("иванова") << Failure::Cut
            << true << QStringList() << unreachable;
        QTest::newRow("field names do not count")
            << QByteArray(R"([{"id":1,"name":"Анна"}])") << none << none << none
            << QStringLiteral("name") << Failure::Cut << true << QStringList() << unreachable;
        // Without a hit the search fails as unreachable instead of returning an empty list, so the
        // caller does not take it for the service's own answer that nothing exists.
        QTest::newRow("nothing found")
            << QByteArray(R"([{"id":1,"name":"Анна"}])") << none << none << none
            << QStringLiteral("борис") << Failure::Cut << true << QStringList() << unreachable;
        // Unusable lists do not stop the search. The clients list breaks off and the contracts
        // copy is a record instead of a list; both contain the word, but only the vehicle is
        // found.
        QTest::newRow("damaged lists skipped")
            << QByteArray("[{\"id\":1,\"name\":\"Ким\"") << QByteArray(R"([{"id":4,"mark":"Ким"}])")
            << QByteArray(R"({"id":2,"numb":"Ким"})") << none << QStringLiteral("ким")
            << Failure::Cut << true << QStringList{QStringLiteral("vehicles 4 Ким")} << QString();
        QTest::newRow("no answer in time")
            << QByteArray(R"([{"id":1,"name":"Анна"}])") << none << none << none
            << QStringLiteral("анна") << Failure::Silent << true
            << QStringList{QStringLiteral("clients 1 Анна")} << QString();
        QTest::newRow("no user id")
            << QByteArray(R"([{"id":1,"name":"Анна"}])") << none << none << none
            << QStringLiteral("анна") << Failure::Cut << false << QStringList() << unreachable;
        QTest::newRow("service error")
            << QByteArray(R"([{"id":1,"name":"Анна"}])") << none << none << none
            << QStringLiteral("анна") << Failure::ServerError << true << QStringList()
            << apiFailure(QStringLiteral("Сбой"), 500);
    }

    void offlineSearch()
    {
        QFETCH(QByteArray, clients);
        QFETCH(QByteArray, vehicles);
        QFETCH(QByteArray, contracts);
        QFETCH(QByteArray, planner);
        QFETCH(QString, query);
        QFETCH(Failure, failure);
        QFETCH(bool, withUserId);
        QFETCH(QStringList, expected);
        QFETCH(QString, expectedFailure);
        withUserId ? signIn() : tokenOnly();
        // Each list is planted under the plain resource name, the key of the merged list. Empty
        // columns are skipped, so those kinds have no copy at all.
        const std::pair<const char *, QByteArray> lists[] = {{"clients", clients},
            {"vehicles", vehicles}, {"contracts", contracts}, {"planner", planner}};
        for (const auto &[kind, list] : lists) {
            if (!list.isEmpty()) {
                m_store->values().insert(copyKey(QLatin1String(kind)), QString::fromUtf8(list));
            }
        }
        fail(Get, QStringLiteral("/v1/search"), failure);
        const QHash<QString, QString> before = m_store->values();

        const auto outcome = runTask(m_api->globalSearch(query));

        QCOMPARE(failureOf(outcome), expectedFailure);
        // Compared before the early return, so a failed search is also held to leaving the store
        // unchanged.
        QCOMPARE(m_store->values(), before);
        if (!expectedFailure.isEmpty()) {
            return;
        }
        QStringList hits;
        for (const QVariant &hit : std::as_const(*outcome.value)) {
            const QVariantMap map = hit.toMap();
            // QVariantMap returns its keys sorted, so the names are listed alphabetically.
            // Comparing the full list means that a missing or an additional field fails.
            QCOMPARE(map.keys(),
                (QStringList{QStringLiteral("_offline"), QStringLiteral("id"),
                    QStringLiteral("subtitle"), QStringLiteral("title"), QStringLiteral("type")}));
            QCOMPARE(map.value(QStringLiteral("_offline")), QVariant(true));
            hits.append(QStringLiteral("%1 %2 %3")
                            .arg(map.value(QStringLiteral("type")).toString(),
                                map.value(QStringLiteral("id")).toString(),
                                map.value(QStringLiteral("title")).toString()));
        }
        QCOMPARE(hits, expected);
    }

    // Covers the whole way from writing to searching: nothing is planted, and the search has to
    // find what resourcePage() left behind. It fails if the two stop agreeing on the key or the
    // form of the merged list.
    void offlineSearchFindsPagesSeenEarlier()
    {
        signIn();
        m_service->onJson(Get, QStringLiteral("/v1/contracts"), 200,
            pagedAnswer(R"([{"id":8,"insurance":"КАСКО","numb":"А-1","num_auto":"А123ВС77"}])"));
        QCOMPARE(
            failureOf(runTask(m_api->resourcePage(QStringLiteral("contracts"), 1))), QString());
        m_service->on(Get, QStringLiteral("/v1/search"), {.mode = FakeService::Reply::Mode::Cut});

        // The lower-case query matches the plate А123ВС77, which then appears as the subtitle
        // because the contract has no end date to go with it.
        const auto outcome = runTask(m_api->globalSearch(QStringLiteral("а123")));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(jsonOf(*outcome.value),
            normalized(R"([{"type":"contracts","id":8,"title":"КАСКО · А-1",)"
                       R"("subtitle":"А123ВС77","_offline":true}])"));
    }

    // Each row gives one record and the hit made from it. The kind decides which fields form the
    // title and the subtitle; the parts that are present are joined with " · ", and absent, null
    // or blank ones are left out together with their separator.
    void searchTarget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");

        const QString clients = QStringLiteral("clients");
        QTest::newRow("client")
            << clients
            << QByteArray(R"({"id":5,"name":"Иванов","name1":"Пётр","phone":"+7 900 000-00-00",)"
                          R"("email":"ivanov@mail.ru","city":"Омск"})")
            << qint64(5) << QStringLiteral("Иванов · Пётр")
            << QStringLiteral("+7 900 000-00-00 · ivanov@mail.ru");
        // Without an id the hit gets 0. The null name1 and the blank phone leave neither an empty
        // part nor a stray separator.
        QTest::newRow("client, null and blank")
            << clients << QByteArray(R"({"name":"Иванов","name1":null,"phone":"   "})") << qint64(0)
            << QStringLiteral("Иванов") << QString();
        // The text "null" is treated like a real null and left out of the title. A text id that is
        // a number is converted, "12" to 12, and padding around the parts is trimmed.
        QTest::newRow("client, text null and padding")
            << clients
            << QByteArray(R"({"id":"12","name":"null","name1":"  Пётр  ","email":" a@b.ru "})")
            << qint64(12) << QStringLiteral("Пётр") << QStringLiteral("a@b.ru");
        QTest::newRow("client, second field only")
            << clients
            << QByteArray(R"({"id":2,"name":"","name1":"Пётр","phone":null,"email":"p@b.ru"})")
            << qint64(2) << QStringLiteral("Пётр") << QStringLiteral("p@b.ru");
        // Numbers are written in their short form: the year as 2019, without decimals, and the
        // power as 106.5.
        QTest::newRow("vehicle, numbers")
            << QStringLiteral("vehicles")
            << QByteArray(R"({"id":3,"mark":"Лада","model":"Веста","year":2019,"power":106.5})")
            << qint64(3) << QStringLiteral("Лада · Веста") << QStringLiteral("2019 · 106.5");
        QTest::newRow("vehicle, model only")
            << QStringLiteral("vehicles")
            << QByteArray(R"({"id":4,"model":"Нива","year":null,"power":" "})") << qint64(4)
            << QStringLiteral("Нива") << QString();
        // An id that is not a number, such as "x1", becomes 0, and the rest of the hit is still
        // filled in.
        QTest::newRow("contract, id not a number")
            << QStringLiteral("contracts")
            << QByteArray(R"({"id":"x1","insurance":"ОСАГО","numb":"ХХХ 0123456789",)"
                          R"("num_auto":"А123ВС77","end":"2025-01-31"})")
            << qint64(0) << QStringLiteral("ОСАГО · ХХХ 0123456789")
            << QStringLiteral("А123ВС77 · 2025-01-31");
        // A fractional id also becomes 0. Cutting 4.5 down to 4 would point the hit at a different
        // contract.
        QTest::newRow("contract, fractional id")
            << QStringLiteral("contracts") << QByteArray(R"({"id":4.5,"numb":"Б-2","end":null})")
            << qint64(0) << QStringLiteral("Б-2") << QString();
        QTest::newRow("planner") << QStringLiteral("planner")
                                 << QByteArray(
                                        R"({"id":9,"name":"Позвонить","date":"2025-02-01 10:00",)"
                                        R"("comment":"по договору","status":"open"})")
                                 << qint64(9) << QStringLiteral("Позвонить")
                                 << QStringLiteral("2025-02-01 10:00 · по договору");
        // When a record has none of its title fields, the title stays empty; the comment is not
        // moved up from the subtitle to replace it.
        QTest::newRow("planner, comment only")
            << QStringLiteral("planner")
            << QByteArray(R"({"id":10,"name":null,"comment":"без даты"})") << qint64(10)
            << QString() << QStringLiteral("без даты");
        // Mark and date would be shown for a vehicle or a planner entry, but for a client they are
        // not looked at, so both texts stay empty.
        QTest::newRow("fields of other kinds ignored")
            << clients << QByteArray(R"({"id":1,"mark":"Лада","date":"2025-02-01"})") << qint64(1)
            << QString() << QString();
    }

    void searchTarget()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, record);
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);

        // Called on the class itself, without session, store or service, because the hit depends
        // on nothing but the kind and the record.
        const QVariantMap hit
            = TezoApi::searchTarget(kind, QJsonDocument::fromJson(record).object().toVariantMap());

        const QVariantMap expected{{QStringLiteral("type"), kind}, {QStringLiteral("id"), id},
            {QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("_offline"), true}};
        QCOMPARE(jsonOf(hit), jsonOf(expected));
        // The comparison above goes through JSON, where the integer types look alike, so the type
        // of the id is checked separately: callers get a 64-bit integer, including when the id
        // fell back to 0.
        QCOMPARE(hit.value(QStringLiteral("id")).typeId(), QMetaType::LongLong);
    }
};

// Starts the tests with an event loop but no GUI, which is enough for the asynchronous calls. The
// moc output is included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestTezoApiCache)
#include "tst_tezoapi_cache.moc"
