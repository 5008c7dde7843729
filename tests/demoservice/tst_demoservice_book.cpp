// The demo account's book and the helpers shared by the record tests.

#include "tst_demoservice.h"

#include <QDate>
#include <QSet>

// Sends authenticated requests to the running demo service and builds on them the helpers that
// create accounts, records and two small hand-made books. The tests at the end then check the
// generated demo book for size, internal consistency, reproducibility and the large variant.
// Requests made by the helpers with a token are sent through call(), with endpoint() building the
// address, and port 0 stands for the main service. Lists of the demo account are kept in
// m_demoLists and shared between tests, while the search and planner books must be created before
// searchName() or m_plannerTasks can give useful ids.
HttpResult DemoServiceTest::call(const QByteArray &verb, const QString &path, const QString &token,
    const QByteArray &body, quint16 port)
{
    return send(port ? port : m_service.port(), verb, path, body,
        QByteArrayLiteral("Bearer ") + token.toLatin1());
}

// Only the query is encoded; |path| goes in as it is, so a caller can append an id such as
// "clients/17". Item order is kept, and a repeated name is sent twice.
QString DemoServiceTest::endpoint(const QString &path, const QueryItems &query)
{
    // application/x-www-form-urlencoded, as the desktop client sends it.
    const auto encode = [](const QString &text) {
        // Spaces are left out of the percent-encoding and turned into "+" afterwards. The order
        // matters: a real plus sign has already become %2B by then and can't be confused with a
        // space. For example "a+b c" becomes "a%2Bb+c", and "100%" becomes "100%25".
        return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral(" ")))
            .replace(QLatin1Char(' '), QLatin1Char('+'));
    };
    QString result = api(QStringLiteral("/v1/") + path);
    for (const auto &item : query) {
        // The first item gets "?" and later ones "&". The test looks at the text built so far,
        // which also works when |path| already carries a query. It can't be misled by a value,
        // because a "?" inside one is encoded as %3F.
        result += (result.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
            + encode(item.first) + QLatin1Char('=') + encode(item.second);
    }
    return result;
}

// Each call uses the next value of m_formCounter for both the password and the e-mail address, so
// accounts made here don't collide with each other in the shared database. |name| is optional and
// gets the name the service reports back, not the one in the form.
void DemoServiceTest::registerAccount(QString *token, QString *name)
{
    const QString password = QStringLiteral("Пароль-книги-%1").arg(++m_formCounter);
    // Stored before the request, so the password is on the list even if a check below ends the
    // function early.
    m_passwords << password;
    const HttpResult registered = post(api(QStringLiteral("/v1/auth/register")),
        registrationForm(QStringLiteral("book-%1@example.ru").arg(m_formCounter), password));
    // This has to come before the status check, since a failing QCOMPARE returns at once and the
    // token would go unrecorded.
    rememberToken(registered);
    QCOMPARE(registered.status, 200);
    *token = registered.json.value(QStringLiteral("token")).toString();
    // A missing "token" key reads as an empty string, so this also catches an answer with status
    // 200 but no token.
    QVERIFY(!token->isEmpty());
    if (name)
        *name = registered.json.value(QStringLiteral("user"))
                    .toObject()
                    .value(QStringLiteral("name"))
                    .toString();
}

// |record| receives the object as the service returned it, including its new id. It is written
// only after the status and content type have passed, so on those failures the caller's object is
// unchanged.
void DemoServiceTest::createRecord(
    const QString &token, const QString &kind, const QJsonObject &body, QJsonObject *record)
{
    const HttpResult created = call(QByteArrayLiteral("POST"), endpoint(kind), token, toJson(body));
    // QVERIFY2 instead of QCOMPARE, so that a failure prints the service's answer and not just two
    // status numbers.
    QVERIFY2(created.status == 201, created.body.constData());
    QCOMPARE(created.contentType, kJsonContentType);
    *record = created.json.value(QStringLiteral("data")).toObject();
    // toInteger() gives 0 for a missing or non-numeric id, so this one check covers those cases as
    // well as negative ids.
    QVERIFY(record->value(QStringLiteral("id")).toInteger() > 0);
}

