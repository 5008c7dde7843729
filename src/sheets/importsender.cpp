/*
 * Sends a checked import plan to the service and records what was created, so that a later sending
 * can skip it. send() sorts the rows into skipped, already created and still to send, then runs a
 * few work() coroutines over shared cursors, first for the new clients and then for the records.
 * Each worker passes its item to create(), which waits out rate limits and turns other errors into
 * a refusal or a stop. Workers, journal writer and destructor share one Run living in send()'s
 * coroutine frame, so the code after an await checks that the sender still exists before touching
 * its members. keptImportChanges() turns the unsent rows of a finished report into changes to
 * keep.
 */
#include "importsender.h"

#include "apiexception.h"
#include "detached.h"
#include "json.h"
#include "operationcancelled.h"
#include "resourceschema.h"
#include "securestore.h"
#include "securestoreerror.h"
#include "tezoapi.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

QJsonObject hashToJson(const QHash<QString, QString> &hash)
{
    QJsonObject object;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// A value that is not an object gives an empty hash, and entries that are not text are dropped, so
// a number or null in a damaged journal is not taken for an id.
QHash<QString, QString> hashFromJson(const QJsonValue &value)
{
    QHash<QString, QString> hash;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) hash.insert(it.key(), it.value().toString());
    }
    return hash;
}

// The longest wait a 429 is given, and the wait when it names none.
constexpr int LongestWait = 120;
// Both waits are in seconds.
constexpr int UsualWait = 5;

// A row's values as the editor sends them: in the kind's field order, each as its field takes it.
JsonFields bodyOf(const ResourceDefinition &definition, const QVariantMap &values)
{
    JsonFields fields;
    for (const ResourceField &field : definition.fields()) {
        // A key missing from the values leaves its field out of the body, while a key present with
        // an empty value is still passed on as empty text. Keys that belong to no field of the
        // definition are dropped.
        const auto value = values.constFind(field.key());
        if (value != values.cend())
            fields.append({field.key(), field.bodyValue(value->toString())});
    }
    return fields;
}

} // namespace

// The member names are the saved format and must match fromJson(); renaming one makes journals
// already stored read as empty there.
QJsonObject ImportJournal::toJson() const
{
    return {{QStringLiteral("source"), source}, {QStringLiteral("clients"), hashToJson(clients)},
        {QStringLiteral("rows"), hashToJson(rows)}};
}

ImportJournal ImportJournal::fromJson(const QJsonObject &object)
{
    return {object.value(QStringLiteral("source")).toString(),
        hashFromJson(object.value(QStringLiteral("clients"))),
        hashFromJson(object.value(QStringLiteral("rows")))};
}

qsizetype ImportReport::count(ImportOutcome::Status status) const
{
    return std::count_if(outcomes.cbegin(), outcomes.cend(),
        [status](const ImportOutcome &outcome) { return outcome.status == status; });
}

// One sending: the plan, what has been created, and what is left to do.
struct ImportSender::Run {
    ImportPlan plan;
    ImportJournal journal;
    QList<ImportOutcome> outcomes; // one per row of the plan
    // Together with clientValues this makes an ordered set: the list gives the sending order, the
    // hash tells whether a key is already queued.
    QList<QString> clientKeys; // new clients to create, in the order rows name them
    QHash<QString, QVariantMap> clientValues;
    // Filled while clients are sent and read while records are, so that a contract can say why its
    // client is missing.
    QHash<QString, QString> clientFailures;
    // Positions in plan.rows and outcomes, not ImportRow::index, which counts in the table.
    QList<qsizetype> rows; // rows of the plan to send
    // The cursors are shared by the workers. Each claims an item by advancing the cursor with no
    // await between the check and the step, so no two take the same one.
    qsizetype nextClient = 0;
    qsizetype nextRow = 0;
    bool sendingRows = false;
    // Setting this also makes the other workers leave their loops before they claim another item.
    QString stopReason;
    bool unreachable = false;
    // Holds client keys and row fingerprints together; keptImportChanges() looks both up here.
    QSet<QString> unanswered;
    QList<QString> createdContractIds;
    // Set when the journal holds something not yet handed to the store; saveJournal() clears it
    // before each write.
    bool journalChanged = false;
    bool journalWriting = false;
    std::optional<QCoro::Task<>> journalWriter; // the write running, awaited before the end
};

