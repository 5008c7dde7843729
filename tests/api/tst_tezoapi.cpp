#include "apifailure.h"
#include "diagnosticlog.h"
#include "failuremessage.h"
#include "fakeservice.h"
#include "json.h"
#include "memorysecurestore.h"
#include "requestlinecatcher.h"
#include "serviceaddress.h"
#include "taskrunner.h"
#include "tezoapi.h"
#include "tezoconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// Lets failureMessages_data() keep an exception_ptr in a table column: QTest stores and fetches
// column values through the meta-type system.
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace std::chrono_literals;

namespace {

// The single text for every way of getting no usable HTTP answer; refused, cut, silent and garbled
// connections are not told apart.
const QString Unreachable = QStringLiteral("Нет соединения с TEZO CRM");
// Expected together with the HTTP status, because an unreadable body still came with one.
const QString NotJson = QStringLiteral("Некорректный ответ сервера");
// Expected without a status: the service answered 200, and it is the client that rejects the
// content.
const QString NoToken = QStringLiteral("Сервер не вернул токен авторизации");
// Relative to the base URL. The API prefix that the base URL carries shows up neither in the log
// nor in the paths registered with the fake service.
const QString DataPath = QStringLiteral("/v1/data");

// The request log as "METHOD path status result" lines, oldest first.
QStringList loggedEvents()
{
    // Reads the shared log, so the result covers everything since init() cleared it, including
    // requests made by a second client in the same test.
    QStringList lines;
    for (const DiagnosticEvent &event : DiagnosticLog::instance().events()) {
        // A request that got no HTTP answer has no status and shows a dash, as in "GET /v1/data -
        // network-error".
        const QString status
            = event.statusCode ? QString::number(*event.statusCode) : QStringLiteral("-");
        // The four values go in with one arg() call, which replaces all markers in a single pass;
        // chained calls would also replace a "%2" that happened to be part of a path.
        lines.append(
            QStringLiteral("%1 %2 %3 %4").arg(event.method, event.path, status, event.result));
    }
    return lines;
}

// Gives an empty map for broken JSON and for anything that is not an object, so callers that need
// to tell these apart must check the text themselves.
QVariantMap jsonMap(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// For user "7" this is "offline_cache_7_profile". It is spelled out here instead of asking the
// client, so a change of the key format, which would orphan copies already stored, makes the tests
// fail.
QString profileCopyKey(const QString &userId)
{
    return QStringLiteral("offline_cache_%1_profile").arg(userId);
}

} // namespace

// Each private slot is a test. A slot named X_data fills the table for X and runs before it, and X
// then runs once per row, fetching columns by the names given to addColumn(); the names and types
// must match on both sides.
class TestTezoApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test and every table row, which is why the tests can expect
    // exact request counts and a complete log.
    void init()
    {
        DiagnosticLog::instance().clear();
        m_service = std::make_unique<FakeService>();
        m_store = std::make_unique<MemorySecureStore>();
        // Comes after the store is created, because the client is handed a plain pointer to it.
        useBaseUrl(m_service->baseUrl());
    }

    // The column is an optional list so that "no query" and "an empty list" are separate rows;
    // both must give a target without a question mark.
    void queryEncoding_data()
    {
        QTest::addColumn<std::optional<QueryItems>>("items");
        QTest::addColumn<QByteArray>("expectedTarget");

        // The raw request line is compared, so the API prefix, which the other tests never see,
        // belongs to the expected target.
        const QByteArray path = QByteArray(ServiceAddress::ApiPath) + "/v1/search";
        // Text is sent as percent-encoded UTF-8 with upper-case digits and a space becomes a plus:
        // the first letter, U+0410, gives %D0%90.
        QTest::newRow("cyrillic and space")
            << std::optional(QueryItems{{QStringLiteral("q"), QStringLiteral("Анна Мария")}})
            << path + "?q=%D0%90%D0%BD%D0%BD%D0%B0+%D0%9C%D0%B0%D1%80%D0%B8%D1%8F";
        // Since a plus stands for a space, a typed plus must go out as %2B; an unescaped "&" or
        // "=" would split one value into two parameters.
        QTest::newRow("plus and separators")
            << std::optional(QueryItems{{QStringLiteral("q"), QStringLiteral("a+b&c=d")},
                   {QStringLiteral("p"), QStringLiteral("100%")}})
            << path + "?q=a%2Bb%26c%3Dd&p=100%25";
        QTest::newRow("name encoded too")
            << std::optional(QueryItems{{QStringLiteral("a b"), QStringLiteral("1")}})
            << path + "?a+b=1";
        // The names are deliberately out of alphabetical order: a client that collected the items
        // in a sorted map would send alpha first and fail here.
        QTest::newRow("order kept")
            << std::optional(QueryItems{{QStringLiteral("zeta"), QStringLiteral("1")},
                   {QStringLiteral("alpha"), QStringLiteral("2")}})
            << path + "?zeta=1&alpha=2";
        // Null and empty strings are both dropped together with their names, leaving just b.
        QTest::newRow("empty values left out") << std::optional(
            QueryItems{{QStringLiteral("a"), QString()}, {QStringLiteral("b"), QStringLiteral("x")},
                {QStringLiteral("c"), QStringLiteral("")}})
                                               << path + "?b=x";
        // A single space is not empty. It is neither trimmed nor dropped and arrives as a plus.
        QTest::newRow("blank value kept")
            << std::optional(QueryItems{{QStringLiteral("a"), QStringLiteral(" ")}})
            << path + "?a=+";
        // When every item is dropped the question mark goes too, so the target equals the one
        // without a query.
        QTest::newRow("only empty values")
            << std::optional(QueryItems{{QStringLiteral("a"), QString()}}) << path;
        QTest::newRow("empty list") << std::optional(QueryItems{}) << path;
        QTest::newRow("no query") << std::optional<QueryItems>() << path;
    }

