// The typed operations on records, overviews, search, pop-ups, reminders and preferences.
#include "tezoapi.h"

#include "jsonslices.h"

namespace {

// Turns calls for records, lists, statistics, search and reminders into HTTP requests and hands
// back the "data" part of the answer as Qt values. Single objects go through dataObject, plain
// lists through listObjects, and paged lists through resourcePage and fetchPage, which also reads
// the total and whether more follows. A paged list's first look, today's overview and the contract
// renewals are copied to the cache under the user the request began for. Those reads, and the
// global search, pair the online task with a reader of saved data and give both to onlineOrSaved.
const QString Get = QStringLiteral("GET");
const QString Post = QStringLiteral("POST");
const QString Patch = QStringLiteral("PATCH");
const QString Delete = QStringLiteral("DELETE");

// For "planner" and 7 this gives /v1/planner/7. The resource goes into the path as it stands,
// without escaping.
QString recordPath(const QString &resource, qint64 id)
{
    return QStringLiteral("/v1/%1/%2").arg(resource).arg(id);
}

// Marks copies of the records, so the array passed in stays as it was. An element that is not an
// object comes out holding the marker alone.
QJsonArray withOfflineMarker(const QJsonArray &records)
{
    QJsonArray items;
    for (const auto &record : records) {
        QJsonObject object = record.toObject();
        object.insert(QStringLiteral("_offline"), true);
        items.append(object);
    }
    return items;
}

} // namespace

// True for a list as it opens, with no search, filter or changed sort order; resourcePage saves
// and falls back to copies for such a query alone. A search of spaces still counts as none, while
// a status of any kind makes it false. The page number and the limit play no part.
bool PageQuery::isFirstLook() const
{
    return query.trimmed().isEmpty() && clientId == 0 && periodFilter == QLatin1String("all")
        && status.isEmpty() && priority.isEmpty() && sort == QLatin1String("date")
        && direction == QLatin1String("desc");
}

QCoro::Task<QVariantMap> TezoApi::dataObject(QString method, QString path, RequestOptions options)
{
    // A "data" that is missing or not an object reads as an empty map, so callers cannot tell it
    // from an empty record.
    const QJsonObject answer
        = co_await requestJson(std::move(method), std::move(path), std::move(options));
    co_return answer.value(QStringLiteral("data")).toObject().toVariantMap();
}

QCoro::Task<QVariantList> TezoApi::list(QString path, std::optional<QueryItems> query)
{
    const QJsonArray records = co_await listObjects(std::move(path), std::move(query));
    co_return records.toVariantList();
}

QCoro::Task<QJsonArray> TezoApi::listObjects(QString path, std::optional<QueryItems> query)
{
    RequestOptions options;
    options.query = std::move(query);
    const QJsonObject answer = co_await requestJson(Get, std::move(path), std::move(options));
    const QJsonArray data = answer.value(QStringLiteral("data")).toArray();
    QJsonArray records;
    for (const auto &value : data) {
        records.append(value.toObject()); // non-objects become empty records
    }
    co_return records;
}

QCoro::Task<TezoPage> TezoApi::resourcePage(QString resource, int page, PageQuery query)
{
    QueryItems items{
        {QStringLiteral("paged"), QStringLiteral("1")},
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("limit"), QString::number(query.limit)},
        {QStringLiteral("q"), query.query.trimmed()},
    };
    // A clientId of 0 stands for no client, and the parameter is then left out.
    if (query.clientId > 0) {
        items.append({QStringLiteral("client_id"), QString::number(query.clientId)});
    }
    // The planner gets these filters even when they are empty. For other resources they are not
    // sent, yet isFirstLook looks at them all the same.
    if (resource == QLatin1String("planner")) {
        items.append({QStringLiteral("period_filter"), query.periodFilter});
        items.append({QStringLiteral("status"), query.status});
        items.append({QStringLiteral("priority"), query.priority});
        items.append({QStringLiteral("sort"), query.sort});
        items.append({QStringLiteral("direction"), query.direction});
    }
    // Arguments of a co_await are built beforehand: GCC 12 destroys braced temporaries inside a
    // co_await expression twice.
    QString path = QStringLiteral("/v1/") + resource;
    RequestOptions options;
    options.query = std::move(items);
    // An empty Owner tells fetchPage to save nothing, so a filtered or searched page never
    // replaces the copy of the plain list. The resource is copied, not moved, because the reader
    // of the saved page below needs it too.
    QCoro::Task<TezoPage> online = fetchPage(std::move(path), std::move(options), resource, page,
        query.isFirstLook() ? m_userId : Owner());
    if (!query.isFirstLook()) {
        TezoPage answer = co_await std::move(online);
        co_return answer;
    }
    // Captures by value, and readSavedPage takes its own copy of the name, so the read does not
    // lean on this lambda staying alive.
    auto readSaved = [this, resource, page] { return readSavedPage(resource, page); };
    QCoro::Task<TezoPage> answer = onlineOrSaved(std::move(online), std::move(readSaved));
    co_return co_await std::move(answer);
}

