// Record lists (paging, search, filters, order) and editing (create, read,
// change, delete, validation, isolation between accounts).

#include "tst_demoservice.h"

#include <QSet>

#include <algorithm>

namespace {

// Sent as paged=1 with the requests made through fetchPage, whose answers carry "items", "total"
// and "has_more". The fetchList requests here leave it out and get the plain list, so many tests
// compare the two forms against each other.
const QString kPaged = QStringLiteral("paged");
const QString kOne = QStringLiteral("1");

// Reduces records to their ids in the order received, so comparing two results checks both
// membership and order. A record without a numeric id is not dropped but shows up as 0, because
// toInteger() falls back to 0.
QList<qint64> idsOf(const QJsonArray &records)
{
    QList<qint64> ids;
    for (const QJsonValue &record : records)
        ids << record.toObject().value(QStringLiteral("id")).toInteger();
    return ids;
}

// Lower case with "ё" read as "е": how the service compares search text.
QString folded(const QString &text)
{
    // Lowering comes first so that a capital "Ё" has already become "ё" when the single
    // replacement runs: "Ёлкин" turns into "ёлкин" and then into "елкин". In the opposite order
    // capitals would keep their dots.
    return text.toLower().replace(QChar(0x0451), QChar(0x0435));
}

// Cuts the stretch a page is expected to hold out of a full list. An offset at or past the end
// gives an empty array, which is what the "past the end" row needs.
QJsonArray slice(const QJsonArray &array, qsizetype offset, qsizetype count)
{
    QJsonArray part;
    // The upper bound is clamped to the array, because at() beyond the end would append undefined
    // values. For 400 records, offset 350 and count 50 copy indexes 350 to 399.
    for (qsizetype i = offset; i < std::min(array.size(), offset + count); ++i)
        part.append(array.at(i));
    return part;
}

// Builds the relative path of one record, for example "clients/5". Callers pass it through
// endpoint() before making the request.
QString recordPath(const QString &kind, qint64 id)
{
    return kind + QLatin1Char('/') + QString::number(id);
}

// A valid new record of each kind; "client_id" is filled in by the caller.
QJsonObject baseBody(const QString &kind, qint64 clientId)
{
    // This branch ignores clientId, which is why callers may pass 0 when they create the client
    // itself.
    if (kind == QLatin1String("clients")) {
        return QJsonObject{{QStringLiteral("name"), QStringLiteral("Кравченко Ольга Ивановна")},
            {QStringLiteral("phone"), QStringLiteral("+7 912 111-22-33")},
            {QStringLiteral("comment"), QStringLiteral("Исходный комментарий")}};
    }
    if (kind == QLatin1String("vehicles")) {
        return QJsonObject{{QStringLiteral("client_id"), clientId},
            {QStringLiteral("mark"), QStringLiteral("Hyundai")},
            {QStringLiteral("model"), QStringLiteral("Creta")}, {QStringLiteral("year"), 2021}};
    }
    // Other rows depend on these values: replacement end dates of 2025-02-01 and 2025-01-01 are
    // wrong only because begin is 2025-03-01, and the amount of 12000 at 10 percent gives an
    // income of 1200 at creation.
    if (kind == QLatin1String("contracts")) {
        return QJsonObject{{QStringLiteral("client_id"), clientId},
            {QStringLiteral("contract"), QStringLiteral("2")},
            {QStringLiteral("insurance"), QStringLiteral("1")},
            {QStringLiteral("numb"), QStringLiteral("ХХХ 0123456789")},
            {QStringLiteral("begin"), QStringLiteral("2025-03-01 00:00")},
            {QStringLiteral("end"), QStringLiteral("2026-02-28 00:00")},
            {QStringLiteral("amount"), 12000}, {QStringLiteral("percent"), 10},
            {QStringLiteral("date"), QStringLiteral("2025-03-01 12:00")}};
    }
    // Any kind other than the three above ends up here and gets a task. It carries no status, so
    // creating it also relies on the service accepting a task without one.
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("Позвонить клиенту")},
        {QStringLiteral("date"), QStringLiteral("2025-03-20 10:00")},
        {QStringLiteral("client_id"), clientId}};
}

// Replaces the text "$client" anywhere in |object| by |clientId|.
QJsonObject withClient(QJsonObject object, qint64 clientId)
{
    // The object is taken by value, so the substitution leaves the caller's test data unchanged.
    // Only top-level values are visited; a marker inside a nested object or array would stay as it
    // is.
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The whole value has to equal the marker, not merely contain it. Assigning through the
        // iterator replaces the text by a JSON integer, the type in which the service returns
        // client ids.
        if (it.value() == QJsonValue(QStringLiteral("$client"))) it.value() = clientId;
    }
    return object;
}

} // namespace

// --- Paging -----------------------------------------------------------------

void DemoServiceTest::paging_data()
{
    // The column names and types must match the QFETCH lines in paging(), since QtTest looks them
    // up by name when the test runs.
    QTest::addColumn<QString>("kind");
    // Limit and page are text rather than numbers so that an empty string can mean that the
    // parameter is left out of the request.
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("hasMore");

    // The demo book holds 300 clients, 400 contracts and 300 tasks.
    QTest::newRow("first page") << QStringLiteral("contracts") << QStringLiteral("50") << kOne << 0
                                << 50 << true;
    // Page 4 at 50 per page skips (4 - 1) * 50 = 150 records.
    QTest::newRow("middle page") << QStringLiteral("contracts") << QStringLiteral("50")
                                 << QStringLiteral("4") << 150 << 50 << true;
    // This page is full and still the last one: 350 + 50 reaches the total of 400. It catches a
    // service that derives has_more from a full page alone.
    QTest::newRow("last full page") << QStringLiteral("contracts") << QStringLiteral("50")
                                    << QStringLiteral("8") << 350 << 50 << false;
    // Page 3 at 150 per page starts at 300, which leaves 100 of the 400 contracts.
    QTest::newRow("short last page") << QStringLiteral("contracts") << QStringLiteral("150")
                                     << QStringLiteral("3") << 300 << 100 << false;
    // Page 58 at 7 per page starts at 57 * 7 = 399, so exactly one contract remains.
    QTest::newRow("one record on the last page")
        << QStringLiteral("contracts") << QStringLiteral("7") << QStringLiteral("58") << 399 << 1
        << false;
    // Page 9 starts at 400, right behind the last contract. The answer is an empty page with the
    // usual total, not an error.
    QTest::newRow("past the end") << QStringLiteral("contracts") << QStringLiteral("50")
                                  << QStringLiteral("9") << 400 << 0 << false;
    // A limit of 500 is cut down to 200 instead of being refused. With 300 clients, 100 are left
    // over, so has_more is true.
    QTest::newRow("limit above the cap")
        << QStringLiteral("clients") << QStringLiteral("500") << kOne << 0 << 200 << true;
    // A limit of 0 counts as 1, so page 2 begins at offset 1 and holds one client. Out-of-range
    // limits are adjusted, while a page of 0 is an error in pagingRejectsBadParameters().
    QTest::newRow("limit below 1") << QStringLiteral("clients") << QStringLiteral("0")
                                   << QStringLiteral("2") << 1 << 1 << true;
    // With neither parameter sent, the service answers with page 1 and 50 records.
    QTest::newRow("defaults") << QStringLiteral("clients") << QString() << QString() << 0 << 50
                              << true;
    // The limit of exactly 200 is still honoured: page 2 starts at 200 and holds the remaining 100
    // of the 300 tasks.
    QTest::newRow("second page of 200") << QStringLiteral("planner") << QStringLiteral("200")
                                        << QStringLiteral("2") << 200 << 100 << false;
}

// Uses the full list of the demo account as the reference and checks that one page reports the
// right total, the right has_more and the matching stretch of that list.
void DemoServiceTest::paging()
{
    QFETCH(QString, kind);
    QFETCH(QString, limit);
    QFETCH(QString, page);
    QFETCH(int, offset);
    QFETCH(int, items);
    QFETCH(bool, hasMore);

    QJsonArray all;
    demoList(kind, &all);
    // The empty columns of the "defaults" row leave only paged=1 in the query, so the service has
    // to supply both values itself.
    QueryItems query = {{kPaged, kOne}};
    if (!page.isEmpty()) query << qMakePair(QStringLiteral("page"), page);
    if (!limit.isEmpty()) query << qMakePair(QStringLiteral("limit"), limit);
    QJsonObject answer;
    fetchPage(m_demoToken, kind, query, &answer);
    // A failed check inside a helper returns from the helper only, not from the test function.
    // Without this test of the state the checks below would go on with an empty answer and bury
    // the real cause.
    if (QTest::currentTestFailed()) return;

    // The total counts the whole list, not the page; it stays 400 for contracts even when the page
    // is empty.
    QCOMPARE(answer.value(QStringLiteral("total")).toInteger(), all.size());
    QCOMPARE(answer.value(QStringLiteral("has_more")).toBool(), hasMore);
    const QJsonArray received = answer.value(QStringLiteral("items")).toArray();
    // Checking the size first gives a readable count on failure; the comparison below would only
    // report that the arrays differ.
    QCOMPARE(received.size(), items);
    // The page is exactly that slice of the whole list, in the same order.
    QVERIFY(received == slice(all, offset, items));
}

void DemoServiceTest::pagesFollowListOrder_data()
{
    QTest::addColumn<QString>("kind");
    // Names the JSON field that decides the order. Its values are text such as "2025-03-14
    // 12:00:00", with the largest unit first and fixed widths, so comparing them as strings also
    // compares them in time.
    QTest::addColumn<QString>("orderKey");

    // Newest first; tasks by their date, latest first.
    QTest::newRow("clients") << QStringLiteral("clients") << QStringLiteral("created");
    QTest::newRow("vehicles") << QStringLiteral("vehicles") << QStringLiteral("created");
    QTest::newRow("contracts") << QStringLiteral("contracts") << QStringLiteral("created");
    QTest::newRow("planner") << QStringLiteral("planner") << QStringLiteral("date");
}

