/*
 * Turns kept changes into one JSON text and back, and builds the names, keys and messages that go
 * with them. Writing wraps the list in a versioned object. Reading checks that wrapper first and
 * then each change by itself, so a damaged entry costs only itself while a damaged wrapper costs
 * the whole list. Both directions must agree on the keys and the action and state words, or stored
 * changes become unreadable.
 */
#include "keptchange.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QSet>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// readKeptChanges() refuses a text with any other version, so raising this number makes the lists
// already stored unreadable unless the reader also learns the older form.
constexpr int Version = 1;

const QLatin1String KeptPrefix("kept:");

// A stored change that names a resource outside this list counts as unreadable.
const std::array<QLatin1String, 4> Resources{QLatin1String("clients"), QLatin1String("vehicles"),
    QLatin1String("contracts"), QLatin1String("planner")};

QString actionName(KeptChange::Action action)
{
    return action == KeptChange::Action::Create ? QStringLiteral("create")
                                                : QStringLiteral("update");
}

QString stateName(KeptChange::State state)
{
    // Waiting leaves the switch and shares the last return with any value outside the enum, so no
    // path ends without a word fromJson() knows.
    switch (state) {
    case KeptChange::State::Waiting:
        break;
    case KeptChange::State::Conflict:
        return QStringLiteral("conflict");
    case KeptChange::State::NeedsAttention:
        return QStringLiteral("attention");
    }
    return QStringLiteral("waiting");
}

QJsonObject toJson(const KeptChange &change)
{
    return {{QStringLiteral("id"), change.id}, {QStringLiteral("resource"), change.resource},
        {QStringLiteral("action"), actionName(change.action)},
        {QStringLiteral("record_id"), change.recordId}, {QStringLiteral("title"), change.title},
        {QStringLiteral("made_at"), change.madeAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("fields"), change.fields}, {QStringLiteral("seen"), change.seen},
        {QStringLiteral("service"), change.service},
        {QStringLiteral("state"), stateName(change.state)},
        {QStringLiteral("message"), change.message},
        {QStringLiteral("sent_without_answer"), change.sentWithoutAnswer}};
}

// One stored change, or none when any part of it is not as written.
std::optional<KeptChange> fromJson(const QJsonValue &value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    // Gives none both for a missing key and for a value of another type: a number where text
    // belongs rejects the whole change, while an empty string passes.
    const auto text = [&object](const char *key) -> std::optional<QString> {
        const QJsonValue part = object.value(QLatin1String(key));
        if (!part.isString()) return std::nullopt;
        return part.toString();
    };
    KeptChange change;
    const auto id = text("id");
    const auto resource = text("resource");
    const auto action = text("action");
    const auto recordId = text("record_id");
    const auto title = text("title");
    const auto madeAt = text("made_at");
    const auto state = text("state");
    const auto message = text("message");
    const QJsonValue fields = object.value(QLatin1String("fields"));
    const QJsonValue seen = object.value(QLatin1String("seen"));
    // Written since conflicts were kept: absent is none.
    const QJsonValue service = object.value(QLatin1String("service"));
    const QJsonValue sent = object.value(QLatin1String("sent_without_answer"));
    // Of the texts only the id must be non-empty here; a title or message may be blank, and the
    // record id is judged with the action below.
    if (!id || id->isEmpty() || !resource || !action || !recordId || !title || !madeAt || !state
        || !message || !fields.isObject() || !seen.isObject() || !sent.isBool()
        || !(service.isUndefined() || service.isObject())) {
        return std::nullopt;
    }
    if (std::find(Resources.cbegin(), Resources.cend(), *resource) == Resources.cend())
        return std::nullopt;
    // A create passes with or without a record id. An update without one has no record to go to
    // and is rejected.
    if (*action == QLatin1String("create")) {
        change.action = KeptChange::Action::Create;
    } else if (*action == QLatin1String("update") && !recordId->isEmpty()) {
        change.action = KeptChange::Action::Update;
    } else {
        return std::nullopt;
    }
    if (*state == QLatin1String("waiting")) {
        change.state = KeptChange::State::Waiting;
    } else if (*state == QLatin1String("conflict")) {
        change.state = KeptChange::State::Conflict;
    } else if (*state == QLatin1String("attention")) {
        change.state = KeptChange::State::NeedsAttention;
    } else {
        return std::nullopt;
    }
    change.madeAt = QDateTime::fromString(*madeAt, Qt::ISODateWithMs);
    if (!change.madeAt.isValid()) return std::nullopt;
    change.madeAt = change.madeAt.toUTC();
    change.id = *id;
    change.resource = *resource;
    change.recordId = *recordId;
    change.title = *title;
    change.fields = fields.toObject();
    change.seen = seen.toObject();
    change.service = service.toObject();
    change.message = *message;
    change.sentWithoutAnswer = sent.toBool();
    return change;
}

} // namespace

QString keptReference(const QString &id)
{
    return KeptPrefix + id;
}

QString keptIdIn(const QString &text)
{
    // "kept:ab12" gives "ab12". The bare prefix gives an empty string, just as text without the
    // prefix does, so callers test only for empty.
    return text.startsWith(KeptPrefix) ? text.mid(KeptPrefix.size()) : QString();
}

QString keptOnDeviceMessage()
{
    return QStringLiteral("Изменение сохранено на устройстве и будет отправлено при подключении");
}

QString notKeptMessage(const QString &why)
{
    return QStringLiteral("Не удалось сохранить изменение на устройстве: ") + why;
}

QString keptChangesKey(qint64 userId)
{
    return QStringLiteral("kept_changes_%1").arg(userId);
}

QString keptChangesText(const QList<KeptChange> &changes)
{
    QJsonArray list;
    for (const KeptChange &change : changes)
        list.append(toJson(change));
    const QJsonObject document{
        {QStringLiteral("version"), Version}, {QStringLiteral("changes"), list}};
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

KeptChangesReading readKeptChanges(const QString &text)
{
    KeptChangesReading reading;
    // Empty text is a list never written, not damage, so it carries no error.
    if (text.isEmpty()) return reading;
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parse);
    const QJsonObject object = document.object();
    const QJsonValue list = object.value(QLatin1String("changes"));
    // After a failed parse the lookups above ran on an empty object, so they found nothing. Broken
    // JSON, another top-level type, another version and a missing list all end the same way: no
    // change is taken.
    if (parse.error != QJsonParseError::NoError || !document.isObject()
        || object.value(QLatin1String("version")) != QJsonValue(Version) || !list.isArray()) {
        reading.error = QStringLiteral("Сохранённые на устройстве изменения повреждены: "
                                       "их не удалось прочитать");
        return reading;
    }
    // A change that cannot be read, or a second one under the same id, is left out.
    qsizetype unreadable = 0;
    QSet<QString> ids;
    const QJsonArray changes = list.toArray();
    for (const QJsonValue value : changes) {
        std::optional<KeptChange> change = fromJson(value);
        // The first of two changes with one id wins. Entries a, a, b give a and b, and the message
        // counts one as unreadable.
        if (change && !ids.contains(change->id)) {
            ids.insert(change->id);
            reading.changes.append(std::move(*change));
        } else {
            ++unreadable;
        }
    }
    if (unreadable > 0) {
        reading.error = QStringLiteral("Не удалось прочитать сохранённых на устройстве "
                                       "изменений: %1")
                            .arg(unreadable);
    }
    return reading;
}