QCoro::Task<std::optional<TezoPage>> TezoApi::readSavedPage(QString resource, int page)
{
    const QJsonArray saved
        = co_await readCacheArray(resource + QStringLiteral("_page_") + QString::number(page));
    // An empty copy and no copy at all look the same here; both mean there is nothing saved to
    // show.
    if (saved.isEmpty()) {
        co_return std::nullopt;
    }
    // The total counts this saved page alone: with 30 records kept it is 30, whatever total the
    // server gave. With hasMore false, the list ends here.
    co_return TezoPage{.items = withOfflineMarker(saved), .total = saved.size(), .hasMore = false};
}

QCoro::Task<TezoPage> TezoApi::fetchPage(
    QString path, RequestOptions options, QString resource, int page, Owner copyOwner)
{
    const Answer answer = co_await step(requestAnswer(Get, std::move(path), std::move(options)));
    QJsonArray records;
    // Fills records as well as the page; the copies below are made from that cleaned array.
    TezoPage result = pageFromAnswer(answer.object, records);
    if (copyOwner) {
        // The copies are written from the answer's own text of each record when it can be
        // cut out of the answer; writing half a thousand records as JSON again is slow.
        QList<QByteArray> texts;
        // Texts and records are matched by position, so slices are used only when their number
        // equals that of the records. Otherwise texts stays empty. A slice that is no object
        // becomes {}, just as pageFromAnswer does with the record: items {"id":1} and 7 give the
        // texts {"id":1} and {}.
        if (const auto slices = pageItemSlices(answer.text);
            slices && slices->size() == records.size()) {
            texts.reserve(slices->size());
            for (qsizetype i = 0; i < slices->size(); ++i) {
                texts.append(
                    slices->at(i).startsWith('{') ? slices->at(i).toByteArray() : QByteArray("{}"));
            }
        }
        // A further page is handed over without waiting for the store: its copies follow. The
        // first page's copy is written before it is, so that a store that cannot keep it is
        // known at once; the merged list it goes into is written after.
        if (page > 1) {
            saveFirstLookPageLater({copyOwner, resource, page, records, std::move(texts)});
        } else {
            co_await step(saveFirstLookPage(
                copyOwner, resource, page, records, std::move(texts), ListWrite::Later));
        }
    }
    co_return result;
}

// Never fails on a malformed answer: without an items array the page is empty. Malformed elements
// are replaced rather than dropped, which keeps every record at its position in the answer.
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
    page.items = records;
    const QJsonValue total = payload.value(QStringLiteral("total"));
    // A total that is absent, null or not a whole number falls back to the number of records on
    // this page.
    page.total = total.isUndefined() || total.isNull()
        ? records.size()
        : Json::wholeNumber(total.toVariant()).value_or(records.size());
    const QJsonValue hasMore = payload.value(QStringLiteral("has_more"));
    // Besides a real boolean, a value whose text form is 1 counts as true; anything else, a
    // missing field included, is false.
    page.hasMore = hasMore.isBool() ? hasMore.toBool()
                                    : Json::textForm(hasMore.toVariant()) == QLatin1String("1");
    return page;
}

// Not a coroutine itself: it passes on dataObject's task, as the other one-line operations here
// do.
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

QCoro::Task<QVariantMap> TezoApi::createRecord(QString resource, JsonFields body)
{
    return dataObject(
        Post, QStringLiteral("/v1/") + resource, RequestOptions{.body = std::move(body)});
}

QCoro::Task<QVariantMap> TezoApi::updateRecord(QString resource, qint64 id, JsonFields body)
{
    return dataObject(Patch, recordPath(resource, id), RequestOptions{.body = std::move(body)});
}