    // Uses a catcher that records the raw request line, so the encoding is compared byte for byte
    // before any server-side decoding could hide a difference.
    void queryEncoding()
    {
        QFETCH(std::optional<QueryItems>, items);
        QFETCH(QByteArray, expectedTarget);
        RequestLineCatcher catcher;
        // Replaces the client made in init() by one that talks to the catcher. The store stays the
        // same, so the token may be inserted before or after.
        useBaseUrl(catcher.baseUrl());
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));

        const auto outcome = runTask(m_api->request(QStringLiteral("GET"),
            QStringLiteral("/v1/search"), options(true, std::nullopt, items)));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(catcher.lines, QList<QByteArray>{"GET " + expectedTarget + " HTTP/1.1"});
        // The log entry holds the path without the query, so search text does not end up in the
        // log.
        QCOMPARE(loggedEvents(), QStringList{QStringLiteral("GET /v1/search 200 ok")});
    }

    // The rows pair each method with and without a body and token. A missing body and a missing
    // header are both written as an empty byte array.
    void requestHeadersAndBody_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<QByteArray>("expectedBody");
        QTest::addColumn<QByteArray>("expectedContentType"); // empty: no such header

        // Has zeta before alpha to show that body fields keep the order they were given in; a
        // QJsonObject would sort them.
        const QByteArray json = R"({"zeta":1,"alpha":"я"})";
        const QByteArray jsonType = "application/json; charset=utf-8";
        const QByteArray textType = "text/plain; charset=utf-8";
        QTest::newRow("GET") << QStringLiteral("GET") << false << true << QByteArray()
                             << QByteArray();
        QTest::newRow("GET anonymous")
            << QStringLiteral("GET") << false << false << QByteArray() << QByteArray();
        // POST and PATCH without fields still send "{}", but labelled as plain text; the JSON type
        // is used once real fields are given.
        QTest::newRow("POST without body")
            << QStringLiteral("POST") << false << true << QByteArray("{}") << textType;
        QTest::newRow("PATCH without body")
            << QStringLiteral("PATCH") << false << true << QByteArray("{}") << textType;
        QTest::newRow("POST with body")
            << QStringLiteral("POST") << true << true << json << jsonType;
        QTest::newRow("PATCH with body anonymous")
            << QStringLiteral("PATCH") << true << false << json << jsonType;
        QTest::newRow("DELETE") << QStringLiteral("DELETE") << false << true << QByteArray()
                                << QByteArray();
    }

    void requestHeadersAndBody()
    {
        QFETCH(QString, method);
        QFETCH(bool, withBody);
        QFETCH(bool, authenticated);
        QFETCH(QByteArray, expectedBody);
        QFETCH(QByteArray, expectedContentType);
        // The token is stored for the anonymous rows as well. Their missing Authorization header
        // then proves that the flag was obeyed, not that there was no token to send.
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        m_service->onJson(method, QStringLiteral("/v1/echo"), 200, "{}");
        std::optional<JsonFields> body;
        // Stays without a value for the rows without a body, which the client treats differently
        // from given fields, as the content type shows.
        if (withBody) {
            body = JsonFields{
                {QStringLiteral("zeta"), 1}, {QStringLiteral("alpha"), QStringLiteral("я")}};
        }

        const auto outcome = runTask(
            m_api->request(method, QStringLiteral("/v1/echo"), options(authenticated, body)));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(m_service->requests().size(), 1);
        const FakeService::Received &received = m_service->requests().constFirst();
        QCOMPARE(received.method, method);
        QCOMPARE(received.path, QStringLiteral("/v1/echo"));
        QCOMPARE(received.body, expectedBody);
        QCOMPARE(received.headers.value("accept"), QByteArray("application/json"));
        // value() returns an empty array for a header that was not sent, which matches the empty
        // expectation of the GET and DELETE rows.
        QCOMPARE(received.headers.value("content-type"), expectedContentType);
        QCOMPARE(received.headers.value("authorization"),
            authenticated ? QByteArray("Bearer tok") : QByteArray());
        QCOMPARE(loggedEvents(), QStringList{method + QStringLiteral(" /v1/echo 200 ok")});
    }

    // Fields passed to a DELETE are silently ignored: the request succeeds and carries nothing.
    void deleteSendsNoBodyEvenWhenGiven()
    {
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        m_service->onJson(QStringLiteral("DELETE"), DataPath, 200, "{}");

        const auto outcome = runTask(m_api->request(QStringLiteral("DELETE"), DataPath,
            options(true, JsonFields{{QStringLiteral("a"), 1}})));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().constFirst().body, QByteArray());
        // Either no Content-Length at all or an explicit zero is accepted; the default value makes
        // the two look alike.
        QCOMPARE(m_service->requests().constFirst().headers.value("content-length", "0"),
            QByteArray("0"));
    }

    // The token is changed behind the client's back between two requests. A client that remembered
    // the first one would send "Bearer first" twice.
    void tokenIsReadForEveryRequest()
    {
        m_service->onJson(QStringLiteral("GET"), DataPath, 200, "{}");
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("first"));
        QCOMPARE(failureOf(runTask(m_api->request(QStringLiteral("GET"), DataPath))), QString());
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("second"));
        QCOMPARE(failureOf(runTask(m_api->request(QStringLiteral("GET"), DataPath))), QString());

        QCOMPARE(m_service->requests().size(), 2);
        QCOMPARE(
            m_service->requests().at(0).headers.value("authorization"), QByteArray("Bearer first"));
        QCOMPARE(m_service->requests().at(1).headers.value("authorization"),
            QByteArray("Bearer second"));
    }

    // The 401 here is made by the client itself, before anything goes out, so there is no request
    // and no log entry either.
    void missingTokenSendsNothing()
    {
        // The answer is registered although no request is expected: if one slipped through it
        // would succeed, and the failure check would catch it.
        m_service->onJson(QStringLiteral("GET"), DataPath, 200, "{}");

        const auto outcome = runTask(m_api->request(QStringLiteral("GET"), DataPath));

        QCOMPARE(failureOf(outcome), apiFailure(QStringLiteral("Требуется авторизация"), 401));
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(loggedEvents(), QStringList());
    }

    // Method names are matched exactly, so lower-case "get" is refused like PUT. The anonymous row
    // shows that the refusal does not depend on credentials.
    void unsupportedMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("authenticated");
        QTest::newRow("PUT") << QStringLiteral("PUT") << true;
        QTest::newRow("HEAD anonymous") << QStringLiteral("HEAD") << false;
        QTest::newRow("lower-case get") << QStringLiteral("get") << true;
    }

    void unsupportedMethod()
    {
        QFETCH(QString, method);
        QFETCH(bool, authenticated);
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        // Registered in upper case so that a client which quietly turned "get" into "GET" would
        // receive a good answer and fail the test.
        m_service->onJson(method.toUpper(), DataPath, 200, "{}");

        const auto outcome = runTask(m_api->request(method, DataPath, options(authenticated)));

        // The method appears in the message as it was given, and there is no status because the
        // service was never asked.
        QCOMPARE(
            failureOf(outcome), apiFailure(QStringLiteral("Неподдерживаемый метод ") + method));
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(loggedEvents(), QStringList());
    }

    // An error of the store keeps its own type and text. It is not turned into a missing token,
    // which would send the user to sign in again over a locked store.
    void storeFailureIsPassedOn()
    {
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        // The token is already in place, so the error can come only from the refused access and
        // not from an absent value.
        m_store->setFailure(QStringLiteral("хранилище заблокировано"));
        m_service->onJson(QStringLiteral("GET"), DataPath, 200, "{}");

        const auto outcome = runTask(m_api->request(QStringLiteral("GET"), DataPath));

        QCOMPARE(failureOf(outcome), QStringLiteral("store error: хранилище заблокировано"));
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(loggedEvents(), QStringList());
    }

    // The enum values travel through the table as int and are turned back in the test, which
    // spares them a meta-type declaration.
    void unreachable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("connection refused") << int(Unanswered::Refused);
        QTest::newRow("connection cut") << int(Unanswered::Cut);
        QTest::newRow("no answer in time") << int(Unanswered::Silent);
        QTest::newRow("not HTTP") << int(Unanswered::Garbage);
    }

    void unreachable()
    {
        QFETCH(int, kind);
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        switch (Unanswered(kind)) {
        case Unanswered::Refused: {
            // Port 0 makes the system pick a free port. Once the probe is closed nothing listens
            // on it, so connecting there is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 port = probe.serverPort();
            probe.close();
            // The client is rebuilt for that port with the same store, so the token inserted above
            // still applies.
            useBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                                .arg(port)
                                .arg(QLatin1String(ServiceAddress::ApiPath))));
            break;
        }
        case Unanswered::Cut:
            m_service->on(QStringLiteral("GET"), DataPath, {.mode = FakeService::Reply::Mode::Cut});
            break;
        // The service takes the request and stays quiet, so it is the 250 ms limit set in
        // useBaseUrl() that ends this row.
        case Unanswered::Silent:
            m_service->neverAnswer(QStringLiteral("GET"), DataPath);
            break;
        case Unanswered::Garbage:
            // Bytes do arrive, but without a status line there is no HTTP answer, and the row must
            // end like a lost connection and not like bad JSON.
            m_service->rawAnswer(
                QStringLiteral("GET"), DataPath, "hello, this is no answer\r\n\r\n");
            break;
        }

        const auto outcome = runTask(m_api->request(QStringLiteral("GET"), DataPath));

        QCOMPARE(failureOf(outcome), apiFailure(Unreachable));
        QCOMPARE(loggedEvents(), QStringList{QStringLiteral("GET /v1/data - network-error")});
        // Losing the connection says nothing about the credentials, so the token has to survive.
        QCOMPARE(m_store->values().value(TezoApi::TokenKey), QStringLiteral("tok"));
    }

    // The result of a request is always a map. Valid JSON of another shape and an empty body count
    // as success with an empty map; a body that is not JSON is a failure and is listed in
    // failedAnswer_data().
    void successfulAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("object") << 200 << QByteArray(R"({"name":"Анна","n":2})")
                                << QVariantMap{{QStringLiteral("name"), QStringLiteral("Анна")},
                                       {QStringLiteral("n"), 2}};
        QTest::newRow("created") << 201 << QByteArray(R"({"id":5})")
                                 << QVariantMap{{QStringLiteral("id"), 5}};
        QTest::newRow("no content") << 204 << QByteArray() << QVariantMap();
        QTest::newRow("empty body") << 200 << QByteArray() << QVariantMap();
        QTest::newRow("array") << 200 << QByteArray("[1,2]") << QVariantMap();
        QTest::newRow("string") << 200 << QByteArray(R"("done")") << QVariantMap();
        QTest::newRow("number") << 200 << QByteArray("42") << QVariantMap();
        QTest::newRow("null") << 200 << QByteArray("null") << QVariantMap();
    }

    void successfulAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QVariantMap, expected);
        signIn();
        m_service->onJson(QStringLiteral("GET"), DataPath, status, body);

        const auto outcome = runTask(m_api->request(QStringLiteral("GET"), DataPath));

        QCOMPARE(failureOf(outcome), QString());
        // The value may be dereferenced only after the check above has shown that there was no
        // failure.
        QCOMPARE(*outcome.value, expected);
        QCOMPARE(loggedEvents(), QStringList{QStringLiteral("GET /v1/data %1 ok").arg(status)});
        QCOMPARE(m_api->userId(), std::optional<qint64>(7));
    }

    // Three outcomes are checked per answer: the message shown, the result word in the log, and
    // whether the session is forgotten. The rows together fix the order of decisions: first
    // whether the body can be read, then the status.
    void failedAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("signedOut");

        const QByteArray json = "application/json";
        const QByteArray html = "text/html; charset=utf-8";
        const QString httpError = QStringLiteral("http-error");
        const QString invalidJson = QStringLiteral("invalid-json");
        // The text used when a readable answer carries no usable message, for example "Ошибка
        // сервера (500)".
        const auto serverError
            = [](int status) { return QStringLiteral("Ошибка сервера (%1)").arg(status); };

        QTest::newRow("500 with message") << 500 << json << QByteArray(R"({"message":"Сбой"})")
                                          << QStringLiteral("Сбой") << httpError << false;
        QTest::newRow("500 empty")
            << 500 << json << QByteArray() << serverError(500) << httpError << false;
        // A body that cannot be parsed wins over the status: the message and the log speak of bad
        // JSON although the answer was a 500.
        QTest::newRow("500 html") << 500 << html << QByteArray("<html>oops</html>") << NotJson
                                  << invalidJson << false;
        // A null message counts as missing and gives the general text, while the next two rows
        // show that other non-text values are written out.
        QTest::newRow("422 null message") << 422 << json << QByteArray(R"({"message":null})")
                                          << serverError(422) << httpError << false;
        QTest::newRow("422 number message") << 422 << json << QByteArray(R"({"message":42})")
                                            << QStringLiteral("42") << httpError << false;
        // An object is shown as compact JSON instead of being dropped, so the user still sees
        // which field was refused.
        QTest::newRow("422 object message")
            << 422 << json << QByteArray(R"({"message":{"email":"занят"}})")
            << QStringLiteral(R"({"email":"занят"})") << httpError << false;
        QTest::newRow("404 without message") << 404 << json << QByteArray(R"({"error":"нет"})")
                                             << serverError(404) << httpError << false;
        QTest::newRow("403 with message")
            << 403 << json << QByteArray(R"({"message":"Нет доступа"})")
            << QStringLiteral("Нет доступа") << httpError << false;
        // An array has no place for a message, but it is valid JSON, so the log says http-error
        // and not invalid-json.
        QTest::newRow("409 array")
            << 409 << json << QByteArray("[1]") << serverError(409) << httpError << false;
        QTest::newRow("400 with message")
            << 400 << json << QByteArray(R"({"message":"Неверный телефон"})")
            << QStringLiteral("Неверный телефон") << httpError << false;
        QTest::newRow("503 with message") << 503 << json << QByteArray(R"({"message":"Работы"})")
                                          << QStringLiteral("Работы") << httpError << false;
        // A 401 with a readable body signs the user out, with or without a message. Compare 403
        // above, which leaves the session alone.
        QTest::newRow("401 with message")
            << 401 << json << QByteArray(R"({"message":"Сессия истекла"})")
            << QStringLiteral("Сессия истекла") << httpError << true;
        QTest::newRow("401 empty")
            << 401 << json << QByteArray() << serverError(401) << httpError << true;
        // A 401 whose body is not JSON keeps the session: reading the body fails before the status
        // is acted upon.
        QTest::newRow("401 html") << 401 << html << QByteArray("<html>login</html>") << NotJson
                                  << invalidJson << false;
        QTest::newRow("200 html") << 200 << html << QByteArray("<html></html>") << NotJson
                                  << invalidJson << false;
        QTest::newRow("200 cut JSON")
            << 200 << json << QByteArray(R"({"a":)") << NotJson << invalidJson << false;
        // Two values with a comma between them are not one JSON document, even though each would
        // be accepted alone.
        QTest::newRow("200 two scalars")
            << 200 << json << QByteArray("1,2") << NotJson << invalidJson << false;
    }

    void failedAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, result);
        QFETCH(bool, signedOut);
        // Both the store and the client's memory must start with a session, otherwise the checks
        // after a 401 would pass without anything being removed.
        signIn();
        m_service->on(QStringLiteral("GET"), DataPath,
            {.status = status, .contentType = contentType, .body = body});

        const auto outcome = runTask(m_api->request(QStringLiteral("GET"), DataPath));

        // The status is part of the failure even for unreadable bodies, so "200 html" expects a
        // failure with status 200.
        QCOMPARE(failureOf(outcome), apiFailure(message, status));
        QCOMPARE(loggedEvents(),
            QStringList{QStringLiteral("GET /v1/data %1 %2").arg(status).arg(result)});
        // Signing out must clear the token, the stored user id and the id held in memory together;
        // the three checks catch a partial sign-out.
        QCOMPARE(m_store->values().contains(TezoApi::TokenKey), !signedOut);
        QCOMPARE(m_store->values().contains(TezoApi::UserIdKey), !signedOut);
        QCOMPARE(m_api->userId(), signedOut ? std::nullopt : std::optional<qint64>(7));
    }

    // The charset decides how bytes become text before the JSON is parsed. Declared UTF-8 and
    // ASCII are read strictly; Latin-1, in which every byte is a character, is used when it is
    // named, when the name is unknown, and when a type other than JSON names none.
    void charset_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("name"); // the raw bytes inside {"name":"..."}
        QTest::addColumn<QString>("expected"); // null: the text cannot be read

        const QByteArray cyrillic = "Сбой";
        const QString cafe = QStringLiteral("café");
        QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8") << cyrillic
                               << QStringLiteral("Сбой");
        QTest::newRow("UTF-8 upper case")
            << QByteArray("application/json;charset=UTF-8") << cyrillic << QStringLiteral("Сбой");
        QTest::newRow("json without charset")
            << QByteArray("application/json") << cyrillic << QStringLiteral("Сбой");
        QTest::newRow("broken utf-8")
            << QByteArray("application/json; charset=utf-8") << QByteArray("caf\xE9") << QString();
        // JSON without a charset is taken as UTF-8 and not as Latin-1, so the lone byte E9 makes
        // the answer unreadable instead of becoming "é".
        QTest::newRow("json without charset, latin-1 bytes")
            << QByteArray("application/json") << QByteArray("caf\xE9") << QString();
        QTest::newRow("latin1") << QByteArray("text/plain; charset=latin1") << QByteArray("caf\xE9")
                                << cafe;
        // The declared charset is believed even where it is wrong: the four Cyrillic letters are
        // eight UTF-8 bytes and come out as eight Latin-1 characters.
        QTest::newRow("ISO-8859-1 over utf-8 bytes")
            << QByteArray("application/json; charset=ISO-8859-1") << cyrillic
            << QString::fromLatin1(cyrillic);
        QTest::newRow("text without charset")
            << QByteArray("text/plain") << cyrillic << QString::fromLatin1(cyrillic);
        QTest::newRow("no content type") << QByteArray() << QByteArray("caf\xE9") << cafe;
        // A charset the client does not know is no error; the bytes are read as Latin-1.
        QTest::newRow("unknown charset")
            << QByteArray("text/plain; charset=koi8-r") << QByteArray("caf\xE9") << cafe;
        QTest::newRow("ascii") << QByteArray("application/json; charset=ascii")
                               << QByteArray("cafe") << QStringLiteral("cafe");
        // ASCII ends at 7F, so E9 is refused here, although the same byte under an unknown charset
        // is accepted.
        QTest::newRow("ascii, high byte")
            << QByteArray("application/json; charset=ascii") << QByteArray("caf\xE9") << QString();
        QTest::newRow("US-ASCII, high byte") << QByteArray("application/json; charset=US-ASCII")
                                             << QByteArray("caf\xE9") << QString();
    }

    void charset()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, name);
        QFETCH(QString, expected);
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        // The body is joined from raw bytes, because building it with QJsonDocument would encode
        // the name as UTF-8 and spoil the broken cases.
        m_service->on(QStringLiteral("GET"), DataPath,
            {.status = 200, .contentType = contentType, .body = "{\"name\":\"" + name + "\"}"});

        const auto outcome = runTask(m_api->request(QStringLiteral("GET"), DataPath));

        // isNull() and not isEmpty(): a null string marks the rows whose text cannot be read.
        if (expected.isNull()) {
            QCOMPARE(failureOf(outcome), apiFailure(NotJson, 200));
            QCOMPARE(loggedEvents(), QStringList{QStringLiteral("GET /v1/data 200 invalid-json")});
        } else {
            QCOMPARE(failureOf(outcome), QString());
            QCOMPARE(outcome.value->value(QStringLiteral("name")).toString(), expected);
            QCOMPARE(loggedEvents(), QStringList{QStringLiteral("GET /v1/data 200 ok")});
        }
    }

    // One request more than the log holds must push out exactly the oldest entry and keep the rest
    // in order.
    void logKeepsTheLastHundredRequests()
    {
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        QStringList expected;
        for (int n = 1; n <= 101; ++n) {
            const QString path = QStringLiteral("/v1/n%1").arg(n);
            m_service->onJson(QStringLiteral("GET"), path, 200, "{}");
            QCOMPARE(failureOf(runTask(m_api->request(QStringLiteral("GET"), path))), QString());
            // The first path is left out of the expectation: after 101 requests the log should run
            // from /v1/n2 to /v1/n101. The differing paths are what show which entry was dropped.
            if (n > 1) {
                expected.append(QStringLiteral("GET %1 200 ok").arg(path));
            }
        }
        QCOMPARE(loggedEvents(), expected);
    }

    // The log must account for a request that reached the service even when signing out after
    // its 401 fails in the store.
    void refusedSignInIsLoggedWhenStoreFails()
    {
        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), 401,
            R"({"message":"Неверный пароль"})");
        // The login itself needs nothing from the store before it is sent, so the failure first
        // strikes when the 401 is handled.
        m_store->setFailure(QStringLiteral("хранилище заблокировано"));

        const auto outcome
            = runTask(m_api->login(QStringLiteral("anna@mail.ru"), QStringLiteral("secret")));

        // Asks just for some failure, leaving open whether the service's refusal or the store's
        // error is the one reported.
        QVERIFY(outcome.error);
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(loggedEvents(), QStringList{QStringLiteral("POST /v1/auth/login 401 http-error")});
    }

    // JSON numbers may come back as doubles, and an id or a sum has to print as plain digits:
    // 100000.0 must give "100000", not "1e+05", which would not match the same id elsewhere.
    void textForm_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        const double twoTo40 = 1099511627776.0;
        QTest::newRow("id 100000 back from the view") << QVariant(100000.0) << "100000";
        QTest::newRow("sum 1000000") << QVariant(1000000.0) << "1000000";
        QTest::newRow("2^40") << QVariant(twoTo40) << "1099511627776";
        // Up to 2^53 a double holds every whole number exactly, so no digit may be lost here.
        QTest::newRow("2^53") << QVariant(9007199254740992.0) << "9007199254740992";
        QTest::newRow("negative whole") << QVariant(-200000.0) << "-200000";
        // The sign of negative zero is dropped, otherwise a zero sum could show as "-0".
        QTest::newRow("negative zero") << QVariant(-0.0) << "0";
        QTest::newRow("float") << QVariant(100000.0f) << "100000";
        QTest::newRow("fraction") << QVariant(12500.5) << "12500.5";
        QTest::newRow("small fraction") << QVariant(0.0001) << "0.0001";
        QTest::newRow("tenth") << QVariant(0.1) << "0.1";
        // Beyond 2^53 whole values are still written with all their digits and without an
        // exponent.
        QTest::newRow("beyond 2^53, no exponent") << QVariant(1e20) << "100000000000000000000";
        QTest::newRow("long long") << QVariant(qint64(1099511627776)) << "1099511627776";
        // Text is passed through untouched, even when it looks like a number in exponent form.
        QTest::newRow("text") << QVariant(QStringLiteral("1e+05")) << "1e+05";
        QTest::newRow("null") << QVariant() << "null";
    }

    void textForm()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(Json::textForm(value), expected);
        // The text must also read back as the same double, so no precision is lost. Negative zero
        // passes because it compares equal to zero; the float row has another type id and skips
        // this check.
        if (value.typeId() == QMetaType::Double) {
            QCOMPARE(Json::textForm(value).toDouble(), value.toDouble());
        }
    }

    // Addresses are often pasted, and invisible characters would make two equal-looking addresses
    // differ. The rows require them to be removed anywhere, blanks to be cut at the ends, and
    // letters to be lowered.
    void normalizeEmail_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString anna = QStringLiteral("anna@mail.ru");
        QTest::newRow("as is") << anna << anna;
        QTest::newRow("case and blanks") << QStringLiteral(" \tAnna@Mail.RU\n") << anna;
        QTest::newRow("zero-width space") << QStringLiteral(" An\u200Bna@Mail.RU ") << anna;
        QTest::newRow("joiners and word joiner")
            << QStringLiteral("a\u200Cn\u200Dn\u2060a@mail.ru") << anna;
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFFanna@mail.ru") << anna;
        QTest::newRow("blank behind invisible")
            << QStringLiteral("\u200B Anna@mail.ru \u200B") << anna;
        // Lowering covers Cyrillic too, and dots and the plus tag stay, since they can be part of
        // a different mailbox.
        QTest::newRow("other characters kept") << QStringLiteral("Анна.Иванова+crm@Почта.рф")
                                               << QStringLiteral("анна.иванова+crm@почта.рф");
    }

    void normalizeEmail()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(TezoApi::normalizeEmail(typed), expected);
    }

    void loginRequest()
    {
        // A leftover token makes the missing Authorization header below meaningful and shows that
        // the new token replaces it.
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("old"));
        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), 200,
            R"({"token":"new","user":{"id":42,"name":"Анна"}})");

        const auto outcome = runTask(
            m_api->login(QStringLiteral(" An\u200Bna@Mail.RU "), QStringLiteral(" Pa\"ss Слово ")));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(*outcome.value, jsonMap(R"({"id":42,"name":"Анна"})"));
        QCOMPARE(m_service->requests().size(), 1);
        const FakeService::Received &received = m_service->requests().constFirst();
        QCOMPARE(received.method, QStringLiteral("POST"));
        QCOMPARE(received.path, QStringLiteral("/v1/auth/login"));
        // Compared as bytes, so the field order counts as well. The address is normalized, but the
        // password keeps its outer blanks and is merely escaped for JSON; trimming it would lock
        // out users whose password has blanks.
        QCOMPARE(received.body,
            QByteArray("{\"email\":\"anna@mail.ru\",\"password\":\" Pa\\\"ss Слово \"}"));
        QCOMPARE(
            received.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY(!received.headers.contains("authorization"));
        QCOMPARE(m_store->values().value(TezoApi::TokenKey), QStringLiteral("new"));
    }

    void registerRequest_data()
    {
        QTest::addColumn<bool>("acceptedTerms");
        QTest::addColumn<QByteArray>("expectedBody");
        // The two passwords differ on purpose: the client sends both as typed and leaves comparing
        // them to the service. Phone, city and address are expected without outer blanks.
        const QByteArray head
            = R"({"email":"ivan@mail.ru","password":" p1 ","password_confirmation":"p2",)"
              R"("phone":"+7 900 000-00-00","city":"Москва","address":"ул. Ленина, 1","accepted_terms":)";
        // The website field goes out empty in both rows although the form below never sets it, so
        // it has to stay in the body.
        QTest::newRow("terms accepted") << true << head + R"(true,"website":""})";
        QTest::newRow("terms not accepted") << false << head + R"(false,"website":""})";
    }

    void registerRequest()
    {
        QFETCH(bool, acceptedTerms);
        QFETCH(QByteArray, expectedBody);
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("old"));
        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/auth/register"), 201,
            R"({"token":"new","user":{"id":9}})");
        const RegistrationForm form{
            .email = QStringLiteral(" Iv\uFEFFan@Mail.ru "),
            .password = QStringLiteral(" p1 "),
            .passwordConfirmation = QStringLiteral("p2"),
            .phone = QStringLiteral(" +7 900 000-00-00 "),
            .city = QStringLiteral("\tМосква "),
            .address = QStringLiteral(" ул. Ленина, 1\n"),
            .acceptedTerms = acceptedTerms,
        };

        const auto outcome = runTask(m_api->registerAccount(form));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(m_service->requests().size(), 1);
        const FakeService::Received &received = m_service->requests().constFirst();
        QCOMPARE(received.method, QStringLiteral("POST"));
        QCOMPARE(received.path, QStringLiteral("/v1/auth/register"));
        QCOMPARE(received.body, expectedBody);
        QVERIFY(!received.headers.contains("authorization"));
        QCOMPARE(m_store->values().value(TezoApi::TokenKey), QStringLiteral("new"));
        // Registration signs the user in just as login does: the id in the answer becomes the
        // current user.
        QCOMPARE(m_api->userId(), std::optional<qint64>(9));
    }

    // The token decides whether the sign-in counts at all. The id decides only whether the client
    // knows its user, and so whether a profile copy can be kept.
    void sessionFromSignIn_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("tokenAccepted");
        QTest::addColumn<QString>("storedId"); // null: no user id stored

        QTest::newRow("numeric id") << QByteArray(R"({"token":"t","user":{"id":42,"name":"Анна"}})")
                                    << true << QStringLiteral("42");
        QTest::newRow("id as text")
            << QByteArray(R"({"token":"t","user":{"id":"42"}})") << true << QStringLiteral("42");
        // A missing id, a null id and a missing user all become user 0, which is stored like any
        // other id and gets its own profile copy.
        QTest::newRow("no id") << QByteArray(R"({"token":"t","user":{"name":"Анна"}})") << true
                               << QStringLiteral("0");
        QTest::newRow("null id") << QByteArray(R"({"token":"t","user":{"id":null}})") << true
                                 << QStringLiteral("0");
        QTest::newRow("no user") << QByteArray(R"({"token":"t"})") << true << QStringLiteral("0");
        // An id that is present but is not a whole number leaves the client without a user id; the
        // sign-in itself still succeeds.
        QTest::newRow("id not a number")
            << QByteArray(R"({"token":"t","user":{"id":"abc"}})") << true << QString();
        QTest::newRow("fractional id")
            << QByteArray(R"({"token":"t","user":{"id":4.5}})") << true << QString();
        QTest::newRow("empty token")
            << QByteArray(R"({"token":"","user":{"id":1}})") << false << QString();
        // The token must be a non-empty string. A number is not converted, unlike the id, where
        // text and number are both accepted.
        QTest::newRow("numeric token")
            << QByteArray(R"({"token":5,"user":{"id":1}})") << false << QString();
        QTest::newRow("null token")
            << QByteArray(R"({"token":null,"user":{"id":1}})") << false << QString();
        QTest::newRow("no token") << QByteArray(R"({"user":{"id":1}})") << false << QString();
        QTest::newRow("array answer")
            << QByteArray(R"([{"token":"t","user":{"id":1}}])") << false << QString();
    }

    void sessionFromSignIn()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, tokenAccepted);
        QFETCH(QString, storedId);
        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), 200, answer);

        const auto outcome
            = runTask(m_api->login(QStringLiteral("anna@mail.ru"), QStringLiteral("secret")));

        // Holds for the rejected tokens too: the exchange with the service went well, and the log
        // records the exchange, not what the client made of it.
        QCOMPARE(loggedEvents(), QStringList{QStringLiteral("POST /v1/auth/login 200 ok")});
        if (!tokenAccepted) {
            QCOMPARE(failureOf(outcome), apiFailure(NoToken));
            // A sign-in without a usable token writes nothing, not even the user id that came with
            // it.
            QCOMPARE(m_store->values(), (QHash<QString, QString>()));
            QCOMPARE(m_api->userId(), std::nullopt);
            return;
        }
        QCOMPARE(failureOf(outcome), QString());
        // Is an empty map for the "no user" row, and the client must return an empty map there as
        // well.
        const QVariantMap user = jsonMap(answer).value(QStringLiteral("user")).toMap();
        QCOMPARE(*outcome.value, user);
        // The complete content of the store is built up and compared at the end, so a stray key
        // fails the test as surely as a missing one.
        QHash<QString, QString> expectedStore{{TezoApi::TokenKey, QStringLiteral("t")}};
        if (storedId.isNull()) {
            QCOMPARE(m_api->userId(), std::nullopt);
        } else {
            QCOMPARE(m_api->userId(), std::optional<qint64>(storedId.toLongLong()));
            expectedStore.insert(TezoApi::UserIdKey, storedId);
            const QString copyKey = profileCopyKey(storedId);
            // The copy is compared as a map, because the order of its keys does not matter.
            QCOMPARE(jsonMap(m_store->values().value(copyKey).toUtf8()), user);
            // Takes over the stored text so that the final comparison covers only the set of keys
            // here. If no copy was written, this adds a key that the store lacks, and the
            // comparison fails.
            expectedStore.insert(copyKey, m_store->values().value(copyKey));
        }
        QCOMPARE(m_store->values(), expectedStore);
    }

    // A session needs both a token and a whole-number id. Without a token the answer is no, yet a
    // valid stored id is still taken up, as the "no token" row shows.
    void hasSession_data()
    {
        QTest::addColumn<QString>("token"); // null: none stored
        QTest::addColumn<QString>("storedId"); // null: none stored
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("expectedUserId"); // null: no user id
        const QString tok = QStringLiteral("tok");
        QTest::newRow("token and id")
            << tok << QStringLiteral("42") << true << QStringLiteral("42");
        QTest::newRow("id not a number") << tok << QStringLiteral("abc") << false << QString();
        QTest::newRow("fractional id") << tok << QStringLiteral("4.5") << false << QString();
        QTest::newRow("no id") << tok << QString() << false << QString();
        QTest::newRow("no token") << QString() << QStringLiteral("42") << false
                                  << QStringLiteral("42");
        QTest::newRow("nothing") << QString() << QString() << false << QString();
    }

    void hasSession()
    {
        QFETCH(QString, token);
        QFETCH(QString, storedId);
        QFETCH(bool, expected);
        QFETCH(QString, expectedUserId);
        // Null means that the key is absent from the store, which is different from a key with an
        // empty value.
        if (!token.isNull()) {
            m_store->values().insert(TezoApi::TokenKey, token);
        }
        if (!storedId.isNull()) {
            m_store->values().insert(TezoApi::UserIdKey, storedId);
        }
        m_api->m_userId = 99; // left from an earlier session: must be replaced either way

        const auto outcome = runTask(m_api->hasSession());

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(*outcome.value, expected);
        QCOMPARE(m_api->userId(),
            expectedUserId.isNull() ? std::nullopt
                                    : std::optional<qint64>(expectedUserId.toLongLong()));
        // Starting the program must not depend on the network: the answer comes from the store
        // alone, and the token is not tried out on the service.
        QVERIFY(m_service->requests().isEmpty());
    }

    // The client is signed in as user 7 while the service answers with user 42, so the test also
    // shows that the id in the answer wins.
    void profileOk()
    {
        signIn();
        // An outdated copy already under the new user's key must be replaced, not kept or merged.
        m_store->values().insert(
            profileCopyKey(QStringLiteral("42")), QStringLiteral(R"({"id":42,"name":"Старое"})"));
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/profile"), 200,
            R"({"data":{"id":42,"name":"Анна"}})");

        const auto outcome = runTask(m_api->profile());

        QCOMPARE(failureOf(outcome), QString());
        const QVariantMap expected = jsonMap(R"({"id":42,"name":"Анна"})");
        QCOMPARE(*outcome.value, expected);
        QCOMPARE(m_service->requests().value(0).headers.value("authorization"),
            QByteArray("Bearer tok"));
        // The id has to change in memory and in the store before the copy is saved, as the copy's
        // key is built from it; otherwise the data of 42 would land under user 7.
        QCOMPARE(m_api->userId(), std::optional<qint64>(42));
        QCOMPARE(m_store->values().value(TezoApi::UserIdKey), QStringLiteral("42"));
        QCOMPARE(jsonMap(m_store->values().value(profileCopyKey(QStringLiteral("42"))).toUtf8()),
            expected);
    }

    // The stored copy stands in for the service only when the service could not be reached. Any
    // answer at all, even a bad one, is reported as it is.
    void profileFallback_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("copyOwner"); // null: no copy at all
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("expectedFailure"); // empty: the copy is returned

        const QString seven = QStringLiteral("7");
        const QString copy = QStringLiteral(R"({"id":7,"name":"Анна"})");
        const int cut = int(ProfileAnswer::Cut);
        QTest::newRow("unreachable, copy") << cut << true << seven << copy << QString();
        QTest::newRow("unreachable, no copy")
            << cut << true << QString() << QString() << apiFailure(Unreachable);
        // A copy that cannot be parsed counts as no copy: the user sees the connection failure and
        // no message about JSON.
        QTest::newRow("unreachable, damaged copy")
            << cut << true << seven << QStringLiteral("{не json") << apiFailure(Unreachable);
        // The copy is filed under user 8 while user 7 is signed in. Its content says 7, but the
        // key decides, so it is not found.
        QTest::newRow("unreachable, copy of another user")
            << cut << true << QStringLiteral("8") << copy << apiFailure(Unreachable);
        QTest::newRow("service error") << int(ProfileAnswer::ServerError) << true << seven << copy
                                       << apiFailure(QStringLiteral("Сбой"), 500);
        QTest::newRow("answer not JSON")
            << int(ProfileAnswer::Html) << true << seven << copy << apiFailure(NotJson, 200);
        // A missing token is found before the connection is tried, and the copy must not hide that
        // signing in is needed.
        QTest::newRow("not signed in") << cut << false << seven << copy
                                       << apiFailure(QStringLiteral("Требуется авторизация"), 401);
    }

    void profileFallback()
    {
        QFETCH(int, answer);
        QFETCH(bool, withToken);
        QFETCH(QString, copyOwner);
        QFETCH(QString, copy);
        QFETCH(QString, expectedFailure);
        signIn();
        // Removes just the token. The user id stays, so the copy could still be found, and the row
        // shows that it is not used.
        if (!withToken) {
            m_store->values().remove(TezoApi::TokenKey);
        }
        if (!copyOwner.isNull()) {
            m_store->values().insert(profileCopyKey(copyOwner), copy);
        }
        const QString path = QStringLiteral("/v1/profile");
        switch (ProfileAnswer(answer)) {
        case ProfileAnswer::Cut:
            m_service->on(QStringLiteral("GET"), path, {.mode = FakeService::Reply::Mode::Cut});
            break;
        case ProfileAnswer::ServerError:
            m_service->onJson(QStringLiteral("GET"), path, 500, R"({"message":"Сбой"})");
            break;
        case ProfileAnswer::Html:
            m_service->on(QStringLiteral("GET"), path,
                {.status = 200, .contentType = "text/html", .body = "<html></html>"});
            break;
        }

        const auto outcome = runTask(m_api->profile());

        QCOMPARE(failureOf(outcome), expectedFailure);
        if (expectedFailure.isEmpty()) {
            QVariantMap expected = jsonMap(copy.toUtf8());
            // The result carries a mark that it is not fresh, by which a caller can tell it from a
            // real answer.
            expected.insert(QStringLiteral("_offline"), true);
            QCOMPARE(*outcome.value, expected);
            // The mark is added to the returned map alone; the stored text stays byte for byte as
            // it was.
            QCOMPARE(m_store->values().value(profileCopyKey(copyOwner)), copy);
        }
    }

    // The client may go while a request waits: the operation ends with OperationCancelled at
    // once and nothing resumes later.
    void destroyedWhileARequestWaits()
    {
        signIn();
        m_service->neverAnswer(QStringLiteral("GET"), QStringLiteral("/v1/profile"));
        bool cancelled = false;
        // The lambda takes its data as parameters and captures nothing. Parameters live in the
        // coroutine's frame, while captures would belong to the temporary lambda, which is gone
        // once this statement ends and the coroutine is still waiting.
        [](QCoro::Task<QVariantMap> task, bool &flag) -> QCoro::Task<> {
            try {
                co_await task;
            } catch (const OperationCancelled &) {
                flag = true;
            }
        }(m_api->profile(), cancelled);
        // Waits until the request has reached the service. Destroying the client earlier would
        // test a request that was never sent.
        QTRY_COMPARE(m_service->requests().size(), 1);
        m_api.reset();
        // Runs the event loop while it waits, which also gives anything wrongly resumed after the
        // client's end a chance to show itself.
        QTRY_VERIFY(cancelled);
    }

    // A 401 to a request sent with credentials that were replaced while it waited (the agent
    // signed in again) forgets nothing: only the refused credentials are signed out.
    void refusalOfReplacedCredentialsKeepsTheNewSession()
    {
        signIn();
        m_service->neverAnswer(QStringLiteral("GET"), DataPath);
        // The task starts running when it is created, so the request goes out during the wait
        // below, before the task is handed to runTask().
        auto waiting = m_api->request(QStringLiteral("GET"), DataPath);
        // The order matters: the old token must already have been sent when the new one is stored,
        // or the request would carry "newer" and the 401 would rightly end the session.
        QTRY_COMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().constFirst().headers.value("authorization"),
            QByteArray("Bearer tok"));
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("newer"));

        // The held request gets its refusal now, and this has to happen within the 250 ms limit.
        // The client can recognise the case because the token it sent, "tok", no longer equals the
        // stored "newer".
        QVERIFY(m_service->answerHeld(401, R"({"message":"Сессия истекла"})"));
        const auto outcome = runTask(std::move(waiting));

        // The caller still learns of the refusal; only the sign-out is skipped.
        QCOMPARE(failureOf(outcome), apiFailure(QStringLiteral("Сессия истекла"), 401));
        QCOMPARE(m_store->values().value(TezoApi::TokenKey), QStringLiteral("newer"));
        QCOMPARE(m_store->values().value(TezoApi::UserIdKey), QStringLiteral("7"));
        QCOMPARE(m_api->userId(), std::optional<qint64>(7));
    }

    void logoutKeepsOfflineCopies()
    {
        signIn();
        m_store->values().insert(
            profileCopyKey(QStringLiteral("7")), QStringLiteral(R"({"id":7})"));

        const auto outcome = runTask(m_api->logout());

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(m_api->userId(), std::nullopt);
        // Comparing the whole store shows that the token and the user id are gone and the copy is
        // untouched, so the same user finds it again after signing in.
        QCOMPARE(m_store->values(),
            (QHash<QString, QString>{
                {profileCopyKey(QStringLiteral("7")), QStringLiteral(R"({"id":7})")}}));
        // Signing out is local and works without a connection.
        QVERIFY(m_service->requests().isEmpty());
    }

    // Copies are filed per user, so without a user id there is no key. Writing then does nothing
    // and reading finds nothing, and none of it is an error.
    void offlineCopiesNeedAUserId()
    {
        QCOMPARE(m_api->cacheKey(QStringLiteral("profile")), std::nullopt);
        // Any access to the store would fail from here on.
        m_store->setFailure(QStringLiteral("хранилище заблокировано"));
        QCOMPARE(failureOf(runTask(m_api->writeCache(
                     QStringLiteral("profile"), QJsonObject{{QStringLiteral("id"), 1}}))),
            QString());
        // The two readers report "nothing there" differently: the map reader returns no value, the
        // list reader an empty list.
        const auto map = runTask(m_api->readCacheMap(QStringLiteral("profile")));
        QCOMPARE(failureOf(map), QString());
        QCOMPARE(*map.value, std::nullopt);
        const auto list = runTask(m_api->readCacheList(QStringLiteral("orders")));
        QCOMPARE(failureOf(list), QString());
        QCOMPARE(*list.value, QVariantList());
        QVERIFY(m_store->values().isEmpty());

        m_store->setFailure(QString());
        // Set in memory only. The cache functions take the id from the client and not from the
        // store, which holds no id at this point.
        m_api->m_userId = 7;
        QCOMPARE(m_api->cacheKey(QStringLiteral("orders")),
            std::optional(QStringLiteral("offline_cache_7_orders")));
        QCOMPARE(failureOf(runTask(m_api->writeCache(QStringLiteral("orders"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), 1}}}))),
            QString());
        // The copy is stored as compact JSON text, and the same text must read back as the list
        // below.
        QCOMPARE(m_store->values().value(QStringLiteral("offline_cache_7_orders")),
            QStringLiteral(R"([{"id":1}])"));
        QCOMPARE(*runTask(m_api->readCacheList(QStringLiteral("orders"))).value,
            (QVariantList{QVariantMap{{QStringLiteral("id"), 1}}}));
    }

    // Whatever was thrown, the user gets a sentence to read; the general text fills in where the
    // failure has none of its own.
    void failureMessages_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("message");
        const QString fallback = QStringLiteral("Не удалось загрузить данные");
        QTest::newRow("service") << std::make_exception_ptr(
            ApiException(QStringLiteral("Запись не найдена"), 404))
                                 << QStringLiteral("Запись не найдена");
        QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("disk full"))
                               << QStringLiteral("disk full");
        QTest::newRow("empty service message")
            << std::make_exception_ptr(ApiException(QString(), 500)) << fallback;
        // Rethrowing a null exception_ptr is undefined behaviour, so this case must be handled
        // before the failure is looked into.
        QTest::newRow("none") << std::exception_ptr() << fallback;
        // C++ can throw values that have no what(), such as an int, and these need a catch-all.
        QTest::newRow("not an exception") << std::make_exception_ptr(42) << fallback;
    }

    void failureMessages()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, message);
        QCOMPARE(failureMessage(failure), message);
    }

    // A service whose certificate nobody vouches for is not talked to: the client says it has
    // no connection, and the service gets no request, so no password leaves the machine.
    void selfSignedServiceIsRefused()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                QStringLiteral("-keyout"), folder.filePath(QStringLiteral("key.pem")),
                QStringLiteral("-out"), folder.filePath(QStringLiteral("cert.pem"))});
        // Making an RSA key can take a while on a slow machine, hence the generous minute.
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile certificateFile(folder.filePath(QStringLiteral("cert.pem")));
        QFile keyFile(folder.filePath(QStringLiteral("key.pem")));
        QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(&certificateFile, QSsl::Pem);
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        QVERIFY(!certificate.isNull() && !key.isNull());

        FakeService secure(certificate, key);
        secure.onJson(QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), 200,
            R"({"token":"t","user":{"id":1}})");
        QCOMPARE(secure.baseUrl().scheme(), QStringLiteral("https"));
        // A client of its own, pointed at the TLS service. It shares the store, so a token wrongly
        // accepted would show up there.
        TezoApi api(secure.baseUrl(), m_store.get());
        const auto outcome
            = runTask(api.login(QStringLiteral("anna@example.ru"), QStringLiteral("secret")));
        QCOMPARE(failureOf(outcome), apiFailure(Unreachable));
        QVERIFY(secure.requests().isEmpty());
        QVERIFY(!m_store->values().contains(TezoApi::TokenKey));

        // Trusted, the same certificate lets the request through: the refusal was the
        // certificate's, not the test service's.
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = original;
        // A self-signed certificate is its own issuer, so adding it as an authority completes the
        // chain.
        trusting.addCaCertificate(certificate);
        // The default applies to the whole process and has to be in place before the next client
        // connects.
        QSslConfiguration::setDefaultConfiguration(trusting);
        TezoApi trustingApi(secure.baseUrl(), m_store.get());
        const auto accepted = runTask(
            trustingApi.login(QStringLiteral("anna@example.ru"), QStringLiteral("secret")));
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave later tests trusting this certificate.
        QSslConfiguration::setDefaultConfiguration(original);
        QCOMPARE(failureOf(accepted), QString());
        // Exactly one: the accepted login arrived, and the refused one left no request behind.
        QCOMPARE(secure.requests().size(), 1);
    }

    // An override may name any https host, but plain http only on the local machine, because
    // passwords and tokens travel over it. Anything else falls back to the built-in origin with a
    // warning.
    void serviceOrigin_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("expected"); // null: the built-in origin, with a warning

        // The result is the same as for a rejected override, but nothing was ignored here, so no
        // warning may appear; that is why the origin is written out instead of left null.
        QTest::newRow("none") << QString() << QStringLiteral("https://" TEZO_SERVICE_HOST);
        // Only scheme, host and port are kept, since the client adds its own path.
        QTest::newRow("https, path dropped") << QStringLiteral("https://x.example:8443/anything")
                                             << QStringLiteral("https://x.example:8443");
        QTest::newRow("https without port")
            << QStringLiteral("https://x.example") << QStringLiteral("https://x.example");
        QTest::newRow("http loopback")
            << QStringLiteral("http://127.0.0.1:8765") << QStringLiteral("http://127.0.0.1:8765");
        QTest::newRow("http localhost")
            << QStringLiteral("http://localhost:1") << QStringLiteral("http://localhost:1");
        QTest::newRow("http ipv6 loopback")
            << QStringLiteral("http://[::1]:2") << QStringLiteral("http://[::1]:2");
        QTest::newRow("http elsewhere") << QStringLiteral("http://example.com") << QString();
        // Begins with "localhost" but is another host; a check of the prefix alone would let it
        // through.
        QTest::newRow("http look-alike")
            << QStringLiteral("http://localhost.example.com") << QString();
        QTest::newRow("ftp loopback") << QStringLiteral("ftp://127.0.0.1") << QString();
        QTest::newRow("https without host") << QStringLiteral("https://") << QString();
        QTest::newRow("not a url") << QStringLiteral("not a url") << QString();
    }

    void serviceOrigin()
    {
        QFETCH(QString, override);
        QFETCH(QString, expected);
        const QRegularExpression warning(QStringLiteral("TEZO_CRM_SERVICE_URL ignored"));
        if (expected.isNull()) {
            // Besides silencing the warning, this makes the test fail if it does not appear.
            QTest::ignoreMessage(QtWarningMsg, warning);
        } else {
            QTest::failOnWarning(warning);
        }
        const QUrl origin = ServiceAddress::originFor(override);
        QCOMPARE(origin.toString(),
            expected.isNull() ? QStringLiteral("https://" TEZO_SERVICE_HOST) : expected);
    }