// Walks a list page by page until has_more turns false, then checks that the pages joined together
// equal the full list and that the full list itself is sorted as promised.
void DemoServiceTest::pagesFollowListOrder()
{
    QFETCH(QString, kind);
    QFETCH(QString, orderKey);

    QJsonArray all;
    demoList(kind, &all);
    QJsonArray walked;
    bool more = true;
    // The bound of 50 ends the walk if has_more never turns false. The demo data stays far below
    // it: 400 contracts at 64 per page take 7 pages, the last with 16 records.
    for (int page = 1; more && page < 50; ++page) {
        QJsonObject answer;
        fetchPage(m_demoToken, kind,
            {{kPaged, kOne}, {QStringLiteral("page"), QString::number(page)},
                {QStringLiteral("limit"), QStringLiteral("64")}},
            &answer);
        // Leaves the test here rather than just the loop, since the pages gathered so far would
        // otherwise fail the comparison below with a misleading message.
        if (QTest::currentTestFailed()) return;
        for (const QJsonValue &item : answer.value(QStringLiteral("items")).toArray())
            walked.append(item);
        more = answer.value(QStringLiteral("has_more")).toBool();
    }
    // Equal id sequences prove that no record is skipped or repeated where one page ends and the
    // next begins.
    QCOMPARE(idsOf(walked), idsOf(all));

    // Starts at 1 because each step looks back at the neighbour before it. Lists of one record or
    // none pass without a comparison.
    for (qsizetype i = 1; i < all.size(); ++i) {
        const QJsonObject previous = all.at(i - 1).toObject();
        const QJsonObject current = all.at(i).toObject();
        const QString a = previous.value(orderKey).toString();
        const QString b = current.value(orderKey).toString();
        // The order has to be strict: where the key texts are equal, the larger id comes first, so
        // of ids 11 and 12 with the same time, 12 leads. Without such a rule for ties, records
        // could move between pages from one request to the next.
        QVERIFY2(a > b
                || (a == b
                    && previous.value(QStringLiteral("id")).toInteger()
                        > current.value(QStringLiteral("id")).toInteger()),
            qPrintable(QStringLiteral("%1 before %2").arg(a, b)));
    }
}

void DemoServiceTest::pagingRejectsBadParameters_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("value");

    // Page numbers start at 1. Unlike a limit of 0, this is refused rather than adjusted.
    QTest::newRow("page 0") << QStringLiteral("clients") << QStringLiteral("page")
                            << QStringLiteral("0");
    QTest::newRow("negative page")
        << QStringLiteral("contracts") << QStringLiteral("page") << QStringLiteral("-2");
    QTest::newRow("page not a number")
        << QStringLiteral("planner") << QStringLiteral("page") << QStringLiteral("два");
    QTest::newRow("limit not a number")
        << QStringLiteral("vehicles") << QStringLiteral("limit") << QStringLiteral("all");
    // The client filter is checked as strictly as the paging parameters; text that is no number
    // does not simply match nothing.
    QTest::newRow("client id not a number")
        << QStringLiteral("contracts") << QStringLiteral("client_id") << QStringLiteral("abc");
    // Zero is a number but not a possible id, so it is an error too. A positive id that belongs to
    // another account gives an empty page instead, see clientFilter().
    QTest::newRow("client id 0") << QStringLiteral("vehicles") << QStringLiteral("client_id")
                                 << QStringLiteral("0");
}

void DemoServiceTest::pagingRejectsBadParameters()
{
    QFETCH(QString, kind);
    QFETCH(QString, parameter);
    QFETCH(QString, value);

    // Uses call() because the status and the error text of the raw answer are what is being
    // checked. The paged flag is sent along, so the wrong parameter is the only fault in the
    // request.
    const HttpResult result = call(QByteArrayLiteral("GET"),
        endpoint(kind, {{kPaged, kOne}, {parameter, value}}), m_demoToken);
    // The message quotes the parameter under the name used in the query, for example «client_id»,
    // so each row also proves that the right parameter was blamed.
    verifyError(result, 422, QStringLiteral("Некорректное значение параметра «%1»").arg(parameter));
}

// --- Search -----------------------------------------------------------------

void DemoServiceTest::textSearch_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("query");
    // Holds names such as "client:A" instead of ids, because ids exist only once the records have
    // been created. textSearch() turns the ids it receives into the same names through
    // searchName().
    QTest::addColumn<QStringList>("expected");

    const QString clients = QStringLiteral("clients");
    // Finds both A and B, since a query matches inside longer words as well: the surname of A
    // continues after these letters.
    QTest::newRow("ё and е alike, any case")
        << clients << QStringLiteral("ёлкин")
        << QStringList{QStringLiteral("client:A"), QStringLiteral("client:B")};
    // One more letter than in the row above narrows the result to A. The query is in capitals and
    // has "Е" where that row has "ё".
    QTest::newRow("upper-case Cyrillic")
        << clients << QStringLiteral("ЕЛКИНА") << QStringList{QStringLiteral("client:A")};
    QTest::newRow("first name") << clients << QStringLiteral("жанна")
                                << QStringList{QStringLiteral("client:A")};
    QTest::newRow("ё in the query")
        << clients << QStringLiteral("ФЁДОР") << QStringList{QStringLiteral("client:B")};
    QTest::newRow("е for a stored ё")
        << clients << QStringLiteral("федор") << QStringList{QStringLiteral("client:B")};
    QTest::newRow("Latin, upper case")
        << clients << QStringLiteral("SMITH") << QStringList{QStringLiteral("client:C")};
    QTest::newRow("e-mail") << clients << QStringLiteral("john.smith@")
                            << QStringList{QStringLiteral("client:C")};
    // The digits are found without regard to the spaces and signs in the stored phone, while the
    // next row finds the phone in its written form. Both ways of typing a number have to work.
    QTest::newRow("phone digits only")
        << clients << QStringLiteral("9000000001") << QStringList{QStringLiteral("client:A")};
    QTest::newRow("phone as written")
        << clients << QStringLiteral("+7 900")
        << QStringList{QStringLiteral("client:A"), QStringLiteral("client:B")};
    // In an SQL LIKE pattern "%" stands for any text, so an unescaped query would also find
    // records that contain just "100".
    QTest::newRow("percent sign is literal")
        << clients << QStringLiteral("100%") << QStringList{QStringLiteral("client:D")};
    // In an SQL LIKE pattern "_" matches any one character, so unescaped it would find every
    // client with some text. The empty result shows that it is taken literally.
    QTest::newRow("underscore is literal") << clients << QStringLiteral("_") << QStringList();
    // The words are looked for separately, so neither their order nor their case has to agree with
    // the stored name.
    QTest::newRow("words in any order")
        << clients << QStringLiteral("петровна ЖАННА") << QStringList{QStringLiteral("client:A")};
    QTest::newRow("address") << clients << QStringLiteral("пермь")
                             << QStringList{QStringLiteral("client:A")};
    QTest::newRow("no match") << clients << QStringLiteral("нет такого") << QStringList();
    // The relation works one way only: a vehicle is found by the name of its owner, as the
    // "vehicle by owner" row shows, but a client is not found by the model of the car.
    QTest::newRow("clients do not match their cars")
        << clients << QStringLiteral("rio") << QStringList();

    QTest::newRow("vehicle model") << QStringLiteral("vehicles") << QStringLiteral("RIO")
                                   << QStringList{QStringLiteral("vehicle:A")};
    QTest::newRow("vehicle by owner") << QStringLiteral("vehicles") << QStringLiteral("ёлкина")
                                      << QStringList{QStringLiteral("vehicle:A")};
    QTest::newRow("plate in a comment") << QStringLiteral("vehicles") << QStringLiteral("а123вс")
                                        << QStringList{QStringLiteral("vehicle:A")};
    // The search covers the displayed name of the insurance kind, although a contract is created
    // with just the number of that kind.
    QTest::newRow("contract by insurance kind") << QStringLiteral(
        "contracts") << QStringLiteral("каско") << QStringList{QStringLiteral("contract:A")};
    QTest::newRow("contract by number") << QStringLiteral("contracts") << QStringLiteral("ттт")
                                        << QStringList{QStringLiteral("contract:D")};
    QTest::newRow("contract by client") << QStringLiteral("contracts") << QStringLiteral("СМИРНОВ")
                                        << QStringList{QStringLiteral("contract:D")};
    // The same plate belongs to vehicle A, but each kind is searched by itself, so only the
    // contract comes back here.
    QTest::newRow("contract by plate") << QStringLiteral("contracts") << QStringLiteral("А123ВС196")
                                       << QStringList{QStringLiteral("contract:A")};
    QTest::newRow("task by name") << QStringLiteral("planner") << QStringLiteral("сверка")
                                  << QStringList{QStringLiteral("task:office")};
    QTest::newRow("task by client") << QStringLiteral("planner") << QStringLiteral("Ёлкина")
                                    << QStringList{QStringLiteral("task:A")};
}

// Runs each query against the plain list and the paged list of the search account. The plain list
// supplies the records to compare, the paged one the total.
void DemoServiceTest::textSearch()
{
    QFETCH(QString, kind);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);

    QJsonArray found;
    fetchList(m_searchToken, kind, {{QStringLiteral("q"), query}}, &found);
    QJsonObject page;
    fetchPage(m_searchToken, kind, {{kPaged, kOne}, {QStringLiteral("q"), query}}, &page);
    if (QTest::currentTestFailed()) return;

    QStringList received;
    // Ids are translated to names so that a failure reads as "client:B" rather than as a number
    // that changes between runs.
    for (const qint64 id : idsOf(found))
        received << searchName(kind, id);
    // Both sides are sorted because these rows are about which records match, not about their
    // order. QFETCH gives the test its own copy of the expected list, so sorting it changes
    // nothing for other rows.
    received.sort();
    expected.sort();
    QCOMPARE(received, expected);
    // The total has to count the matches of the query, not all records of the account.
    QCOMPARE(page.value(QStringLiteral("total")).toInteger(), expected.size());
}

void DemoServiceTest::textSearchMatchesDemoBook_data()
{
    // There is no column for the result: the test works it out from the demo data. A row added
    // here must match at least one client but not all of them, or the two guards in the test fail.
    QTest::addColumn<QString>("query");

    QTest::newRow("surname") << QStringLiteral("иванов");
    QTest::newRow("city in capitals") << QStringLiteral("ЕКАТЕРИНБУРГ");
    QTest::newRow("ё in the query") << QStringLiteral("Ёлкин");
    QTest::newRow("e-mail domain") << QStringLiteral("example.org");
    QTest::newRow("patronymic") << QStringLiteral("сергеевна");
    QTest::newRow("organisations") << QStringLiteral("ООО");
    // The two words need not stand side by side or in the same field; the reference search below
    // checks each of them against the joined text of the client.
    QTest::newRow("two words") << QStringLiteral("пермь ленина");
    QTest::newRow("phone fragment") << QStringLiteral("912");
}

