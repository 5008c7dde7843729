#pragma once

#include <QHttpServerResponse>
#include <QJsonObject>
#include <QString>

#include "outcome.h"

// Helpers that shape every answer of the service the same way: UTF-8 JSON
// with an explicit charset, and errors as {"message": "..."}.
namespace demo::ApiResponse {

using Status = QHttpServerResponse::StatusCode;

QHttpServerResponse json(const QJsonObject &body, Status status = Status::Ok);
QHttpServerResponse error(Status status, const QString &message);
// {"data": ...} on success, {"message": ...} otherwise.
QHttpServerResponse from(const Outcome &outcome);

QByteArray contentType();
QByteArray errorBody(const QString &message);

// Common error answers.
QHttpServerResponse notFound();
QHttpServerResponse methodNotAllowed();
QHttpServerResponse unauthorized();
QHttpServerResponse malformedBody();
QHttpServerResponse internalError();

} // namespace demo::ApiResponse
