// Offline copies of what the service last answered, kept in the secure store per user id, and
// the search that answers from them when the service cannot be reached.
#include "tezoapi.h"

#include "detached.h"
#include "securestore.h"
#include "securestoreerror.h"

#include "jsonwriter.h"

#include <QCryptographicHash>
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

// A saved list: damaged copies read as no records, damaged elements as empty records.
QJsonArray recordsFromText(const std::optional<QString> &text)
{
    if (!text) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    QJsonArray records = document.isArray() ? document.array() : QJsonArray{};
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records.at(i).isObject()) {
            records.replace(i, QJsonObject{});
        }
    }
    return records;
}

} // namespace

std::optional<QString> TezoApi::cacheKey(Owner owner, const QString &name)
{
    if (!owner) {
        return std::nullopt;
    }
    return QStringLiteral("offline_cache_%1_%2").arg(*owner).arg(name);
}

QCoro::Task<> TezoApi::writeCache(Owner owner, QString name, QJsonValue value)
{
    const std::optional<QString> key = cacheKey(owner, name);
    if (!key || owner != m_userId) {
        co_return;
    }
    const QJsonDocument document
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    co_await step(writeCopy(*key, QString::fromUtf8(document.toJson(QJsonDocument::Compact))));
}

QCoro::Task<> TezoApi::writeCopy(QString key, QString text)
{
    // The same text as this client last wrote under the key is in the store already: an agent
    // coming back to a list mostly finds its first page as it was, and the store is slow.
    const QByteArray digest
        = QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(text.constData()),
                                       text.size() * qsizetype(sizeof(QChar))),
            QCryptographicHash::Sha256);
    if (m_writtenCopies.value(key) == digest) co_return;
    // Until this write is known to have ended well, what the store holds is not known.
    m_writtenCopies.remove(key);
    co_await step(m_storage->write(key, std::move(text)));
    m_writtenCopies.insert(key, digest);
}

QCoro::Task<std::optional<QVariantMap>> TezoApi::readCacheMap(QString name)
{
    const std::optional<QString> key = cacheKey(name);
    if (!key) {
        co_return std::nullopt;
    }
    const std::optional<QString> text = co_await step(m_storage->read(*key));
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
    const std::optional<QString> text = co_await step(m_storage->read(*key));
    co_return recordsFromText(text);
}

QCoro::Task<QVariantList> TezoApi::readCacheList(QString name)
{
    const QJsonArray records = co_await readCacheArray(std::move(name));
    co_return records.toVariantList();
}

QCoro::Task<std::optional<QVariantMap>> TezoApi::readOfflineMap(QString name)
{
    std::optional<QVariantMap> saved = co_await readCacheMap(std::move(name));
    if (saved) {
        saved->insert(QStringLiteral("_offline"), true);
    }
    co_return saved;
}

namespace {

// Puts a record into a merged list: a known key keeps its place and takes the new version; a
// new key is added at the end while the list holds fewer than 500 records.
void mergeRecord(auto &list, const QJsonObject &record, QByteArray text)
{
    const QString key = mergeKey(record);
    if (const auto it = list.positions.constFind(key); it != list.positions.cend()) {
        list.records[*it] = record;
        list.texts[*it] = std::move(text);
        if (!list.haystacks.isEmpty()) {
            list.haystacks[*it].clear(); // made again on the next search
        }
    } else if (list.records.size() < MergedListCap) {
        list.positions.insert(key, list.records.size());
        list.records.append(record);
        list.texts.append(std::move(text));
        if (!list.haystacks.isEmpty()) {
            list.haystacks.append(QString());
        }
    }
}

QString joinedArray(const QList<QByteArray> &texts)
{
    qsizetype size = 2 + texts.size();
    for (const QByteArray &text : texts) {
        size += text.size();
    }
    QByteArray out;
    out.reserve(size);
    out += '[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        out += texts.at(i);
    }
    out += ']';
    return QString::fromUtf8(out);
}

// Every value's text, lower-cased, one after another: a record matches when one of its values
// contains the needle.
QString haystackOf(const QJsonObject &record)
{
    QString haystack;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        haystack += textOf(it.value());
        haystack += QChar(0x1F);
    }
    return haystack.toLower();
}

bool anyValueContains(const QJsonObject &record, const QString &needle)
{
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (textOf(it.value()).toLower().contains(needle)) {
            return true;
        }
    }
    return false;
}

} // namespace

