// The service's answer as the client reads it (TezoApi's request routine): the input is the
// Content-Type header's value, a line break and the body. The body is decoded in the character
// set the header names; an error answer's "message" becomes the text of its ApiException.
#include "answerdecoding.h"
#include "apiexception.h"
#include "fuzzsupport.h"
#include "json.h"

#include <QByteArray>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? QByteArray() : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? input : input.mid(lineEnd + 1);

    QByteArray text;
    const std::optional<QJsonObject> answer = decodeAnswer(body, contentType, &text);
    if (!answer) return 0;

    // The UTF-8 text handed on (the offline copies are cut from it) reads as the same answer.
    const std::optional<QJsonObject> again
        = decodeAnswer(text, QByteArrayLiteral("application/json; charset=utf-8"));
    fuzz::check(again && *again == *answer, "the decoded text reads as the same answer");

    // An error answer's message, as requestAnswer turns it into an ApiException.
    const QJsonValue message = answer->value(QStringLiteral("message"));
    if (!message.isUndefined() && !message.isNull()) {
        const ApiException error(Json::textForm(message.toVariant()), 500);
        fuzz::check(!message.isString() || error.message() == message.toString(),
            "a text message is shown as the service wrote it");
    }
    return 0;
}
