/*
 * Keeps a user's unsent changes in one list, stores that list whole and sends it one change at a
 * time. The methods that add, amend or resolve a change start sendAll(), which asks nextToSend()
 * for a change, hands it to sendOne() and goes on according to the outcome from finish() or
 * failed(). Nothing is sent before load() has succeeded, and m_sending allows one pass at a time.
 * The list can change and the object can vanish at a co_await, so changes are looked up again by
 * id and a guarded pointer is tested after waiting.
 */
#include "outbox.h"

#include "crmformatters.h"
#include "detached.h"
#include "json.h"
#include "resourceschema.h"
#include "securestoreerror.h"
#include "tezoapi.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

// Names the record a change acts on, so that changes to one record can be held back together. A
// client's create with id ab12 gives "clients/kept:ab12"; an edit of client 7 gives "clients/7".
QString recordKey(const KeptChange &change)
{
    const QString record
        = change.action == KeptChange::Action::Create ? keptReference(change.id) : change.recordId;
    return change.resource + QLatin1Char('/') + record;
}

// The kept changes whose records this change names ("kept:<id>" in a field).
QStringList keptReferences(const KeptChange &change)
{
    QStringList ids;
    for (auto it = change.fields.constBegin(); it != change.fields.constEnd(); ++it) {
        // A value that is not a string reads as an empty one here, so numbers, flags and null
        // never count as references.
        const QString id = keptIdIn(it.value().toString());
        if (!id.isEmpty()) ids.append(id);
    }
    return ids;
}

JsonFields bodyOf(const QJsonObject &fields)
{
    JsonFields body;
    body.reserve(fields.size());
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        body.append({it.key(), it.value()});
    return body;
}

// Two values are the same when they read the same on screen (12000 and "12000", null and "").
bool same(const QVariant &a, const QVariant &b)
{
    return Json::displayText(a) == Json::displayText(b);
}

QString kindOf(const QString &resource)
{
    if (resource == QLatin1String("clients")) return QStringLiteral("Клиент");
    if (resource == QLatin1String("vehicles")) return QStringLiteral("Автомобиль");
    if (resource == QLatin1String("contracts")) return QStringLiteral("Договор");
    return QStringLiteral("Задача");
}

QString stateText(KeptChange::State state)
{
    switch (state) {
    case KeptChange::State::Waiting:
        break;
    case KeptChange::State::Conflict:
        return QStringLiteral("Конфликт");
    case KeptChange::State::NeedsAttention:
        return QStringLiteral("Требует внимания");
    }
    return QStringLiteral("Ожидает отправки");
}

// Whether a record on the service is the one a create would have made.
bool isSameRecord(const KeptChange &change, const QVariantMap &record)
{
    // A blank value in the change matches nothing; otherwise two clients without an email would
    // pass for the same record.
    const auto matches = [&](const char *key) {
        const QString mine = Json::displayText(change.fields.value(QLatin1String(key)));
        return !mine.isEmpty()
            && mine.compare(
                   Json::displayText(record.value(QLatin1String(key))), Qt::CaseInsensitive)
            == 0;
    };
    // Here blank equals blank: a vehicle typed without a model matches a record without a model.
    const auto matchesOrBothEmpty = [&](const char *key) {
        return Json::displayText(change.fields.value(QLatin1String(key)))
                   .compare(
                       Json::displayText(record.value(QLatin1String(key))), Qt::CaseInsensitive)
            == 0;
    };
    const QString &resource = change.resource;
    if (resource == QLatin1String("clients")) {
        // Phones are compared by their digits alone, so "+1 (23) 45" equals "12345". Without any
        // digits the phone decides nothing and only the email can match.
        const QString myDigits = Json::displayText(change.fields.value(QLatin1String("phone")))
                                     .remove(QRegularExpression(QStringLiteral("\\D")));
        const QString theirDigits = Json::displayText(record.value(QStringLiteral("phone")))
                                        .remove(QRegularExpression(QStringLiteral("\\D")));
        return (!myDigits.isEmpty() && myDigits == theirDigits) || matches("email");
    }
    if (resource == QLatin1String("vehicles"))
        return matches("mark") && matchesOrBothEmpty("model");
    if (resource == QLatin1String("contracts")) {
        // A contract number, when typed, decides alone. Insurance and begin date are compared only
        // for a change without one, and then both must be filled and match.
        if (!Json::displayText(change.fields.value(QLatin1String("numb"))).isEmpty())
            return matches("numb");
        return matches("insurance") && matches("begin");
    }
    return matches("name") && matches("date");
}

} // namespace