// Repeats the search in a simple form over the full client list and requires the service to return
// the same clients in the same order.
void DemoServiceTest::textSearchMatchesDemoBook()
{
    QFETCH(QString, query);

    // The answer must be exactly the clients whose shown text contains every
    // word of the query, ignoring case and the difference of "ё" and "е".
    QJsonArray all;
    demoList(QStringLiteral("clients"), &all);
    // The query is folded once, before splitting, so that its words and the client text below are
    // in the same form. Empty parts are skipped, since an empty word would be contained in any
    // text.
    const QStringList words = folded(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<qint64> expected;
    for (const QJsonValue &value : std::as_const(all)) {
        const QJsonObject client = value.toObject();
        QString text;
        // The fields are joined with a line break between them. Words are split at spaces, so
        // without a separator the end of one field and the start of the next could together form a
        // match that no field contains.
        for (const char *key :
            {"name", "name1", "phone", "email", "address", "comment", "type_name", "appeal_name"})
            text += client.value(QLatin1String(key)).toString() + QLatin1Char('\n');
        // Adds the phone a second time with its non-digits removed, so "+7 912 111-22-33" can also
        // be found as "9121112233". The written form has already been added in the loop above.
        text += client.value(QStringLiteral("phone"))
                    .toString()
                    .remove(QRegularExpression(QStringLiteral("\\D")));
        text = folded(text);
        // Every word has to occur somewhere in the text, though not necessarily all in one field.
        // A client is added in list order, which the final comparison relies on.
        if (std::all_of(words.cbegin(), words.cend(),
                [&text](const QString &word) { return text.contains(word); }))
            expected << client.value(QStringLiteral("id")).toInteger();
    }
    // Guards against a row that proves nothing: with no expected client, a search that never finds
    // anything would pass.
    QVERIFY2(!expected.isEmpty(), "the query should find somebody in the demo book");
    // The opposite guard: if the whole book matched, a service that ignored the query would pass
    // as well.
    QVERIFY(expected.size() < all.size());

    QJsonArray found;
    fetchList(m_demoToken, QStringLiteral("clients"), {{QStringLiteral("q"), query}}, &found);
    QCOMPARE(idsOf(found), expected);
}

void DemoServiceTest::clientFilter_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("vehicles") << QStringLiteral("vehicles");
    QTest::newRow("contracts") << QStringLiteral("contracts");
    QTest::newRow("planner") << QStringLiteral("planner");
}

// Picks the client with the most records of the given kind, computes that client's records from
// the full list, and checks that the plain and the paged list filtered by client_id both return
// them unchanged.
void DemoServiceTest::clientFilter()
{
    QFETCH(QString, kind);

    QJsonArray all;
    demoList(kind, &all);
    // The client with the most records of this kind.
    QHash<qint64, int> perClient;
    for (const QJsonValue &value : std::as_const(all)) {
        const QJsonValue owner = value.toObject().value(QStringLiteral("client_id"));
        // Records without a client, which tasks may be, have a null here. Counting them would
        // collect them under id 0 as if they shared an owner.
        if (!owner.isNull()) ++perClient[owner.toInteger()];
    }
    // Zero means that no client has been chosen yet, which works because valid ids are positive.
    // Among clients with equal counts the one met first in the hash wins, and any of them serves
    // the test.
    qint64 busiest = 0;
    for (auto it = perClient.constBegin(); it != perClient.constEnd(); ++it) {
        if (!busiest || it.value() > perClient.value(busiest)) busiest = it.key();
    }
    // With at least two records the comparison below also checks their order. The check fails too
    // when no record has a client, because the lookup of 0 then gives 0.
    QVERIFY(perClient.value(busiest) >= 2);
    QJsonArray expected;
    for (const QJsonValue &value : std::as_const(all)) {
        // A null client_id reads as 0 here and so never equals the chosen positive id.
        if (value.toObject().value(QStringLiteral("client_id")).toInteger() == busiest)
            expected.append(value);
    }

    const QString clientId = QString::number(busiest);
    QJsonArray found;
    fetchList(m_demoToken, kind, {{QStringLiteral("client_id"), clientId}}, &found);
    QJsonObject page;
    // The limit of 100 replaces the default of 50, so that the page can hold all records of the
    // busiest client and be compared with the full expected list.
    fetchPage(m_demoToken, kind,
        {{kPaged, kOne}, {QStringLiteral("limit"), QStringLiteral("100")},
            {QStringLiteral("client_id"), clientId}},
        &page);
    if (QTest::currentTestFailed()) return;
    QVERIFY(found == expected);
    QCOMPARE(page.value(QStringLiteral("total")).toInteger(), expected.size());
    QVERIFY(page.value(QStringLiteral("items")).toArray() == expected);

    // Another account's client: nothing, not an error.
    QJsonObject foreign;
    // The id exists, but in the search account. The answer must be an empty page, so that the demo
    // account cannot tell a foreign client from one without records.
    fetchPage(m_demoToken, kind,
        {{kPaged, kOne},
            {QStringLiteral("client_id"),
                QString::number(m_searchIds.value(QStringLiteral("client:A")))}},
        &foreign);
    QCOMPARE(foreign.value(QStringLiteral("total")).toInteger(), 0);
    QVERIFY(foreign.value(QStringLiteral("items")).toArray().isEmpty());

    // Clients are not filtered by a client id.
    QJsonObject clients;
    // The id is valid, yet for the client list it has no effect: all 300 clients of the demo book
    // are still counted.
    fetchPage(m_demoToken, QStringLiteral("clients"),
        {{kPaged, kOne}, {QStringLiteral("client_id"), clientId}}, &clients);
    QCOMPARE(clients.value(QStringLiteral("total")).toInteger(), 300);
}

// --- Planner filters and order ----------------------------------------------

void DemoServiceTest::plannerFilters_data()
{
    QTest::addColumn<QueryItems>("query");
    // One letter per matching task, in alphabetical order. plannerFilters() sorts the letters it
    // receives, so these strings say nothing about the order of the list.
    QTest::addColumn<QString>("expected");

    // See createPlannerBook(): now is 2025-03-14 12:00; A, B and D are overdue
    // (A and D by date, B by status), C and J done, F cancelled.
    const auto period = [](const char *value) {
        return qMakePair(QStringLiteral("period_filter"), QString::fromLatin1(value));
    };
    const auto status = [](const char *value) {
        return qMakePair(QStringLiteral("status"), QString::fromLatin1(value));
    };
    const auto priority = [](const char *value) {
        return qMakePair(QStringLiteral("priority"), QString::fromLatin1(value));
    };
    QTest::newRow("all") << QueryItems{period("all")} << QStringLiteral("ABCDEFGHIJ");
    QTest::newRow("no filter") << QueryItems{} << QStringLiteral("ABCDEFGHIJ");
    // The period looks at the date alone: D is already overdue and F is cancelled, and both still
    // belong to today.
    QTest::newRow("today") << QueryItems{period("today")} << QStringLiteral("DEF");
    QTest::newRow("tomorrow") << QueryItems{period("tomorrow")} << QStringLiteral("G");
    QTest::newRow("week") << QueryItems{period("week")} << QStringLiteral("DEFGH");
    QTest::newRow("month") << QueryItems{period("month")} << QStringLiteral("DEFGHI");
    QTest::newRow("overdue") << QueryItems{period("overdue")} << QStringLiteral("ABD");
    // A and D are missing although their overdue state comes from the date, not from a stored
    // status. Being overdue takes a task out of its stored status, so the five status rows split
    // the ten tasks without overlap: EHI, G, CJ, F and ABD.
    QTest::newRow("new, not yet due") << QueryItems{status("1")} << QStringLiteral("EHI");
    QTest::newRow("in progress, not yet due") << QueryItems{status("2")} << QStringLiteral("G");
    QTest::newRow("done") << QueryItems{status("3")} << QStringLiteral("CJ");
    QTest::newRow("cancelled") << QueryItems{status("4")} << QStringLiteral("F");
    QTest::newRow("overdue status") << QueryItems{status("5")} << QStringLiteral("ABD");
    // This row and the next divide the book in two: BDGI and ACEFHJ together are the ten tasks.
    QTest::newRow("important") << QueryItems{priority("important")} << QStringLiteral("BDGI");
    QTest::newRow("regular") << QueryItems{priority("regular")} << QStringLiteral("ACEFHJ");
    // Filters narrow each other. The week gives DEFGH, the status leaves E and H of these, and
    // both are regular.
    QTest::newRow("week, new, regular")
        << QueryItems{period("week"), status("1"), priority("regular")} << QStringLiteral("EH");
    // DEF from the period and ABD from the status have only D in common.
    QTest::newRow("today, overdue")
        << QueryItems{period("today"), status("5")} << QStringLiteral("D");
    // The month gives DEFGHI and the status CJ. They share nothing, so the expected text is empty
    // and the total is 0.
    QTest::newRow("month, done") << QueryItems{period("month"), status("3")} << QString();
    // The text search combines with the planner filters just as they do with one another.
    QTest::newRow("with search") << QueryItems{period("month"),
        qMakePair(QStringLiteral("q"), QStringLiteral("ёлкиной"))}
                                 << QStringLiteral("E");
}

void DemoServiceTest::plannerFilters()
{
    QFETCH(QueryItems, query);
    QFETCH(QString, expected);

    // Maps the ids assigned at creation back to the letters used in the data rows.
    QHash<qint64, QString> letters;
    for (const PlannerTask &task : std::as_const(m_plannerTasks))
        letters.insert(task.id, task.letter);

    QJsonArray found;
    fetchList(m_plannerToken, QStringLiteral("planner"), query, &found);
    QJsonObject page;
    // The paged request sends the same filters with the paging flag in front. The default page of
    // 50 is more than enough for the ten tasks, but only the total is used here.
    fetchPage(m_plannerToken, QStringLiteral("planner"), QueryItems{{kPaged, kOne}} + query, &page);
    if (QTest::currentTestFailed()) return;

    QStringList received;
    // An id that is not among the planner tasks appears as "?", which makes an unexpected record
    // visible in the failure message.
    for (const qint64 id : idsOf(found))
        received << letters.value(id, QStringLiteral("?"));
    received.sort();
    QCOMPARE(received.join(QString()), expected);
    // The text has one letter per task, so its length is also the expected total.
    QCOMPARE(page.value(QStringLiteral("total")).toInteger(), expected.size());
}

