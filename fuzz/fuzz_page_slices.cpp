// The first-look page as the client keeps it: the records of an answer that has been parsed
// are cut out of its text (pageItemSlices) and written as the offline copy as they are. The
// input is the answer's text; only text that parses as a JSON object reaches the slicer.
#include "fuzzsupport.h"
#include "jsonslices.h"
#include "tezoapi.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstddef>
#include <cstdint>

// Reaches the page reading of resourcePage that follows the network answer.
struct TezoApiFuzzAccess {
    static TezoPage pageFromAnswer(const QJsonObject &answer, QJsonArray &records)
    {
        return TezoApi::pageFromAnswer(answer, records);
    }
};

namespace {

// A JSON value written alone, scalars included.
std::optional<QJsonValue> readValue(QByteArrayView text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + text.toByteArray() + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
        return std::nullopt;
    }
    return document.array().at(0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return 0;

    QJsonArray records;
    const TezoPage page = TezoApiFuzzAccess::pageFromAnswer(document.object(), records);
    fuzz::check(page.items.size() == records.size(), "the page holds every record");

    const std::optional<QList<QByteArrayView>> slices = pageItemSlices(text);
    if (!slices) return 0;

    // Each slice is the exact text of its element of data.items: written as an offline copy, it
    // reads back as the record the page shows.
    const QJsonValue items
        = document.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("items"));
    fuzz::check(items.isArray(), "slices come only from an array at data.items");
    const QJsonArray elements = items.toArray();
    fuzz::check(elements.size() == slices->size(), "one slice for each element");
    for (qsizetype i = 0; i < slices->size(); ++i) {
        const QByteArrayView slice = slices->at(i);
        fuzz::check(slice.data() >= text.constData()
                && slice.data() + slice.size() <= text.constData() + text.size(),
            "a slice lies inside the answer");
        const std::optional<QJsonValue> value = readValue(slice);
        fuzz::check(value && *value == elements.at(i), "a slice reads as its element");
    }
    return 0;
}