// |query| must not ask for paging: the answer is expected to hold a plain array under "data",
// whereas a paged answer holds an object there. |items| stays untouched when a check fails.
void DemoServiceTest::fetchList(const QString &token, const QString &kind, const QueryItems &query,
    QJsonArray *items, quint16 port)
{
    const HttpResult result
        = call(QByteArrayLiteral("GET"), endpoint(kind, query), token, QByteArray(), port);
    QVERIFY2(result.status == 200, result.body.constData());
    // Without this check a wrong answer would pass as an empty list, because toArray() returns an
    // empty array for anything that isn't one.
    QVERIFY2(result.json.value(QStringLiteral("data")).isArray(), result.body.constData());
    *items = result.json.value(QStringLiteral("data")).toArray();
}

// Doesn't add "paged" itself; the caller has to put paged=1 into |query|. Always asks the main
// service, as there is no port parameter.
void DemoServiceTest::fetchPage(
    const QString &token, const QString &kind, const QueryItems &query, QJsonObject *page)
{
    const HttpResult result = call(QByteArrayLiteral("GET"), endpoint(kind, query), token);
    QVERIFY2(result.status == 200, result.body.constData());
    *page = result.json.value(QStringLiteral("data")).toObject();
    // The types are checked here so that callers can read the fields directly. Otherwise a missing
    // "total" would read as 0 and a missing "has_more" as false, both of which are plausible
    // results.
    QVERIFY2(page->value(QStringLiteral("items")).isArray(), result.body.constData());
    QVERIFY(page->value(QStringLiteral("total")).isDouble());
    QVERIFY(page->value(QStringLiteral("has_more")).isBool());
}

// Fetches a kind on first use and answers from m_demoLists afterwards. A test that changed the
// demo account's records would leave later tests comparing against a stale copy.
void DemoServiceTest::demoList(const QString &kind, QJsonArray *items)
{
    if (!m_demoLists.contains(kind)) {
        QJsonArray fetched;
        fetchList(m_demoToken, kind, {}, &fetched);
        // A failed check inside fetchList() leaves only that function, so the failure has to be
        // tested here. Returning before the insert keeps an empty list out of the cache, and the
        // next test tries the fetch again.
        if (QTest::currentTestFailed()) return;
        m_demoLists.insert(kind, fetched);
    }
    *items = m_demoLists.value(kind);
}

