#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// Reads an answer body in the character set its Content-Type names (UTF-8, ISO-8859-1 or
// US-ASCII; ISO-8859-1 when none or an unknown one is named; UTF-8 for a bare
// application/json). An empty body is an empty object, and so is a JSON array or scalar.
// None when the body is not readable text or not JSON. utf8Text, when given, receives the
// body as UTF-8 text.
[[nodiscard]] std::optional<QJsonObject> decodeAnswer(
    const QByteArray &body, const QByteArray &contentType, QByteArray *utf8Text = nullptr);
