/*
 * Builds the HTTP answers of the service: successes go through json(), failures through error(),
 * and both send compact JSON under the same content type. from() picks between the two for an
 * Outcome, and the helpers after it are error() with a fixed status and a fixed message in
 * Russian.
 */
#include "apiresponse.h"

#include <QJsonDocument>

namespace demo::ApiResponse {

QByteArray contentType()
{
    return QByteArrayLiteral("application/json; charset=utf-8");
}

QByteArray errorBody(const QString &message)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("message"), message}})
        .toJson(QJsonDocument::Compact);
}

QHttpServerResponse json(const QJsonObject &body, Status status)
{
    return QHttpServerResponse(
        contentType(), QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

QHttpServerResponse error(Status status, const QString &message)
{
    return QHttpServerResponse(contentType(), errorBody(message), status);
}

QHttpServerResponse from(const Outcome &outcome)
{
    // The outcome's number becomes the HTTP status unchanged, so it has to be a real status code.
    const auto status = static_cast<Status>(outcome.status);
    // Only the message of a failed outcome is sent; its data is dropped.
    if (!outcome.isOk()) return error(status, outcome.message);
    return json(QJsonObject{{QStringLiteral("data"), outcome.data}}, status);
}

QHttpServerResponse notFound()
{
    return error(Status::NotFound, QStringLiteral("Не найдено"));
}

QHttpServerResponse methodNotAllowed()
{
    return error(Status::MethodNotAllowed, QStringLiteral("Метод не поддерживается"));
}

QHttpServerResponse unauthorized()
{
    return error(Status::Unauthorized, QStringLiteral("Требуется авторизация"));
}

QHttpServerResponse malformedBody()
{
    return error(
        Status::UnprocessableEntity, QStringLiteral("Некорректный запрос: ожидается JSON-объект"));
}

QHttpServerResponse internalError()
{
    return error(Status::InternalServerError, QStringLiteral("Внутренняя ошибка сервера"));
}

} // namespace demo::ApiResponse