ImportSender::ImportSender(TezoApi *api, RecordKind::Kind kind, QString source, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_kind(kind)
    , m_source(std::move(source))
{ }

// The pace is wall time per finished item, so parallel requests are already counted in. With 30 of
// 100 done in 15 000 ms an item takes 500 ms, and the 70 left give 35 seconds. The check for zero
// also guards the division.
int ImportSender::secondsLeft() const
{
    if (m_done == 0 || !m_clock.isValid()) return -1;
    const double perItem = double(m_clock.elapsed()) / double(m_done);
    return int(std::ceil(perItem * double(m_total - m_done) / 1000.0));
}

// Only a flag: workers look at it before claiming an item and create() after a wait, and send()
// turns it into the stop reason at the end.
void ImportSender::stop()
{
    m_stopping = true;
}

namespace {

QString journalText(const ImportJournal &journal)
{
    return QString::fromUtf8(QJsonDocument(journal.toJson()).toJson(QJsonDocument::Compact));
}

// The journal's last text written after the write on its way, if any, so that the older never
// lands last.
QCoro::Task<> writeAfter(
    std::optional<QCoro::Task<>> earlier, SecureStore *store, QString key, QString text)
{
    if (earlier) co_await std::move(*earlier);
    try {
        co_await store->write(std::move(key), std::move(text));
    } catch (const SecureStoreError &error) {
        qWarning("The import's journal could not be written: %s", error.what());
    }
}

} // namespace

ImportSender::~ImportSender()
{
    // m_run is set only while send() is under way, so there is a journal to keep only then.
    if (!m_run || !m_api || !m_api->storage()) return;
    if (!m_run->journalChanged && !m_run->journalWriting) return;
    // The write on its way stops at this sender's end; this one follows it with the rest.
    startDetached(writeAfter(std::move(m_run->journalWriter), m_api->storage(), m_journalKey,
                      journalText(m_run->journal)),
        "Keeping an import's journal");
    // Moving from an optional leaves it holding a moved-from task, so it is emptied explicitly.
    m_run->journalWriter.reset();
}

QCoro::Task<ImportReport> ImportSender::send(ImportPlan plan)
{
    // The sender may be destroyed during any await below; this pointer then reads null, and it is
    // checked before members are used again.
    QPointer self(this);
    Run run;
    run.plan = std::move(plan);
    m_stopping = false;
    if (!m_api || !m_api->storage() || !m_api->userId()) {
        throw ApiException(QStringLiteral("Требуется авторизация"), 401);
    }
    SecureStore *store = m_api->storage();
    const QString key = QStringLiteral("sheet_import_%1").arg(*m_api->userId());
    // Kept for saveJournal(), forget() and the destructor, which may run when the user id is no
    // longer known.
    m_journalKey = key;
    m_run = &run;
    // The Run dies with this coroutine, whether it returns or throws, so the pointer to it must
    // not stay behind in a sender that is still alive.
    const auto ended = qScopeGuard([this, self] {
        if (self) m_run = nullptr;
    });
    // The journal of this file's import, if one was stopped; a damaged one is started afresh.
    if (const std::optional<QString> saved = co_await store->read(key)) {
        const ImportJournal journal
            = ImportJournal::fromJson(QJsonDocument::fromJson(saved->toUtf8()).object());
        // A journal of another file or kind is ignored here and overwritten by the first write of
        // this import.
        if (journal.source == m_source) run.journal = journal;
    }
    if (!self) throw OperationCancelled();
    run.journal.source = m_source;

    const bool contracts = m_kind == RecordKind::Contracts;
    // Appends exactly one outcome per row, so a position in the plan is also a position in
    // outcomes; work() and keptImportChanges() rely on that.
    for (qsizetype i = 0; i < run.plan.rows.size(); ++i) {
        const ImportRow &row = run.plan.rows.at(i);
        ImportOutcome outcome{row.index, row.line, ImportOutcome::Status::NotSent, {}, {}};
        if (row.leftOut) {
            outcome.status = ImportOutcome::Status::Skipped;
            outcome.message = QStringLiteral("Строка исключена из импорта");
        } else if (!row.problems.isEmpty()) {
            outcome.status = ImportOutcome::Status::Skipped;
            QStringList messages;
            for (const ImportProblem &problem : row.problems)
                messages.append(problem.message);
            outcome.message = messages.join(QStringLiteral("; "));
        } else if (const auto created = run.journal.rows.constFind(row.fingerprint);
                   created != run.journal.rows.cend()) {
            // Reported as created with the id remembered, but not queued, so it does not count
            // towards the total.
            outcome.status = ImportOutcome::Status::Created;
            outcome.id = *created;
        } else {
            run.rows.append(i);
            // Queues a client at the first row that names it, unless the journal already has its
            // id. Three rows sharing one new client give one client and three rows, a total of 4.
            if (contracts && row.clientKey.startsWith(QLatin1String("new:"))
                && !run.journal.clients.contains(row.clientKey)
                && !run.clientValues.contains(row.clientKey)) {
                run.clientKeys.append(row.clientKey);
                run.clientValues.insert(row.clientKey, row.client);
            }
        }
        run.outcomes.append(outcome);
    }
    m_done = 0;
    m_total = run.clientKeys.size() + run.rows.size();
    m_clock.start();
    Q_EMIT progressChanged();

    // The clients first, then the records that need them.
    for (const bool rows : {false, true}) {
        // The client stage is awaited to its end before the record stage begins. Unless the import
        // stopped, each queued client then has either an id in the journal or a failure text.
        run.sendingRows = rows;
        std::vector<QCoro::Task<>> workers;
        workers.reserve(Parallel);
        // A QCoro task starts running when it is called, so all workers are under way before the
        // first is awaited; the awaits below just join them.
        for (int i = 0; i < Parallel; ++i)
            workers.push_back(work(run));
        for (QCoro::Task<> &worker : workers)
            co_await std::move(worker);
        if (!self) throw OperationCancelled();
        if (!run.stopReason.isEmpty()) break;
    }
    // Set after the workers end, and only if no connection or session error has already given a
    // reason.
    if (run.stopReason.isEmpty() && m_stopping) {
        run.stopReason = QStringLiteral("Импорт остановлен");
    }
    // A stopped import keeps its journal to go on with; a finished one is done with it.
    if (run.journalWriter) co_await std::move(*run.journalWriter);
    if (!self) throw OperationCancelled();
    if (run.stopReason.isEmpty()) {
        try {
            co_await store->remove(key);
        } catch (const SecureStoreError &error) {
            qWarning("The import's journal could not be removed: %s", error.what());
        }
    } else {
        // saveJournal() writes only while this is set, and an earlier write that failed left it
        // cleared; setting it forces one last write.
        run.journalChanged = true;
        co_await saveJournal(run);
    }
    if (!self) throw OperationCancelled();
    co_return ImportReport{run.outcomes, run.stopReason, run.unreachable, run.createdContractIds,
        run.journal.clients, run.unanswered};
}

// One of several identical workers. It takes items until the stage has none left, the agent stops,
// or some worker sets a stop reason.
QCoro::Task<> ImportSender::work(Run &run)
{
    QPointer self(this);
    const ResourceDefinition &definition
        = m_kind == RecordKind::Contracts ? contractsDefinition() : clientsDefinition();
    while (self && !m_stopping && run.stopReason.isEmpty()) {
        if (!run.sendingRows) {
            if (run.nextClient >= run.clientKeys.size()) co_return;
            const QString key = run.clientKeys.at(run.nextClient++);
            const Created created
                = co_await create(run, QStringLiteral("clients"), run.clientValues.value(key));
            if (!self) co_return;
            if (!created.id.isEmpty()) {
                run.journal.clients.insert(key, created.id);
            } else if (!created.failure.isEmpty()) {
                run.clientFailures.insert(key, created.failure);
            } else {
                if (created.unanswered) run.unanswered.insert(key);
                // Neither an id nor a failure: the item is not counted as done and stays open for
                // a later sending.
                co_return; // stopped
            }
        } else {
            if (run.nextRow >= run.rows.size()) co_return;
            const qsizetype position = run.rows.at(run.nextRow++);
            const ImportRow &row = run.plan.rows.at(position);
            // The list got its full size before the workers started and does not grow afterwards,
            // so this reference stays valid across the await below.
            ImportOutcome &outcome = run.outcomes[position];
            QVariantMap values = row.values;
            if (row.clientKey.startsWith(QLatin1String("new:"))) {
                // The journal also holds clients created by an earlier, stopped sending, so their
                // contracts find an id here too.
                const QString clientId = run.journal.clients.value(row.clientKey);
                if (clientId.isEmpty()) {
                    // A contract without its client is not sent; it fails with the client's own
                    // refusal as the reason and still counts as done.
                    outcome.status = ImportOutcome::Status::Failed;
                    outcome.message = QStringLiteral("Клиент не создан: ")
                        + run.clientFailures.value(row.clientKey);
                    ++m_done;
                    Q_EMIT progressChanged();
                    continue;
                }
                values.insert(QStringLiteral("client_id"), clientId);
            }
            const Created created = co_await create(run, definition.path(), values);
            if (!self) co_return;
            if (!created.id.isEmpty()) {
                outcome.status = ImportOutcome::Status::Created;
                outcome.id = created.id;
                // Remembered under the fingerprint, which is what send() looks up when the import
                // is resumed.
                run.journal.rows.insert(row.fingerprint, created.id);
                if (m_kind == RecordKind::Contracts) run.createdContractIds.append(created.id);
            } else if (!created.failure.isEmpty()) {
                outcome.status = ImportOutcome::Status::Failed;
                outcome.message = created.failure;
            } else {
                if (created.unanswered) run.unanswered.insert(row.fingerprint);
                co_return; // stopped: the row stays unsent
            }
        }
        ++m_done;
        Q_EMIT progressChanged();
        // The flag is set even while a write is running, since that writer loops until it finds
        // the flag clear. Several records created during one write therefore cost a single further
        // write.
        run.journalChanged = true;
        if (!run.journalWriting) run.journalWriter.emplace(saveJournal(run));
    }
}

QCoro::Task<ImportSender::Created> ImportSender::create(
    Run &run, QString resource, QVariantMap values)
{
    QPointer self(this);
    const ResourceDefinition *definition = definitionFor(resource);
    const JsonFields body = definition ? bodyOf(*definition, values) : Json::fieldsOf(values);
    for (;;) {
        if (!self || !m_api) co_return {};
        // The error is carried out of the handler because C++ does not allow co_await inside a
        // catch block.
        std::optional<ApiException> refused;
        try {
            const QVariantMap answer = co_await m_api->createRecord(resource, body);
            co_return {Json::textForm(answer.value(QStringLiteral("id"))), {}};
        } catch (const ApiException &error) {
            refused = error;
        }
        if (!self) co_return {};
        const std::optional<int> status = refused->statusCode();
        if (status == 429) {
            // No named wait gives 5 seconds, 600 is cut to 120, and 0 is raised to 1 so that the
            // retry does not spin.
            const int wait
                = std::clamp(refused->retryAfterSeconds().value_or(UsualWait), 1, LongestWait);
            co_await QCoro::sleepFor(std::chrono::seconds(wait));
            if (!self || m_stopping) co_return {};
            continue;
        }
        // An error without a status means no answer arrived. The create may have gone through, so
        // it is marked unanswered instead of being repeated here.
        if (!status) {
            run.stopReason = QStringLiteral(
                "Нет соединения с TEZO CRM: импорт остановлен, его можно продолжить");
            run.unreachable = true;
            co_return {{}, {}, true};
        }
        // A later item would be refused the same way, so this stops the whole import rather than
        // failing one row.
        if (*status == 401) {
            run.stopReason = QStringLiteral("Сеанс завершён: войдите снова и продолжите импорт");
            co_return {};
        }
        // Any other status concerns this item alone; the worker records the message and goes on.
        co_return {{}, refused->message()};
    }
}

QCoro::Task<> ImportSender::forget()
{
    // The key is empty until send() has got past its sign-in check, and then there is nothing to
    // remove.
    if (!m_api || !m_api->storage() || m_journalKey.isEmpty()) co_return;
    try {
        co_await m_api->storage()->remove(m_journalKey);
    } catch (const SecureStoreError &error) {
        qWarning("The import's journal could not be removed: %s", error.what());
    }
}

QCoro::Task<> ImportSender::saveJournal(Run &run)
{
    // One write at a time, each of the latest journal; rows created meanwhile go in the next.
    if (run.journalWriting || !m_api || !m_api->storage()) co_return;
    QPointer self(this);
    SecureStore *store = m_api->storage();
    const QString key = m_journalKey;
    run.journalWriting = true;
    try {
        while (run.journalChanged) {
            // Cleared before the text is taken: a record created during the write sets it again
            // and causes another round. Clearing it afterwards would lose that record.
            run.journalChanged = false;
            co_await store->write(key, journalText(run.journal));
            if (!self) co_return;
        }
    } catch (const SecureStoreError &error) {
        // The import goes on; stopped, it would start again from the last journal written.
        qWarning("The import's journal could not be written: %s", error.what());
    }
    // Reached after a failed write too, so the next record created starts a new attempt.
    run.journalWriting = false;
}

QList<KeptChange> keptImportChanges(
    RecordKind::Kind kind, const ImportPlan &plan, const ImportReport &report)
{
    const bool contracts = kind == RecordKind::Contracts;
    const ResourceDefinition &definition = contracts ? contractsDefinition() : clientsDefinition();
    const auto kept = [&report](const ResourceDefinition &of, const QVariantMap &values,
                          const QString &sentKey) {
        KeptChange change;
        change.resource = of.path();
        change.action = KeptChange::Action::Create;
        change.title = of.nameOf(values);
        for (const auto &[key, value] : bodyOf(of, values))
            change.fields.insert(key, value);
        // For a client this is its key, for a record the row's fingerprint, matching what work()
        // put into the set.
        change.sentWithoutAnswer = report.unanswered.contains(sentKey);
        return change;
    };
    QList<KeptChange> clients;
    QList<KeptChange> records;
    QHash<QString, QString> keptClients; // a new client's key: its kept change's id
    // The report has an outcome per row of the plan, in its order.
    for (qsizetype i = 0; i < report.outcomes.size() && i < plan.rows.size(); ++i) {
        const ImportRow &row = plan.rows.at(i);
        // The index comparison guards against a report paired with a different plan; rows that do
        // not match are passed over.
        if (report.outcomes.at(i).status != ImportOutcome::Status::NotSent
            || row.index != report.outcomes.at(i).index || !row.willBeCreated()) {
            continue;
        }
        QVariantMap values = row.values;
        if (contracts && row.clientKey.startsWith(QLatin1String("new:"))) {
            QString clientId = report.createdClients.value(row.clientKey);
            if (clientId.isEmpty()) {
                // The reference points into the hash, so filling it once serves later rows: two
                // contracts with the same uncreated client give one client change, and both name
                // its id.
                QString &keptId = keptClients[row.clientKey];
                if (keptId.isEmpty()) {
                    KeptChange client = kept(clientsDefinition(), row.client, row.clientKey);
                    // The id is made here because the contracts must refer to the client before it
                    // exists on the service.
                    client.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    keptId = client.id;
                    clients.append(std::move(client));
                }
                clientId = keptReference(keptId);
            }
            values.insert(QStringLiteral("client_id"), clientId);
        }
        records.append(kept(definition, values, row.fingerprint));
    }
    // Clients go first, since the records after them may refer to them.
    return clients + records;
}
