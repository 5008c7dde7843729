// The typed operations on records, overviews, search, pop-ups, reminders and preferences.
#include "tezoapi.h"

#include "jsonslices.h"

namespace {

const QString Get = QStringLiteral("GET");
const QString Post = QStringLiteral("POST");
const QString Patch = QStringLiteral("PATCH");
const QString Delete = QStringLiteral("DELETE");

QString recordPath(const QString &resource, qint64 id)
{
    return QStringLiteral("/v1/%1/%2").arg(resource).arg(id);
}

QVariantList withOfflineMarker(const QJsonArray &records)
{
    QVariantList items;
    items.reserve(records.size());
    for (const QJsonValue &record : records) {
        QVariantMap map = record.toObject().toVariantMap();
        map.insert(QStringLiteral("_offline"), true);
        items.append(map);
    }
    return items;
}

QVariantList recordsOf(const QJsonArray &array)
{
    QVariantList records;
    records.reserve(array.size());
    for (const QJsonValue &value : array) {
        records.append(value.toObject().toVariantMap()); // non-objects become empty records
    }
    return records;
}

} // namespace

bool PageQuery::isFirstLook() const
{
    return query.trimmed().isEmpty() && clientId == 0 && periodFilter == QLatin1String("all")
        && status.isEmpty() && priority.isEmpty() && sort == QLatin1String("date")
        && direction == QLatin1String("desc");
}

QCoro::Task<QVariantMap> TezoApi::dataObject(QString method, QString path, RequestOptions options)
{
    const QJsonObject answer
        = co_await requestJson(std::move(method), std::move(path), std::move(options));
    co_return answer.value(QStringLiteral("data")).toObject().toVariantMap();
}

QCoro::Task<QVariantList> TezoApi::list(QString path, std::optional<QueryItems> query)
{
    RequestOptions options;
    options.query = std::move(query);
    const QJsonObject answer = co_await requestJson(Get, std::move(path), std::move(options));
    const QJsonValue data = answer.value(QStringLiteral("data"));
    co_return data.isArray() ? recordsOf(data.toArray()) : QVariantList{};
}

QCoro::Task<TezoPage> TezoApi::resourcePage(QString resource, int page, PageQuery query)
{
    QueryItems items{
        {QStringLiteral("paged"), QStringLiteral("1")},
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("limit"), QString::number(query.limit)},
        {QStringLiteral("q"), query.query.trimmed()},
    };
    if (query.clientId > 0) {
        items.append({QStringLiteral("client_id"), QString::number(query.clientId)});
    }
    if (resource == QLatin1String("planner")) {
        items.append({QStringLiteral("period_filter"), query.periodFilter});
        items.append({QStringLiteral("status"), query.status});
        items.append({QStringLiteral("priority"), query.priority});
        items.append({QStringLiteral("sort"), query.sort});
        items.append({QStringLiteral("direction"), query.direction});
    }
    const bool firstLook = query.isFirstLook();
    // Arguments of a co_await are built beforehand: GCC 12 destroys braced temporaries inside a
    // co_await expression twice.
    QString path = QStringLiteral("/v1/") + resource;
    RequestOptions options;
    options.query = std::move(items);

    std::optional<ApiException> failure;
    Answer answer;
    try {
        answer = co_await requestAnswer(Get, std::move(path), std::move(options));
    } catch (const ApiException &error) {
        failure = error;
    }

    if (failure) {
        if (failure->statusCode() || !firstLook) {
            throw *failure;
        }
        const QJsonArray saved
            = co_await readCacheArray(resource + QStringLiteral("_page_") + QString::number(page));
        if (saved.isEmpty()) {
            throw *failure;
        }
        co_return TezoPage{
            .items = withOfflineMarker(saved), .total = saved.size(), .hasMore = false};
    }

    QJsonArray records;
    TezoPage result = pageFromAnswer(answer.object, records);
    if (firstLook) {
        // The copies are written from the answer's own text of each record when it can be
        // cut out of the answer; writing half a thousand records as JSON again is slow.
        QList<QByteArray> texts;
        if (const auto slices = pageItemSlices(answer.text);
            slices && slices->size() == records.size()) {
            texts.reserve(slices->size());
            for (qsizetype i = 0; i < slices->size(); ++i) {
                texts.append(
                    slices->at(i).startsWith('{') ? slices->at(i).toByteArray() : QByteArray("{}"));
            }
        }
        co_await saveFirstLookPage(resource, page, records, std::move(texts));
    }
    co_return result;
}

TezoPage TezoApi::pageFromAnswer(const QJsonObject &answer, QJsonArray &records)
{
    const QJsonObject payload = answer.value(QStringLiteral("data")).toObject();
    const QJsonValue itemsValue = payload.value(QStringLiteral("items"));
    records = itemsValue.isArray() ? itemsValue.toArray() : QJsonArray{};
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records.at(i).isObject()) {
            records.replace(i, QJsonObject{}); // malformed elements read as empty records
        }
    }

    TezoPage page;
    page.items = recordsOf(records);
    const QJsonValue total = payload.value(QStringLiteral("total"));
    page.total = total.isUndefined() || total.isNull()
        ? records.size()
        : Json::wholeNumber(total.toVariant()).value_or(records.size());
    const QJsonValue hasMore = payload.value(QStringLiteral("has_more"));
    page.hasMore = hasMore.isBool() ? hasMore.toBool()
                                    : Json::textForm(hasMore.toVariant()) == QLatin1String("1");
    return page;
}