// Clients A and D own a vehicle and a contract, A also has a task, B and C own nothing, and one
// task has no client. The texts deliberately differ in alphabet, letter case, ё against е, and
// punctuation, so changing a word here can change which records a search finds.
void DemoServiceTest::createSearchBook()
{
    registerAccount(&m_searchToken);
    if (QTest::currentTestFailed()) return;

    struct Entry {
        QString name;
        QString kind;
        QJsonObject body;
        QString clientRef; // symbolic name of the client, if any
    };
    // Clients must stay ahead of the records that refer to them: clientRef is looked up in
    // m_searchIds, which the loop below fills in list order. A reference to a later entry would be
    // sent as client_id 0.
    const QList<Entry> entries = {
        {QStringLiteral("client:A"), QStringLiteral("clients"),
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Ёлкина Жанна Петровна")},
                {QStringLiteral("phone"), QStringLiteral("+7 900 000-00-01")},
                {QStringLiteral("email"), QStringLiteral("zhanna@example.com")},
                {QStringLiteral("address"), QStringLiteral("г. Пермь, ул. Ленина, д. 1")}},
            QString()},
        {QStringLiteral("client:B"), QStringLiteral("clients"),
            QJsonObject{{QStringLiteral("name"), QStringLiteral("ЕЛКИН Фёдор")},
                {QStringLiteral("phone"), QStringLiteral("+7 900 100-20-30")}},
            QString()},
        {QStringLiteral("client:C"), QStringLiteral("clients"),
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Smith John")},
                {QStringLiteral("phone"), QStringLiteral("+7 901 555-44-33")},
                {QStringLiteral("email"), QStringLiteral("john.smith@example.com")}},
            QString()},
        {QStringLiteral("client:D"), QStringLiteral("clients"),
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Смирнов Олег")},
                {QStringLiteral("phone"), QStringLiteral("+7 902 777-66-55")},
                {QStringLiteral("comment"), QStringLiteral("Скидка 100% на первый взнос")}},
            QString()},
        {QStringLiteral("vehicle:A"), QStringLiteral("vehicles"),
            QJsonObject{{QStringLiteral("mark"), QStringLiteral("Kia")},
                {QStringLiteral("model"), QStringLiteral("Rio")},
                {QStringLiteral("comment"), QStringLiteral("Госномер А123ВС196")}},
            QStringLiteral("client:A")},
        {QStringLiteral("vehicle:D"), QStringLiteral("vehicles"),
            QJsonObject{{QStringLiteral("mark"), QStringLiteral("Lada")},
                {QStringLiteral("model"), QStringLiteral("Vesta")}},
            QStringLiteral("client:D")},
        {QStringLiteral("contract:A"), QStringLiteral("contracts"),
            QJsonObject{{QStringLiteral("contract"), 1}, {QStringLiteral("insurance"), 2},
                {QStringLiteral("numb"), QStringLiteral("КСК-25-000001")},
                {QStringLiteral("begin"), QStringLiteral("2025-03-01")},
                {QStringLiteral("end"), QStringLiteral("2026-02-28")},
                {QStringLiteral("amount"), 60000},
                {QStringLiteral("date"), QStringLiteral("2025-03-01 10:00")},
                {QStringLiteral("car"), QStringLiteral("Kia Rio")},
                {QStringLiteral("num_auto"), QStringLiteral("А123ВС196")}},
            QStringLiteral("client:A")},
        {QStringLiteral("contract:D"), QStringLiteral("contracts"),
            QJsonObject{{QStringLiteral("contract"), 2}, {QStringLiteral("insurance"), 1},
                {QStringLiteral("numb"), QStringLiteral("ТТТ 5555000011")},
                {QStringLiteral("begin"), QStringLiteral("2025-02-01")},
                {QStringLiteral("end"), QStringLiteral("2026-01-31")},
                {QStringLiteral("amount"), 9000},
                {QStringLiteral("date"), QStringLiteral("2025-02-01 11:00")}},
            QStringLiteral("client:D")},
        {QStringLiteral("task:A"), QStringLiteral("planner"),
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Позвонить по пролонгации")},
                {QStringLiteral("date"), QStringLiteral("2025-03-20 10:00")}},
            QStringLiteral("client:A")},
        {QStringLiteral("task:office"), QStringLiteral("planner"),
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Сверка комиссии со страховой")},
                {QStringLiteral("date"), QStringLiteral("2025-03-21 10:00")}},
            QString()},
    };
    for (const Entry &entry : entries) {
        QJsonObject body = entry.body;
        // Entries without a client send no client_id key at all, rather than a zero or a null.
        if (!entry.clientRef.isEmpty())
            body.insert(QStringLiteral("client_id"), m_searchIds.value(entry.clientRef));
        QJsonObject record;
        createRecord(m_searchToken, entry.kind, body, &record);
        if (QTest::currentTestFailed()) return;
        m_searchIds.insert(entry.name, record.value(QStringLiteral("id")).toInteger());
    }
}

