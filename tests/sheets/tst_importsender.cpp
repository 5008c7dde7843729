/*
 * Sends one fixed plan through an ImportSender to a fake service and checks three things: the
 * report, the requests that arrived and the journal left in the store. The standing replies accept
 * both kinds of create, and a test that needs a refusal, a cut connection or silence puts another
 * reply over them before it sends. The expected counts follow from the plan: one new client, three
 * contracts to create and one row skipped. Where an import is sent twice, the second sender gets
 * the same plan and the same file key, and learns what was already created from the store alone.
 */
#include "importsender.h"
#include "signedinclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QString Post = QStringLiteral("POST");
const QString Clients = QStringLiteral("/v1/clients");
const QString Contracts = QStringLiteral("/v1/contracts");
// The store key of the sender's journal. It is there while an import is unfinished and gone once
// one ends, so the tests look it up directly.
const QString JournalKey = QStringLiteral("sheet_import_7");

// An empty text becomes a default-built cell, not a text cell with nothing in it, so a {} in a row
// below stands for a blank cell.
SheetRow row(int line, const QStringList &texts)
{
    SheetRow result{line, {}};
    for (const QString &text : texts) {
        result.cells.append(text.isEmpty() ? SheetCell() : SheetCell::fromText(text));
    }
    return result;
}

// Four policies: two of one new client, one of a client the service has, one that cannot be
// read.
ImportPlan fourPolicies()
{
    // This list is both the table's first row and the input for guessing the columns. The cells of
    // the rows below must keep its order.
    const QStringList headers{QStringLiteral("ФИО"), QStringLiteral("Телефон"),
        QStringLiteral("Вид"), QStringLiteral("Тип договора"), QStringLiteral("Полис"),
        QStringLiteral("Начало"), QStringLiteral("Премия"), QStringLiteral("Оплачено")};
    SheetTable table;
    // Rows 2 and 3 share a name and spell one phone in two ways, +7 916 111-11-11 and 89161111111,
    // so they must come out as one new client. Row 5 has a word where the start date belongs,
    // which is the reason it is skipped.
    table.rows = {row(1, headers),
        row(2,
            {QStringLiteral("Иванов"), QStringLiteral("+7 916 111-11-11"), QStringLiteral("ОСАГО"),
                QStringLiteral("Новый"), QStringLiteral("ТЗ-1"), QStringLiteral("05.03.2024"),
                QStringLiteral("12 500,50"), {}}),
        row(3,
            {QStringLiteral("Иванов"), QStringLiteral("89161111111"), QStringLiteral("ОСАГО"),
                QStringLiteral("Новый"), QStringLiteral("ТЗ-2"), QStringLiteral("06.03.2024"),
                QStringLiteral("100"), {}}),
        row(4,
            {QStringLiteral("Петров"), QStringLiteral("+7 999 000-00-00"), QStringLiteral("ОСАГО"),
                QStringLiteral("Новый"), QStringLiteral("ТЗ-3"), QStringLiteral("07.03.2024"),
                QStringLiteral("200"), {}}),
        row(5,
            {QStringLiteral("Сидоров"), QStringLiteral("+7 999 000-00-01"), QStringLiteral("ОСАГО"),
                QStringLiteral("Новый"), QStringLiteral("ТЗ-4"), QStringLiteral("вчера"),
                QStringLiteral("300"), {}})};
    // Both dictionary names used in the rows are present here, so the kind of insurance and the
    // contract type give no row a reason to be skipped.
    ImportContext context;
    context.kind = RecordKind::Contracts;
    context.dictionaries = QJsonDocument::fromJson(R"({"insurance": [{"id": 1, "name": "ОСАГО"}],
        "contract": [{"id": 2, "name": "Новый"}]})")
                               .toVariant()
                               .toMap();
    // The phone is stored as bare digits while row 4 writes +7 999 000-00-00. The match has to see
    // through that, and the contract of row 4 then carries id 55.
    context.clients = {
        QVariantMap{{QStringLiteral("id"), 55}, {QStringLiteral("name"), QStringLiteral("Петров")},
            {QStringLiteral("phone"), QStringLiteral("79990000000")}}};
    return planImport(table, 0, guessImportColumns(headers, RecordKind::Contracts), context);
}