QCoro::Task<QVariantMap> TezoApi::resource(QString resource, qint64 id)
{
    return dataObject(Get, recordPath(resource, id), {});
}

QCoro::Task<QVariantMap> TezoApi::create(QString resource, QVariantMap body)
{
    return dataObject(
        Post, QStringLiteral("/v1/") + resource, RequestOptions{.body = Json::fieldsOf(body)});
}

QCoro::Task<QVariantMap> TezoApi::update(QString resource, qint64 id, QVariantMap body)
{
    return dataObject(
        Patch, recordPath(resource, id), RequestOptions{.body = Json::fieldsOf(body)});
}

QCoro::Task<> TezoApi::remove(QString resource, qint64 id)
{
    QString path = recordPath(resource, id);
    co_await requestJson(Delete, std::move(path), RequestOptions());
}

QCoro::Task<QVariantList> TezoApi::relatedToClient(QString resource, qint64 clientId)
{
    PageQuery query;
    query.limit = 100;
    query.clientId = clientId;
    const TezoPage page = co_await resourcePage(std::move(resource), 1, std::move(query));
    co_return page.items;
}

QCoro::Task<QVariantMap> TezoApi::dictionaries()
{
    return dataObject(Get, QStringLiteral("/v1/dictionaries"), {});
}

QCoro::Task<QVariantMap> TezoApi::today()
{
    std::optional<ApiException> failure;
    QJsonObject data;
    try {
        const QJsonObject answer
            = co_await requestJson(Get, QStringLiteral("/v1/today"), RequestOptions());
        data = answer.value(QStringLiteral("data")).toObject();
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!failure) {
        co_await writeCache(QStringLiteral("today"), data);
        co_return data.toVariantMap();
    }
    if (!failure->statusCode()) {
        if (std::optional<QVariantMap> saved = co_await readCacheMap(QStringLiteral("today"))) {
            saved->insert(QStringLiteral("_offline"), true);
            co_return *saved;
        }
    }
    throw *failure;
}

QCoro::Task<QVariantMap> TezoApi::statistics(QString group, QString period)
{
    QueryItems query{{QStringLiteral("period"), period}};
    if (!group.isEmpty()) {
        query.append({QStringLiteral("group"), group});
    }
    return dataObject(
        Get, QStringLiteral("/v1/statistics"), RequestOptions{.query = std::move(query)});
}

QCoro::Task<QVariantList> TezoApi::communications(QString query)
{
    return list(QStringLiteral("/v1/communications"), QueryItems{{QStringLiteral("q"), query}});
}

QCoro::Task<QVariantList> TezoApi::globalSearch(QString query)
{
    const QString trimmed = query.trimmed();
    std::optional<ApiException> failure;
    QVariantList hits;
    QueryItems parameters{{QStringLiteral("q"), trimmed}};
    try {
        hits = co_await list(QStringLiteral("/v1/search"), std::move(parameters));
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!failure) {
        co_return hits;
    }
    if (failure->statusCode()) {
        throw *failure;
    }
    co_return co_await offlineSearch(trimmed);
}

QCoro::Task<QVariantList> TezoApi::plannerPopups()
{
    return list(QStringLiteral("/v1/planner/popups"));
}

QCoro::Task<> TezoApi::hidePlannerPopup(qint64 id)
{
    QString path = recordPath(QStringLiteral("planner"), id) + QStringLiteral("/hide-popup");
    co_await requestJson(Post, std::move(path), RequestOptions());
}

QCoro::Task<> TezoApi::deletePlannerPopup(qint64 id)
{
    QString path = recordPath(QStringLiteral("planner"), id) + QStringLiteral("/popup");
    co_await requestJson(Delete, std::move(path), RequestOptions());
}

QCoro::Task<QVariantList> TezoApi::plannerReminders()
{
    return list(QStringLiteral("/v1/planner/reminders"));
}

QCoro::Task<QVariantList> TezoApi::contractRenewals()
{
    const QString name = QStringLiteral("contract_renewals");
    std::optional<ApiException> failure;
    QVariantList renewals;
    try {
        renewals = co_await list(QStringLiteral("/v1/contracts/renewal-reminders"));
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!failure) {
        co_await writeCache(name, QJsonArray::fromVariantList(renewals));
        co_return renewals;
    }
    if (!failure->statusCode()) {
        QVariantList saved = co_await readCacheList(name);
        if (!saved.isEmpty()) {
            co_return saved;
        }
    }
    throw *failure;
}

QCoro::Task<QVariantMap> TezoApi::notificationPreferences()
{
    return dataObject(Get, QStringLiteral("/v1/notification-preferences"), {});
}

QCoro::Task<QVariantMap> TezoApi::saveNotificationPreferences(QVariantMap preferences)
{
    return dataObject(Patch, QStringLiteral("/v1/notification-preferences"),
        RequestOptions{.body = Json::fieldsOf(preferences)});
}