void DemoServiceTest::plannerSorting_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("direction");

    // Crosses five keys with two directions, which makes ten rows, named for example "date desc".
    // The "default" row is added after the loops.
    for (const char *sort : {"date", "created", "status", "priority", "title"}) {
        for (const char *direction : {"desc", "asc"}) {
            QTest::addRow("%s %s", sort, direction)
                << QString::fromLatin1(sort) << QString::fromLatin1(direction);
        }
    }
    // Empty columns mean that neither parameter is sent, so the service has to choose the order
    // itself.
    QTest::newRow("default") << QString() << QString();
}

// Sorts a copy of the known tasks by the stated rule and requires the same id sequence from the
// service, first for the whole list and then for a page from its middle.
void DemoServiceTest::plannerSorting()
{
    QFETCH(QString, sort);
    QFETCH(QString, direction);

    // Expected order: by the key, ties by id, both in the chosen direction;
    // without parameters, by date with the latest first.
    const QString key = sort.isEmpty() ? QStringLiteral("date") : sort;
    // The empty direction of the default row is not "asc" and so counts as descending, matching
    // the rule that the latest date comes first.
    const bool descending = direction != QLatin1String("asc");
    // Returning a QVariant lets a single comparison below handle dates, numbers and text alike.
    const auto keyOf = [&key](const PlannerTask &task) -> QVariant {
        if (key == QLatin1String("date")) return task.date;
        if (key == QLatin1String("status")) return task.status;
        if (key == QLatin1String("priority")) return task.prime;
        // Titles are compared in folded form, so the expected order ignores case and places "ё"
        // with "е", the same treatment the search gives to text.
        if (key == QLatin1String("title")) return folded(task.name);
        // A constant makes the tasks equal under "created", so the order then rests on the ids
        // alone.
        return 0; // all created at the same (fixed) moment
    };
    QList<PlannerTask> tasks = m_plannerTasks;
    std::sort(tasks.begin(), tasks.end(), [&](const PlannerTask &a, const PlannerTask &b) {
        QPartialOrdering order = QVariant::compare(keyOf(a), keyOf(b));
        // Equal keys are decided by the id, so two different tasks never count as equal and the
        // expected order is fully determined.
        if (order == QPartialOrdering::Equivalent)
            order = a.id < b.id ? QPartialOrdering::Less : QPartialOrdering::Greater;
        // The direction is applied after the tie rule, so it turns both around: of ids 3 and 7
        // with equal priority, 7 leads when descending and 3 when ascending.
        return order == (descending ? QPartialOrdering::Greater : QPartialOrdering::Less);
    });
    QList<qint64> expected;
    for (const PlannerTask &task : std::as_const(tasks))
        expected << task.id;

    QueryItems query;
    // Both parameters are sent together or not at all, because the data rows fill both columns or
    // neither.
    if (!sort.isEmpty())
        query << qMakePair(QStringLiteral("sort"), sort)
              << qMakePair(QStringLiteral("direction"), direction);
    QJsonArray found;
    fetchList(m_plannerToken, QStringLiteral("planner"), query, &found);
    QCOMPARE(idsOf(found), expected);

    // Pages keep the order.
    QJsonObject second;
    // With 4 tasks per page, the second page holds positions 4 to 7 of the ten, counted from 0. It
    // lies in the middle of the list, so sorting each page on its own after cutting would show up
    // here.
    fetchPage(m_plannerToken, QStringLiteral("planner"),
        QueryItems{{kPaged, kOne}, {QStringLiteral("page"), QStringLiteral("2")},
            {QStringLiteral("limit"), QStringLiteral("4")}}
            + query,
        &second);
    QCOMPARE(idsOf(second.value(QStringLiteral("items")).toArray()), expected.mid(4, 4));
}

void DemoServiceTest::plannerFiltersRejectBadValues_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("value");

    QTest::newRow("period") << QStringLiteral("period_filter") << QStringLiteral("yesterday");
    // This row and the next stand directly outside the accepted range of 1 to 5, whose five values
    // are used in plannerFilters_data().
    QTest::newRow("status 0") << QStringLiteral("status") << QStringLiteral("0");
    QTest::newRow("status 6") << QStringLiteral("status") << QStringLiteral("6");
    QTest::newRow("priority") << QStringLiteral("priority") << QStringLiteral("urgent");
    // The accepted sort keys are a fixed set of names such as "date" and "created"; anything else
    // is refused rather than handed on as a column name.
    QTest::newRow("sort by a column name") << QStringLiteral("sort") << QStringLiteral("due_at");
    // The text begins with a valid key, so it would slip through a check that looks at the start
    // only. The test afterwards confirms that the tasks are still there.
    QTest::newRow("sort with SQL")
        << QStringLiteral("sort") << QStringLiteral("date; DROP TABLE planner");
    QTest::newRow("direction") << QStringLiteral("direction") << QStringLiteral("up");
}

// Sends one wrong filter value and expects a 422 that names its parameter, then reads the list
// again to see that the planner has kept all of its tasks.
void DemoServiceTest::plannerFiltersRejectBadValues()
{
    QFETCH(QString, parameter);
    QFETCH(QString, value);

    verifyError(call(QByteArrayLiteral("GET"),
                    endpoint(QStringLiteral("planner"), {{kPaged, kOne}, {parameter, value}}),
                    m_plannerToken),
        422, QStringLiteral("Некорректное значение параметра «%1»").arg(parameter));
    // Skips the second request once the first check has failed, so that the report shows a single
    // cause.
    if (QTest::currentTestFailed()) return;
    QJsonArray all;
    fetchList(m_plannerToken, QStringLiteral("planner"), {}, &all);
    QCOMPARE(all.size(), m_plannerTasks.size());
}

void DemoServiceTest::otherKindsIgnorePlannerFilters_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("clients") << QStringLiteral("clients");
    QTest::newRow("vehicles") << QStringLiteral("vehicles");
    QTest::newRow("contracts") << QStringLiteral("contracts");
}

// Sends planner parameters to the other lists and expects the normal first page, as if none of
// them had been given.
void DemoServiceTest::otherKindsIgnorePlannerFilters()
{
    QFETCH(QString, kind);

    QJsonArray all;
    demoList(kind, &all);
    QJsonObject page;
    // Status 9 and the direction "sideways" would be refused for the planner. Using them here
    // shows that the other kinds do not even validate these parameters.
    fetchPage(m_demoToken, kind,
        {{kPaged, kOne}, {QStringLiteral("period_filter"), QStringLiteral("today")},
            {QStringLiteral("status"), QStringLiteral("9")},
            {QStringLiteral("priority"), QStringLiteral("important")},
            {QStringLiteral("sort"), QStringLiteral("title")},
            {QStringLiteral("direction"), QStringLiteral("sideways")}},
        &page);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(page.value(QStringLiteral("total")).toInteger(), all.size());
    // No limit is sent, so the page holds the first 50 records at most, in the usual order and not
    // sorted by title.
    QVERIFY(page.value(QStringLiteral("items")).toArray() == slice(all, 0, 50));
}

// --- Editing ----------------------------------------------------------------