QCoro::Task<TezoApi::MergedList *> TezoApi::mergedList(Owner owner, QString resource)
{
    const std::optional<QString> key = cacheKey(owner, resource);
    if (!key) {
        co_return nullptr;
    }
    if (auto it = m_mergedLists.find(*key); it != m_mergedLists.end()) {
        co_return &it.value();
    }
    const std::optional<QString> text = co_await step(m_storage->read(*key));
    const QJsonArray stored = recordsFromText(text);
    if (auto it = m_mergedLists.find(*key); it != m_mergedLists.end()) {
        co_return &it.value(); // read meanwhile by another operation
    }
    MergedList list;
    for (const auto &record : stored) {
        mergeRecord(list, record.toObject(), toJsonText(record));
    }
    auto inserted = m_mergedLists.emplace(*key, std::move(list));
    co_return &inserted.value();
}

QCoro::Task<> TezoApi::saveFirstLookPage(Owner owner, QString resource, int page, QJsonArray items,
    QList<QByteArray> texts, ListWrite listWrite)
{
    // Both keys belong to the user the page was asked for; after every wait the copies are
    // written only while that user is still signed in.
    const std::optional<QString> pageKey
        = cacheKey(owner, resource + QStringLiteral("_page_") + QString::number(page));
    const std::optional<QString> listKey = cacheKey(owner, resource);
    if (!pageKey || !listKey || owner != m_userId) {
        co_return;
    }
    if (texts.size() != items.size()) {
        texts.clear();
        texts.reserve(items.size());
        for (const auto &record : std::as_const(items)) {
            texts.append(toJsonText(record));
        }
    }
    co_await step(writeCopy(*pageKey, joinedArray(texts)));

    // The merged list keeps the order in which records were first seen and the latest version
    // of each; once it holds 500 records, records seen for the first time are left out.
    MergedList *list = co_await step(mergedList(owner, resource));
    if (!list || owner != m_userId) {
        co_return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        mergeRecord(*list, items.at(i).toObject(), texts.at(i));
    }
    if (listWrite == ListWrite::Later) {
        // Searched offline from memory at once; stored with the queued copies.
        saveFirstLookPageLater({.owner = owner,
            .resource = std::move(resource),
            .page = page,
            .items = {},
            .texts = {},
            .listOnly = true});
        co_return;
    }
    co_await step(writeMergedList(owner, resource));
}

QCoro::Task<> TezoApi::writeMergedList(Owner owner, QString resource)
{
    const std::optional<QString> listKey = cacheKey(owner, resource);
    MergedList *list = co_await step(mergedList(owner, resource));
    if (!listKey || !list || owner != m_userId) {
        co_return;
    }
    co_await step(writeCopy(*listKey, joinedArray(list->texts)));
}

void TezoApi::saveFirstLookPageLater(PageCopy copy)
{
    m_pageCopies.append(std::move(copy));
    if (!m_writingPageCopies) startDetached(writePageCopies(), "Writing offline copies of pages");
}

QCoro::Task<> TezoApi::writePageCopies()
{
    m_writingPageCopies = true;
    while (!m_pageCopies.isEmpty()) {
        PageCopy copy = m_pageCopies.takeFirst();
        try {
            // Gone meanwhile, the client throws OperationCancelled here, and nothing of it is
            // touched again.
            if (copy.listOnly) {
                co_await step(writeMergedList(copy.owner, std::move(copy.resource)));
            } else {
                co_await step(saveFirstLookPage(copy.owner, std::move(copy.resource), copy.page,
                    std::move(copy.items), std::move(copy.texts)));
            }
        } catch (const SecureStoreError &error) {
            // The list is shown all the same; it is not there offline.
            qWarning("An offline copy of a page could not be written: %s", error.what());
        }
    }
    m_writingPageCopies = false;
}

QCoro::Task<std::optional<QVariantList>> TezoApi::offlineSearch(QString query)
{
    const QString needle = query.toLower();
    QVariantList hits;
    for (const QString &kind : {QStringLiteral("clients"), QStringLiteral("vehicles"),
             QStringLiteral("contracts"), QStringLiteral("planner")}) {
        MergedList *list = co_await step(mergedList(m_userId, kind));
        if (!list) {
            continue;
        }
        if (list->haystacks.size() != list->records.size()) {
            list->haystacks.resize(list->records.size());
        }
        int found = 0;
        for (qsizetype i = 0; i < list->records.size() && found < HitsPerKind; ++i) {
            QString &haystack = list->haystacks[i];
            if (haystack.isEmpty()) {
                haystack = haystackOf(list->records.at(i));
            }
            // The joined text may only match across two values when the needle itself holds
            // the separator; then the values are looked at one by one.
            if (haystack.contains(needle)
                && (!needle.contains(QChar(0x1F))
                    || anyValueContains(list->records.at(i), needle))) {
                hits.append(searchTarget(kind, list->records.at(i).toVariantMap()));
                ++found;
            }
        }
    }
    if (hits.isEmpty()) {
        co_return std::nullopt;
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