// Turns ids from an answer back into names, so that expected results can be written as "client:A"
// whatever ids the service gave out.
QString DemoServiceTest::searchName(const QString &kind, qint64 id) const
{
    static const QHash<QString, QString> prefixes = {
        {QStringLiteral("clients"), QStringLiteral("client:")},
        {QStringLiteral("vehicles"), QStringLiteral("vehicle:")},
        {QStringLiteral("contracts"), QStringLiteral("contract:")},
        {QStringLiteral("planner"), QStringLiteral("task:")},
    };
    const QString prefix = prefixes.value(kind);
    for (auto it = m_searchIds.constBegin(); it != m_searchIds.constEnd(); ++it) {
        // The id alone isn't enough, because records of different kinds may share a number. If
        // client:A and vehicle:A both had id 1, the prefix picks the right one. An unknown kind
        // has an empty prefix, which matches every key, so the id alone would decide.
        if (it.value() == id && it.key().startsWith(prefix)) return it.key();
    }
    // A record outside the search book gets a label such as "clients#17", which keeps a failed
    // comparison readable.
    return kind + QLatin1Char('#') + QString::number(id);
}

void DemoServiceTest::createPlannerBook()
{
    registerAccount(&m_plannerToken);
    if (QTest::currentTestFailed()) return;

    // "Now" is 2025-03-14 12:00. Names start with letters in alphabetical
    // order, so that sorting by title has an obvious answer.
    m_plannerTasks = {
        {QStringLiteral("A"), QStringLiteral("Акт сверки"), QStringLiteral("2025-03-13 10:00:00"),
            1, 0},
        {QStringLiteral("B"), QStringLiteral("Бланки полисов"),
            QStringLiteral("2025-03-10 09:00:00"), 5, 1},
        {QStringLiteral("C"), QStringLiteral("Встреча в офисе"),
            QStringLiteral("2025-03-12 09:00:00"), 3, 0},
        {QStringLiteral("D"), QStringLiteral("Горящий расчёт"),
            QStringLiteral("2025-03-14 09:00:00"), 2, 1},
        {QStringLiteral("E"), QStringLiteral("Договор Ёлкиной"),
            QStringLiteral("2025-03-14 15:00:00"), 1, 0},
        {QStringLiteral("F"), QStringLiteral("Ежемесячный отчёт"),
            QStringLiteral("2025-03-14 18:00:00"), 4, 0},
        {QStringLiteral("G"), QStringLiteral("Звонок клиенту"),
            QStringLiteral("2025-03-15 10:00:00"), 2, 1},
        {QStringLiteral("H"), QStringLiteral("Извещение о ДТП"),
            QStringLiteral("2025-03-19 10:00:00"), 1, 0},
        {QStringLiteral("I"), QStringLiteral("КАСКО для Смирнова"),
            QStringLiteral("2025-04-03 10:00:00"), 1, 1},
        {QStringLiteral("J"), QStringLiteral("Лизинг: документы"),
            QStringLiteral("2025-04-23 10:00:00"), 3, 0},
    };
    // Iterates by reference because the id from the service is written back into m_plannerTasks;
    // with a copy every id would stay 0. Status is sent as a string and prime as a number.
    for (PlannerTask &task : m_plannerTasks) {
        QJsonObject record;
        createRecord(m_plannerToken, QStringLiteral("planner"),
            QJsonObject{{QStringLiteral("name"), task.name}, {QStringLiteral("date"), task.date},
                {QStringLiteral("status"), QString::number(task.status)},
                {QStringLiteral("prime"), task.prime}},
            &record);
        if (QTest::currentTestFailed()) return;
        task.id = record.value(QStringLiteral("id")).toInteger();
    }
}

// ---------------------------------------------------------------------------

void DemoServiceTest::demoBookSizes_data()
{
    // These are exact sizes of the standard book, so a change to what the service generates has to
    // be matched here. The large book has its own figures in largeDemoBook().
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");

    QTest::newRow("clients") << QStringLiteral("clients") << 300;
    QTest::newRow("vehicles") << QStringLiteral("vehicles") << 250;
    QTest::newRow("contracts") << QStringLiteral("contracts") << 400;
    QTest::newRow("planner") << QStringLiteral("planner") << 300;
}