void DemoServiceTest::crudRoundTrip_data()
{
    // The two columns with expected values list only the fields worth checking by value. For the
    // rest, crudRoundTrip() checks that the keys sent are returned and that a PATCH leaves other
    // fields alone.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QJsonObject>("stored"); // values expected after creation
    QTest::addColumn<QJsonObject>("changes"); // the PATCH body
    QTest::addColumn<QJsonObject>("changed"); // values expected after it

    // Input forms differ from stored ones: the type "1" comes back as the number 1, the name loses
    // its outer spaces, and "14.03.1985" becomes "1985-03-14". Setting appeal to null in the PATCH
    // must also empty the derived appeal_name, which the request does not mention.
    QTest::newRow("client")
        << QStringLiteral("clients")
        << QJsonObject{{QStringLiteral("type"), QStringLiteral("1")},
               {QStringLiteral("name"), QStringLiteral("  Ёлкина Жанна Петровна ")},
               {QStringLiteral("name1"), QStringLiteral("Жанна")},
               {QStringLiteral("phone"), QStringLiteral("+7 (912) 000-11-22")},
               {QStringLiteral("email"), QStringLiteral("zhanna@example.com")},
               {QStringLiteral("address"), QStringLiteral("г. Пермь")},
               {QStringLiteral("appeal"), 2},
               {QStringLiteral("birthday"), QStringLiteral("14.03.1985")},
               {QStringLiteral("holiday"), QString()},
               {QStringLiteral("comment"), QStringLiteral("Первый визит")}}
        << QJsonObject{{QStringLiteral("type"), 1},
               {QStringLiteral("type_name"), QStringLiteral("Физическое лицо")},
               {QStringLiteral("name"), QStringLiteral("Ёлкина Жанна Петровна")},
               {QStringLiteral("phone"), QStringLiteral("+7 (912) 000-11-22")},
               {QStringLiteral("appeal"), 2},
               {QStringLiteral("appeal_name"), QStringLiteral("Уважаемая")},
               {QStringLiteral("birthday"), QStringLiteral("1985-03-14")},
               {QStringLiteral("holiday"), QString()},
               {QStringLiteral("created"), QStringLiteral("2025-03-14 12:00:00")}}
        << QJsonObject{{QStringLiteral("phone"), QStringLiteral("+7 912 999-88-77")},
               {QStringLiteral("comment"), QString()}, {QStringLiteral("appeal"), QJsonValue()}}
        << QJsonObject{{QStringLiteral("phone"), QStringLiteral("+7 912 999-88-77")},
               {QStringLiteral("comment"), QString()}, {QStringLiteral("appeal"), QJsonValue()},
               {QStringLiteral("appeal_name"), QString()}};

    // Numbers may arrive as text, with a comma for decimals: "123,5" is stored as 123.5. In the
    // PATCH an empty text clears the optional power, and the answer then holds null rather than 0
    // or an empty text.
    QTest::newRow("vehicle")
        << QStringLiteral("vehicles")
        << QJsonObject{{QStringLiteral("client_id"), QStringLiteral("$client")},
               {QStringLiteral("mark"), QStringLiteral("Kia")},
               {QStringLiteral("model"), QStringLiteral("Rio")},
               {QStringLiteral("year"), QStringLiteral("2019")},
               {QStringLiteral("power"), QStringLiteral("123,5")},
               {QStringLiteral("purpose"), QStringLiteral("1")},
               {QStringLiteral("comment"), QStringLiteral("Госномер А123ВС196")}}
        << QJsonObject{{QStringLiteral("client_id"), QStringLiteral("$client")},
               {QStringLiteral("client_name"), QStringLiteral("Клиент для записей")},
               {QStringLiteral("year"), 2019}, {QStringLiteral("power"), 123.5},
               {QStringLiteral("purpose"), 1},
               {QStringLiteral("purpose_name"), QStringLiteral("Личная")}}
        << QJsonObject{{QStringLiteral("year"), 2020}, {QStringLiteral("power"), QString()}}
        << QJsonObject{{QStringLiteral("year"), 2020}, {QStringLiteral("power"), QJsonValue()}};

    // The three dates use different forms, with seconds, with a "T" and without seconds, and all
    // come back in one format. The income is 20000 * 7.5 / 100 = 1500. The company is returned
    // under two keys, false becomes 0, and the omitted prolongation starts at 0.
    QTest::newRow("contract")
        << QStringLiteral("contracts")
        << QJsonObject{{QStringLiteral("client_id"), QStringLiteral("$client")},
               {QStringLiteral("contract"), QStringLiteral("1")},
               {QStringLiteral("insurance"), QStringLiteral("2")},
               {QStringLiteral("numb"), QStringLiteral("КСК-25-000001")},
               {QStringLiteral("company"), QStringLiteral("3")},
               {QStringLiteral("begin"), QStringLiteral("2025-03-14 00:00:00")},
               {QStringLiteral("end"), QStringLiteral("2026-03-13T00:00")},
               {QStringLiteral("amount"), QStringLiteral("20000")},
               {QStringLiteral("percent"), QStringLiteral("7,5")},
               {QStringLiteral("car"), QStringLiteral("Kia Rio")},
               {QStringLiteral("num_auto"), QStringLiteral("А123ВС196")},
               {QStringLiteral("date"), QStringLiteral("2025-03-14 10:30")},
               {QStringLiteral("insurance_pay"), false}, {QStringLiteral("label"), QString()},
               {QStringLiteral("comment"), QString()}}
        << QJsonObject{{QStringLiteral("insurance"), 2},
               {QStringLiteral("insurance_name"), QStringLiteral("КАСКО")},
               {QStringLiteral("company"), 3}, {QStringLiteral("company_id"), 3},
               {QStringLiteral("company_name"), QStringLiteral("СК «Тихая пристань»")},
               {QStringLiteral("contract_name"), QStringLiteral("Новый")},
               {QStringLiteral("begin"), QStringLiteral("2025-03-14 00:00:00")},
               {QStringLiteral("end"), QStringLiteral("2026-03-13 00:00:00")},
               {QStringLiteral("date"), QStringLiteral("2025-03-14 10:30:00")},
               {QStringLiteral("amount"), 20000}, {QStringLiteral("percent"), 7.5},
               // income from payment and commission when not given
               {QStringLiteral("amount_percent"), 1500}, {QStringLiteral("insurance_pay"), 0},
               {QStringLiteral("prolongation"), 0},
               {QStringLiteral("client_name"), QStringLiteral("Клиент для записей")}}
        << QJsonObject{{QStringLiteral("insurance_pay"), 1}, {QStringLiteral("prolongation"), 1}}
        << QJsonObject{{QStringLiteral("insurance_pay"), 1}, {QStringLiteral("prolongation"), 1}};

    // An empty repeat_reminder_at is returned as null, unlike the empty holiday of a client, which
    // stays an empty text. The "T" in reminder_at is replaced by a space.
    QTest::newRow("task")
        << QStringLiteral("planner")
        << QJsonObject{{QStringLiteral("name"), QStringLiteral("Позвонить")},
               {QStringLiteral("date"), QStringLiteral("2025-03-20 10:00")},
               {QStringLiteral("reminder_at"), QStringLiteral("2025-03-20T09:45:00")},
               {QStringLiteral("repeat_reminder_at"), QString()},
               {QStringLiteral("comment"), QString()}, {QStringLiteral("prime"), 0},
               {QStringLiteral("status"), QStringLiteral("1")},
               {QStringLiteral("client_id"), QStringLiteral("$client")}}
        << QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("prime"), 0},
               {QStringLiteral("date"), QStringLiteral("2025-03-20 10:00:00")},
               {QStringLiteral("reminder_at"), QStringLiteral("2025-03-20 09:45:00")},
               {QStringLiteral("repeat_reminder_at"), QJsonValue()},
               {QStringLiteral("client_name"), QStringLiteral("Клиент для записей")}}
        << QJsonObject{{QStringLiteral("status"), 3}} << QJsonObject{{QStringLiteral("status"), 3}};
}

// Takes one record through its whole life: create, read, find in the list, change, read again,
// delete, and confirm that it is gone. The order matters, because each step compares against the
// result of the one before.
void DemoServiceTest::crudRoundTrip()
{
    QFETCH(QString, kind);
    QFETCH(QJsonObject, body);
    QFETCH(QJsonObject, stored);
    QFETCH(QJsonObject, changes);
    QFETCH(QJsonObject, changed);

    QString token;
    QString agent;
    // A new account keeps the run apart from the shared demo data. The agent received here is
    // needed further down, where a contract has to name its creator.
    registerAccount(&token, &agent);
    QJsonObject client;
    // The client is created for all kinds, even for "clients", so that "$client" can be replaced
    // the same way in each row. Its name is the client_name the rows expect.
    createRecord(token, QStringLiteral("clients"),
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Клиент для записей")},
            {QStringLiteral("phone"), QStringLiteral("+7 912 000-00-00")}},
        &client);
    if (QTest::currentTestFailed()) return;
    const qint64 clientId = client.value(QStringLiteral("id")).toInteger();

    QJsonObject record;
    createRecord(token, kind, withClient(body, clientId), &record);
    if (QTest::currentTestFailed()) return;
    const qint64 id = record.value(QStringLiteral("id")).toInteger();
    const QJsonObject expectedStored = withClient(stored, clientId);
    // A key that is missing from the answer yields an undefined value, which is not equal to null.
    // Fields expected as null therefore really have to be present.
    for (auto it = expectedStored.constBegin(); it != expectedStored.constEnd(); ++it)
        QVERIFY2(record.value(it.key()) == it.value(), qPrintable(it.key()));
    // Every key of the request comes back.
    for (auto it = body.constBegin(); it != body.constEnd(); ++it)
        QVERIFY2(record.contains(it.key()), qPrintable(it.key()));
    // The creator is set by the service: no request body in the rows contains created_by.
    if (kind == QLatin1String("contracts"))
        QCOMPARE(record.value(QStringLiteral("created_by")).toString(), agent);

    const QString path = endpoint(recordPath(kind, id));
    const HttpResult read = call(QByteArrayLiteral("GET"), path, token);
    QCOMPARE(read.status, 200);
    // The separate read must equal the creation answer in full, so the service cannot answer a
    // POST with values that it did not store.
    QCOMPARE(read.json.value(QStringLiteral("data")).toObject(), record);
    QJsonArray all;
    fetchList(token, kind, {}, &all);
    // contains() compares whole objects, so the list has to return the record with the same fields
    // and values as the single read.
    QVERIFY(all.contains(record));

    // PATCH changes the given fields and nothing else.
    const HttpResult patched = call(QByteArrayLiteral("PATCH"), path, token, toJson(changes));
    QCOMPARE(patched.status, 200);
    // Starts from the full record and overlays only the expected changes, so any other field
    // touched by the PATCH makes the comparison fail.
    QJsonObject expected = record;
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
        expected.insert(it.key(), it.value());
    QCOMPARE(patched.json.value(QStringLiteral("data")).toObject(), expected);
    // Reads the record once more, since the PATCH answer alone would not show that the change was
    // saved.
    QCOMPARE(
        call(QByteArrayLiteral("GET"), path, token).json.value(QStringLiteral("data")).toObject(),
        expected);

    const HttpResult removed = call(QByteArrayLiteral("DELETE"), path, token);
    QCOMPARE(removed.status, 200);
    QCOMPARE(removed.json.value(QStringLiteral("data"))
                 .toObject()
                 .value(QStringLiteral("id"))
                 .toInteger(),
        id);
    // After the deletion, reading, changing and deleting again all give the same 404; a repeated
    // DELETE is not reported as a success.
    verifyError(call(QByteArrayLiteral("GET"), path, token), 404, QStringLiteral("Не найдено"));
    verifyError(call(QByteArrayLiteral("PATCH"), path, token, toJson(changes)), 404,
        QStringLiteral("Не найдено"));
    verifyError(call(QByteArrayLiteral("DELETE"), path, token), 404, QStringLiteral("Не найдено"));
    fetchList(token, kind, {}, &all);
    QVERIFY(!idsOf(all).contains(id));
}

