// The offline copies as the client reads them back from the secure store when the service
// cannot be reached: the profile and the dashboard, a saved first-look page, the renewals, and
// the merged lists that the offline search reads and a new page is merged into. The input is a
// search text, a line break, and the stored text, which stands under every copy's key.
#include "fuzzsupport.h"
#include "memorysecurestore.h"
#include "tezoapi.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qint64 UserId = 42;
const QStringList Kinds{QStringLiteral("clients"), QStringLiteral("vehicles"),
    QStringLiteral("contracts"), QStringLiteral("planner")};

QString copyKey(const QString &name)
{
    return QStringLiteral("offline_cache_%1_%2").arg(UserId).arg(name);
}

// The stored text of a list copy as JSON: an array of objects is all a copy may hold.
QJsonArray storedList(const MemorySecureStore &store, const QString &name)
{
    const QString text = store.values().value(copyKey(name));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    fuzz::check(error.error == QJsonParseError::NoError && document.isArray(),
        "a written copy is a JSON array");
    for (const auto &record : document.array()) {
        fuzz::check(record.isObject(), "a written copy holds records only");
    }
    return document.array();
}

} // namespace

// Reaches the offline steps of TezoApi that follow an unreachable service.
struct TezoApiFuzzAccess {
    static void run(const QString &query, const QString &stored)
    {
        MemorySecureStore store;
        store.values().insert(TezoApi::TokenKey, QStringLiteral("token"));
        store.values().insert(TezoApi::UserIdKey, QString::number(UserId));
        for (const QString &name : {QStringLiteral("profile"), QStringLiteral("today"),
                 QStringLiteral("contract_renewals"), QStringLiteral("contracts_page_1")}) {
            store.values().insert(copyKey(name), stored);
        }
        for (const QString &kind : Kinds) {
            store.values().insert(copyKey(kind), stored);
        }
        TezoApi api(QUrl(QStringLiteral("http://127.0.0.1:9")), &store);
        fuzz::completed(api.hasSession());

        if (const auto profile = fuzz::completed(api.readOfflineMap(QStringLiteral("profile")))) {
            fuzz::check(profile->value(QStringLiteral("_offline")).toBool(),
                "a saved record is marked offline");
        }
        fuzz::completed(api.readOfflineMap(QStringLiteral("today")));
        fuzz::completed(api.readSavedRenewals());

        const auto page = fuzz::completed(api.readSavedPage(QStringLiteral("contracts"), 1));
        if (page) {
            fuzz::check(
                page->total == page->items.size() && !page->hasMore, "a saved page is complete");
            for (const auto &record : page->items) {
                fuzz::check(record.toObject().value(QStringLiteral("_offline")).toBool(),
                    "each saved record is marked offline");
            }
        }

        if (const auto hits = fuzz::completed(api.offlineSearch(query))) {
            for (const QVariant &hit : *hits) {
                const QVariantMap target = hit.toMap();
                fuzz::check(Kinds.contains(target.value(QStringLiteral("type")).toString())
                        && target.value(QStringLiteral("_offline")).toBool(),
                    "a hit names its record kind and is marked offline");
            }
        }

        // The saved page written again and merged into the saved list: both copies read back
        // as records, the page as exactly the records written.
        const QJsonArray records = fuzz::completed(api.readCacheArray(QStringLiteral("contracts")));
        fuzz::completed(api.saveFirstLookPage(QStringLiteral("contracts"), 1, records));
        // Compared by content: a JSON object's keys are kept in an order that depends on how
        // the text spelled them (a control character raw or escaped), so two objects with the
        // same keys and values need not compare equal as QJsonObject.
        fuzz::check(storedList(store, QStringLiteral("contracts_page_1")).toVariantList()
                == records.toVariantList(),
            "a page copy reads back as the page");
        fuzz::check(storedList(store, QStringLiteral("contracts")).size() <= 500,
            "a merged list holds at most 500 records");
    }
};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QString query = QString::fromUtf8(lineEnd < 0 ? QByteArray() : input.left(lineEnd));
    const QString stored = QString::fromUtf8(lineEnd < 0 ? input : input.mid(lineEnd + 1));
    TezoApiFuzzAccess::run(query, stored);
    return 0;
}
