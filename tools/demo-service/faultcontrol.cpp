/*
 * Keeps one current fault in memory, lets an authorised caller read or replace it over HTTP, and
 * builds the answer that stands for it. A PUT body is turned into a fault by faultNamed(), stored
 * in m_fault and echoed back through nameOf(); faultResponse() later reads the same field. Both
 * name lookups share one table, so the names accepted are exactly the names reported.
 */
#include "faultcontrol.h"

#include "apiresponse.h"
#include "credentials.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <array>
#include <utility>

namespace demo {

Q_DECLARE_LOGGING_CATEGORY(lcDemoService)

namespace {

using Status = QHttpServerResponse::StatusCode;

// A new Fault value needs a row here and a larger array size. Without a row it could not be
// switched on by name, and nameOf() would give an empty string for it.
constexpr std::array<std::pair<FaultControl::Fault, const char *>, 4> kNames = {{
    {FaultControl::Fault::None, "none"},
    {FaultControl::Fault::Unauthorized, "unauthorized"},
    {FaultControl::Fault::ServerError, "server-error"},
    {FaultControl::Fault::Html, "html"},
}};

// Header names are compared without regard to case, as HTTP requires. The first match wins, and a
// missing header gives an empty value.
QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    const auto headers = request.headers();
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    }
    return {};
}

QHttpServerResponse state(FaultControl::Fault fault)
{
    return ApiResponse::json(QJsonObject{{QStringLiteral("fault"), FaultControl::nameOf(fault)}});
}

} // namespace

QString FaultControl::path()
{
    return QStringLiteral("/demo-control/fault");
}

std::optional<FaultControl::Fault> FaultControl::faultNamed(const QString &name)
{
    for (const auto &[fault, text] : kNames) {
        if (name == QLatin1String(text)) return fault;
    }
    return std::nullopt;
}

QString FaultControl::nameOf(Fault fault)
{
    for (const auto &[value, text] : kNames) {
        if (value == fault) return QString::fromLatin1(text);
    }
    return {};
}

// Meant to be called only while faultIsOn() is true: with None it falls through to the same 500
// answer as ServerError.
QHttpServerResponse FaultControl::faultResponse() const
{
    switch (m_fault) {
    case Fault::Unauthorized:
        return ApiResponse::unauthorized();
    case Fault::Html:
        // The status is 200 on purpose, so a client can tell this page from a real answer only by
        // its content type or body.
        return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"),
            QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                           "<title>Сервис временно недоступен</title></head>\n<body>"
                           "<h1>Сервис временно недоступен</h1>"
                           "<p>Идут технические работы. Попробуйте зайти позже.</p>"
                           "</body></html>\n")
                .toUtf8(),
            Status::Ok);
    case Fault::ServerError:
    case Fault::None:
        break;
    }
    return ApiResponse::internalError();
}

QHttpServerResponse FaultControl::handle(const QHttpServerRequest &request)
{
    // The service listens on loopback only; the check keeps it so should
    // that ever change.
    const bool trusted = request.remoteAddress().isLoopback()
        && Credentials::constantTimeEquals(
            headerValue(request, QByteArrayLiteral("X-Demo-Control-Token")), m_token);
    // Access is checked before the method and the body, so a caller without the token gets the
    // same 403 whatever it sends. isEnabled() is tested separately because an empty m_token means
    // that the control is off, not that an empty header matches.
    if (!isEnabled() || !trusted)
        return ApiResponse::error(Status::Forbidden, QStringLiteral("Нет доступа"));

    if (request.method() == QHttpServerRequest::Method::Get) return state(m_fault);
    if (request.method() != QHttpServerRequest::Method::Put) {
        QHttpServerResponse response = ApiResponse::methodNotAllowed();
        response.setHeader(QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, PUT"));
        return response;
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &error);
    // Malformed JSON, a missing key and a value that is not a string all end up as an empty name,
    // which matches no row. {"fault": 5} is therefore answered with 422, and m_fault keeps its
    // previous value.
    const std::optional<Fault> fault
        = faultNamed(document.object().value(QStringLiteral("fault")).toString());
    if (error.error != QJsonParseError::NoError || !fault) {
        return ApiResponse::error(Status::UnprocessableEntity,
            QStringLiteral("Ожидается {\"fault\": \"none\" | \"unauthorized\" | "
                           "\"server-error\" | \"html\"}"));
    }
    m_fault = *fault;
    qCInfo(lcDemoService).noquote() << "fault mode:" << nameOf(m_fault);
    return state(m_fault);
}

} // namespace demo
