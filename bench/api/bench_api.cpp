// Client-side costs of the service client: reading a first-look page and keeping its offline
// copies, measured beside a bare JSON parse of the same answer; and the offline search over
// four full merged lists.
#include "answerdecoding.h"
#include "jsonslices.h"
#include "memorysecurestore.h"
#include "tezoapi.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

// Reaches the steps of resourcePage that follow the network answer.
struct TezoApiBenchmarkAccess {
    static TezoPage readFirstLookPage(TezoApi &api, const QByteArray &body, int page)
    {
        QJsonArray records;
        QByteArray text;
        TezoPage result = TezoApi::pageFromAnswer(
            *decodeAnswer(body, "application/json; charset=utf-8", &text), records);
        QList<QByteArray> texts;
        const auto slices = pageItemSlices(text);
        for (const QByteArrayView slice : *slices) {
            texts.append(slice.toByteArray());
        }
        // Completes at once on the memory store.
        api.saveFirstLookPage(QStringLiteral("contracts"), page, records, std::move(texts));
        return result;
    }
    static QVariantList offlineSearch(TezoApi &api, const QString &query)
    {
        auto task = api.offlineSearch(query);
        QVariantList hits;
        [](QCoro::Task<std::optional<QVariantList>> running, QVariantList &out) -> QCoro::Task<> {
            out = (co_await running).value_or(QVariantList());
        }(std::move(task), hits);
        return hits;
    }
    static void savePage(TezoApi &api, const QString &kind, int page, const QJsonArray &records)
    {
        api.saveFirstLookPage(kind, page, records);
    }
};

namespace {

// A realistic contract record, about 600 bytes of JSON.
QJsonObject contract(int id)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("client_id"), 1000 + id % 300},
        {QStringLiteral("client_name"), QStringLiteral("Петров Иван Сергеевич %1").arg(id)},
        {QStringLiteral("insurance"), 2},
        {QStringLiteral("insurance_name"), QStringLiteral("ОСАГО")},
        {QStringLiteral("company"), 5},
        {QStringLiteral("company_name"), QStringLiteral("Страховой дом «Уралполис»")},
        {QStringLiteral("numb"), QStringLiteral("ХХХ %1").arg(700000000 + id)},
        {QStringLiteral("num_auto"), QStringLiteral("А%1ВС196").arg(100 + id % 900)},
        {QStringLiteral("begin"), QStringLiteral("2026-01-15 00:00:00")},
        {QStringLiteral("end"), QStringLiteral("2027-01-14 00:00:00")},
        {QStringLiteral("summa"), 12450.5},
        {QStringLiteral("commission"), 15},
        {QStringLiteral("income"), 1867.58},
        {QStringLiteral("insurance_pay"), id % 2 == 0},
        {QStringLiteral("prolongation"), 0},
        {QStringLiteral("comment"),
            QStringLiteral("Продление через агента, позвонить за две недели")},
        {QStringLiteral("created"), QStringLiteral("2026-01-10 12:31:05")},
    };
}

QByteArray pageBody(int firstId, int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(contract(firstId + i));
    }
    const QJsonObject data{{QStringLiteral("items"), items}, {QStringLiteral("total"), 400},
        {QStringLiteral("has_more"), true}};
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

std::unique_ptr<TezoApi> signedInApi(MemorySecureStore &store)
{
    store.values().insert(TezoApi::TokenKey, QStringLiteral("token"));
    store.values().insert(TezoApi::UserIdKey, QStringLiteral("42"));
    auto api = std::make_unique<TezoApi>(QUrl(QStringLiteral("http://127.0.0.1:1")), &store);
    api->hasSession(); // completes at once on memory
    return api;
}

void BM_BareParseOfPage(benchmark::State &state)
{
    const QByteArray body = pageBody(1, 50);
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body));
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_BareParseOfPage);

// Decode, TezoPage, page copy and merged list written, with the merged list already holding
// the page's records (the steady state of a list that is opened again).
void BM_FirstLookPage(benchmark::State &state)
{
    const QByteArray body = pageBody(1, 50);
    MemorySecureStore store;
    auto api = signedInApi(store);
    TezoApiBenchmarkAccess::readFirstLookPage(*api, body, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TezoApiBenchmarkAccess::readFirstLookPage(*api, body, 1));
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_FirstLookPage);

// The same with a full merged list of 500 records that the page's records update in place.
void BM_FirstLookPageFullMergedList(benchmark::State &state)
{
    const QByteArray body = pageBody(1, 50);
    MemorySecureStore store;
    auto api = signedInApi(store);
    for (int page = 0; page < 10; ++page) {
        TezoApiBenchmarkAccess::readFirstLookPage(*api, pageBody(page * 50 + 1, 50), page + 1);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(TezoApiBenchmarkAccess::readFirstLookPage(*api, body, 1));
    }
}
BENCHMARK(BM_FirstLookPageFullMergedList);

// Four merged lists of 500 records; a needle found in a few records of each kind.
void BM_OfflineSearch(benchmark::State &state)
{
    MemorySecureStore store;
    auto api = signedInApi(store);
    for (const QString &kind : {QStringLiteral("clients"), QStringLiteral("vehicles"),
             QStringLiteral("contracts"), QStringLiteral("planner")}) {
        for (int page = 0; page < 10; ++page) {
            QJsonArray records;
            for (int i = 0; i < 50; ++i) {
                records.append(contract(page * 50 + i + 1));
            }
            TezoApiBenchmarkAccess::savePage(*api, kind, page + 1, records);
        }
    }
    const QString needle
        = state.range(0) == 0 ? QStringLiteral("нет такого") : QStringLiteral("А499ВС");
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(TezoApiBenchmarkAccess::offlineSearch(*api, needle));
        } catch (const ApiException &) {
            // no hits: the unreachable error, as the search page would see it
        }
    }
}
BENCHMARK(BM_OfflineSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