// A body that is not a JSON object comes back as an empty object, so a bad request fails the
// comparison in the test instead of stopping it here.
QJsonObject bodyOf(const FakeService::Received &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Keeps the order of requests() and returns copies, so a list taken earlier stays valid after
// clearRequests().
QList<FakeService::Received> posts(const FakeService &service, const QString &path)
{
    QList<FakeService::Received> found;
    for (const auto &request : service.requests()) {
        if (request.method == Post && request.path == path) found.append(request);
    }
    return found;
}

// Lists the statuses in the order of the plan's rows, so a whole report can be compared in one
// step and a failure shows every row.
QList<ImportOutcome::Status> statuses(const ImportReport &report)
{
    QList<ImportOutcome::Status> list;
    for (const ImportOutcome &outcome : report.outcomes)
        list.append(outcome.status);
    return list;
}

using Status = ImportOutcome::Status;

} // namespace

// Qt Test calls init() before each test and each data row, so no journal, reply or recorded
// request passes from one to the next.
class TestImportSender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_client = std::make_unique<SignedInClient>();
        QVERIFY(m_client->signIn());
        // These replies stand until a test replaces them. Every contract gets the same id 500, so
        // the tests tell contracts apart by their number and bodies, not by the id returned.
        m_client->service->onJson(Post, Clients, 201, R"({"data":{"id":901}})");
        m_client->service->onJson(Post, Contracts, 201, R"({"data":{"id":500}})");
    }

    // The new client is created once, before its contracts; each contract carries its client's
    // id and the values as the editor sends them.
    void sendsClientsFirstOnce()
    {
        ImportSender sender(m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-1"));
        const auto report = runTask(sender.send(fourPolicies())).value;
        QVERIFY(report);
        // An empty stop reason means that the import ran to its end. A skipped row does not count
        // as a stop.
        QCOMPARE(report->stopReason, QString());
        QCOMPARE(statuses(*report),
            (QList<Status>{Status::Created, Status::Created, Status::Created, Status::Skipped}));
        QCOMPARE(report->outcomes.at(3).message,
            QStringLiteral("Начало договора: дата не читается («вчера»)"));
        // Three entries although each id is 500: the list holds one id for each contract created
        // and does not merge equal ones.
        QCOMPARE(report->createdContractIds.size(), 3);
        QCOMPARE(report->createdClients.size(), 1);
        QCOMPARE(sender.done(), 4); // one client and three contracts
        // The skipped row is in neither number, since it needs no request.
        QCOMPARE(sender.total(), 4);

        const auto &requests = m_client->service->requests();
        // The contracts of a new client need the id from this answer, so its create has to be out
        // before them.
        QCOMPARE(requests.first().path, Clients);
        const auto clients = posts(*m_client->service, Clients);
        QCOMPARE(clients.size(), 1);
        // The phone goes out as the first of the two rows wrote it, not reduced to digits.
        QCOMPARE(bodyOf(clients.first()),
            QJsonDocument::fromJson(R"({"name":"Иванов","phone":"+7 916 111-11-11"})").object());
        const auto contracts = posts(*m_client->service, Contracts);
        QCOMPARE(contracts.size(), 3);
        QStringList clientIds;
        for (const auto &request : contracts) {
            // toString() gives an empty text for a JSON number, so the comparison below also shows
            // that the id is sent as a string, though the service returned 901 as a number.
            clientIds.append(bodyOf(request).value(QStringLiteral("client_id")).toString());
        }
        // Sorted as text, so the check does not rest on which contract arrived first; "55" comes
        // before "901".
        clientIds.sort();
        QCOMPARE(clientIds,
            (QStringList{QStringLiteral("55"), QStringLiteral("901"), QStringLiteral("901")}));
        const QJsonObject first = bodyOf(contracts.first());
        QCOMPARE(first.value(QStringLiteral("amount")).toDouble(), 12500.5);
        QCOMPARE(
            first.value(QStringLiteral("begin")).toString(), QStringLiteral("2024-03-05 00:00:00"));
        // The import ended: nothing is left to go on with.
        QVERIFY(!m_client->store->values().contains(JournalKey));
    }

    // A 429 is waited out and the contract is sent again, so it costs a request but no row: three
    // contracts take four POSTs.
    void waitsOutTooManyRequests()
    {
        // once() answers a single request, after which the standing 201 serves again. The reply is
        // raw so that it can carry the Retry-After header; its Content-Length of 2 is the body {}.
        m_client->service->once(Post, Contracts,
            {.body = "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 1\r\n"
                     "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
                .mode = FakeService::Reply::Mode::Raw});
        ImportSender sender(m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-1"));
        // The clock covers the whole import, the client's create included, so only a lower bound
        // can be checked.
        QElapsedTimer clock;
        clock.start();
        const auto report = runTask(sender.send(fourPolicies()), 10000).value;
        QVERIFY(report);
        // The second asked for, less the 5 % a coarse timer may fire early.
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(report->count(Status::Created), 3);
        QCOMPARE(posts(*m_client->service, Contracts).size(), 4);
    }

    // A 422 concerns one row: that row fails with the service's own message, and the others are
    // still created.
    void refusedRowIsReportedAndTheRestGoOn()
    {
        m_client->service->once(
            Post, Contracts, {.status = 422, .body = R"({"message":"Номер полиса уже занят"})"});
        ImportSender sender(m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-1"));
        const auto report = runTask(sender.send(fourPolicies())).value;
        QVERIFY(report);
        QCOMPARE(report->stopReason, QString());
        QCOMPARE(report->count(Status::Created), 2);
        QCOMPARE(report->count(Status::Failed), 1);
        // Found by status, because the single 422 goes to whichever contract reaches the service
        // first. The count checked above makes sure that there is one to find, so the iterator can
        // be dereferenced.
        const auto failed = std::find_if(report->outcomes.cbegin(), report->outcomes.cend(),
            [](const ImportOutcome &outcome) { return outcome.status == Status::Failed; });
        QCOMPARE(failed->message, QStringLiteral("Номер полиса уже занят"));
    }

    // Cut off after the client and one contract, the import stops; sent again, it creates only
    // the contracts that were not, for the client created the first time.
    void stoppedImportGoesOnWithoutRepeats()
    {
        // The cut is the standing reply and the 201 below is used up before it, so exactly one
        // contract is created and the others lose the connection.
        m_client->service->on(Post, Contracts, {.mode = FakeService::Reply::Mode::Cut});
        m_client->service->once(Post, Contracts, {.status = 201, .body = R"({"data":{"id":500}})"});
        const ImportPlan plan = fourPolicies();
        {
            // This sender is destroyed at the end of the block. What the next one knows of the
            // first run can come only from the journal.
            ImportSender sender(
                m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-1"));
            const auto report = runTask(sender.send(plan)).value;
            QVERIFY(report);
            QCOMPARE(report->stopReason,
                QStringLiteral(
                    "Нет соединения с TEZO CRM: импорт остановлен, его можно продолжить"));
            QCOMPARE(report->count(Status::Created), 1);
            // With one row created and two not sent, the fourth is still the skipped one.
            QCOMPARE(report->count(Status::NotSent), 2);
        }
        QVERIFY(m_client->store->values().contains(JournalKey));

        m_client->service->onJson(Post, Contracts, 201, R"({"data":{"id":501}})");
        // The counts below must cover the second run alone.
        m_client->service->clearRequests();
        ImportSender again(m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-1"));
        const auto report = runTask(again.send(plan)).value;
        QVERIFY(report);
        QCOMPARE(report->stopReason, QString());
        // The contract created in the first run is reported as Created again, although only two
        // POSTs go out now.
        QCOMPARE(statuses(*report),
            (QList<Status>{Status::Created, Status::Created, Status::Created, Status::Skipped}));
        QCOMPARE(posts(*m_client->service, Clients).size(), 0);
        const auto contracts = posts(*m_client->service, Contracts);
        QCOMPARE(contracts.size(), 2);
        // Which two contracts are left depends on which one got the 201, so either id may appear.
        // A 901 can only be remembered from the first run, as no client is created in this one.
        for (const auto &request : contracts) {
            const QString client = bodyOf(request).value(QStringLiteral("client_id")).toString();
            QVERIFY2(client == QLatin1String("901") || client == QLatin1String("55"),
                qPrintable(client));
        }
        QVERIFY(!m_client->store->values().contains(JournalKey));

        // Another file starts afresh.
        m_client->service->clearRequests();
        ImportSender other(m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-2"));
        QVERIFY(runTask(other.send(plan)).value);
        QCOMPARE(posts(*m_client->service, Clients).size(), 1);
    }

    // The connection is lost either at the client's create, before any contract can go, or at the
    // contracts, when the client already exists.
    void stoppedRowsAreKeptForLater_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::newRow("the new client's create lost") << Clients;
        QTest::newRow("the contracts' creates lost") << Contracts;
    }

    // The rows a lost connection stopped become changes kept on the device: the new client not
    // created first, then the contracts in the rows' order, naming it as kept; every create that
    // went out unanswered is kept as possibly sent, to be looked for before it is sent again.
    void stoppedRowsAreKeptForLater()
    {
        QFETCH(QString, cut);
        // A standing reply, so every create sent to this path is cut, not only the first.
        m_client->service->on(Post, cut, {.mode = FakeService::Reply::Mode::Cut});
        const ImportPlan plan = fourPolicies();
        ImportSender sender(m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-1"));
        const auto report = runTask(sender.send(plan)).value;
        QVERIFY(report);
        QVERIFY(report->unreachable);
        QCOMPARE(report->count(Status::NotSent), 3);

        // The report tells which rows were not sent and the plan holds their fields, so both are
        // needed to build the changes.
        const QList<KeptChange> kept = keptImportChanges(RecordKind::Contracts, plan, *report);
        const bool clientLost = cut == Clients;
        // One client and three contracts make four changes. A client that the service did create
        // is not kept, which leaves three.
        QCOMPARE(kept.size(), clientLost ? 4 : 3);
        QStringList numbers;
        QStringList clientIds;
        qsizetype possiblySent = 0;
        // A kept client stands first in the list, so it is stepped over here and checked on its
        // own below.
        for (const KeptChange &contract : kept.mid(clientLost ? 1 : 0)) {
            QCOMPARE(contract.resource, QStringLiteral("contracts"));
            QCOMPARE(contract.action, KeptChange::Action::Create);
            numbers.append(contract.fields.value(QStringLiteral("numb")).toString());
            clientIds.append(contract.fields.value(QStringLiteral("client_id")).toString());
            if (contract.sentWithoutAnswer) ++possiblySent;
        }
        QCOMPARE(numbers,
            (QStringList{QStringLiteral("ТЗ-1"), QStringLiteral("ТЗ-2"), QStringLiteral("ТЗ-3")}));
        if (clientLost) {
            const KeptChange &client = kept.first();
            QCOMPARE(client.resource, QStringLiteral("clients"));
            QCOMPARE(client.fields,
                QJsonDocument::fromJson(R"({"name":"Иванов","phone":"+7 916 111-11-11"})")
                    .object());
            QVERIFY(client.sentWithoutAnswer);
            QVERIFY(!client.id.isEmpty());
            // The new client has no service id yet, so its two contracts refer to it by its kept
            // id. The third contract names a client the service has and keeps 55.
            QCOMPARE(clientIds,
                (QStringList{
                    keptReference(client.id), keptReference(client.id), QStringLiteral("55")}));
            // The contracts were waiting for the client, so none of them had gone out, not even
            // the one for client 55.
            QCOMPARE(possiblySent, 0);
        } else {
            // Not sorted, unlike the requests in the first test: kept changes follow the plan's
            // rows, whatever order the creates went out in.
            QCOMPARE(clientIds,
                (QStringList{QStringLiteral("901"), QStringLiteral("901"), QStringLiteral("55")}));
            // All three were on their way (four go at a time) when the connection went.
            QVERIFY(!posts(*m_client->service, Contracts).isEmpty());
            QCOMPARE(possiblySent, 3);
        }
    }

    // Gone mid-sending (signed out, the wizard closed) while the store was still writing, the
    // sender leaves a journal of all it created: sent again, nothing is created twice.
    void goneSenderLeavesItsJournalWhole()
    {
        // The slow store keeps the journal's write unfinished at the moment the sender is
        // destroyed.
        m_client->store->setWriteDelay(std::chrono::milliseconds(200));
        // With one contract answered and the others left hanging, done() stops at 2 and the
        // sending cannot end by itself.
        m_client->service->neverAnswer(Post, Contracts);
        m_client->service->once(Post, Contracts, {.status = 201, .body = R"({"data":{"id":500}})"});
        const ImportPlan plan = fourPolicies();
        // Held by pointer so that the test chooses the moment it is destroyed.
        auto sender = std::make_unique<ImportSender>(
            m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-1"));
        auto sending = sender->send(plan);
        QTRY_COMPARE(sender->done(), 2); // the client and one contract; the others held
        sender.reset();
        // Reads the store anew at each call, because QTRY_COMPARE repeats its expression until the
        // delayed write has landed.
        const auto journal = [this] {
            return ImportJournal::fromJson(
                QJsonDocument::fromJson(m_client->store->values().value(JournalKey).toUtf8())
                    .object());
        };
        QTRY_COMPARE(journal().rows.size(), 1);
        // Clients and rows lie in one stored text, so once the row is there this needs no waiting.
        QCOMPARE(journal().clients.size(), 1);

        m_client->store->setWriteDelay(std::chrono::milliseconds(0));
        m_client->service->onJson(Post, Contracts, 201, R"({"data":{"id":501}})");
        m_client->service->clearRequests();
        ImportSender again(m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-1"));
        const auto report = runTask(again.send(plan)).value;
        QVERIFY(report);
        // Three rows count as created while the service gets two contracts: the third is taken
        // from the journal.
        QCOMPARE(report->count(Status::Created), 3);
        QCOMPARE(posts(*m_client->service, Clients).size(), 0);
        QCOMPARE(posts(*m_client->service, Contracts).size(), 2);
    }

    // A journal that cannot be parsed counts as none: the import creates its three contracts
    // instead of failing.
    void damagedJournalStartsAfresh()
    {
        m_client->store->values().insert(JournalKey, QStringLiteral("{not json"));
        ImportSender sender(m_client->api.get(), RecordKind::Contracts, QStringLiteral("file-1"));
        const auto report = runTask(sender.send(fourPolicies())).value;
        QVERIFY(report);
        QCOMPARE(report->count(Status::Created), 3);
    }

private:
    // Owns the service, the store and the api. Senders take the api as a raw pointer, so they must
    // not outlive it.
    std::unique_ptr<SignedInClient> m_client;
};

// Runs on a QCoreApplication, which gives the tasks an event loop without needing a display. The
// .moc include after it is required because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestImportSender)
#include "tst_importsender.moc"
