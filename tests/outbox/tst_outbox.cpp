#include "keptchangesstore.h"
#include "outbox.h"
#include "signedinclient.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString Get = QStringLiteral("GET");
const QString Post = QStringLiteral("POST");
const QString Patch = QStringLiteral("PATCH");
const QString Clients = QStringLiteral("/v1/clients");
const QString Vehicles = QStringLiteral("/v1/vehicles");
const QString Contract = QStringLiteral("/v1/contracts/77");

KeptChange newClient()
{
    KeptChange change;
    change.resource = QStringLiteral("clients");
    change.title = QStringLiteral("Ершова Таисия");
    change.fields = {{QStringLiteral("name"), QStringLiteral("Ершова Таисия")},
        {QStringLiteral("phone"), QStringLiteral("+7 912 555-01-02")}};
    return change;
}

KeptChange newVehicle(const QString &clientId)
{
    KeptChange change;
    change.resource = QStringLiteral("vehicles");
    change.title = QStringLiteral("Лада Веста");
    change.fields = {{QStringLiteral("client_id"), clientId},
        {QStringLiteral("mark"), QStringLiteral("Лада")},
        {QStringLiteral("model"), QStringLiteral("Веста")}};
    return change;
}

// The contract's sum changed from 12000 (as the agent saw it) to 12500.5.
KeptChange newSum()
{
    KeptChange change;
    change.resource = QStringLiteral("contracts");
    change.action = KeptChange::Action::Update;
    change.recordId = QStringLiteral("77");
    change.title = QStringLiteral("ОСАГО ТЗ-1");
    change.fields = {{QStringLiteral("amount"), 12500.5}};
    change.seen = {{QStringLiteral("amount"), 12000}};
    return change;
}

QByteArray contractWithAmount(const char *amount)
{
    return QByteArray(R"({"data":{"id":77,"numb":"ТЗ-1","comment":"","amount":)") + amount + "}}";
}

QList<FakeService::Received> requestsTo(
    const FakeService &service, const QString &method, const QString &path)
{
    QList<FakeService::Received> found;
    for (const FakeService::Received &request : service.requests()) {
        if (request.method == method && request.path == path) found.append(request);
    }
    return found;
}

