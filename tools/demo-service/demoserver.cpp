#include "demoserver.h"

#include "apiresponse.h"
#include "serviceconfig.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QStringList>

Q_LOGGING_CATEGORY(lcDemoService, "tezo.demoservice")

namespace {

using Status = QHttpServerResponse::StatusCode;

QByteArray methodName(QHttpServerRequest::Method method)
{
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
            static_cast<int>(method));
    return key ? QByteArray(key).toUpper() : QByteArrayLiteral("UNKNOWN");
}

QString registrationMessage(Accounts::Status status)
{
    switch (status) {
    case Accounts::Status::InvalidEmail:
        return QStringLiteral("Введите корректный email");
    case Accounts::Status::PasswordTooShort:
        return QStringLiteral("Пароль должен содержать минимум 8 символов");
    case Accounts::Status::PasswordMismatch:
        return QStringLiteral("Пароли не совпадают");
    case Accounts::Status::PhoneMissing:
        return QStringLiteral("Введите телефон");
    case Accounts::Status::TermsNotAccepted:
        return QStringLiteral("Необходимо принять пользовательское соглашение");
    case Accounts::Status::EmailTaken:
        return QStringLiteral("Пользователь с таким email уже зарегистрирован");
    case Accounts::Status::InvalidCredentials:
        return QStringLiteral("Неверный email или пароль");
    case Accounts::Status::Ok:
    case Accounts::Status::StorageError:
        break;
    }
    return {};
}

// Reads an optional string field; a present value of another type is an error.
bool optionalString(const QJsonObject &body, const QString &key, QString *out)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull()) {
        out->clear();
        return true;
    }
    if (!value.isString())
        return false;
    *out = value.toString();
    return true;
}

QHttpServerResponse fieldTypeError(const QString &key)
{
    return ApiResponse::error(Status::UnprocessableEntity,
                              QStringLiteral("Некорректное значение поля «%1»").arg(key));
}

} // namespace

QString DemoServer::basePath()
{
    return QStringLiteral("/netcat/modules/api/public");
}

DemoServer::DemoServer(QObject *parent)
    : QObject(parent)
    , m_accounts(m_database)
{
    registerRoutes();
}

DemoServer::~DemoServer() = default;

bool DemoServer::open(const ServiceConfig &config, QString *errorMessage)
{
    QString error;
    if (!m_database.open(config.databasePath, &error)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("Не удалось открыть базу данных %1: %2")
                                    .arg(config.databasePath, error);
        return false;
    }
    if (!m_accounts.ensureDemoAccount(config.demoAccount, &error)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("Не удалось создать демо-аккаунт: %1").arg(error);
        return false;
    }
    return true;
}

quint16 DemoServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress(QHostAddress::LocalHost), port);
}

void DemoServer::registerRoutes()
{
    addEndpoint(QStringLiteral("/v1/auth/login"),
                { { Method::Post, [this](const QHttpServerRequest &r) { return login(r); } } });
    addEndpoint(QStringLiteral("/v1/auth/register"),
                { { Method::Post,
                    [this](const QHttpServerRequest &r) { return registerUser(r); } } });
    addEndpoint(QStringLiteral("/v1/profile"),
                { { Method::Get, [this](const QHttpServerRequest &r) { return profile(r); } } });

    m_server.setMissingHandler([](const QHttpServerRequest &request,
                                  QHttpServerResponder &&responder) {
        qCInfo(lcDemoService).noquote()
                << QString::fromLatin1(methodName(request.method())) << request.url().path()
                << 404;
        ApiResponse::notFound().write(std::move(responder));
    });

    // Only the method, path and status are logged: never headers, bodies or
    // query strings, which may carry credentials.
    m_server.afterRequest([](QHttpServerResponse &&response, const QHttpServerRequest &request) {
        qCInfo(lcDemoService).noquote()
                << QString::fromLatin1(methodName(request.method())) << request.url().path()
                << static_cast<int>(response.statusCode());
        return std::move(response);
    });
}