void DemoServiceTest::demoBookSizes()
{
    QFETCH(QString, kind);
    QFETCH(int, count);

    QJsonArray all;
    demoList(kind, &all);
    // Also stops the test when demoList() failed, since |all| is then empty and no row expects 0.
    QCOMPARE(all.size(), count);

    QJsonObject page;
    fetchPage(m_demoToken, kind, {{QStringLiteral("paged"), QStringLiteral("1")}}, &page);
    // The total counts all matching records, not those on the page, so it must equal the length of
    // the unpaged list.
    QCOMPARE(page.value(QStringLiteral("total")).toInteger(), count);

    // Distinct ids, each record readable on its own.
    QSet<qint64> ids;
    for (const QJsonValue &value : std::as_const(all))
        ids.insert(value.toObject().value(QStringLiteral("id")).toInteger());
    // A set drops duplicates, so two records with the same id would leave it one short of |count|.
    QCOMPARE(ids.size(), count);
    const QJsonObject first = all.first().toObject();
    const HttpResult single = call(QByteArrayLiteral("GET"),
        endpoint(kind + QLatin1Char('/')
            + QString::number(first.value(QStringLiteral("id")).toInteger())),
        m_demoToken);
    QCOMPARE(single.status, 200);
    // Compares whole objects: the single-record answer must have the same fields and values as the
    // list entry, including derived ones such as client_name.
    QCOMPARE(single.json.value(QStringLiteral("data")).toObject(), first);
}

