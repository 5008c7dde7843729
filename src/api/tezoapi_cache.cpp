// Offline copies of what the service last answered, kept in the secure store per user id, and
// the search that answers from them when the service cannot be reached.
#include "tezoapi.h"

#include "securestore.h"

#include <QJsonDocument>

namespace {

constexpr qsizetype MergedListCap = 500;
constexpr int HitsPerKind = 12;

// The text a value is matched and keyed by: strings as they are, whole numbers without a
// fraction, null as "null", nested values as compact JSON.
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return Json::textForm(value.toVariant());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

// A numeric id and the same id written as text share one key; a record without one is "null".
QString mergeKey(const QJsonValue &record)
{
    return textOf(record.toObject().value(QStringLiteral("id")));
}

bool matches(const QJsonObject &record, const QString &needle)
{
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (textOf(it.value()).toLower().contains(needle)) {
            return true;
        }
    }
    return false;
}

// The values of the given keys, trimmed, without empty texts and "null", joined by " · ".
QString joinFields(const QVariantMap &record, std::initializer_list<const char *> keys)
{
    QStringList parts;
    for (const char *key : keys) {
        const QString text = Json::displayText(record.value(QLatin1String(key)));
        if (!text.isEmpty()) {
            parts.append(text);
        }
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace

std::optional<QString> TezoApi::cacheKey(const QString &name) const
{
    if (!m_userId) {
        return std::nullopt;
    }
    return QStringLiteral("offline_cache_%1_%2").arg(*m_userId).arg(name);
}

QCoro::Task<> TezoApi::writeCache(QString name, QJsonValue value)
{
    const std::optional<QString> key = cacheKey(name);
    if (!key) {
        co_return;
    }
    const QJsonDocument document
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    co_await m_storage->write(*key, QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

QCoro::Task<std::optional<QVariantMap>> TezoApi::readCacheMap(QString name)
{
    const std::optional<QString> key = cacheKey(name);
    if (!key) {
        co_return std::nullopt;
    }
    const std::optional<QString> text = co_await m_storage->read(*key);
    if (!text) {
        co_return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject()) {
        co_return std::nullopt; // damaged copies read as no copy
    }
    co_return document.object().toVariantMap();
}

QCoro::Task<QJsonArray> TezoApi::readCacheArray(QString name)
{
    const std::optional<QString> key = cacheKey(name);
    if (!key) {
        co_return QJsonArray{};
    }
    if (const auto merged = m_mergedLists.constFind(*key); merged != m_mergedLists.cend()) {
        co_return *merged;
    }
    const std::optional<QString> text = co_await m_storage->read(*key);
    if (!text) {
        co_return QJsonArray{};
    }
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    QJsonArray records = document.isArray() ? document.array() : QJsonArray{};
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records.at(i).isObject()) {
            records.replace(i, QJsonObject{});
        }
    }
    co_return records;
}

QCoro::Task<QVariantList> TezoApi::readCacheList(QString name)
{
    const QJsonArray records = co_await readCacheArray(std::move(name));
    co_return records.toVariantList();
}

QCoro::Task<> TezoApi::saveFirstLookPage(QString resource, int page, QJsonArray items)
{
    co_await writeCache(resource + QStringLiteral("_page_") + QString::number(page), items);

    const std::optional<QString> key = cacheKey(resource);
    if (!key) {
        co_return;
    }
    // The merged list keeps the order in which records were first seen and the latest version
    // of each; once it holds 500 records, records seen for the first time are left out.
    QJsonArray merged = co_await readCacheArray(resource);
    QHash<QString, qsizetype> positions;
    positions.reserve(merged.size() + items.size());
    for (qsizetype i = 0; i < merged.size(); ++i) {
        positions.insert(mergeKey(merged.at(i)), i);
    }
    for (const QJsonValue &record : std::as_const(items)) {
        const QString recordKey = mergeKey(record);
        if (const auto it = positions.constFind(recordKey); it != positions.cend()) {
            merged.replace(*it, record);
        } else if (merged.size() < MergedListCap) {
            positions.insert(recordKey, merged.size());
            merged.append(record);
        }
    }
    co_await writeCache(resource, merged);
    m_mergedLists.insert(*key, merged);
}

QCoro::Task<QVariantList> TezoApi::offlineSearch(QString query)
{
    const QString needle = query.toLower();
    QVariantList hits;
    for (const QString &kind : {QStringLiteral("clients"), QStringLiteral("vehicles"),
             QStringLiteral("contracts"), QStringLiteral("planner")}) {
        const QJsonArray records = co_await readCacheArray(kind);
        int found = 0;
        for (const QJsonValue &value : records) {
            const QJsonObject record = value.toObject();
            if (matches(record, needle)) {
                hits.append(searchTarget(kind, record.toVariantMap()));
                if (++found == HitsPerKind) {
                    break;
                }
            }
        }
    }
    if (hits.isEmpty()) {
        throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
    }
    co_return hits;
}

QVariantMap TezoApi::searchTarget(const QString &kind, const QVariantMap &record)
{
    QString title;
    QString subtitle;
    if (kind == QLatin1String("clients")) {
        title = joinFields(record, {"name", "name1"});
        subtitle = joinFields(record, {"phone", "email"});
    } else if (kind == QLatin1String("vehicles")) {
        title = joinFields(record, {"mark", "model"});
        subtitle = joinFields(record, {"year", "power"});
    } else if (kind == QLatin1String("contracts")) {
        title = joinFields(record, {"insurance", "numb"});
        subtitle = joinFields(record, {"num_auto", "end"});
    } else if (kind == QLatin1String("planner")) {
        title = joinFields(record, {"name"});
        subtitle = joinFields(record, {"date", "comment"});
    }
    return {
        {QStringLiteral("type"), kind},
        {QStringLiteral("id"), Json::recordId(record)},
        {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), subtitle},
        {QStringLiteral("_offline"), true},
    };
}
