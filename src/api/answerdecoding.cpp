#include "answerdecoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>

namespace {

enum class Charset { Utf8, Latin1, Ascii };

Charset charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray name = parameter.mid(equals + 1).trimmed().toLower();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) {
            name = name.mid(1, name.size() - 2);
        }
        if (name == "utf-8" || name == "utf8") {
            return Charset::Utf8;
        }
        static const QList<QByteArray> asciiAliases
            = {"us-ascii", "ascii", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso-ir-6",
                "iso_646.irv:1991", "iso646-us", "us", "ibm367", "cp367", "csascii"};
        if (asciiAliases.contains(name)) {
            return Charset::Ascii;
        }
        // ISO-8859-1 and its aliases, and every charset we do not know, read as Latin-1.
        return Charset::Latin1;
    }
    return mime == "application/json" ? Charset::Utf8 : Charset::Latin1;
}

// The body as UTF-8 text for the JSON reader, or none when it is not readable in its
// character set. UTF-8 goes to the reader as it is: the reader itself refuses broken sequences.
std::optional<QByteArray> utf8Body(const QByteArray &body, Charset charset)
{
    switch (charset) {
    case Charset::Utf8:
        return body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    case Charset::Ascii:
        for (const char byte : body) {
            if (static_cast<unsigned char>(byte) > 0x7F) {
                return std::nullopt;
            }
        }
        return body;
    case Charset::Latin1:
        return QString::fromLatin1(body).toUtf8();
    }
    return std::nullopt;
}

// The decoded answer, or none when the text is not JSON. A valid array or scalar becomes an
// empty object.
std::optional<QJsonObject> decodeJson(const QByteArray &utf8)
{
    if (utf8.isEmpty()) {
        return QJsonObject{};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError) {
        return document.isObject() ? document.object() : QJsonObject{};
    }
    // QJsonDocument holds only objects and arrays; a lone scalar is still valid JSON.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + utf8 + "]", &error);
    if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
        return QJsonObject{};
    }
    return std::nullopt;
}

} // namespace

std::optional<QJsonObject> decodeAnswer(
    const QByteArray &body, const QByteArray &contentType, QByteArray *utf8Text)
{
    const std::optional<QByteArray> text = utf8Body(body, charsetOf(contentType));
    if (!text) {
        return std::nullopt;
    }
    if (utf8Text) {
        *utf8Text = *text;
    }
    return decodeJson(*text);
}