void DemoServiceTest::patchChangesOnlyGivenFields_data()
{
    QTest::addColumn<QString>("kind");
    // The changes and the expected result are kept apart because the service converts values and
    // also updates derived fields.
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QJsonObject>("changed");

    // The list actions send one key at a time, as JSON integers.
    QTest::newRow("contract paid")
        << QStringLiteral("contracts") << QJsonObject{{QStringLiteral("insurance_pay"), 1}}
        << QJsonObject{{QStringLiteral("insurance_pay"), 1}};
    // A JSON true is accepted and comes back as 1, so the answer has the same form whichever way
    // it was sent.
    QTest::newRow("contract paid as boolean")
        << QStringLiteral("contracts") << QJsonObject{{QStringLiteral("insurance_pay"), true}}
        << QJsonObject{{QStringLiteral("insurance_pay"), 1}};
    QTest::newRow("left for another company")
        << QStringLiteral("contracts") << QJsonObject{{QStringLiteral("prolongation"), 3}}
        << QJsonObject{{QStringLiteral("prolongation"), 3}};
    // The income was worked out at creation as 12000 * 10 / 100 = 1200. As amount_percent is not
    // among the expected changes, it must stay 1200 rather than follow the new amount.
    QTest::newRow("income kept when the amount changes")
        << QStringLiteral("contracts")
        << QJsonObject{{QStringLiteral("amount"), QStringLiteral("1500,50")}}
        << QJsonObject{{QStringLiteral("amount"), 1500.5}};
    // Only the id is sent, but client_name has to follow it to the second client.
    QTest::newRow("contract of another client")
        << QStringLiteral("contracts")
        << QJsonObject{{QStringLiteral("client_id"), QStringLiteral("$client")}}
        << QJsonObject{{QStringLiteral("client_id"), QStringLiteral("$client")},
               {QStringLiteral("client_name"), QStringLiteral("Второй клиент")}};
    QTest::newRow("task done") << QStringLiteral("planner")
                               << QJsonObject{{QStringLiteral("status"), 3}}
                               << QJsonObject{{QStringLiteral("status"), 3}};
    QTest::newRow("task back in progress, as text")
        << QStringLiteral("planner") << QJsonObject{{QStringLiteral("status"), QStringLiteral("2")}}
        << QJsonObject{{QStringLiteral("status"), 2}};
    QTest::newRow("task important")
        << QStringLiteral("planner") << QJsonObject{{QStringLiteral("prime"), 1}}
        << QJsonObject{{QStringLiteral("prime"), 1}};
    // An empty text detaches the optional client: the id becomes null and the name an empty text.
    // For contracts and vehicles the client is required.
    QTest::newRow("task without client")
        << QStringLiteral("planner") << QJsonObject{{QStringLiteral("client_id"), QString()}}
        << QJsonObject{{QStringLiteral("client_id"), QJsonValue()},
               {QStringLiteral("client_name"), QString()}};
    QTest::newRow("client comment")
        << QStringLiteral("clients")
        << QJsonObject{{QStringLiteral("comment"), QStringLiteral("Новый комментарий")}}
        << QJsonObject{{QStringLiteral("comment"), QStringLiteral("Новый комментарий")}};
    // The body is an empty JSON object, which is a valid PATCH that changes nothing. A request
    // with no bytes at all is a different case, see the "empty body" row for POST.
    QTest::newRow("empty body") << QStringLiteral("vehicles") << QJsonObject() << QJsonObject();
    // The first three keys are dropped without an error, while the valid model in the same body is
    // still applied.
    QTest::newRow("unknown and read-only keys ignored")
        << QStringLiteral("vehicles")
        << QJsonObject{{QStringLiteral("id"), 999},
               {QStringLiteral("client_name"), QStringLiteral("Чужой")},
               {QStringLiteral("created"), QStringLiteral("2000-01-01 00:00:00")},
               {QStringLiteral("model"), QStringLiteral("Tucson")}}
        << QJsonObject{{QStringLiteral("model"), QStringLiteral("Tucson")}};
}

// Creates a standard record, sends one PATCH and checks that the answer and a later read both
// equal the original with nothing but the expected changes.
void DemoServiceTest::patchChangesOnlyGivenFields()
{
    QFETCH(QString, kind);
    QFETCH(QJsonObject, changes);
    QFETCH(QJsonObject, changed);

    QString token;
    registerAccount(&token);
    QJsonObject first;
    QJsonObject second;
    // The id of 0 is never used, because the client body has no client_id.
    createRecord(token, QStringLiteral("clients"), baseBody(QStringLiteral("clients"), 0), &first);
    createRecord(token, QStringLiteral("clients"),
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Второй клиент")},
            {QStringLiteral("phone"), QStringLiteral("+7 912 333-44-55")}},
        &second);
    QJsonObject record;
    // The record starts out with the first client, so a PATCH that names the second one is a real
    // change.
    createRecord(
        token, kind, baseBody(kind, first.value(QStringLiteral("id")).toInteger()), &record);
    if (QTest::currentTestFailed()) return;
    const qint64 secondId = second.value(QStringLiteral("id")).toInteger();

    const QString path = endpoint(recordPath(kind, record.value(QStringLiteral("id")).toInteger()));
    const HttpResult patched
        = call(QByteArrayLiteral("PATCH"), path, token, toJson(withClient(changes, secondId)));
    // On failure this prints the answer of the service, whose error text tells more than the
    // status code would.
    QVERIFY2(patched.status == 200, patched.body.constData());
    QJsonObject expected = record;
    const QJsonObject expectedChanges = withClient(changed, secondId);
    for (auto it = expectedChanges.constBegin(); it != expectedChanges.constEnd(); ++it)
        expected.insert(it.key(), it.value());
    QCOMPARE(patched.json.value(QStringLiteral("data")).toObject(), expected);
    QCOMPARE(
        call(QByteArrayLiteral("GET"), path, token).json.value(QStringLiteral("data")).toObject(),
        expected);
}

void DemoServiceTest::invalidBodiesWriteNothing_data()
{
    QTest::addColumn<QString>("kind");
    // The bodies are raw bytes, not JSON objects, so that rows can also send text that is no JSON
    // at all.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    const QString notAnObject = QStringLiteral("Некорректный запрос: ожидается JSON-объект");
    QTest::newRow("array") << QStringLiteral("clients") << QByteArrayLiteral("[]") << notAnObject;
    QTest::newRow("not JSON") << QStringLiteral("clients") << QByteArrayLiteral("name=Иванов")
                              << notAnObject;
    // A POST without any content is treated like malformed JSON and does not count as an object
    // with no fields.
    QTest::newRow("empty body") << QStringLiteral("planner") << QByteArray() << notAnObject;
    // Both the name and the phone are missing, but only the name is reported: the answer holds the
    // first problem found, not a list.
    QTest::newRow("nothing filled") << QStringLiteral("clients") << QByteArrayLiteral("{}")
                                    << QStringLiteral("Заполните поле «ФИО / организация»");
    // Spaces alone count as nothing entered, because the name is trimmed before the check for
    // required fields.
    QTest::newRow("blank name") << QStringLiteral("clients")
                                << QByteArray(R"({"name":"   ","phone":"+7 912 000-00-00"})")
                                << QStringLiteral("Заполните поле «ФИО / организация»");
    QTest::newRow("no phone") << QStringLiteral("clients") << QByteArray(R"({"name":"Иванов"})")
                              << QStringLiteral("Заполните поле «Телефон»");
    // A number is not turned into text. The message is the one for a wrong value rather than for a
    // missing one.
    QTest::newRow("name is a number")
        << QStringLiteral("clients") << QByteArray(R"({"name":5,"phone":"+7 912 000-00-00"})")
        << QStringLiteral("Некорректное значение поля «ФИО / организация»");
    QTest::newRow("short phone") << QStringLiteral("clients")
                                 << QByteArray(R"({"name":"Иванов","phone":"12-34"})")
                                 << QStringLiteral("Введите корректный телефон");
    QTest::newRow("e-mail without @")
        << QStringLiteral("clients")
        << QByteArray(R"({"name":"Иванов","phone":"+7 912 000-00-00","email":"ivanov.example.ru"})")
        << QStringLiteral("Введите корректный email");
    // The form "31.02.1990" is accepted in general, so this row checks the calendar and not just
    // the pattern.
    QTest::newRow("impossible birthday")
        << QStringLiteral("clients")
        << QByteArray(R"({"name":"Иванов","phone":"+7 912 000-00-00","birthday":"31.02.1990"})")
        << QStringLiteral("Некорректная дата в поле «Дата рождения»");
    QTest::newRow("unknown client type")
        << QStringLiteral("clients")
        << QByteArray(R"({"name":"Иванов","phone":"+7 912 000-00-00","type":9})")
        << QStringLiteral("Некорректное значение поля «Тип клиента»");
    // 2^32 + 1: its low 32 bits are type 1.
    QTest::newRow("client type past int")
        << QStringLiteral("clients")
        << QByteArray(R"({"name":"Иванов","phone":"+7 912 000-00-00","type":4294967297})")
        << QStringLiteral("Некорректное значение поля «Тип клиента»");
    QTest::newRow("vehicle without client")
        << QStringLiteral("vehicles") << QByteArray(R"({"mark":"Kia"})")
        << QStringLiteral("Заполните поле «Клиент»");
    QTest::newRow("vehicle of an unknown client")
        << QStringLiteral("vehicles") << QByteArray(R"({"mark":"Kia","client_id":987654})")
        << QStringLiteral("Клиент не найден");
    // The "$client" marker, including its quotes, is replaced by a real id before sending.
    // Otherwise the client could be reported instead of the year.
    QTest::newRow("year in words")
        << QStringLiteral("vehicles")
        << QByteArray(R"({"mark":"Kia","client_id":"$client","year":"две тысячи"})")
        << QStringLiteral("Некорректное значение поля «Год»");
    // The fraction is refused rather than cut off to 2019.
    QTest::newRow("fractional year")
        << QStringLiteral("vehicles")
        << QByteArray(R"({"mark":"Kia","client_id":"$client","year":2019.5})")
        << QStringLiteral("Некорректное значение поля «Год»");
    // A valid contract with one value replaced.
    const auto contract = [](const char *key, const QJsonValue &value) {
        QJsonObject body = baseBody(QStringLiteral("contracts"), 0);
        // The rows are built before the test creates its client, so the id is unknown here and the
        // marker takes its place. The value under test is inserted afterwards, so for "client_id"
        // it overwrites the marker.
        body.insert(QStringLiteral("client_id"), QStringLiteral("$client"));
        body.insert(QLatin1String(key), value);
        return toJson(body);
    };
    // The date without a time is itself readable; it fails only because the standard contract
    // begins on 2025-03-01.
    QTest::newRow("end before begin")
        << QStringLiteral("contracts") << contract("end", QStringLiteral("2025-02-01"))
        << QStringLiteral("Дата окончания договора не может быть раньше даты начала");
    QTest::newRow("impossible begin")
        << QStringLiteral("contracts") << contract("begin", QStringLiteral("2025-13-40"))
        << QStringLiteral("Некорректная дата в поле «Начало договора»");
    // A space between thousands is not accepted, although a decimal comma is, as the "7,5" in
    // crudRoundTrip_data() shows.
    QTest::newRow("amount with a space")
        << QStringLiteral("contracts") << contract("amount", QStringLiteral("12 000"))
        << QStringLiteral("Некорректное значение поля «Сумма платежа»");
    QTest::newRow("negative amount")
        << QStringLiteral("contracts") << contract("amount", -100)
        << QStringLiteral("Некорректное значение поля «Сумма платежа»");
    // An empty text in a required field gives the message for a missing value, not the one for a
    // wrong value.
    QTest::newRow("no insurance kind")
        << QStringLiteral("contracts") << contract("insurance", QStringLiteral(""))
        << QStringLiteral("Заполните поле «Вид страхования»");
    QTest::newRow("unknown insurer")
        << QStringLiteral("contracts") << contract("company", QStringLiteral("77"))
        << QStringLiteral("Некорректное значение поля «Страховая компания»");
    QTest::newRow("commission over 100%")
        << QStringLiteral("contracts") << contract("percent", 150)
        << QStringLiteral("Некорректное значение поля «Комиссия»");
    // The marks are not a continuous range: 1 and 3 are accepted in other tests, while the 2
    // between them is refused.
    QTest::newRow("unknown renewal mark")
        << QStringLiteral("contracts") << contract("prolongation", 2)
        << QStringLiteral("Некорректное значение поля «Пролонгация»");
    // 2^32 + 1 as text: its low 32 bits are the renewal mark 1.
    QTest::newRow("renewal mark past int")
        << QStringLiteral("contracts") << contract("prolongation", QStringLiteral("4294967297"))
        << QStringLiteral("Некорректное значение поля «Пролонгация»");
    // The field takes 0, 1 and JSON booleans, but no words that mean the same.
    QTest::newRow("paid as a word")
        << QStringLiteral("contracts") << contract("insurance_pay", QStringLiteral("да"))
        << QStringLiteral("Некорректное значение поля «Оплата от страховой получена»");
    QTest::newRow("client as a list")
        << QStringLiteral("contracts") << contract("client_id", QJsonArray{1})
        << QStringLiteral("Некорректное значение поля «Клиент»");
    QTest::newRow("task without date")
        << QStringLiteral("planner") << QByteArray(R"({"name":"Позвонить"})")
        << QStringLiteral("Заполните поле «Дата и время»");
    QTest::newRow("task date in words")
        << QStringLiteral("planner") << QByteArray(R"({"name":"Позвонить","date":"завтра"})")
        << QStringLiteral("Некорректная дата в поле «Дата и время»");
    QTest::newRow("unknown status")
        << QStringLiteral("planner")
        << QByteArray(R"({"name":"Позвонить","date":"2025-03-20 10:00","status":6})")
        << QStringLiteral("Некорректное значение поля «Статус»");
    // Leaving the status out is allowed, as the standard task body does, but sending it empty is
    // an error.
    QTest::newRow("empty status") << QStringLiteral(
        "planner") << QByteArray(R"({"name":"Позвонить","date":"2025-03-20 10:00","status":""})")
                                  << QStringLiteral("Заполните поле «Статус»");
    // Booleans are accepted for insurance_pay but not here; the importance has to be a number.
    QTest::newRow("importance as boolean")
        << QStringLiteral("planner")
        << QByteArray(R"({"name":"Позвонить","date":"2025-03-20 10:00","prime":true})")
        << QStringLiteral("Некорректное значение поля «Важность»");
    QTest::newRow("name as a list")
        << QStringLiteral("planner")
        << QByteArray(R"({"name":["Позвонить"],"date":"2025-03-20 10:00"})")
        << QStringLiteral("Некорректное значение поля «Название»");
}

