// Records, overviews, search, pop-ups, reminders and preferences of the service client, and the
// offline copies they leave behind for the times the service cannot be reached.
#include "apifailure.h"
#include "fakeservice.h"
#include "memorysecurestore.h"
#include "requestlinecatcher.h"
#include "serviceaddress.h"
#include "taskrunner.h"
#include "tezoapi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;

namespace {

const QString Get = QStringLiteral("GET");
const QString Post = QStringLiteral("POST");
const QString Patch = QStringLiteral("PATCH");
const QString Delete = QStringLiteral("DELETE");
const QString Unreachable = QStringLiteral("Нет соединения с TEZO CRM");
const QString Refused = QStringLiteral("хранилище не принимает записи");
const QByteArray JsonType = "application/json; charset=utf-8";

// One operation of the client, its result as a QVariant (invalid for operations without one).
using ApiCall = std::function<QCoro::Task<QVariant>(TezoApi &)>;

// How a request fails: the connection is cut, no answer comes in time, or the service answers
// 500 {"message":"Сбой"}.
enum class Failure { Cut, Silent, ServerError };

template<typename T> QCoro::Task<QVariant> asVariant(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        co_return QVariant();
    } else {
        co_return QVariant::fromValue(co_await std::move(task));
    }
}

QCoro::Task<QVariant> pageItems(QCoro::Task<TezoPage> task)
{
    const TezoPage page = co_await std::move(task);
    co_return page.items.toVariantList();
}

// Compact JSON with sorted keys: the form results and stored copies are compared in.
QByteArray normalized(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isNull() ? "(not JSON) " + json : document.toJson(QJsonDocument::Compact);
}

QByteArray jsonOf(const QVariant &value)
{
    if (!value.isValid()) {
        return {};
    }
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject()) {
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    }
    if (json.isArray()) {
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    }
    return QByteArray("(not a map or list) ") + value.typeName();
}

QString copyKey(const QString &name, const QString &userId = QStringLiteral("7"))
{
    return QStringLiteral("offline_cache_%1_%2").arg(userId, name);
}

// [{"id":first,"<field>":"<text> first"}, …, {"id":last,…}]
QByteArray numbered(int first, int last, const QString &field, const QString &text)
{
    QJsonArray records;
    for (int n = first; n <= last; ++n) {
        records.append(
            QJsonObject{{QStringLiteral("id"), n}, {field, text + u' ' + QString::number(n)}});
    }
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

QByteArray pagedAnswer(const QByteArray &items)
{
    return R"({"data":{"items":)" + items + R"(,"total":1000,"has_more":true}})";
}

// A store that refuses to write offline copies while everything else in it still works.
class CopyRefusingStore : public MemorySecureStore
{
public:
    void refuseCopies() { m_refuseCopies = true; }

    QCoro::Task<> write(QString key, QString value) override
    {
        if (m_refuseCopies && key.startsWith(QLatin1String("offline_cache_"))) {
            throw SecureStoreError(Refused);
        }
        co_await MemorySecureStore::write(std::move(key), std::move(value));
    }

private:
    bool m_refuseCopies = false;
};

} // namespace

class TestTezoApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        m_store = std::make_unique<CopyRefusingStore>();
        useBaseUrl(m_service->baseUrl());
    }

    // ---- paged lists ----

    void pageQuery_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("page");
        QTest::addColumn<PageQuery>("query");
        QTest::addColumn<QString>("expected");

        const QString clients = QStringLiteral("clients");
        const QString planner = QStringLiteral("planner");
        const PageQuery allPlannerFilters{.query = QStringLiteral(" звонок "),
            .limit = 20,
            .clientId = 3,
            .periodFilter = QStringLiteral("week"),
            .status = QStringLiteral("open"),
            .priority = QStringLiteral("high"),
            .sort = QStringLiteral("name"),
            .direction = QStringLiteral("asc")};
        const QString zvonok = QStringLiteral("%D0%B7%D0%B2%D0%BE%D0%BD%D0%BE%D0%BA");

        QTest::newRow("defaults") << clients << 1 << PageQuery{}
                                  << QStringLiteral("paged=1&page=1&limit=50");
        QTest::newRow("search trimmed")
            << clients << 2 << PageQuery{.query = QStringLiteral("  Иван\t")}
            << QStringLiteral("paged=1&page=2&limit=50&q=%D0%98%D0%B2%D0%B0%D0%BD");
        QTest::newRow("search with separators")
            << clients << 1 << PageQuery{.query = QStringLiteral("a&b=c d")}
            << QStringLiteral("paged=1&page=1&limit=50&q=a%26b%3Dc+d");
        QTest::newRow("blank search left out")
            << clients << 1 << PageQuery{.query = QStringLiteral("   ")}
            << QStringLiteral("paged=1&page=1&limit=50");
        QTest::newRow("client") << QStringLiteral("vehicles") << 3
                                << PageQuery{.limit = 20, .clientId = 9}
                                << QStringLiteral("paged=1&page=3&limit=20&client_id=9");
        QTest::newRow("negative client left out")
            << QStringLiteral("vehicles") << 1 << PageQuery{.clientId = -4}
            << QStringLiteral("paged=1&page=1&limit=50");
        QTest::newRow("planner defaults")
            << planner << 1 << PageQuery{}
            << QStringLiteral("paged=1&page=1&limit=50&period_filter=all&sort=date&direction=desc");
        QTest::newRow("planner, everything")
            << planner << 4 << allPlannerFilters
            << QStringLiteral("paged=1&page=4&limit=20&q=") + zvonok
                + QStringLiteral("&client_id=3&period_filter=week&status=open&priority=high"
                                 "&sort=name&direction=asc");
        QTest::newRow("planner, status only")
            << planner << 1 << PageQuery{.status = QStringLiteral("done")}
            << QStringLiteral("paged=1&page=1&limit=50&period_filter=all&status=done&sort=date"
                              "&direction=desc");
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
        m_service->onJson(Get, QStringLiteral("/v1/") + resource, 200, R"({"data":{}})");

        const auto outcome = runTask(m_api->resourcePage(resource, page, query));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(m_service->requests().size(), 1);
        const FakeService::Received &received = m_service->requests().constFirst();
        QCOMPARE(received.method, Get);
        QCOMPARE(received.path, QStringLiteral("/v1/") + resource);
        QCOMPARE(received.query, expected);
        QCOMPARE(received.headers.value("authorization"), QByteArray("Bearer tok"));
    }

    void pageAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("hasMore");

        const QByteArray two = R"([{"id":1,"name":"Анна"},{"id":"2"}])";
        const auto page
            = [&two](const QByteArray &rest) { return R"({"data":{"items":)" + two + rest + "}}"; };
        QTest::newRow("complete") << page(R"(,"total":40,"has_more":true)") << two << qint64(40)
                                  << true;
        QTest::newRow("total as text") << page(R"(,"total":"40")") << two << qint64(40) << false;
        QTest::newRow("total missing") << page({}) << two << qint64(2) << false;
        QTest::newRow("total null") << page(R"(,"total":null)") << two << qint64(2) << false;
        QTest::newRow("total not a number")
            << page(R"(,"total":"abc")") << two << qint64(2) << false;
        QTest::newRow("total fractional") << page(R"(,"total":7.5)") << two << qint64(2) << false;
        QTest::newRow("has_more false")
            << page(R"(,"has_more":false)") << two << qint64(2) << false;
        QTest::newRow("has_more 1") << page(R"(,"has_more":1)") << two << qint64(2) << true;
        QTest::newRow("has_more \"1\"") << page(R"(,"has_more":"1")") << two << qint64(2) << true;
        QTest::newRow("has_more \"true\"")
            << page(R"(,"has_more":"true")") << two << qint64(2) << false;
        QTest::newRow("has_more 0") << page(R"(,"has_more":0)") << two << qint64(2) << false;
        QTest::newRow("has_more 2") << page(R"(,"has_more":2)") << two << qint64(2) << false;
        QTest::newRow("elements that are no records")
            << QByteArray(R"({"data":{"items":[{"id":1},5,"x",null,[1]],"total":5}})")
            << QByteArray(R"([{"id":1},{},{},{},{}])") << qint64(5) << false;
        QTest::newRow("items not a list")
            << QByteArray(R"({"data":{"items":{"id":1},"total":"3","has_more":true}})")
            << QByteArray("[]") << qint64(3) << true;
        QTest::newRow("no items") << QByteArray(R"({"data":{"total":0}})") << QByteArray("[]")
                                  << qint64(0) << false;
        QTest::newRow("no data") << QByteArray(R"({"items":[{"id":1}],"total":1})")
                                 << QByteArray("[]") << qint64(0) << false;
        QTest::newRow("data a list")
            << QByteArray(R"({"data":[{"id":1}]})") << QByteArray("[]") << qint64(0) << false;
        QTest::newRow("data a text")
            << QByteArray(R"({"data":"items"})") << QByteArray("[]") << qint64(0) << false;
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
        m_service->onJson(Get, path, 200,
            R"({"data":{"items":[{"id":1,"client_id":12},{"id":2,"client_id":12}],"total":9,)"
            R"("has_more":true}})");

        const auto outcome = runTask(m_api->relatedToClient(resource, 12));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(jsonOf(*outcome.value),
            normalized(R"([{"id":1,"client_id":12},{"id":2,"client_id":12}])"));
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().constFirst().query, expectedQuery);
        QCOMPARE(copyKeys(), QStringList());

        // A client's records are never answered from the copy of the first page.
        m_store->values().insert(copyKey(resource + QStringLiteral("_page_1")),
            QStringLiteral(R"([{"id":1,"client_id":12}])"));
        m_service->on(Get, path, {.mode = FakeService::Reply::Mode::Cut});
        QCOMPARE(failureOf(runTask(m_api->relatedToClient(resource, 12))), apiFailure(Unreachable));
    }

    // ---- single records, overviews, lists and changes ----

    void calls_data()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType"); // empty: none sent
        QTest::addColumn<QByteArray>("expected"); // empty: no result

        const QString none;
        const QByteArray noBody;
        const QByteArray anna = R"({"data":{"id":15,"name":"Анна"}})";

        QTest::newRow("record") << ApiCall(
            [](TezoApi &api) { return asVariant(api.resource(QStringLiteral("clients"), 15)); })
                                << anna << Get << QStringLiteral("/v1/clients/15") << none << noBody
                                << noBody << QByteArray(R"({"id":15,"name":"Анна"})");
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
        QTest::newRow("update") << ApiCall([](TezoApi &api) {
            return asVariant(api.update(QStringLiteral("contracts"), 12,
                {{QStringLiteral("end"), QStringLiteral("2025-01-31")},
                    {QStringLiteral("numb"), QVariant::fromValue(nullptr)}}));
        }) << QByteArray(R"({"data":{"id":12,"end":"2025-01-31"}})")
                                << Patch << QStringLiteral("/v1/contracts/12") << none
                                << QByteArray(R"({"end":"2025-01-31","numb":null})") << JsonType
                                << QByteArray(R"({"id":12,"end":"2025-01-31"})");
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
        QTest::newRow("statistics") << ApiCall([](TezoApi &api) {
            return asVariant(api.statistics(QStringLiteral("clients"), QStringLiteral("month")));
        }) << QByteArray(R"({"data":{"total":4}})")
                                    << Get << QStringLiteral("/v1/statistics")
                                    << QStringLiteral("period=month&group=clients") << noBody
                                    << noBody << QByteArray(R"({"total":4})");
        QTest::newRow("statistics without group") << ApiCall([](TezoApi &api) {
            return asVariant(api.statistics(QString(), QStringLiteral("week")));
        }) << QByteArray(R"({"data":{}})") << Get << QStringLiteral("/v1/statistics")
                                                  << QStringLiteral("period=week") << noBody
                                                  << noBody << QByteArray("{}");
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
        QTest::newRow("hide pop-up")
            << ApiCall([](TezoApi &api) { return asVariant(api.hidePlannerPopup(4)); })
            << QByteArray("{}") << Post << QStringLiteral("/v1/planner/4/hide-popup") << none
            << QByteArray("{}") << QByteArray("text/plain; charset=utf-8") << noBody;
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
        QCOMPARE(jsonOf(*outcome.value), expected.isEmpty() ? expected : normalized(expected));
        QCOMPARE(m_service->requests().size(), 1);
        const FakeService::Received &received = m_service->requests().constFirst();
        QCOMPARE(received.method, method);
        QCOMPARE(received.path, path);
        QCOMPARE(received.query, query);
        QCOMPARE(received.body, body);
        QCOMPARE(received.headers.value("content-type"), contentType);
        QCOMPARE(received.headers.value("authorization"), QByteArray("Bearer tok"));
    }

    void noQueryWithoutParameters_data()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QByteArray>("target");

        const QByteArray api(ServiceAddress::ApiPath);
        QTest::newRow("statistics, nothing")
            << ApiCall([](TezoApi &api) { return asVariant(api.statistics({}, {})); })
            << api + "/v1/statistics";
        QTest::newRow("statistics, group only") << ApiCall([](TezoApi &api) {
            return asVariant(api.statistics(QStringLiteral("vehicles"), {}));
        }) << api + "/v1/statistics?group=vehicles";
        QTest::newRow("communications, nothing")
            << ApiCall([](TezoApi &api) { return asVariant(api.communications(QString())); })
            << api + "/v1/communications";
        QTest::newRow("search, blanks only") << ApiCall([](TezoApi &api) {
            return asVariant(api.globalSearch(QStringLiteral(" \t ")));
        }) << api + "/v1/search";
    }

    void noQueryWithoutParameters()
    {
        QFETCH(ApiCall, call);
        QFETCH(QByteArray, target);
        RequestLineCatcher catcher;
        useBaseUrl(catcher.baseUrl());
        signIn();

        const auto outcome = runTask(call(*m_api));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(catcher.lines, QList<QByteArray>{"GET " + target + " HTTP/1.1"});
    }

    void listAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("records") << QByteArray(R"({"data":[{"id":1,"at":"10:00"},{"id":2}]})")
                                 << QByteArray(R"([{"id":1,"at":"10:00"},{"id":2}])");
        QTest::newRow("elements that are no records") << QByteArray(
            R"({"data":[{"id":1},7,"x",null]})") << QByteArray(R"([{"id":1},{},{},{}])");
        QTest::newRow("data a record") << QByteArray(R"({"data":{"id":1}})") << QByteArray("[]");
        QTest::newRow("data a text") << QByteArray(R"({"data":"[]"})") << QByteArray("[]");
        QTest::newRow("no data") << QByteArray(R"({"items":[{"id":1}]})") << QByteArray("[]");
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

    // ---- offline copies of pages ----

    void pageCopies_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("page");
        QTest::addColumn<PageQuery>("query");
        QTest::addColumn<bool>("kept");

        const QString clients = QStringLiteral("clients");
        const QString planner = QStringLiteral("planner");
        QTest::newRow("first look") << clients << 1 << PageQuery{} << true;
        QTest::newRow("first look, other limit, blank search")
            << QStringLiteral("vehicles") << 3
            << PageQuery{.query = QStringLiteral(" "), .limit = 10} << true;
        QTest::newRow("planner first look") << planner << 2 << PageQuery{} << true;
        QTest::newRow("search") << clients << 1 << PageQuery{.query = QStringLiteral("Анна")}
                                << false;
        QTest::newRow("client") << QStringLiteral("contracts") << 1 << PageQuery{.clientId = 4}
                                << false;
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
        m_service->onJson(Get, QStringLiteral("/v1/") + resource, 200,
            pagedAnswer(R"([{"id":1,"name":"Анна"},5,{"id":"2","name":"Борис"}])"));

        const auto outcome = runTask(m_api->resourcePage(resource, page, query));

        QCOMPARE(failureOf(outcome), QString());
        if (!kept) {
            QCOMPARE(copyKeys(), QStringList());
            return;
        }
        const QString pageName = resource + QStringLiteral("_page_") + QString::number(page);
        QCOMPARE(copyKeys(), (QStringList{copyKey(resource), copyKey(pageName)}));
        const QByteArray records
            = normalized(R"([{"id":1,"name":"Анна"},{},{"id":"2","name":"Борис"}])");
        QCOMPARE(storedCopy(pageName), records);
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
        auto page = m_api->resourcePage(QStringLiteral("clients"), 1); // on its way

        QVERIFY(runTask(m_api->logout()).finished);
        if (anotherUser) {
            m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok8"));
            m_store->values().insert(TezoApi::UserIdKey, QStringLiteral("8"));
            QVERIFY(*runTask(m_api->hasSession()).value);
        }
        QCOMPARE(failureOf(runTask(std::move(page))), QString());
        QCOMPARE(copyKeys(), QStringList());
    }

    void mergedList()
    {
        signIn();
        // Left by an earlier run of the program.
        m_store->values().insert(copyKey(QStringLiteral("clients")),
            QStringLiteral(
                R"([{"id":1,"name":"Анна"},{"id":"2","name":"Борис"},{"name":"Без номера"}])"));
        const QString path = QStringLiteral("/v1/clients");

        m_service->onJson(Get, path, 200,
            pagedAnswer(R"([{"id":"1","name":"Анна Ивановна"},{"id":3,"name":"Вера"},)"
                        R"({"id":2,"name":"Борис Петрович"},{"name":"Тоже без номера"}])"));
        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 1))), QString());
        QCOMPARE(storedCopy(QStringLiteral("clients")),
            normalized(R"([{"id":"1","name":"Анна Ивановна"},{"id":2,"name":"Борис Петрович"},)"
                       R"({"name":"Тоже без номера"},{"id":3,"name":"Вера"}])"));

        m_service->onJson(
            Get, path, 200, pagedAnswer(R"([{"id":4,"name":"Глеб"},{"id":3,"name":"Вера Н."}])"));
        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 2))), QString());
        QCOMPARE(storedCopy(QStringLiteral("clients")),
            normalized(R"([{"id":"1","name":"Анна Ивановна"},{"id":2,"name":"Борис Петрович"},)"
                       R"({"name":"Тоже без номера"},{"id":3,"name":"Вера Н."},)"
                       R"({"id":4,"name":"Глеб"}])"));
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
        QTest::addColumn<QByteArray>("merged");

        const QByteArray json = "application/json";
        const QByteArray two = R"([{"id":1,"name":"Анна"},{"id":2}])";
        QTest::newRow("compact") << json
                                 << QByteArray(R"({"data":{"items":[{"id":1,"name":"Анна"},)"
                                               R"({"id":2}],"total":2}})")
                                 << two << two;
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
        QTest::newRow("numbers")
            << json
            << QByteArray(R"({"data":{"items":[{"id":1,"a":1.0,"b":-0.5,"c":1e3,)"
                          R"("d":9007199254740993,"e":2.5e-7,"f":[0,true,null]}]}})")
            << QByteArray(R"([{"id":1,"a":1,"b":-0.5,"c":1000,"d":9007199254740993,"e":2.5e-7,)"
                          R"("f":[0,true,null]}])")
            << QByteArray(R"([{"id":1,"a":1,"b":-0.5,"c":1000,"d":9007199254740993,"e":2.5e-7,)"
                          R"("f":[0,true,null]}])");
        QTest::newRow("items named twice, the last counts")
            << json << QByteArray(R"({"data":{"items":[{"id":1}],"total":1,"items":[{"id":2}]}})")
            << QByteArray(R"([{"id":2}])") << QByteArray(R"([{"id":2}])");
        QTest::newRow("elements that are no records")
            << json << QByteArray(R"({"data":{"items":[{"id":1},"x",[{"id":2}],null,3]}})")
            << QByteArray(R"([{"id":1},{},{},{},{}])") << QByteArray(R"([{"id":1},{}])");
        QTest::newRow("latin-1 answer")
            << QByteArray("application/json; charset=ISO-8859-1")
            << QByteArray("{\"data\":{\"items\":[{\"id\":1,\"name\":\"caf\xE9\"}]}}")
            << QByteArray(R"([{"id":1,"name":"café"}])")
            << QByteArray(R"([{"id":1,"name":"café"}])");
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
        m_service->on(Get, QStringLiteral("/v1/clients"),
            {.status = 200, .contentType = contentType, .body = answer});

        const auto outcome = runTask(m_api->resourcePage(QStringLiteral("clients"), 1));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(jsonOf(outcome.value->items), normalized(records));
        QCOMPARE(storedCopy(QStringLiteral("clients_page_1")), normalized(records));
        QCOMPARE(storedCopy(QStringLiteral("clients")), normalized(merged));
    }

    // A list kept by an earlier run is written again, with the new page, as the same records.
    void storedListIsRewrittenFaithfully()
    {
        signIn();
        const QByteArray stored
            = "[{\"id\":1,\"s\":\"кавычки \\\" и \\\\ слеш\\nперевод \\u0001 \\t "
              "таб\",\"n\":[1,2.5,-3,1e+21,"
              R"(null,true,false],"o":{"z":{"y":[],"x":{}}},"f":0.1,"big":9007199254740993,)"
              R"("neg":-7,"e":""},{"id":"2","name":"Борис"}])";
        m_store->values().insert(copyKey(QStringLiteral("clients")), QString::fromUtf8(stored));
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, pagedAnswer(R"([{"id":3}])"));

        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 2))), QString());

        QJsonArray expected = QJsonDocument::fromJson(stored).array();
        expected.append(QJsonObject{{QStringLiteral("id"), 3}});
        QCOMPARE(storedCopy(QStringLiteral("clients")),
            QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }

    void mergedListDamagedCopyStartsAfresh_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::newRow("not JSON") << QStringLiteral("[{\"id\":1");
        QTest::newRow("a record") << QStringLiteral(R"({"id":1,"name":"Анна"})");
    }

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

        const QByteArray lastPage
            = R"([{"id":"17","name":"Клиент 17, новый адрес"},{"id":501,"name":"Клиент 501"}])";
        m_service->onJson(Get, path, 200, pagedAnswer(lastPage));
        QCOMPARE(failureOf(runTask(m_api->resourcePage(QStringLiteral("clients"), 3))), QString());

        QJsonArray expected = QJsonDocument::fromJson(numbered(1, 500, name, client)).array();
        expected.replace(16,
            QJsonObject{{QStringLiteral("id"), QStringLiteral("17")},
                {name, QStringLiteral("Клиент 17, новый адрес")}});
        QCOMPARE(storedCopy(QStringLiteral("clients")),
            QJsonDocument(expected).toJson(QJsonDocument::Compact));
        QCOMPARE(storedCopy(QStringLiteral("clients_page_3")), normalized(lastPage));
    }

    void offlinePage_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("page");
        QTest::addColumn<PageQuery>("query");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("withUserId");
        QTest::addColumn<QString>("key"); // where the copy is stored
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QByteArray>("expected"); // empty: fails with expectedFailure
        QTest::addColumn<QString>("expectedFailure");

        const QString clients = QStringLiteral("clients");
        const QString copy = QStringLiteral(R"([{"id":1,"name":"Анна"},{"id":"2"}])");
        const QByteArray served
            = R"([{"id":1,"name":"Анна","_offline":true},{"id":"2","_offline":true}])";
        const QString page1 = copyKey(QStringLiteral("clients_page_1"));
        const QString unreachable = apiFailure(Unreachable);

        QTest::newRow("cut, page copy")
            << clients << 2 << PageQuery{} << Failure::Cut << true
            << copyKey(QStringLiteral("clients_page_2")) << copy << served << QString();
        QTest::newRow("no answer in time, page copy")
            << QStringLiteral("planner") << 1 << PageQuery{} << Failure::Silent << true
            << copyKey(QStringLiteral("planner_page_1")) << copy << served << QString();
        QTest::newRow("other limit, blank search")
            << clients << 1 << PageQuery{.query = QStringLiteral("  "), .limit = 10} << Failure::Cut
            << true << page1 << copy << served << QString();
        QTest::newRow("page never kept") << clients << 2 << PageQuery{} << Failure::Cut << true
                                         << page1 << copy << QByteArray() << unreachable;
        QTest::newRow("only the merged list")
            << clients << 1 << PageQuery{} << Failure::Cut << true << copyKey(clients) << copy
            << QByteArray() << unreachable;
        QTest::newRow("copy not JSON")
            << clients << 1 << PageQuery{} << Failure::Cut << true << page1
            << QStringLiteral("[{\"id\":1,") << QByteArray() << unreachable;
        QTest::newRow("copy a record")
            << clients << 1 << PageQuery{} << Failure::Cut << true << page1
            << QStringLiteral(R"({"id":1})") << QByteArray() << unreachable;
        QTest::newRow("copy empty") << clients << 1 << PageQuery{} << Failure::Cut << true << page1
                                    << QStringLiteral("[]") << QByteArray() << unreachable;
        QTest::newRow("copy of another user")
            << clients << 1 << PageQuery{} << Failure::Cut << true
            << copyKey(QStringLiteral("clients_page_1"), QStringLiteral("8")) << copy
            << QByteArray() << unreachable;
        QTest::newRow("no user id") << clients << 1 << PageQuery{} << Failure::Cut << false << page1
                                    << copy << QByteArray() << unreachable;
        QTest::newRow("search") << clients << 1 << PageQuery{.query = QStringLiteral("Анна")}
                                << Failure::Cut << true << page1 << copy << QByteArray()
                                << unreachable;
        QTest::newRow("client") << clients << 1 << PageQuery{.clientId = 5} << Failure::Cut << true
                                << page1 << copy << QByteArray() << unreachable;
        QTest::newRow("planner filter")
            << QStringLiteral("planner") << 1 << PageQuery{.status = QStringLiteral("open")}
            << Failure::Cut << true << copyKey(QStringLiteral("planner_page_1")) << copy
            << QByteArray() << unreachable;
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
        const QHash<QString, QString> before = m_store->values();

        const auto outcome = runTask(m_api->resourcePage(resource, page, query));

        QCOMPARE(failureOf(outcome), expectedFailure);
        if (expectedFailure.isEmpty()) {
            QCOMPARE(jsonOf(outcome.value->items), normalized(expected));
            QCOMPARE(outcome.value->total, qint64(outcome.value->items.size()));
            QCOMPARE(outcome.value->hasMore, false);
        }
        QCOMPARE(m_store->values(), before);
    }

    // ---- today's overview and contract renewals ----

    void savedCopyWritten_data()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("today") << ApiCall([](TezoApi &api) { return asVariant(api.today()); })
                               << QStringLiteral("/v1/today") << QStringLiteral("today")
                               << QByteArray(R"({"data":{"calls":3,"tasks":[{"id":1}]}})")
                               << QByteArray(R"({"calls":3,"tasks":[{"id":1}]})");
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
        m_store->values().insert(copyKey(name), QStringLiteral(R"({"old":true})"));
        m_service->onJson(Get, path, 200, answer);

        const auto outcome = runTask(call(*m_api));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(jsonOf(*outcome.value), normalized(expected));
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

        QTest::newRow("today, cut")
            << today << todayPath << todayName << Failure::Cut << true << todayCopy
            << QByteArray(R"({"calls":3,"tasks":[{"id":1}],"_offline":true})") << QString();
        QTest::newRow("today, no answer in time")
            << today << todayPath << todayName << Failure::Silent << true << todayCopy
            << QByteArray(R"({"calls":3,"tasks":[{"id":1}],"_offline":true})") << QString();
        QTest::newRow("today, no copy") << today << todayPath << todayName << Failure::Cut << true
                                        << QString() << none << unreachable;
        QTest::newRow("today, copy not JSON")
            << today << todayPath << todayName << Failure::Cut << true
            << QStringLiteral("{\"calls\":") << none << unreachable;
        QTest::newRow("today, copy a list")
            << today << todayPath << todayName << Failure::Cut << true
            << QStringLiteral(R"([{"calls":3}])") << none << unreachable;
        QTest::newRow("today, no user id") << today << todayPath << todayName << Failure::Cut
                                           << false << todayCopy << none << unreachable;
        QTest::newRow("today, service error")
            << today << todayPath << todayName << Failure::ServerError << true << todayCopy << none
            << serverError;
        QTest::newRow("renewals, cut")
            << renewals << renewalsPath << renewalsName << Failure::Cut << true << renewalsCopy
            << QByteArray(R"([{"id":4,"end":"2025-03-01"},{"id":5}])") << QString();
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

    void copiesNeedAUserId()
    {
        QFETCH(ApiCall, call);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        tokenOnly();
        m_service->onJson(Get, path, 200, answer);

        const auto outcome = runTask(call(*m_api));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(m_store->values(),
            (QHash<QString, QString>{{TezoApi::TokenKey, QStringLiteral("tok")}}));
    }

    void copyStoreFailureIsPassedOn_data() { copyWriters(); }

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
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(copyKeys(), QStringList());
    }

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

        QStringList twelveThenOne;
        for (int n = 1; n <= 12; ++n) {
            twelveThenOne.append(QStringLiteral("clients %1 Иванов %1").arg(n));
        }
        twelveThenOne.append(QStringLiteral("vehicles 7 Лада · Веста"));
        QTest::newRow("twelve of each kind at most")
            << numbered(1, 20, name, QStringLiteral("Иванов"))
            << QByteArray(
                   R"([{"id":6,"mark":"Уаз"},{"id":7,"mark":"Лада","model":"Веста","owner":"Иванова"}])")
            << none << none << QStringLiteral("иванов") << Failure::Cut << true << twelveThenOne
            << QString();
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
        QTest::newRow("stored order, case and blanks")
            << QByteArray(
                   R"([{"id":9,"name":"Ким Б."},{"id":5,"name":"Анна"},{"id":2,"name":"КИМ А."}])")
            << none << none << none << QStringLiteral("  кИм\t") << Failure::Cut << true
            << QStringList{QStringLiteral("clients 9 Ким Б."), QStringLiteral("clients 2 КИМ А.")}
            << QString();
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
        QTest::newRow("null as text")
            << none << none << none
            << QByteArray(
                   R"([{"id":5,"name":"Звонок","comment":null},{"id":6,"name":"Встреча","comment":"—"}])")
            << QStringLiteral("NULL") << Failure::Cut << true
            << QStringList{QStringLiteral("planner 5 Звонок")} << QString();
        QTest::newRow("nested values as JSON")
            << QByteArray(
                   R"([{"id":1,"name":"Анна","address":{"city":"Омск"}},{"id":2,"name":"Омск"}])")
            << none << none << none << QStringLiteral(R"({"city":"омск"})") << Failure::Cut << true
            << QStringList{QStringLiteral("clients 1 Анна")} << QString();
        QTest::newRow("no match across two values")
            << QByteArray(R"([{"id":1,"name":"Анна","name1":"Иванова"}])") << none << none << none
            << QStringLiteral("анна") + QChar(0x1F) + QStringLiteral("иванова") << Failure::Cut
            << true << QStringList() << unreachable;
        QTest::newRow("field names do not count")
            << QByteArray(R"([{"id":1,"name":"Анна"}])") << none << none << none
            << QStringLiteral("name") << Failure::Cut << true << QStringList() << unreachable;
        QTest::newRow("nothing found")
            << QByteArray(R"([{"id":1,"name":"Анна"}])") << none << none << none
            << QStringLiteral("борис") << Failure::Cut << true << QStringList() << unreachable;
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
        QCOMPARE(m_store->values(), before);
        if (!expectedFailure.isEmpty()) {
            return;
        }
        QStringList hits;
        for (const QVariant &hit : std::as_const(*outcome.value)) {
            const QVariantMap map = hit.toMap();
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

    void offlineSearchFindsPagesSeenEarlier()
    {
        signIn();
        m_service->onJson(Get, QStringLiteral("/v1/contracts"), 200,
            pagedAnswer(R"([{"id":8,"insurance":"КАСКО","numb":"А-1","num_auto":"А123ВС77"}])"));
        QCOMPARE(
            failureOf(runTask(m_api->resourcePage(QStringLiteral("contracts"), 1))), QString());
        m_service->on(Get, QStringLiteral("/v1/search"), {.mode = FakeService::Reply::Mode::Cut});

        const auto outcome = runTask(m_api->globalSearch(QStringLiteral("а123")));

        QCOMPARE(failureOf(outcome), QString());
        QCOMPARE(jsonOf(*outcome.value),
            normalized(R"([{"type":"contracts","id":8,"title":"КАСКО · А-1",)"
                       R"("subtitle":"А123ВС77","_offline":true}])"));
    }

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
        QTest::newRow("client, null and blank")
            << clients << QByteArray(R"({"name":"Иванов","name1":null,"phone":"   "})") << qint64(0)
            << QStringLiteral("Иванов") << QString();
        QTest::newRow("client, text null and padding")
            << clients
            << QByteArray(R"({"id":"12","name":"null","name1":"  Пётр  ","email":" a@b.ru "})")
            << qint64(12) << QStringLiteral("Пётр") << QStringLiteral("a@b.ru");
        QTest::newRow("client, second field only")
            << clients
            << QByteArray(R"({"id":2,"name":"","name1":"Пётр","phone":null,"email":"p@b.ru"})")
            << qint64(2) << QStringLiteral("Пётр") << QStringLiteral("p@b.ru");
        QTest::newRow("vehicle, numbers")
            << QStringLiteral("vehicles")
            << QByteArray(R"({"id":3,"mark":"Лада","model":"Веста","year":2019,"power":106.5})")
            << qint64(3) << QStringLiteral("Лада · Веста") << QStringLiteral("2019 · 106.5");
        QTest::newRow("vehicle, model only")
            << QStringLiteral("vehicles")
            << QByteArray(R"({"id":4,"model":"Нива","year":null,"power":" "})") << qint64(4)
            << QStringLiteral("Нива") << QString();
        QTest::newRow("contract, id not a number")
            << QStringLiteral("contracts")
            << QByteArray(R"({"id":"x1","insurance":"ОСАГО","numb":"ХХХ 0123456789",)"
                          R"("num_auto":"А123ВС77","end":"2025-01-31"})")
            << qint64(0) << QStringLiteral("ОСАГО · ХХХ 0123456789")
            << QStringLiteral("А123ВС77 · 2025-01-31");
        QTest::newRow("contract, fractional id")
            << QStringLiteral("contracts") << QByteArray(R"({"id":4.5,"numb":"Б-2","end":null})")
            << qint64(0) << QStringLiteral("Б-2") << QString();
        QTest::newRow("planner") << QStringLiteral("planner")
                                 << QByteArray(
                                        R"({"id":9,"name":"Позвонить","date":"2025-02-01 10:00",)"
                                        R"("comment":"по договору","status":"open"})")
                                 << qint64(9) << QStringLiteral("Позвонить")
                                 << QStringLiteral("2025-02-01 10:00 · по договору");
        QTest::newRow("planner, comment only")
            << QStringLiteral("planner")
            << QByteArray(R"({"id":10,"name":null,"comment":"без даты"})") << qint64(10)
            << QString() << QStringLiteral("без даты");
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

        const QVariantMap hit
            = TezoApi::searchTarget(kind, QJsonDocument::fromJson(record).object().toVariantMap());

        const QVariantMap expected{{QStringLiteral("type"), kind}, {QStringLiteral("id"), id},
            {QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("_offline"), true}};
        QCOMPARE(jsonOf(hit), jsonOf(expected));
        QCOMPARE(hit.value(QStringLiteral("id")).typeId(), QMetaType::LongLong);
    }