private:
    enum class Unanswered { Refused, Cut, Silent, Garbage };
    enum class ProfileAnswer { Cut, ServerError, Html };

    // Shortens the calls above. A body or query left out stays without a value, which the client
    // treats differently from an empty one.
    static TezoApi::RequestOptions options(bool authenticated,
        std::optional<JsonFields> body = std::nullopt,
        std::optional<QueryItems> query = std::nullopt)
    {
        return {.authenticated = authenticated, .body = std::move(body), .query = std::move(query)};
    }

    // Replaces the client but keeps the store, so values stored earlier in a test remain valid.
    void useBaseUrl(const QUrl &baseUrl)
    {
        m_api = std::make_unique<TezoApi>(baseUrl, m_store.get());
        // Short enough to keep the silent rows quick; held answers must be given within this time.
        m_api->setRequestTimeout(250ms);
    }

    // A stored session of user 7 with token "tok", adopted by the client.
    void signIn()
    {
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        m_store->values().insert(TezoApi::UserIdKey, QStringLiteral("7"));
        // The id is set directly, without going through hasSession(). Store and memory must agree
        // here, because the sign-out checks look at both.
        m_api->m_userId = 7;
    }

    // Members are destroyed in reverse order, so the client goes first, while the store it points
    // to and the service still exist.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<TezoApi> m_api;
};

// Gives the tests an event loop, which the network and the coroutines need, without a display.
QTEST_GUILESS_MAIN(TestTezoApi)
#include "tst_tezoapi.moc"