Outbox::Outbox(TezoApi *api, SecureStore *store, qint64 userId, Clock clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_userId(userId)
    , m_clock(std::move(clock))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { startDetached(sendAll(), "Sending"); });
    m_probe.setSingleShot(true);
    connect(&m_probe, &QTimer::timeout, this, [this] {
        if (!m_api) return;
        // Any answer starts the sending through answered(); none waits for the next probe.
        startDetached(
            [](QPointer<Outbox> self, QPointer<TezoApi> api) -> QCoro::Task<> {
                try {
                    co_await api->ping();
                } catch (const ApiException &) {
                    // An answer that arrived meanwhile has cleared m_unreachable, and then no
                    // further probe is started.
                    if (self && self->m_unreachable) self->m_probe.start(ProbeInterval);
                }
            }(this, m_api),
            "Probing the service");
    });
    if (m_api) {
        // Queued, so the handler runs from the event loop and not inside the call that emitted the
        // signal.
        connect(
            m_api, &TezoApi::answered, this,
            [this] {
                // Only an answer that ends a time without contact starts a pass. During a pass it
                // is ignored, since the pass's own requests are answered too.
                if (!m_unreachable || m_sending) return;
                m_unreachable = false;
                m_probe.stop();
                startDetached(sendAll(), "Sending kept changes");
            },
            Qt::QueuedConnection);
    }
}

QString Outbox::countText() const
{
    return m_changes.isEmpty() ? QString()
                               : QStringLiteral("Не отправлено: %1").arg(m_changes.size());
}

QString Outbox::signOutQuestion() const
{
    if (m_changes.isEmpty()) return {};
    return QStringLiteral("Не отправлено изменений: %1. Они будут отправлены после следующего "
                          "входа этого пользователя.")
        .arg(m_changes.size());
}