void DemoServer::addEndpoint(const QString &path, const QList<QPair<Method, Handler>> &handlers)
{
    QStringList allowed;
    for (const auto &entry : handlers)
        allowed << QString::fromLatin1(methodName(entry.first));
    const QByteArray allowHeader = allowed.join(QStringLiteral(", ")).toLatin1();

    m_server.route(basePath() + path, [handlers, allowHeader](const QHttpServerRequest &request) {
        for (const auto &entry : handlers) {
            if (entry.first == request.method())
                return entry.second(request);
        }
        QHttpServerResponse response = ApiResponse::methodNotAllowed();
        response.setHeader(QByteArrayLiteral("Allow"), allowHeader);
        return response;
    });
}

QHttpServerResponse DemoServer::login(const QHttpServerRequest &request)
{
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return ApiResponse::malformedBody();

    const QJsonValue email = body->value(QStringLiteral("email"));
    const QJsonValue password = body->value(QStringLiteral("password"));
    if (!email.isString() || !password.isString() || email.toString().trimmed().isEmpty()
        || password.toString().isEmpty()) {
        return ApiResponse::error(Status::UnprocessableEntity,
                                  QStringLiteral("Введите email и пароль"));
    }

    return sessionResponse(m_accounts.login(email.toString(), password.toString()));
}

QHttpServerResponse DemoServer::registerUser(const QHttpServerRequest &request)
{
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return ApiResponse::malformedBody();

    RegistrationForm form;
    const QList<QPair<QString, QString *>> stringFields = {
        { QStringLiteral("email"), &form.email },
        { QStringLiteral("password"), &form.password },
        { QStringLiteral("password_confirmation"), &form.passwordConfirmation },
        { QStringLiteral("phone"), &form.phone },
        { QStringLiteral("city"), &form.city },
        { QStringLiteral("address"), &form.address },
    };
    for (const auto &field : stringFields) {
        if (!optionalString(*body, field.first, field.second))
            return fieldTypeError(field.first);
    }

    // Hidden form field that people never fill in; automated sign-ups do.
    const QJsonValue website = body->value(QStringLiteral("website"));
    const bool websiteEmpty = website.isUndefined() || website.isNull()
            || (website.isString() && website.toString().trimmed().isEmpty());
    if (!websiteEmpty) {
        return ApiResponse::error(Status::UnprocessableEntity,
                                  QStringLiteral("Регистрация отклонена"));
    }

    const QJsonValue terms = body->value(QStringLiteral("accepted_terms"));
    form.acceptedTerms = terms.isBool() && terms.toBool();

    return sessionResponse(m_accounts.registerUser(form));
}

QHttpServerResponse DemoServer::profile(const QHttpServerRequest &request)
{
    const std::optional<UserRecord> user = authenticatedUser(request);
    if (!user)
        return ApiResponse::unauthorized();
    return ApiResponse::json(QJsonObject{ { QStringLiteral("data"), user->toJson() } });
}

std::optional<UserRecord> DemoServer::authenticatedUser(const QHttpServerRequest &request)
{
    const QByteArray header = headerValue(request, QByteArrayLiteral("Authorization")).trimmed();
    const QByteArray scheme = QByteArrayLiteral("bearer ");
    if (header.size() <= scheme.size() || header.left(scheme.size()).toLower() != scheme)
        return std::nullopt;
    const QString token = QString::fromLatin1(header.mid(scheme.size()).trimmed());
    return m_accounts.userForToken(token);
}

std::optional<QJsonObject> DemoServer::jsonObjectBody(const QHttpServerRequest &request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray DemoServer::headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    const auto headers = request.headers();
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QHttpServerResponse DemoServer::sessionResponse(const Accounts::Session &session)
{
    switch (session.status) {
    case Accounts::Status::Ok:
        return ApiResponse::json(QJsonObject{
                { QStringLiteral("token"), session.token },
                { QStringLiteral("user"), session.user.toJson() },
        });
    case Accounts::Status::StorageError:
        return ApiResponse::internalError();
    default:
        return ApiResponse::error(Status::UnprocessableEntity,
                                  registrationMessage(session.status));
    }
}