// Checks that names repeated inside records agree with the records and dictionaries they come
// from. Clients are read first, because their id-to-name table is what vehicles, contracts and
// tasks are checked against.
void DemoServiceTest::demoBookIsConsistent()
{
    QJsonArray clients, vehicles, contracts, tasks, dictionaries;
    demoList(QStringLiteral("clients"), &clients);
    demoList(QStringLiteral("vehicles"), &vehicles);
    demoList(QStringLiteral("contracts"), &contracts);
    demoList(QStringLiteral("planner"), &tasks);
    if (QTest::currentTestFailed()) return;
    const HttpResult dictionaryAnswer
        = call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("dictionaries")), m_demoToken);
    QCOMPARE(dictionaryAnswer.status, 200);
    const QJsonObject lists = dictionaryAnswer.json.value(QStringLiteral("data")).toObject();
    // Finds the display name for an id in one of the dictionaries. The ids are compared as JSON
    // values, so the number 1 doesn't match the string "1". An unknown id gives an empty string,
    // which equals an absent name in the record.
    const auto optionName = [&lists](const QString &list, const QJsonValue &id) {
        for (const QJsonValue &entry : lists.value(list).toArray()) {
            if (entry.toObject().value(QStringLiteral("id")) == id)
                return entry.toObject().value(QStringLiteral("name")).toString();
        }
        return QString();
    };

    QHash<qint64, QString> clientNames;
    static const QRegularExpression phone(QStringLiteral("^\\+7 9\\d{2} \\d{3}-\\d{2}-\\d{2}$"));
    for (const QJsonValue &value : std::as_const(clients)) {
        const QJsonObject client = value.toObject();
        QVERIFY(!client.value(QStringLiteral("name")).toString().isEmpty());
        QVERIFY2(phone.match(client.value(QStringLiteral("phone")).toString()).hasMatch(),
            qPrintable(client.value(QStringLiteral("phone")).toString()));
        clientNames.insert(client.value(QStringLiteral("id")).toInteger(),
            client.value(QStringLiteral("name")).toString());
    }

    for (const QJsonValue &value : std::as_const(vehicles)) {
        const QJsonObject vehicle = value.toObject();
        const qint64 owner = vehicle.value(QStringLiteral("client_id")).toInteger();
        // Needed before the name comparison: for an unknown owner value() returns an empty string,
        // which would match an empty client_name.
        QVERIFY(clientNames.contains(owner));
        QCOMPARE(vehicle.value(QStringLiteral("client_name")).toString(), clientNames.value(owner));
        QVERIFY(!vehicle.value(QStringLiteral("mark")).toString().isEmpty());
    }

    static const QRegularExpression plate(
        QStringLiteral("^[АВЕКМНОРСТУХ]\\d{3}[АВЕКМНОРСТУХ]{2}\\d{2,3}$"));
    // Must be the same day as the service's fixed clock, or the renewal window below would be
    // counted from the wrong date.
    const QDate today(2025, 3, 14);
    int endingSoon = 0;
    for (const QJsonValue &value : std::as_const(contracts)) {
        const QJsonObject contract = value.toObject();
        const qint64 owner = contract.value(QStringLiteral("client_id")).toInteger();
        QCOMPARE(
            contract.value(QStringLiteral("client_name")).toString(), clientNames.value(owner));
        QVERIFY(!clientNames.value(owner).isEmpty());
        QCOMPARE(contract.value(QStringLiteral("insurance_name")).toString(),
            optionName(QStringLiteral("insurance"), contract.value(QStringLiteral("insurance"))));
        QCOMPARE(contract.value(QStringLiteral("company_name")).toString(),
            optionName(QStringLiteral("company"), contract.value(QStringLiteral("company"))));
        QCOMPARE(contract.value(QStringLiteral("contract_name")).toString(),
            optionName(QStringLiteral("contract"), contract.value(QStringLiteral("contract"))));
        // The comparison above also passes when both names are empty, so this makes sure the
        // insurance id really is in the dictionary.
        QVERIFY(!contract.value(QStringLiteral("insurance_name")).toString().isEmpty());
        // Comparing strings works because year-month-day text sorts in date order. A contract may
        // begin and end on the same day.
        QVERIFY(contract.value(QStringLiteral("end")).toString()
            >= contract.value(QStringLiteral("begin")).toString());
        QVERIFY(contract.value(QStringLiteral("amount")).toDouble() > 0);
        // Motor insurance names the car and its plate.
        if (contract.value(QStringLiteral("insurance")).toInt() <= 3) {
            QVERIFY(!contract.value(QStringLiteral("car")).toString().isEmpty());
            QVERIFY2(plate.match(contract.value(QStringLiteral("num_auto")).toString()).hasMatch(),
                qPrintable(contract.value(QStringLiteral("num_auto")).toString()));
        }
        // Takes the first ten characters, the date part, so a time after it wouldn't disturb the
        // parsing.
        const QDate end = QDate::fromString(
            contract.value(QStringLiteral("end")).toString().left(10), Qt::ISODate);
        // The window includes today and excludes day 60: an end on 12 May 2025 counts, one on 13
        // May doesn't. With 400 contracts at least 201 must fall inside for the check after the
        // loop.
        if (end >= today && end < today.addDays(60)) ++endingSoon;
    }
    // Most of the book is up for renewal within the coming 60 days.
    QVERIFY2(endingSoon * 2 > contracts.size(), qPrintable(QString::number(endingSoon)));

    int withReminder = 0;
    int withClient = 0;
    for (const QJsonValue &value : std::as_const(tasks)) {
        const QJsonObject task = value.toObject();
        if (!task.value(QStringLiteral("reminder_at")).isNull()) ++withReminder;
        const QJsonValue owner = task.value(QStringLiteral("client_id"));
        if (!owner.isNull()) {
            ++withClient;
            // Tasks without a client are skipped, so only those that name one must carry the
            // matching client name.
            QCOMPARE(task.value(QStringLiteral("client_name")).toString(),
                clientNames.value(owner.toInteger()));
        }
    }
    // Both bounds are strict and use whole-number division: of 300 tasks at least 101 need a
    // reminder and at least 151 a client.
    QVERIFY(withReminder > tasks.size() / 3);
    QVERIFY(withClient > tasks.size() / 2);

    // Overdue tasks and today's tasks exist, so the dashboard has content.
    for (const QString &filter : {QStringLiteral("overdue"), QStringLiteral("today")}) {
        QJsonObject page;
        fetchPage(m_demoToken, QStringLiteral("planner"),
            {{QStringLiteral("paged"), QStringLiteral("1")},
                {QStringLiteral("period_filter"), filter}},
            &page);
        QVERIFY2(page.value(QStringLiteral("total")).toInteger() > 0, qPrintable(filter));
    }
}