private:
    // The three operations that keep a copy of a successful answer.
    static void copyWriters()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("first page") << ApiCall([](TezoApi &api) {
            return pageItems(api.resourcePage(QStringLiteral("clients"), 1));
        }) << QStringLiteral("/v1/clients")
                                    << pagedAnswer(R"([{"id":1}])");
        QTest::newRow("today") << ApiCall([](TezoApi &api) { return asVariant(api.today()); })
                               << QStringLiteral("/v1/today")
                               << QByteArray(R"({"data":{"calls":1}})");
        QTest::newRow("renewals") << ApiCall([](TezoApi &api) {
            return asVariant(api.contractRenewals());
        }) << QStringLiteral("/v1/contracts/renewal-reminders")
                                  << QByteArray(R"({"data":[{"id":4}]})");
    }

    void useBaseUrl(const QUrl &baseUrl)
    {
        m_api = std::make_unique<TezoApi>(baseUrl, m_store.get());
        m_api->setRequestTimeout(250ms);
    }

    // A stored session of user 7 with token "tok", taken up the way the program starts.
    void signIn()
    {
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        m_store->values().insert(TezoApi::UserIdKey, QStringLiteral("7"));
        const auto session = runTask(m_api->hasSession());
        QVERIFY(session.value.value_or(false));
        QCOMPARE(m_api->userId(), std::optional<qint64>(7));
    }

    // A token but no user id: the client may ask the service but keeps no copies.
    void tokenOnly() { m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok")); }

    void fail(const QString &method, const QString &path, Failure how)
    {
        switch (how) {
        case Failure::Cut:
            m_service->on(method, path, {.mode = FakeService::Reply::Mode::Cut});
            break;
        case Failure::Silent:
            m_service->neverAnswer(method, path);
            break;
        case Failure::ServerError:
            m_service->onJson(method, path, 500, R"({"message":"Сбой"})");
            break;
        }
    }

    [[nodiscard]] QStringList copyKeys() const
    {
        QStringList keys;
        for (auto it = m_store->values().cbegin(); it != m_store->values().cend(); ++it) {
            if (it.key().startsWith(QLatin1String("offline_cache_"))) {
                keys.append(it.key());
            }
        }
        keys.sort();
        return keys;
    }

    // The stored copy of user 7 as compact JSON, or "(none)".
    [[nodiscard]] QByteArray storedCopy(const QString &name) const
    {
        const auto it = m_store->values().constFind(copyKey(name));
        return it == m_store->values().cend() ? QByteArray("(none)") : normalized(it->toUtf8());
    }

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<CopyRefusingStore> m_store;
    std::unique_ptr<TezoApi> m_api;
};

QTEST_GUILESS_MAIN(TestTezoApi)
#include "tst_tezoapi_records.moc"
