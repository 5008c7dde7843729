#pragma once

#include <QJsonValue>
#include <QList>
#include <QVariant>

#include <optional>
#include <utility>

// A JSON object whose keys go out in the order given (QJsonObject sorts its keys).
using JsonFields = QList<std::pair<QString, QJsonValue>>;

// Query parameters in the order given.
using QueryItems = QList<std::pair<QString, QString>>;

namespace Json {

// The value itself when it is a string-keyed map; a map with text keys for a hash; an empty map
// for anything else. Every part of an answer is read through this, so a missing or malformed
// part becomes an empty record instead of an error.
[[nodiscard]] QVariantMap asMap(const QVariant &value);

// Elements of a list, each through asMap; an empty list for anything that is not a list.
[[nodiscard]] QVariantList asMapList(const QVariant &value);

// A number in decimal without an exponent: a whole number up to 2^53 as its digits ("100000",
// "-0" as "0"), any other finite number in its shortest exact form ("0.1", "12500.5").
[[nodiscard]] QString numberText(double number);

// The text form of a value: strings as they are, numbers in decimal, null as "null", lists and
// maps as compact JSON.
[[nodiscard]] QString textForm(const QVariant &value);

// The value's text form trimmed, with an absent value and the text "null" counting as empty.
[[nodiscard]] QString displayText(const QVariant &value);

// The whole number written in the text form of a value, if it is one.
[[nodiscard]] std::optional<qint64> wholeNumber(const QVariant &value);

// A record's "id" as a whole number; 0 when absent or not a number.
[[nodiscard]] qint64 recordId(const QVariantMap &record);

// Compact JSON text with keys in the given order.
[[nodiscard]] QByteArray serialize(const JsonFields &fields);
[[nodiscard]] JsonFields fieldsOf(const QVariantMap &map);

} // namespace Json