// Records are compared whole and in list order, so ids and dates must come out the same as well as
// the texts. Anything random or taken from the real clock in the generated book would show up
// here.
void DemoServiceTest::demoBookIsReproducible()
{
    // Another database, the same clock: the same book, record for record.
    ServiceProcess other;
    QString failure;
    QVERIFY2(other.start(serviceEnvironment(m_dir.filePath(QStringLiteral("twin/demo.sqlite"))),
                 m_dir.filePath(QStringLiteral("twin.log")), &failure),
        qPrintable(failure));
    // Uses loginAt() because this service has its own database; its token is not one for the main
    // service and is passed along explicitly below.
    const HttpResult signedIn = loginAt(other.port(), kDemoEmail, kDemoPassword);
    QCOMPARE(signedIn.status, 200);
    const QString token = signedIn.json.value(QStringLiteral("token")).toString();

    for (const QString &kind : {QStringLiteral("clients"), QStringLiteral("vehicles"),
             QStringLiteral("contracts"), QStringLiteral("planner")}) {
        QJsonArray mine;
        QJsonArray theirs;
        demoList(kind, &mine);
        // The port is required here: left out, it would default to 0 and send the twin's token to
        // the main service.
        fetchList(token, kind, {}, &theirs, other.port());
        if (QTest::currentTestFailed()) return;
        // Checked apart from the contents so that a difference in length is reported with both
        // numbers; the next check can only name the kind.
        QCOMPARE(theirs.size(), mine.size());
        QVERIFY2(theirs == mine, qPrintable(kind));
    }
}

// Starts a separate service on its own database, so the larger book doesn't disturb the counts the
// other tests expect from the main one.
void DemoServiceTest::largeDemoBook()
{
    QProcessEnvironment environment
        = serviceEnvironment(m_dir.filePath(QStringLiteral("large/demo.sqlite")));
    environment.insert(QStringLiteral("TEZO_DEMO_BOOK"), QStringLiteral("large"));
    ServiceProcess large;
    QString failure;
    QVERIFY2(large.start(environment, m_dir.filePath(QStringLiteral("large.log")), &failure),
        qPrintable(failure));
    const HttpResult signedIn = loginAt(large.port(), kDemoEmail, kDemoPassword);
    QCOMPARE(signedIn.status, 200);
    const QString token = signedIn.json.value(QStringLiteral("token")).toString();

    const QList<QPair<QString, int>> expected
        = {{QStringLiteral("clients"), 2000}, {QStringLiteral("vehicles"), 2000},
            {QStringLiteral("contracts"), 3000}, {QStringLiteral("planner"), 5000}};
    for (const auto &entry : expected) {
        // Asks for a single record per kind and reads the size from "total", which avoids
        // transferring up to 5000 records. It goes through call() because fetchPage() can't be
        // pointed at another port.
        const HttpResult page = call(QByteArrayLiteral("GET"),
            endpoint(entry.first,
                {{QStringLiteral("paged"), QStringLiteral("1")},
                    {QStringLiteral("limit"), QStringLiteral("1")}}),
            token, QByteArray(), large.port());
        QCOMPARE(page.status, 200);
        const QJsonObject data = page.json.value(QStringLiteral("data")).toObject();
        QVERIFY2(data.value(QStringLiteral("total")).toInteger() == entry.second,
            qPrintable(entry.first));
        // Confirms that the limit was applied while the total still covered the whole book.
        QCOMPARE(data.value(QStringLiteral("items")).toArray().size(), 1);
    }
}