// Posts one invalid body from a new account and checks the error text, then compares the list
// before and after to make sure that nothing was stored.
void DemoServiceTest::invalidBodiesWriteNothing()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    QString token;
    registerAccount(&token);
    QJsonObject client;
    // The client is needed as a valid owner, so that a vehicle or contract fails for the reason
    // its row names and not for lack of a client.
    createRecord(token, QStringLiteral("clients"), baseBody(QStringLiteral("clients"), 0), &client);
    if (QTest::currentTestFailed()) return;
    // The quotes are part of the text searched for, so "client_id":"$client" becomes a plain
    // number such as "client_id":17. Bodies without the marker are left as they are.
    body.replace(QByteArrayLiteral("\"$client\""),
        QByteArray::number(client.value(QStringLiteral("id")).toInteger()));
    QJsonArray before;
    fetchList(token, kind, {}, &before);

    verifyError(call(QByteArrayLiteral("POST"), endpoint(kind), token, body), 422, message);

    QJsonArray after;
    fetchList(token, kind, {}, &after);
    // Compares complete records rather than just their number, so a change to an existing record
    // would be noticed too.
    QVERIFY(after == before);
}

void DemoServiceTest::failedPatchChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QString>("message");

    // Each body has a valid change next to a wrong one; neither is kept.
    QTest::newRow("end moved before begin")
        << QStringLiteral("contracts") << QByteArray(R"({"amount":5000,"end":"2025-01-01"})")
        << QStringLiteral("Дата окончания договора не может быть раньше даты начала");
    // The comment on its own would be accepted. If fields were written one after another, it would
    // be saved before the insurance kind is refused.
    QTest::newRow("unknown insurance kind")
        << QStringLiteral("contracts") << QByteArray(R"({"comment":"изменено","insurance":99})")
        << QStringLiteral("Некорректное значение поля «Вид страхования»");
    QTest::newRow("client of nobody")
        << QStringLiteral("contracts") << QByteArray(R"({"numb":"ААА 1","client_id":987654})")
        << QStringLiteral("Клиент не найден");
    // A required field may be left out of a PATCH, but when it is sent empty it counts as missing.
    QTest::newRow("date cleared") << QStringLiteral("planner")
                                  << QByteArray(R"({"name":"Новое имя","date":""})")
                                  << QStringLiteral("Заполните поле «Дата и время»");
    // A JSON null clears a field just as an empty text does, and so is refused for a required one.
    QTest::newRow("phone cleared")
        << QStringLiteral("clients") << QByteArray(R"({"comment":"изменено","phone":null})")
        << QStringLiteral("Заполните поле «Телефон»");
    QTest::newRow("mark cleared") << QStringLiteral("vehicles")
                                  << QByteArray(R"({"model":"Solaris","mark":""})")
                                  << QStringLiteral("Заполните поле «Марка»");
    // The exception among the rows: this body has no valid part and checks that a PATCH, like a
    // POST, demands an object.
    QTest::newRow("not an object") << QStringLiteral("planner") << QByteArrayLiteral("[1]")
                                   << QStringLiteral("Некорректный запрос: ожидается JSON-объект");
}

// Sends a PATCH that must be refused and checks that the stored record is the same as before it,
// including the field whose new value was valid.
void DemoServiceTest::failedPatchChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, changes);
    QFETCH(QString, message);

    QString token;
    registerAccount(&token);
    QJsonObject client;
    createRecord(token, QStringLiteral("clients"), baseBody(QStringLiteral("clients"), 0), &client);
    // For the kind "clients" the client itself is the record to change; for the others it is only
    // the owner, and the record is replaced below.
    QJsonObject record = client;
    if (kind != QLatin1String("clients"))
        createRecord(
            token, kind, baseBody(kind, client.value(QStringLiteral("id")).toInteger()), &record);
    if (QTest::currentTestFailed()) return;

    const QString path = endpoint(recordPath(kind, record.value(QStringLiteral("id")).toInteger()));
    verifyError(call(QByteArrayLiteral("PATCH"), path, token, changes), 422, message);
    // Compares all fields: in the first row, for instance, the amount has to be 12000 still and
    // not 5000.
    QCOMPARE(
        call(QByteArrayLiteral("GET"), path, token).json.value(QStringLiteral("data")).toObject(),
        record);
}

// Gives one client a vehicle, a contract and a task and another client a vehicle, deletes the
// first client, and checks what became of each of the four records.
void DemoServiceTest::deletingClientRemovesItsRecords()
{
    QString token;
    registerAccount(&token);
    QJsonObject client, other, vehicle, contract, task, otherVehicle;
    createRecord(token, QStringLiteral("clients"), baseBody(QStringLiteral("clients"), 0), &client);
    createRecord(token, QStringLiteral("clients"),
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Остаётся")},
            {QStringLiteral("phone"), QStringLiteral("+7 912 444-55-66")}},
        &other);
    if (QTest::currentTestFailed()) return;
    const qint64 clientId = client.value(QStringLiteral("id")).toInteger();
    createRecord(token, QStringLiteral("vehicles"), baseBody(QStringLiteral("vehicles"), clientId),
        &vehicle);
    createRecord(token, QStringLiteral("contracts"),
        baseBody(QStringLiteral("contracts"), clientId), &contract);
    createRecord(
        token, QStringLiteral("planner"), baseBody(QStringLiteral("planner"), clientId), &task);
    // This vehicle serves as the control: it shows that the deletion goes by client and does not
    // clear the vehicles of the whole account.
    createRecord(token, QStringLiteral("vehicles"),
        baseBody(QStringLiteral("vehicles"), other.value(QStringLiteral("id")).toInteger()),
        &otherVehicle);
    if (QTest::currentTestFailed()) return;

    QCOMPARE(call(QByteArrayLiteral("DELETE"),
                 endpoint(recordPath(QStringLiteral("clients"), clientId)), token)
                 .status,
        200);

    // The client's vehicles and contracts go with it; its tasks stay, without
    // a client; other clients' records are untouched.
    const auto status = [&](const QString &kind, const QJsonObject &record) {
        // Reads a record by its id and reduces the answer to the status, since for most of the
        // checks below it only matters whether the record still exists.
        return call(QByteArrayLiteral("GET"),
            endpoint(recordPath(kind, record.value(QStringLiteral("id")).toInteger())), token)
            .status;
    };
    QCOMPARE(status(QStringLiteral("vehicles"), vehicle), 404);
    QCOMPARE(status(QStringLiteral("contracts"), contract), 404);
    QCOMPARE(status(QStringLiteral("vehicles"), otherVehicle), 200);
    // The task needs the complete answer, not just the status, because the content that remains is
    // checked as well.
    const HttpResult orphan = call(QByteArrayLiteral("GET"),
        endpoint(
            recordPath(QStringLiteral("planner"), task.value(QStringLiteral("id")).toInteger())),
        token);
    QCOMPARE(orphan.status, 200);
    const QJsonObject orphanTask = orphan.json.value(QStringLiteral("data")).toObject();
    // isNull() is false for a missing key, so the task must still have its client_id field, now
    // set to null.
    QVERIFY(orphanTask.value(QStringLiteral("client_id")).isNull());
    QCOMPARE(orphanTask.value(QStringLiteral("client_name")).toString(), QString());
    QCOMPARE(orphanTask.value(QStringLiteral("name")), task.value(QStringLiteral("name")));
}