QCoro::Task<> TezoApi::remove(QString resource, qint64 id)
{
    QString path = recordPath(resource, id);
    co_await requestJson(Delete, std::move(path), RequestOptions());
}

QCoro::Task<QVariantList> TezoApi::relatedToClient(QString resource, qint64 clientId)
{
    // Asks for one page of 100 and no further ones, so a client with 130 records does not get them
    // all. For a clientId above 0 the query is not a first look: nothing is saved, and no saved
    // copy stands in.
    PageQuery query;
    query.limit = 100;
    query.clientId = clientId;
    const TezoPage page = co_await resourcePage(std::move(resource), 1, std::move(query));
    co_return page.items.toVariantList();
}

QCoro::Task<QVariantMap> TezoApi::dictionaries()
{
    return dataObject(Get, QStringLiteral("/v1/dictionaries"), {});
}

QCoro::Task<QVariantMap> TezoApi::fetchToday()
{
    // Read before the first wait, so the copy belongs to the user who asked even if m_userId
    // changes while the request runs.
    const Owner owner = m_userId;
    const QJsonObject answer
        = co_await step(requestJson(Get, QStringLiteral("/v1/today"), RequestOptions()));
    const QJsonObject data = answer.value(QStringLiteral("data")).toObject();
    co_await step(writeCache(owner, QStringLiteral("today"), data));
    co_return data.toVariantMap();
}

QCoro::Task<QVariantMap> TezoApi::today()
{
    // The online task is created here, while the saved read is passed as a function and starts
    // only if onlineOrSaved calls it.
    return onlineOrSaved(fetchToday(), [this] { return readOfflineMap(QStringLiteral("today")); });
}

QCoro::Task<QVariantMap> TezoApi::statistics(QString group, QString period)
{
    QueryItems query{{QStringLiteral("period"), period}};
    // An empty group is left out of the request; the period is sent even when empty.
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
    // Trimmed once, so the server and offlineSearch look for the same text.
    const QString trimmed = query.trimmed();
    QueryItems parameters{{QStringLiteral("q"), trimmed}};
    QCoro::Task<QVariantList> online = list(QStringLiteral("/v1/search"), std::move(parameters));
    auto readSaved = [this, trimmed] { return offlineSearch(trimmed); };
    QCoro::Task<QVariantList> answer = onlineOrSaved(std::move(online), std::move(readSaved));
    co_return co_await std::move(answer);
}

QCoro::Task<QVariantList> TezoApi::plannerPopups()
{
    return list(QStringLiteral("/v1/planner/popups"));
}

QCoro::Task<> TezoApi::hidePlannerPopup(qint64 id)
{
    // For id 7 this posts to /v1/planner/7/hide-popup; deletePlannerPopup instead sends DELETE to
    // /v1/planner/7/popup.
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

namespace {
// The writer and the reader of the copy share this key; if they differed, the saved renewals would
// not be found.
const QString RenewalsCopy = QStringLiteral("contract_renewals");
}

QCoro::Task<QVariantList> TezoApi::fetchContractRenewals()
{
    const Owner owner = m_userId;
    // The copy is written from the answer's own objects: a round trip through QVariant would
    // cost as much again as reading the list.
    const QJsonArray renewals
        = co_await step(listObjects(QStringLiteral("/v1/contracts/renewal-reminders")));
    co_await step(writeCache(owner, RenewalsCopy, renewals));
    co_return renewals.toVariantList();
}

QCoro::Task<std::optional<QVariantList>> TezoApi::readSavedRenewals()
{
    QVariantList saved = co_await readCacheList(RenewalsCopy);
    // A saved list with no renewals also counts as no copy.
    if (saved.isEmpty()) {
        co_return std::nullopt;
    }
    co_return saved;
}

QCoro::Task<QVariantList> TezoApi::contractRenewals()
{
    return onlineOrSaved(fetchContractRenewals(), [this] { return readSavedRenewals(); });
}

QCoro::Task<QVariantMap> TezoApi::notificationPreferences()
{
    return dataObject(Get, QStringLiteral("/v1/notification-preferences"), {});
}

// Returns the preferences from the server's answer, not the map passed in; it is empty when the
// answer carries no data object.
QCoro::Task<QVariantMap> TezoApi::saveNotificationPreferences(QVariantMap preferences)
{
    return dataObject(Patch, QStringLiteral("/v1/notification-preferences"),
        RequestOptions{.body = Json::fieldsOf(preferences)});
}
