#include "diagnosticlog.h"
#include "fakeservice.h"
#include "memorysecurestore.h"
#include "taskrunner.h"
#include "tezoapi.h"

#include <QTest>

using namespace std::chrono_literals;

class TestTezoApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        DiagnosticLog::instance().clear();
        m_service = std::make_unique<FakeService>();
        m_store = std::make_unique<MemorySecureStore>();
        m_api = std::make_unique<TezoApi>(m_service->baseUrl(), m_store.get());
        m_api->setRequestTimeout(300ms);
    }

    void profileOk()
    {
        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/profile"), 200,
                          R"({"data":{"id":42,"name":"Анна"}})");
        const auto outcome = runTask(m_api->profile());
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.value->value(QStringLiteral("name")).toString(), QStringLiteral("Анна"));
        QCOMPARE(m_service->requests().value(0).headers.value("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(m_api->userId(), std::optional<qint64>(42));
    }

private:
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<TezoApi> m_api;
};

QTEST_GUILESS_MAIN(TestTezoApi)
#include "tst_tezoapi.moc"