// Creates records in one account and tries to reach them from two others, by id, through the
// pop-up routes, as the target of a reference, and by way of lists, search and the overview of the
// day.
void DemoServiceTest::accountsAreIsolated()
{
    QString owner;
    QString stranger;
    registerAccount(&owner);
    registerAccount(&stranger);
    QJsonObject client, contract, task;
    createRecord(owner, QStringLiteral("clients"),
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Тайный Клиент Уникальнов")},
            {QStringLiteral("phone"), QStringLiteral("+7 912 000-77-77")}},
        &client);
    if (QTest::currentTestFailed()) return;
    const qint64 clientId = client.value(QStringLiteral("id")).toInteger();
    createRecord(owner, QStringLiteral("contracts"),
        baseBody(QStringLiteral("contracts"), clientId), &contract);
    // The task has no client but carries the rare surname in its own name, so the searches below
    // have something to find in it.
    createRecord(owner, QStringLiteral("planner"),
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Уникальнов: звонок")},
            {QStringLiteral("date"), QStringLiteral("2025-03-14 11:00")}},
        &task);
    if (QTest::currentTestFailed()) return;

    // Another account's records answer exactly like missing ones.
    const QList<QPair<QString, QJsonObject>> records = {{QStringLiteral("clients"), client},
        {QStringLiteral("contracts"), contract}, {QStringLiteral("planner"), task}};
    for (const auto &entry : records) {
        const QString path = endpoint(
            recordPath(entry.first, entry.second.value(QStringLiteral("id")).toInteger()));
        // Tries both a new, empty account and the filled demo account, as the refusal must not
        // depend on what the caller owns.
        for (const QString &token : {stranger, m_demoToken}) {
            verifyError(
                call(QByteArrayLiteral("GET"), path, token), 404, QStringLiteral("Не найдено"));
            // The body is a valid change, so the refusal comes from the ownership and not from the
            // content.
            verifyError(call(QByteArrayLiteral("PATCH"), path, token,
                            QByteArrayLiteral("{\"comment\":\"взлом\"}")),
                404, QStringLiteral("Не найдено"));
            verifyError(
                call(QByteArrayLiteral("DELETE"), path, token), 404, QStringLiteral("Не найдено"));
        }
        // Untouched for its owner.
        QCOMPARE(call(QByteArrayLiteral("GET"), path, owner)
                     .json.value(QStringLiteral("data"))
                     .toObject(),
            entry.second);
    }
    const QString taskId = QString::number(task.value(QStringLiteral("id")).toInteger());
    // The pop-up routes address a task by its id as well and are separate requests, so ownership
    // has to be checked there too.
    verifyError(call(QByteArrayLiteral("POST"),
                    endpoint(QStringLiteral("planner/") + taskId + QStringLiteral("/hide-popup")),
                    stranger, QByteArrayLiteral("{}")),
        404, QStringLiteral("Не найдено"));
    verifyError(
        call(QByteArrayLiteral("DELETE"),
            endpoint(QStringLiteral("planner/") + taskId + QStringLiteral("/popup")), stranger),
        404, QStringLiteral("Не найдено"));

    // Nor may a record point at another account's client.
    verifyError(call(QByteArrayLiteral("POST"), endpoint(QStringLiteral("vehicles")), stranger,
                    toJson(baseBody(QStringLiteral("vehicles"), clientId))),
        422, QStringLiteral("Клиент не найден"));

    // Lists, search and overviews of others never show the records.
    for (const QString &kind :
        {QStringLiteral("clients"), QStringLiteral("contracts"), QStringLiteral("planner")}) {
        // The second account has created nothing, and its attempt to add a vehicle was refused, so
        // any entry here would come from someone else.
        QJsonArray strangers;
        fetchList(stranger, kind, {}, &strangers);
        QVERIFY(strangers.isEmpty());
        QJsonArray found;
        // The demo account has many records of its own, so a full list would prove little.
        // Searching for the rare surname singles out the records that must not appear.
        fetchList(m_demoToken, kind, {{QStringLiteral("q"), QStringLiteral("уникальнов")}}, &found);
        QVERIFY(found.isEmpty());
    }
    QJsonObject filtered;
    // Filtering by the id of a foreign client gives an ordinary empty page and so does not reveal
    // that the client exists.
    fetchPage(stranger, QStringLiteral("contracts"),
        {{kPaged, kOne}, {QStringLiteral("client_id"), QString::number(clientId)}}, &filtered);
    QCOMPARE(filtered.value(QStringLiteral("total")).toInteger(), 0);
    const HttpResult search = call(QByteArrayLiteral("GET"),
        endpoint(QStringLiteral("search"), {{QStringLiteral("q"), QStringLiteral("Уникальнов")}}),
        stranger);
    QCOMPARE(search.status, 200);
    QVERIFY(search.json.value(QStringLiteral("data")).toArray().isEmpty());
    // The same search by the owner finds all three records, the contract through the name of its
    // client. This proves that the query works and that the empty results above come from the
    // separation of accounts.
    const HttpResult mine = call(QByteArrayLiteral("GET"),
        endpoint(QStringLiteral("search"), {{QStringLiteral("q"), QStringLiteral("Уникальнов")}}),
        owner);
    QCOMPARE(mine.json.value(QStringLiteral("data")).toArray().size(), 3); // client, contract, task
    const HttpResult today
        = call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("today")), stranger);
    QCOMPARE(today.json.value(QStringLiteral("data"))
                 .toObject()
                 .value(QStringLiteral("summary"))
                 .toObject()
                 .value(QStringLiteral("clients"))
                 .toInteger(),
        0);
}

// Builds two rows for each of the 17 requests, one without a token and one with an unknown token,
// 34 in all. A new endpoint that needs a login should be added to this list.
void DemoServiceTest::endpointsRequireToken_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("authorization");

    // The ids and parameters need not point at anything real, because the token has to be checked
    // before the record is looked up.
    const QList<QPair<QByteArray, QString>> endpoints = {
        {QByteArrayLiteral("GET"), QStringLiteral("clients")},
        {QByteArrayLiteral("POST"), QStringLiteral("clients")},
        {QByteArrayLiteral("GET"), QStringLiteral("vehicles/1")},
        {QByteArrayLiteral("PATCH"), QStringLiteral("contracts/1")},
        {QByteArrayLiteral("DELETE"), QStringLiteral("planner/1")},
        {QByteArrayLiteral("GET"), QStringLiteral("dictionaries")},
        {QByteArrayLiteral("GET"), QStringLiteral("today")},
        {QByteArrayLiteral("GET"), QStringLiteral("statistics?period=month")},
        {QByteArrayLiteral("GET"), QStringLiteral("search?q=%D0%B8%D0%B2")},
        {QByteArrayLiteral("GET"), QStringLiteral("communications")},
        {QByteArrayLiteral("GET"), QStringLiteral("planner/popups")},
        {QByteArrayLiteral("POST"), QStringLiteral("planner/1/hide-popup")},
        {QByteArrayLiteral("DELETE"), QStringLiteral("planner/1/popup")},
        {QByteArrayLiteral("GET"), QStringLiteral("planner/reminders")},
        {QByteArrayLiteral("GET"), QStringLiteral("contracts/renewal-reminders")},
        {QByteArrayLiteral("GET"), QStringLiteral("notification-preferences")},
        {QByteArrayLiteral("PATCH"), QStringLiteral("notification-preferences")},
    };
    for (const auto &entry : endpoints) {
        // The path is passed as an argument and not as part of the format, so the percent signs in
        // the encoded search query are not read as placeholders. The empty last column stands for
        // no token.
        QTest::addRow("%s %s, no token", entry.first.constData(), qPrintable(entry.second))
            << entry.first << api(QStringLiteral("/v1/") + entry.second) << QByteArray();
        // The header is well formed, with 64 characters after "Bearer ", so it is the lookup of
        // the token that has to fail here.
        QTest::addRow("%s %s, unknown token", entry.first.constData(), qPrintable(entry.second))
            << entry.first << api(QStringLiteral("/v1/") + entry.second)
            << QByteArray("Bearer " + QByteArray(64, 'f'));
    }
}

void DemoServiceTest::endpointsRequireToken()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, authorization);

    // Uses send() instead of call() because the authorization value has to be passed exactly as
    // the row gives it, including the empty one.
    const HttpResult result
        = send(m_service.port(), verb, path, QByteArrayLiteral("{\"name\":\"x\"}"), authorization);
    verifyError(result, 401, QStringLiteral("Требуется авторизация"));
    // Besides the error, the answer must not carry any data alongside it.
    QVERIFY(!result.json.contains(QStringLiteral("data")));
}

void DemoServiceTest::recordPathsNeedPositiveIds_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");

    QTest::newRow("word") << QByteArrayLiteral("GET") << QStringLiteral("clients/abc");
    QTest::newRow("zero") << QByteArrayLiteral("GET") << QStringLiteral("clients/0");
    QTest::newRow("negative") << QByteArrayLiteral("DELETE") << QStringLiteral("contracts/-5");
    // The text could be read as the number 5, yet an id in a path has to consist of digits only.
    QTest::newRow("with plus") << QByteArrayLiteral("GET") << QStringLiteral("vehicles/+5");
    QTest::newRow("fraction") << QByteArrayLiteral("PATCH") << QStringLiteral("planner/1.5");
    // A well-formed id without a record gives the same answer as a malformed one, so a caller
    // cannot tell the two apart.
    QTest::newRow("no such record")
        << QByteArrayLiteral("GET") << QStringLiteral("contracts/99999999");
    QTest::newRow("pop-up of a word")
        << QByteArrayLiteral("POST") << QStringLiteral("planner/abc/hide-popup");
    QTest::newRow("pop-up of no task")
        << QByteArrayLiteral("DELETE") << QStringLiteral("planner/99999999/popup");
}

// Sends the request with a valid token, so that the path is the only thing wrong with it. A bad id
// in a path is a 404, whereas a bad client_id in the query is a 422.
void DemoServiceTest::recordPathsNeedPositiveIds()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);

    // The empty object goes with all verbs, so that PATCH and POST are not refused for a missing
    // body before the id is looked at.
    verifyError(
        call(verb, api(QStringLiteral("/v1/") + path), m_demoToken, QByteArrayLiteral("{}")), 404,
        QStringLiteral("Не найдено"));
}