QJsonObject bodyOf(const FakeService::Received &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class TestOutbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_client = std::make_unique<SignedInClient>();
        QVERIFY(m_client->signIn());
    }

    void cleanup() { m_client.reset(); }

    // A new client, a vehicle for them and an edit are sent in order, once each; the vehicle
    // names the client by the id the service gave; the edit sends only the edited field.
    void sendsInOrderWithTheNewClientsId()
    {
        FakeService &service = *m_client->service;
        service.onJson(Post, Clients, 201, R"({"data":{"id":41}})");
        service.onJson(Post, Vehicles, 201, R"({"data":{"id":42}})");
        service.onJson(Get, Contract, 200, contractWithAmount("12000"));
        service.onJson(Patch, Contract, 200, contractWithAmount("12500.5"));
        // Kept while the service could not be reached.
        service.on(Post, Clients, {.mode = FakeService::Reply::Mode::Cut});
        service.on(Get, Clients, {.mode = FakeService::Reply::Mode::Cut});

        Outbox outbox(m_client->api.get(), m_client->store.get(), 7);
        QVERIFY(runTask(outbox.load()).finished);
        const QString client = *runTask(outbox.keep(newClient())).value;
        runTask(outbox.keep(newVehicle(keptReference(client))));
        runTask(outbox.keep(newSum()));
        QTRY_VERIFY(!outbox.sending());
        QCOMPARE(outbox.count(), 3);
        QCOMPARE(outbox.countText(), QStringLiteral("Не отправлено: 3"));
        QCOMPARE(outbox.signOutQuestion(),
            QStringLiteral("Не отправлено изменений: 3. Они будут отправлены после следующего "
                           "входа этого пользователя."));
        QVERIFY(requestsTo(service, Post, Vehicles).isEmpty());

        // The service is back: it looked for the client it may have stored (it had not).
        service.onJson(Post, Clients, 201, R"({"data":{"id":41}})");
        service.onJson(Get, Clients, 200, R"({"data":{"items":[],"total":0}})");
        service.clearRequests();
        QSignalSpy sent(&outbox, &Outbox::sent);
        outbox.sendNow();
        QTRY_COMPARE(outbox.count(), 0);
        QCOMPARE(sent.size(), 3);
        QStringList order;
        for (const FakeService::Received &request : service.requests()) {
            order.append(request.method + QLatin1Char(' ') + request.path);
        }
        QCOMPARE(order,
            QStringList({QStringLiteral("GET /v1/clients"), QStringLiteral("POST /v1/clients"),
                QStringLiteral("POST /v1/vehicles"), QStringLiteral("GET /v1/contracts/77"),
                QStringLiteral("PATCH /v1/contracts/77")}));
        QCOMPARE(bodyOf(requestsTo(service, Post, Vehicles).constFirst())
                     .value(QStringLiteral("client_id")),
            QJsonValue(QStringLiteral("41")));
        QCOMPARE(bodyOf(requestsTo(service, Patch, Contract).constFirst()),
            QJsonObject({{QStringLiteral("amount"), 12500.5}}));
        // Nothing left to keep, nothing to ask on signing out.
        QVERIFY(!m_client->store->values().contains(keptChangesKey(7)));
        QCOMPARE(outbox.signOutQuestion(), QString());
    }

    // The service stored the client but its answer was lost: the client is found there and
    // not created again, and the vehicle gets that client's id.
    void lostAnswerCreatesNothingTwice()
    {
        FakeService &service = *m_client->service;
        // The service takes the client and its answer never comes.
        m_client->api->setRequestTimeout(std::chrono::milliseconds(300));
        service.neverAnswer(Post, Clients);
        service.onJson(Get, QStringLiteral("/v1/profile"), 200, R"({"data":{"id":7}})");
        service.onJson(Get, Clients, 200,
            R"({"data":{"items":[{"id":5,"name":"Другой","phone":"+7 912 000-00-00"},
                {"id":41,"name":"Ершова Таисия","phone":"79125550102"}],"total":2}})");
        service.onJson(Post, Vehicles, 201, R"({"data":{"id":42}})");

        Outbox outbox(m_client->api.get(), m_client->store.get(), 7);
        QVERIFY(runTask(outbox.load()).finished);
        const QString client = *runTask(outbox.keep(newClient())).value;
        runTask(outbox.keep(newVehicle(keptReference(client))));
        QTRY_VERIFY(!outbox.sending());
        QCOMPARE(outbox.count(), 2);
        QVERIFY(outbox.changes().constFirst().sentWithoutAnswer);

        // Any answer from the service starts the sending again.
        runTask(m_client->api->ping());
        QTRY_COMPARE(outbox.count(), 0);
        QCOMPARE(requestsTo(service, Post, Clients).size(), 1);
        QCOMPARE(bodyOf(requestsTo(service, Post, Vehicles).constFirst())
                     .value(QStringLiteral("client_id")),
            QJsonValue(QStringLiteral("41")));
    }

    // Changed while its create was on its way (a mark on the kept row): the record is created with
    // what was sent, and what changed since follows as an edit of it, nothing lost.
    void changedOnItsWayFollowsAsAnEdit()
    {
        FakeService &service = *m_client->service;
        const QString created = QStringLiteral("/v1/clients/41");
        service.neverAnswer(Post, Clients);
        service.onJson(Get, created, 200,
            R"({"data":{"id":41,"name":"Ершова Таисия","phone":"+7 912 555-01-02"}})");
        service.onJson(Patch, created, 200, R"({"data":{"id":41}})");
        Outbox outbox(m_client->api.get(), m_client->store.get(), 7);
        QVERIFY(runTask(outbox.load()).finished);
        const QString id = *runTask(outbox.keep(newClient())).value;
        QTRY_COMPARE(requestsTo(service, Post, Clients).size(), 1);

        QJsonObject fields = outbox.changes().constFirst().fields;
        fields.insert(QStringLiteral("comment"), QStringLiteral("Перезвонить в пятницу"));
        QVERIFY(runTask(outbox.amend(id, fields, QStringLiteral("Ершова Таисия"))).finished);
        QVERIFY(service.answerHeld(201, R"({"data":{"id":41}})"));
        QTRY_COMPARE(outbox.count(), 0);
        QCOMPARE(requestsTo(service, Post, Clients).size(), 1);
        const auto edits = requestsTo(service, Patch, created);
        QCOMPARE(edits.size(), 1);
        QCOMPARE(bodyOf(edits.constFirst()),
            QJsonObject({{QStringLiteral("comment"), QStringLiteral("Перезвонить в пятницу")}}));
    }

    // The sum changed on the service meanwhile: nothing is sent until the agent chooses, and
    // the panel shows both values.
    void conflictWaitsForTheAgent()
    {
        FakeService &service = *m_client->service;
        service.onJson(Get, Contract, 200, contractWithAmount("13000"));
        service.onJson(Patch, Contract, 200, contractWithAmount("12500.5"));
        Outbox outbox(m_client->api.get(), m_client->store.get(), 7);
        QVERIFY(runTask(outbox.load()).finished);
        const QString id = *runTask(outbox.keep(newSum())).value;
        QTRY_COMPARE(outbox.changes().constFirst().state, KeptChange::State::Conflict);
        QTRY_VERIFY(!outbox.sending());
        QVERIFY(requestsTo(service, Patch, Contract).isEmpty());
        const QVariantMap row = outbox.rows().constFirst().toMap();
        QCOMPARE(row.value(QStringLiteral("stateText")), QStringLiteral("Конфликт"));
        const QVariantMap field = row.value(QStringLiteral("conflicts")).toList().first().toMap();
        QCOMPARE(
            field.value(QStringLiteral("label")), QStringLiteral("Сумма платежа, ₽"));
        QCOMPARE(field.value(QStringLiteral("mine")), QStringLiteral("12500.5"));
        QCOMPARE(field.value(QStringLiteral("theirs")), QStringLiteral("13000"));
        // Stored as a conflict: a restart shows it the same.
        Outbox restarted(m_client->api.get(), m_client->store.get(), 7);
        QVERIFY(runTask(restarted.load()).finished);
        QCOMPARE(restarted.rows(), outbox.rows());

        // The agent keeps their sum: it goes out over the service's.
        QVERIFY(runTask(outbox.resolve(id, QStringLiteral("amount"), true)).finished);
        QTRY_COMPARE(outbox.count(), 0);
        QCOMPARE(requestsTo(service, Patch, Contract).size(), 1);

        // Another time the agent takes the service's value: nothing is left to send.
        service.clearRequests();
        const QString second = *runTask(outbox.keep(newSum())).value;
        QTRY_COMPARE(outbox.changes().constFirst().state, KeptChange::State::Conflict);
        QVERIFY(runTask(outbox.resolve(second, QStringLiteral("amount"), false)).finished);
        QCOMPARE(outbox.count(), 0);
        QVERIFY(requestsTo(service, Patch, Contract).isEmpty());
    }

    // What each kind of failure does to the change tried and to the ones after it.
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("laterSent");
        QTest::newRow("refused") << 422 << int(KeptChange::State::NeedsAttention) << true;
        QTest::newRow("server error") << 500 << int(KeptChange::State::Waiting) << false;
        QTest::newRow("too many") << 429 << int(KeptChange::State::Waiting) << false;
        QTest::newRow("signed out") << 401 << int(KeptChange::State::Waiting) << false;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(int, state);
        QFETCH(bool, laterSent);
        FakeService &service = *m_client->service;
        service.on(Get, Clients, {.status = 200, .body = R"({"data":{"items":[]}})"});
        service.on(
            Post, Clients, {.status = status, .body = R"({"message":"Телефон указан неверно"})"});
        service.onJson(Get, Contract, 200, contractWithAmount("12000"));
        service.onJson(Patch, Contract, 200, contractWithAmount("12500.5"));
        Outbox outbox(m_client->api.get(), m_client->store.get(), 7);
        QVERIFY(runTask(outbox.load()).finished);
        runTask(outbox.keep(newClient()));
        // Made for the client: waits while the client is not sent.
        const QString client = outbox.changes().constFirst().id;
        runTask(outbox.keep(newVehicle(keptReference(client))));
        runTask(outbox.keep(newSum()));
        QTRY_VERIFY(!outbox.sending());
        QTRY_COMPARE(int(outbox.changes().constFirst().state), state);
        QCOMPARE(requestsTo(service, Patch, Contract).size(), laterSent ? 1 : 0);
        QVERIFY(requestsTo(service, Post, Vehicles).isEmpty());
        if (status == 422) {
            QCOMPARE(
                outbox.changes().constFirst().message, QStringLiteral("Телефон указан неверно"));
            QCOMPARE(outbox.rows().constFirst().toMap().value(QStringLiteral("stateText")),
                QStringLiteral("Требует внимания"));
        }
        QCOMPARE(outbox.count(), laterSent ? 2 : 3);
    }

    // The list outlives the program; each user sees and sends only their own.
    void keptPerUserAcrossARestart()
    {
        FakeService &service = *m_client->service;
        m_client->api->setRequestTimeout(std::chrono::milliseconds(300));
        service.neverAnswer(Post, Clients);
        service.neverAnswer(Get, Clients);
        {
            Outbox outbox(m_client->api.get(), m_client->store.get(), 7);
            QVERIFY(runTask(outbox.load()).finished);
            runTask(outbox.keep(newClient()));
            QTRY_VERIFY(!outbox.sending());
        }
        Outbox other(m_client->api.get(), m_client->store.get(), 8);
        QVERIFY(runTask(other.load()).finished);
        QCOMPARE(other.count(), 0);

        Outbox again(m_client->api.get(), m_client->store.get(), 7);
        QVERIFY(runTask(again.load()).finished);
        QCOMPARE(again.count(), 1);
        QCOMPARE(again.changes().constFirst().title, QStringLiteral("Ершова Таисия"));
        // Only the sending kept for user 7 went out, and no other.
        QCOMPARE(requestsTo(service, Post, Clients).size(), 1);
    }

    // A store that refuses the write keeps nothing: the editor keeps the values and the list
    // what it had.
    void refusedStoreKeepsNothing()
    {
        m_client->service->on(Get, Contract, {.mode = FakeService::Reply::Mode::Cut});
        Outbox outbox(m_client->api.get(), m_client->store.get(), 7);
        QVERIFY(runTask(outbox.load()).finished);
        runTask(outbox.keep(newSum()));
        m_client->store->setFailure(QStringLiteral("Хранилище переполнено"));
        const auto refused = runTask(outbox.keep(newClient()));
        QVERIFY(refused.errorAs<SecureStoreError>());
        QCOMPARE(outbox.count(), 1);
        QCOMPARE(outbox.changes().constFirst().title, QStringLiteral("ОСАГО ТЗ-1"));
    }

private:
    std::unique_ptr<SignedInClient> m_client;
};

QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"