QVariantList Outbox::rows() const
{
    QVariantList rows;
    rows.reserve(m_changes.size());
    for (const KeptChange &change : m_changes) {
        QVariantList conflicts;
        const ResourceDefinition *definition = definitionFor(change.resource);
        for (auto it = change.service.constBegin(); it != change.service.constEnd(); ++it) {
            // A resource without a definition, or a field its definition does not know, is
            // labelled with the raw key.
            const ResourceField *field = definition ? definition->field(it.key()) : nullptr;
            const auto shown = [&](const QJsonValue &value) {
                return isCrmDateField(it.key()) ? formatCrmDate(value.toVariant())
                                                : Json::displayText(value.toVariant());
            };
            conflicts.append(QVariantMap{{QStringLiteral("key"), it.key()},
                {QStringLiteral("label"), field ? field->label() : it.key()},
                {QStringLiteral("mine"), shown(change.fields.value(it.key()))},
                {QStringLiteral("theirs"), shown(it.value())}});
        }
        const QString when = formatCrmDate(
            change.madeAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        rows.append(QVariantMap{{QStringLiteral("id"), change.id},
            {QStringLiteral("resource"), change.resource},
            {QStringLiteral("kind"), kindOf(change.resource)},
            {QStringLiteral("title"), change.title}, {QStringLiteral("when"), when},
            {QStringLiteral("state"), static_cast<int>(change.state)},
            {QStringLiteral("stateText"), stateText(change.state)},
            {QStringLiteral("message"), change.message}, {QStringLiteral("conflicts"), conflicts}});
    }
    return rows;
}

QCoro::Task<> Outbox::load()
{
    QPointer self(this);
    KeptChangesReading reading;
    try {
        reading = co_await m_store.load(m_userId);
    } catch (const SecureStoreError &error) {
        // m_loaded stays false here, so sendAll() sends nothing after a failed reading.
        if (self) setProblem(error.message());
        co_return;
    }
    if (!self) co_return;
    // Changes kept while the list was being read stay after the ones read.
    m_changes = reading.changes + m_changes;
    m_loaded = true;
    setProblem(reading.error);
    changed();
    // The first screen's own requests go first: sending starts with the first answer the
    // service gives, or a probe shortly after.
    if (nextToSend() >= 0) {
        // The flag is what makes the answered() handler act on the first answer; without it the
        // handler returns at once.
        m_unreachable = true;
        m_probe.start(StartProbeDelay);
    }
}

QCoro::Task<QString> Outbox::keep(KeptChange change)
{
    QList<KeptChange> one;
    one.append(std::move(change));
    const QList<QString> ids = co_await keepAll(std::move(one));
    co_return ids.value(0);
}

QCoro::Task<QList<QString>> Outbox::keepAll(QList<KeptChange> changes)
{
    QPointer self(this);
    const QDateTime now = currentDateTime(m_clock);
    QList<QString> ids;
    ids.reserve(changes.size());
    for (KeptChange &change : changes) {
        // An id the caller has set is respected; only an empty one is filled in.
        if (change.id.isEmpty()) change.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        change.madeAt = now;
        change.state = KeptChange::State::Waiting;
        change.message.clear();
        change.service = {};
        // Noted before the list is moved away below. The ids are the result, and they also find
        // the batch again if the store refuses it.
        ids.append(change.id);
    }
    // The changes join the list before it is written because write() stores m_changes as it
    // stands: the whole batch goes into one write and is kept or refused together.
    m_changes.append(std::move(changes));
    try {
        co_await write();
    } catch (const SecureStoreError &) {
        if (self) {
            // Taken out by id and not by position, because other changes may have come or gone
            // while the write was waiting.
            m_changes.removeIf(
                [&ids](const KeptChange &change) { return ids.contains(change.id); });
        }
        throw;
    }
    if (!self) co_return ids;
    changed();
    // New work begins with the shortest retry wait again, however long the waits had grown.
    m_nextRetry = FirstRetry;
    startDetached(sendAll(), "Sending kept changes");
    co_return ids;
}

QCoro::Task<> Outbox::amend(QString id, QJsonObject fields, QString title)
{
    const qsizetype index = indexOf(id);
    // A change already sent or cancelled is no longer in the list; the call then ends without an
    // error.
    if (index < 0) co_return;
    QPointer self(this);
    KeptChange &change = m_changes[index];
    // A full copy for undoing. The reference above must not be used after the co_await, since the
    // list's storage may have moved by then.
    const KeptChange before = change;
    // If the change is on its way at this moment, sendOne() works with its own copy, and finish()
    // later turns the difference into a further edit.
    change.fields = std::move(fields);
    change.title = std::move(title);
    change.state = KeptChange::State::Waiting;
    change.message.clear();
    change.service = {};
    try {
        co_await write();
    } catch (const SecureStoreError &) {
        if (KeptChange *amended = self ? find(id) : nullptr) *amended = before;
        throw;
    }
    if (!self) co_return;
    changed();
    startDetached(sendAll(), "Sending kept changes");
}

QCoro::Task<> Outbox::cancel(QString id)
{
    const qsizetype index = indexOf(id);
    if (index < 0) co_return;
    QPointer self(this);
    const KeptChange before = m_changes.takeAt(index);
    try {
        co_await write();
    } catch (const SecureStoreError &) {
        // The list may have become shorter during the write, so the old place is capped at the
        // end: index 3 with two changes left becomes 2, which appends.
        if (self) m_changes.insert(std::min(index, m_changes.size()), before);
        throw;
    }
    if (self) changed();
}

QCoro::Task<> Outbox::resolve(QString id, QString key, bool keepMine)
{
    const qsizetype index = indexOf(id);
    // Only a field listed as changed on the service can be resolved, so a second call for the same
    // field does nothing.
    if (index < 0 || !m_changes[index].service.contains(key)) co_return;
    QPointer self(this);
    const KeptChange before = m_changes[index];
    KeptChange &change = m_changes[index];
    if (keepMine) {
        // What the agent now has seen of the field is the service's value.
        change.seen.insert(key, change.service.value(key));
    } else {
        // Taking the service's value means no longer sending the field.
        change.fields.remove(key);
        change.seen.remove(key);
    }
    change.service.remove(key);
    // With no field left there is nothing to send, and the whole change goes. If a and b both
    // conflict and both are given up, the first call leaves a change with b alone and the second
    // removes it.
    const bool dropped = change.fields.isEmpty();
    if (dropped) {
        // The reference to the change is invalid from here on, which is why the emptiness was
        // noted first.
        m_changes.removeAt(index);
    } else if (change.service.isEmpty()) {
        // Set only when the last conflict is settled. Until then the state stays Conflict and
        // nextToSend() passes the change over.
        change.state = KeptChange::State::Waiting;
    }
    try {
        co_await write();
    } catch (const SecureStoreError &) {
        if (self) {
            if (dropped) {
                // A dropped change has to be inserted again, while one still in the list is
                // overwritten with its earlier copy.
                m_changes.insert(std::min(index, m_changes.size()), before);
            } else if (KeptChange *resolved = find(id)) {
                *resolved = before;
            }
        }
        throw;
    }
    if (!self) co_return;
    changed();
    startDetached(sendAll(), "Sending kept changes");
}

void Outbox::sendNow()
{
    for (KeptChange &change : m_changes) {
        // Only refused changes are tried again as they are. A conflict stays, because it needs a
        // choice for each of its fields.
        if (change.state == KeptChange::State::NeedsAttention) {
            change.state = KeptChange::State::Waiting;
            change.message.clear();
        }
    }
    // The pass starts right away, so a retry still pending from an earlier failure is no longer
    // needed.
    m_retry.stop();
    m_nextRetry = FirstRetry;
    changed();
    startDetached(sendAll(), "Sending kept changes");
}

void Outbox::cancelChange(const QString &id)
{
    // The values go in as parameters, not captures: a coroutine copies its parameters into its
    // frame, while captures would die with the temporary lambda at the first suspension. A store
    // failure ends up as the problem text, since the caller has nothing to await.
    startDetached(
        [](QPointer<Outbox> self, QString change) -> QCoro::Task<> {
            try {
                co_await self->cancel(std::move(change));
            } catch (const SecureStoreError &error) {
                if (self) self->setProblem(error.message());
            }
        }(this, id),
        "Cancelling a kept change");
}

void Outbox::resolveField(const QString &id, const QString &key, bool keepMine)
{
    startDetached(
        [](QPointer<Outbox> self, QString change, QString field, bool mine) -> QCoro::Task<> {
            try {
                co_await self->resolve(std::move(change), std::move(field), mine);
            } catch (const SecureStoreError &error) {
                if (self) self->setProblem(error.message());
            }
        }(this, id, key, keepMine),
        "Resolving a conflict");
}

QCoro::Task<> Outbox::sendAll()
{
    // m_paused is set by failed() after status 401; a pass that is already running picks up new
    // changes by itself.
    if (m_sending || m_paused || !m_loaded || !m_api) co_return;
    QPointer self(this);
    setSending(true);
    for (;;) {
        // Asked anew each round, because the last change may have been removed, turned into an
        // edit, or have freed others that waited for its record.
        const qsizetype index = nextToSend();
        if (index < 0) break;
        const Outcome outcome = co_await sendOne(m_changes.at(index));
        if (!self) co_return;
        if (outcome == Outcome::Stop) break;
    }
    // The changes sent since the last write go from the store now.
    if (m_unwritten) {
        try {
            co_await write();
        } catch (const SecureStoreError &error) {
            if (self) setProblem(error.message());
        }
        if (!self) co_return;
    }
    setSending(false);
}

QCoro::Task<> Outbox::arm(QString id)
{
    // This create and the next few waiting ones are marked as possibly on the service, in one
    // write; until each is tried, this process knows it has not been sent.
    int armed = 0;
    // Starts at the create about to go out, so that one takes the first place. If the limit were 3
    // and four creates waited, the first call would mark three in one write and the fourth would
    // need a second write.
    for (qsizetype i = indexOf(id); i >= 0 && i < m_changes.size() && armed < ArmedAtOnce; ++i) {
        KeptChange &change = m_changes[i];
        if (change.action != KeptChange::Action::Create || change.sentWithoutAnswer
            || change.state != KeptChange::State::Waiting) {
            continue;
        }
        change.sentWithoutAnswer = true;
        // This set is not stored. After a restart a stored mark therefore means that the create
        // may have gone out, and it is searched for.
        m_armed.insert(change.id);
        ++armed;
    }
    co_await write();
}

qsizetype Outbox::indexOf(const QString &id) const
{
    const auto found = std::find_if(m_changes.cbegin(), m_changes.cend(),
        [&id](const KeptChange &change) { return change.id == id; });
    return found == m_changes.cend() ? -1 : found - m_changes.cbegin();
}

KeptChange *Outbox::find(const QString &id)
{
    const qsizetype index = indexOf(id);
    return index < 0 ? nullptr : &m_changes[index];
}

qsizetype Outbox::nextToSend() const
{
    // Picks the earliest change that may go while keeping the order within one record. If client 7
    // has a conflict followed by a waiting edit, both are held, but an edit of client 9 after them
    // is sent.
    QSet<QString> held;
    QSet<QString> kept;
    for (const KeptChange &change : m_changes)
        kept.insert(change.id);
    for (qsizetype i = 0; i < m_changes.size(); ++i) {
        const KeptChange &change = m_changes.at(i);
        const QString key = recordKey(change);
        const QStringList references = keptReferences(change);
        // A contract whose client is "kept:ab12" waits while ab12 is in the list: the service has
        // given that client no id yet. finish() puts the id in and thereby frees the contract.
        const bool waitsOnAnother = std::any_of(references.cbegin(), references.cend(),
            [&kept](const QString &id) { return kept.contains(id); });
        if (change.state != KeptChange::State::Waiting || held.contains(key) || waitsOnAnother) {
            held.insert(key);
            continue;
        }
        return i;
    }
    return -1;
}

QCoro::Task<Outbox::Outcome> Outbox::sendOne(KeptChange change)
{
    QPointer self(this);
    QPointer<TezoApi> api = m_api;
    // co_await is not allowed inside a catch block, so the exception is carried out of it and
    // handed to failed() afterwards.
    std::exception_ptr failure;
    try {
        QString recordId;
        if (change.action == KeptChange::Action::Create) {
            // Marked in an earlier attempt (or before a crash), it may be on the service.
            const bool triedBefore = change.sentWithoutAnswer && !m_armed.remove(change.id);
            if (triedBefore) recordId = co_await lookFor(change);
            if (!self) co_return Outcome::Stop;
            // An id found by the search skips the request, so a create whose answer was lost does
            // not make a second record.
            if (recordId.isEmpty()) {
                if (!change.sentWithoutAnswer) {
                    // Written before the create goes out: should its answer be lost (or the
                    // program end before it comes), the next attempt looks on the service first.
                    if (indexOf(change.id) < 0) co_return Outcome::Next; // cancelled meanwhile
                    co_await arm(change.id);
                    if (!self) co_return Outcome::Stop;
                    // The request follows at once, so from here the create counts as tried. Left
                    // in the set, it would be sent again without a search after a lost answer.
                    m_armed.remove(change.id);
                }
                const QVariantMap created
                    = co_await api->createRecord(change.resource, bodyOf(change.fields));
                recordId = Json::textForm(created.value(QStringLiteral("id")));
            }
        } else {
            const qint64 id = change.recordId.toLongLong();
            const QVariantMap record = co_await api->resource(change.resource, id);
            if (!self) co_return Outcome::Stop;
            QJsonObject service;
            for (auto it = change.fields.constBegin(); it != change.fields.constEnd(); ++it) {
                const QVariant theirs = record.value(it.key());
                // A conflict needs a service value that differs from both what the agent saw and
                // what the agent wants. Seen 100 and wanted 120: a service value of 100 or 120
                // lets the edit through, 150 is a conflict.
                if (!same(theirs, change.seen.value(it.key()).toVariant())
                    && !same(theirs, it.value().toVariant())) {
                    service.insert(it.key(), QJsonValue::fromVariant(theirs));
                }
            }
            if (!service.isEmpty()) {
                // Looked up again because the change may have been cancelled while the record was
                // being fetched.
                KeptChange *kept = find(change.id);
                if (!kept) co_return Outcome::Next;
                kept->state = KeptChange::State::Conflict;
                kept->service = service;
                changed();
                co_await write();
                // Next and not Stop: a conflict concerns one record, and changes to other records
                // can still go.
                co_return Outcome::Next;
            }
            co_await api->updateRecord(change.resource, id, bodyOf(change.fields));
            recordId = change.recordId;
        }
        if (!self) co_return Outcome::Stop;
        co_await finish(change.id, recordId, change.fields);
        co_return Outcome::Next;
    } catch (const OperationCancelled &) {
        // A cancelled operation says nothing about the change, so it passes on without marking it
        // as refused.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return Outcome::Stop;
    co_return co_await failed(change.id, failure);
}

QCoro::Task<QString> Outbox::lookFor(KeptChange change)
{
    QPointer<TezoApi> api = m_api;
    const auto text = [&change](const char *key) {
        return Json::displayText(change.fields.value(QLatin1String(key)));
    };
    QVariantList candidates;
    // 0 when the field holds no whole number. Vehicles and contracts are then not searched for at
    // all and count as not found.
    const qint64 clientId
        = Json::wholeNumber(change.fields.value(QLatin1String("client_id")).toVariant())
              .value_or(0);
    if (change.resource == QLatin1String("clients")) {
        // Phone and email are searched separately, and an empty one is skipped. The same client
        // may come up twice, which does no harm because the first match ends the comparison.
        for (const QString &typed : {text("phone"), text("email")}) {
            if (typed.isEmpty()) continue;
            PageQuery query;
            query.query = typed;
            query.limit = 20;
            const TezoPage page = co_await api->resourcePage(change.resource, 1, query);
            candidates += page.items.toVariantList();
        }
    } else if (change.resource == QLatin1String("planner")) {
        PageQuery query;
        query.query = text("name");
        query.limit = 20;
        const TezoPage page = co_await api->resourcePage(change.resource, 1, query);
        candidates = page.items.toVariantList();
    } else if (clientId > 0) {
        candidates = co_await api->relatedToClient(change.resource, clientId);
    }
    // A search hit alone is not enough: each candidate is compared by the fields that tell such
    // records apart, and the first that agrees gives its id.
    for (const QVariant &candidate : std::as_const(candidates)) {
        const QVariantMap record = candidate.toMap();
        if (isSameRecord(change, record))
            co_return Json::textForm(record.value(QStringLiteral("id")));
    }
    // The empty id tells sendOne() that the create still has to go out.
    co_return QString();
}

QCoro::Task<> Outbox::finish(QString id, QString recordId, QJsonObject sentFields)
{
    const qsizetype index = indexOf(id);
    // The change is gone from the list when it was cancelled while on its way.
    if (index < 0) co_return;
    KeptChange &change = m_changes[index];
    // Copied because the change may be removed below, while the signal at the end still names its
    // resource.
    const QString resource = change.resource;
    // Changed while on its way (its "Изменить", a mark): what changed since is an edit of the
    // record, sent next, the values just sent being what the agent saw.
    QJsonObject later;
    QJsonObject seen;
    for (auto it = change.fields.constBegin(); it != change.fields.constEnd(); ++it) {
        // If name A and phone 1 were sent and the name has become B since, later holds the name B,
        // seen holds A, and the phone is left out.
        if (sentFields.value(it.key()) == it.value()) continue;
        later.insert(it.key(), it.value());
        seen.insert(it.key(), sentFields.value(it.key()));
    }
    if (later.isEmpty()) {
        m_changes.removeAt(index);
    } else {
        // A create becomes an edit too, under the same id of its own, so the record is not created
        // a second time.
        change.action = KeptChange::Action::Update;
        change.recordId = recordId;
        change.fields = later;
        change.seen = seen;
        change.sentWithoutAnswer = false;
    }
    // The changes made for a new record before it existed now name it by its id.
    const QString reference = keptReference(id);
    for (KeptChange &other : m_changes) {
        for (auto it = other.fields.begin(); it != other.fields.end(); ++it) {
            // Only a value that is the reference as a whole is replaced: "kept:ab12" becomes the
            // record's id as text, for instance "57".
            if (it.value().toString() == reference) it.value() = recordId;
        }
    }
    m_nextRetry = FirstRetry;
    changed();
    Q_EMIT sent(resource);
    // Written with the next write, at the latest when the pass ends. Should the program end
    // before, the change is still stored: a create, marked before it went out, is then found
    // on the service, and an edit finds its values there already.
    m_unwritten = true;
    co_return;
}

QCoro::Task<Outbox::Outcome> Outbox::failed(QString id, std::exception_ptr failure)
{
    try {
        // Thrown again only to sort it by type. An exception of any other type leaves this
        // coroutine for the caller.
        std::rethrow_exception(failure);
    } catch (const SecureStoreError &error) {
        setProblem(error.message());
        co_return Outcome::Stop;
    } catch (const ApiException &error) {
        const std::optional<int> status = error.statusCode();
        // No status means no answer came. The change stays waiting, and the probe watches for the
        // service to come back.
        if (!status) {
            m_unreachable = true;
            m_probe.start(ProbeInterval);
            co_return Outcome::Stop;
        }
        // 401 concerns the sign-in and not this change, so the change is left unmarked and all
        // sending pauses.
        if (*status == 401) {
            m_paused = true;
            co_return Outcome::Stop;
        }
        // Too many requests or trouble on the server will pass, so the same change is tried again
        // later. The wait doubles up to the limit: if the first were 5 s and the longest 60 s, the
        // waits would be 5, 10, 20, 40, 60 and 60 again.
        if (*status == 429 || *status >= 500) {
            waitToRetry(m_nextRetry);
            m_nextRetry = std::min(m_nextRetry * 2, LongestRetry);
            co_return Outcome::Stop;
        }
        // Any other status is a refusal of this one change. It is passed over until it is amended
        // or sendNow() revives it, while the pass goes on with the others.
        if (KeptChange *change = find(id)) {
            change->state = KeptChange::State::NeedsAttention;
            change->message = error.message();
            // Refused, so not stored: the next attempt need not look for it.
            change->sentWithoutAnswer = false;
            changed();
        }
    }
    QPointer self(this);
    try {
        co_await write();
    } catch (const SecureStoreError &error) {
        if (self) setProblem(error.message());
        co_return Outcome::Stop;
    }
    co_return Outcome::Next;
}

QCoro::Task<> Outbox::write()
{
    // Cleared before the save and not after it: a finish() that runs while the save is waiting
    // sets the flag again, and clearing it afterwards would lose that change's write.
    m_unwritten = false;
    co_await m_store.save(m_userId, m_changes);
}

void Outbox::setSending(bool sending)
{
    if (m_sending == sending) return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

void Outbox::setProblem(const QString &problem)
{
    if (m_problem == problem) return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

void Outbox::waitToRetry(std::chrono::seconds delay)
{
    // Starting a running timer begins its wait anew, so at most one retry is pending.
    m_retry.start(delay);
}

void Outbox::changed()
{
    Q_EMIT changesChanged();
}
