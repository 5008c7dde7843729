#pragma once

// What the tests of the service client's records and of its offline copies share: a stand-in
// service, a store that can refuse copies, a client signed in as user 7, and helpers to fail a
// request and to read the stored copies.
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

namespace api_test {

inline const QString Get = QStringLiteral("GET");
inline const QString Post = QStringLiteral("POST");
inline const QString Patch = QStringLiteral("PATCH");
inline const QString Delete = QStringLiteral("DELETE");
inline const QString Unreachable = QStringLiteral("Нет соединения с TEZO CRM");
inline const QString Refused = QStringLiteral("хранилище не принимает записи");
inline const QByteArray JsonType = "application/json; charset=utf-8";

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

inline QCoro::Task<QVariant> pageItems(QCoro::Task<TezoPage> task)
{
    const TezoPage page = co_await std::move(task);
    co_return page.items.toVariantList();
}

// Compact JSON with sorted keys: the form results and stored copies are compared in.
inline QByteArray normalized(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isNull() ? "(not JSON) " + json : document.toJson(QJsonDocument::Compact);
}

inline QByteArray jsonOf(const QVariant &value)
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

inline QString copyKey(const QString &name, const QString &userId = QStringLiteral("7"))
{
    return QStringLiteral("offline_cache_%1_%2").arg(userId, name);
}

// [{"id":first,"<field>":"<text> first"}, …, {"id":last,…}]
inline QByteArray numbered(int first, int last, const QString &field, const QString &text)
{
    QJsonArray records;
    for (int n = first; n <= last; ++n) {
        records.append(
            QJsonObject{{QStringLiteral("id"), n}, {field, text + u' ' + QString::number(n)}});
    }
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

inline QByteArray pagedAnswer(const QByteArray &items)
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

} // namespace api_test

using namespace api_test;

class ApiFixture
{
protected:
    void initFixture()
    {
        m_service = std::make_unique<FakeService>();
        m_store = std::make_unique<CopyRefusingStore>();
        useBaseUrl(m_service->baseUrl());
    }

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
