#include "jsonwriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

constexpr char Hex[] = "0123456789abcdef";

// Text without lone surrogates, as UTF-8 with JSON's escapes.
void appendEscaped(QByteArray &out, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    qsizetype clean = 0; // start of the run that needs no escaping
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8.at(i));
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        out.append(utf8.constData() + clean, i - clean);
        clean = i + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        }
    }
    out.append(utf8.constData() + clean, utf8.size() - clean);
}

// A lone surrogate (half of a pair, which a JSON text may spell as a \u escape) has no UTF-8
// form: it is written as that escape again, as QJsonDocument writes it, so that the text reads
// back as it was.
void appendString(QByteArray &out, QStringView text)
{
    out += '"';
    qsizetype clean = 0; // start of the run without lone surrogates
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSurrogate()) {
            continue;
        }
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i; // a pair: one character
            continue;
        }
        appendEscaped(out, text.mid(clean, i - clean));
        const char16_t unit = text[i].unicode();
        out += "\\u";
        out += Hex[unit >> 12];
        out += Hex[(unit >> 8) & 0xF];
        out += Hex[(unit >> 4) & 0xF];
        out += Hex[unit & 0xF];
        clean = i + 1;
    }
    appendEscaped(out, text.mid(clean));
    out += '"';
}

void appendNumber(QByteArray &out, double number)
{
    if (!std::isfinite(number)) {
        out += "null"; // JSON has no infinities; QJsonDocument writes null as well
        return;
    }
    constexpr double ExactIntegers = 9007199254740992.0; // 2^53
    if (std::trunc(number) == number && std::fabs(number) < ExactIntegers) {
        out += QByteArray::number(static_cast<qint64>(number));
        return;
    }
    out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void appendJson(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double:
        if (value.toInteger(-1) == value.toInteger(0)) { // stored as a whole number
            out += QByteArray::number(value.toInteger());
        } else {
            appendNumber(out, value.toDouble());
        }
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        out += '[';
        bool first = true;
        for (const auto &element : array) {
            if (!first) out += ',';
            first = false;
            appendJson(out, element);
        }
        out += ']';
        return;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        out += '{';
        bool first = true;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!first) out += ',';
            first = false;
            appendString(out, it.key());
            out += ':';
            appendJson(out, it.value());
        }
        out += '}';
        return;
    }
    }
}

QByteArray toJsonText(const QJsonValue &value)
{
    QByteArray out;
    out.reserve(256);
    appendJson(out, value);
    return out;
}
