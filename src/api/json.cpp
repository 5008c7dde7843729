/*
 * Turns loosely typed values into maps, text and whole numbers, and writes ordered fields back out
 * as JSON. Scalars go through textForm: displayText trims its result and wholeNumber parses it, so
 * recordId accepts an id held as text or as a double. Maps and hashes go through asMap, which also
 * gives asMapList its elements. asMap, asMapList and wholeNumber answer unusable input with an
 * empty or absent result rather than throwing.
 */
#include "json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace Json {

QVariantMap asMap(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QVariantHash: {
        const auto hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
            map.insert(it.key(), it.value());
        }
        return map;
    }
    case QMetaType::QJsonObject:
        return value.toJsonObject().toVariantMap();
    case QMetaType::QJsonValue:
        // toVariant unwraps the JSON value into a plain map, list or scalar, so the second pass
        // ends in a case above or in the default.
        return asMap(value.toJsonValue().toVariant());
    default:
        return {};
    }
}

QVariantList asMapList(const QVariant &value)
{
    QVariantList result;
    if (value.typeId() == QMetaType::QJsonArray || value.typeId() == QMetaType::QJsonValue) {
        return asMapList(value.toJsonValue().toVariant());
    }
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) {
        return result;
    }
    const auto list = value.toList();
    result.reserve(list.size());
    for (const auto &element : list) {
        // An element that is no map still adds an empty one, so positions and length match the
        // source list.
        result.append(asMap(element));
    }
    return result;
}

QString numberText(double number)
{
    // Numbers that went through QML come back as doubles: an id of 100000 or a sum of
    // 1000000 must still read as its digits, never as "1e+05" or "1e+06".
    constexpr double largestExactWhole = 9007199254740992.0; // 2^53
    // The range check also keeps the cast to qint64 defined; 1e20 falls through to the fixed
    // format below and reads as 100000000000000000000.
    if (std::isfinite(number) && std::trunc(number) == number
        && std::fabs(number) <= largestExactWhole) {
        return QString::number(static_cast<qint64>(number));
    }
    if (!std::isfinite(number)) {
        return QString::number(number);
    }
    return QString::number(number, 'f', QLocale::FloatingPointShortest);
}

QString textForm(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("null");
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(asMap(value)))
                                     .toJson(QJsonDocument::Compact));
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value.toList()))
                                     .toJson(QJsonDocument::Compact));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    default:
        return value.toString();
    }
}

QString displayText(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    const QString text = textForm(value).trimmed();
    return text == QLatin1String("null") ? QString() : text;
}

std::optional<qint64> wholeNumber(const QVariant &value)
{
    bool ok = false;
    // Going through text lets 42.0 and "42" both give 42, while 12500.5, true, null and anything
    // beyond the qint64 range fail to parse.
    const qint64 number = textForm(value).toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return number;
}

qint64 recordId(const QVariantMap &record)
{
    return wholeNumber(record.value(QStringLiteral("id"))).value_or(0);
}

QByteArray serialize(const JsonFields &fields)
{
    QByteArray text("{");
    bool first = true;
    for (const auto &[key, value] : fields) {
        if (!first) {
            text += ',';
        }
        first = false;
        // A one-element array is the simplest way to let QJsonDocument escape a key or a scalar.
        QByteArray pair = QJsonDocument(QJsonArray{key, value}).toJson(QJsonDocument::Compact);
        pair = pair.mid(1, pair.size() - 2); // strip [ ]
        // Measures the escaped key on its own to find the comma after it, since a search could
        // stop at a comma inside the key. For key id and value 5 the pair is "id",5 and keyEnd is
        // 4, so left(4) takes "id" and mid(5) takes 5.
        const qsizetype keyEnd
            = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).size() - 2;
        text += pair.left(keyEnd);
        text += ':';
        text += pair.mid(keyEnd + 1);
    }
    text += '}';
    return text;
}

JsonFields fieldsOf(const QVariantMap &map)
{
    JsonFields fields;
    fields.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        fields.append({it.key(), QJsonValue::fromVariant(it.value())});
    }
    return fields;
}

} // namespace Json
