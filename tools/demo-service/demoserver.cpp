/*
 * Serves an HTTP API on the loopback address, turning requests into calls on accounts, records,
 * overviews and preferences, and their results into JSON answers. The constructor registers the
 * routes, open() prepares the database, clock and demo data the handlers rely on, and listen()
 * starts accepting connections, so open() has to succeed before listen(). Endpoint lambdas look
 * first at the fault switch, then at the method, then at the bearer token where one is required.
 * Sign-in goes through a throttle that is asked before the password check and told the result
 * afterwards.
 */
#include "demoserver.h"

#include "apiresponse.h"
#include "dictionaries.h"
#include "recordschema.h"
#include "requestsizeguard.h"
#include "serviceconfig.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace demo {

Q_LOGGING_CATEGORY(lcDemoService, "tezo.demoservice")

namespace {

using Status = QHttpServerResponse::StatusCode;

// Where the API is published, and the prefix of every route below it: the
// base path and the API version.
const QString kBasePath = QStringLiteral("/netcat/modules/api/public");
// Built from kBasePath during static initialisation, which follows the order of definition within
// a source file, so it has to stay below kBasePath.
const QString kRoutePrefix = kBasePath + QStringLiteral("/v1");

// Used by the signed-in PATCH and POST handlers, which answer through Outcome. login() and
// registerUser() answer a bad body with ApiResponse::malformedBody() instead.
const QString kNotAnObject = QStringLiteral("Некорректный запрос: ожидается JSON-объект");

// Takes the enumerator's name from Qt's meta-object data and upper-cases it, so Post becomes
// "POST". The result goes into the Allow header as well as the log, and HTTP method names are
// case-sensitive.
QByteArray methodName(QHttpServerRequest::Method method)
{
    const char *key
        = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(static_cast<int>(method));
    // valueToKey() returns null for a value that has no enumerator of its own; building the text
    // from the fallback avoids passing that null on.
    return key ? QByteArray(key).toUpper() : QByteArrayLiteral("UNKNOWN");
}

// Gives the text for a refused sign-in or registration; sessionResponse() uses it for both. Ok and
// StorageError yield an empty string because sessionResponse() answers them before it gets here.
QString registrationMessage(Accounts::Status status)
{
    // There is no default label, so a compiler that checks enum switches can point out a status
    // added later without a message.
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
    // value() yields Undefined for a missing key, so a missing field and an explicit null both end
    // as an empty string. On a wrong type |out| is left as it was.
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull()) {
        out->clear();
        return true;
    }
    if (!value.isString()) return false;
    *out = value.toString();
    return true;
}

// Names the JSON key as the client sent it: a body with "phone": 123 is answered with 422 and a
// message containing «phone».
QHttpServerResponse fieldTypeError(const QString &key)
{
    return ApiResponse::error(
        Status::UnprocessableEntity, QStringLiteral("Некорректное значение поля «%1»").arg(key));
}

} // namespace

QString DemoServer::basePath()
{
    return kBasePath;
}

// Members are initialised in the order the class declares them, not in the order written here.
// Keep the database and the clock declared ahead of the members that receive them, and m_records
// ahead of m_overview.
DemoServer::DemoServer(QObject *parent)
    : QObject(parent)
    , m_accounts(m_database, m_clock)
    , m_records(m_database, m_clock)
    , m_overview(m_database, m_clock, m_records)
    , m_preferences(m_database, m_clock)
    , m_throttle(m_database, m_clock)
{
    registerRoutes();
}

DemoServer::~DemoServer() = default;

// Runs the start-up steps in order and stops at the first failure, returning false with a message
// in |errorMessage| if the caller passed one. Steps already done are not undone here: a failed
// seeding leaves the database open and the control route registered.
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

    // The clock has to be set before m_clock.now() is read for the seeding below, because the demo
    // book is dated relative to that moment.
    m_clock.setFixedNow(config.fixedNow);
    m_accounts.setTokenLifetime(config.tokenLifetimeSeconds);
    // Without a control token the route is not registered, and the path falls through to the
    // missing handler. It is added directly to m_server rather than by addEndpoint(), so it
    // carries no API prefix and does not pass the faultIsOn() check: it stays reachable while a
    // fault is switched on.
    if (!config.controlToken.isEmpty()) {
        m_faults.enable(config.controlToken);
        m_server.route(FaultControl::path(),
            [this](const QHttpServerRequest &request) { return m_faults.handle(request); });
    }
    // The book belongs to a user id, so the account has to exist by now. A lookup without a result
    // counts as a failed seeding, and the short-circuit keeps the empty optional from being
    // dereferenced.
    const std::optional<qint64> demoId = m_accounts.idForEmail(config.demoAccount.email);
    if (!demoId
        || !DemoBook::ensureSeeded(
            m_database, *demoId, config.book, m_clock.now(), &m_seededDemoBook, &error)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("Не удалось заполнить демо-данные: %1").arg(error);
        return false;
    }
    return true;
}

namespace {

// An answer leaves in several writes (head, then body). With Nagle's
// algorithm on, the last segment of a larger answer waits for the client's
// delayed acknowledgement, some 40 ms; answers go out at once instead.
class LowDelayTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    // Creates the socket itself instead of leaving that to QTcpServer, to get hold of it before
    // the HTTP server does. The order matters: descriptor, socket option, guard, handover, and
    // then followServer() once the HTTP server has taken the socket.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The option acts on an open socket, so it can be set only after the descriptor is in
        // place.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *guard = new RequestSizeGuard(socket);
        addPendingConnection(socket);
        // QtHttpServer takes the socket while it is being added.
        if (hasPendingConnections()) {
            qCWarning(lcDemoService) << "the HTTP server did not take the connection at once;"
                                        " requests of this connection are not size-checked";
            delete guard;
            return;
        }
        guard->followServer();
    }
};

} // namespace

// Returns the port actually bound, or 0 on failure. Passing 0 lets the system pick a free port,
// which the caller then learns from the return value. Binding to LocalHost keeps the service
// unreachable from other machines.
quint16 DemoServer::listen(quint16 port)
{
    auto *tcpServer = new LowDelayTcpServer(this);
    if (!tcpServer->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        // As a child of this object, the failed server would otherwise stay around until the
        // DemoServer is destroyed, one more for each failed attempt.
        delete tcpServer;
        return 0;
    }
    m_server.bind(tcpServer);
    return tcpServer->serverPort();
}

void DemoServer::registerRoutes()
{
    addEndpoint(QStringLiteral("/auth/login"),
        {{Method::Post, [this](const QHttpServerRequest &r) { return login(r); }}});
    addEndpoint(QStringLiteral("/auth/register"),
        {{Method::Post, [this](const QHttpServerRequest &r) { return registerUser(r); }}});
    addEndpoint(QStringLiteral("/profile"),
        {{Method::Get, [this](const QHttpServerRequest &r) { return profile(r); }}});
    registerRecordRoutes();

    // Takes requests that matched no route. The fault is checked here too, so an unknown path
    // fails like a known one while a fault is on. The answer is written straight to the responder
    // instead of being returned, which is why this handler does its own logging.
    m_server.setMissingHandler(
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            QHttpServerResponse response
                = m_faults.faultIsOn() ? m_faults.faultResponse() : ApiResponse::notFound();
            qCInfo(lcDemoService).noquote()
                << QString::fromLatin1(methodName(request.method())) << request.url().path()
                << static_cast<int>(response.statusCode());
            response.write(std::move(responder));
        });

    // Only the method, path and status are logged: never headers, bodies or
    // query strings, which may carry credentials.
    m_server.afterRequest([](QHttpServerResponse &&response, const QHttpServerRequest &request) {
        qCInfo(lcDemoService).noquote()
            << QString::fromLatin1(methodName(request.method())) << request.url().path()
            << static_cast<int>(response.statusCode());
        // The response type can be moved but not copied, and a named rvalue reference is an
        // lvalue, so the explicit move is required.
        return std::move(response);
    });
}

// Registers one route per path for all methods and picks the handler itself. That way a known path
// with an unsupported method gets "method not allowed" plus an Allow header rather than "not
// found". For /notification-preferences the header reads "GET, PATCH".
void DemoServer::addEndpoint(const QString &path, const QList<QPair<Method, Handler>> &handlers)
{
    QStringList allowed;
    for (const auto &entry : handlers)
        allowed << QString::fromLatin1(methodName(entry.first));
    const QByteArray allowHeader = allowed.join(QStringLiteral(", ")).toLatin1();

    // The handler list and the header are captured by value because the lambda outlives this call
    // and the temporary list passed to it.
    m_server.route(
        kRoutePrefix + path, [this, handlers, allowHeader](const QHttpServerRequest &request) {
            if (m_faults.faultIsOn()) return m_faults.faultResponse();
            for (const auto &entry : handlers) {
                if (entry.first == request.method()) return entry.second(request);
            }
            QHttpServerResponse response = ApiResponse::methodNotAllowed();
            response.setHeader(QByteArrayLiteral("Allow"), allowHeader);
            return response;
        });
}

void DemoServer::registerRecordRoutes()
{
    // Fixed paths first: a record route would take "popups" for an id.
    addEndpoint(QStringLiteral("/dictionaries"),
        {{Method::Get, withUser([](const UserRecord &, const QHttpServerRequest &) {
              return Outcome::ok(Dictionaries::toJson());
          })}});
    addEndpoint(QStringLiteral("/today"),
        {{Method::Get, withUser([this](const UserRecord &user, const QHttpServerRequest &) {
              return m_overview.today(user);
          })}});
    addEndpoint(QStringLiteral("/statistics"),
        {{Method::Get, withUser([this](const UserRecord &user, const QHttpServerRequest &request) {
              return m_overview.statistics(user, queryParams(request.url()));
          })}});
    addEndpoint(QStringLiteral("/search"),
        {{Method::Get, withUser([this](const UserRecord &user, const QHttpServerRequest &request) {
              return m_overview.search(user, queryParams(request.url()));
          })}});
    addEndpoint(QStringLiteral("/communications"),
        {{Method::Get, withUser([this](const UserRecord &user, const QHttpServerRequest &request) {
              return m_overview.communications(user, queryParams(request.url()));
          })}});
    addEndpoint(QStringLiteral("/planner/popups"),
        {{Method::Get, withUser([this](const UserRecord &user, const QHttpServerRequest &) {
              return m_overview.popups(user);
          })}});
    addEndpoint(QStringLiteral("/planner/reminders"),
        {{Method::Get, withUser([this](const UserRecord &user, const QHttpServerRequest &) {
              return m_overview.plannerReminders(user);
          })}});
    addEndpoint(QStringLiteral("/contracts/renewal-reminders"),
        {{Method::Get, withUser([this](const UserRecord &user, const QHttpServerRequest &) {
              return m_overview.renewalReminders(user);
          })}});
    addEndpoint(QStringLiteral("/notification-preferences"),
        {{Method::Get, withUser([this](const UserRecord &user, const QHttpServerRequest &) {
              return m_preferences.get(user.id);
          })},
            {Method::Patch,
                withUser([this](const UserRecord &user, const QHttpServerRequest &request) {
                    // The body is parsed inside the user handler, so a request without a valid
                    // token is answered as unauthorized even when its JSON is broken. The record
                    // routes below behave the same way.
                    const std::optional<QJsonObject> body = jsonObjectBody(request.body());
                    if (!body) return Outcome::invalid(kNotAnObject);
                    return m_preferences.patch(user.id, *body);
                })}});
    // "<arg>" matches a single path segment, which reaches the lambda in addItemEndpoint() as its
    // |segment| argument.
    addItemEndpoint(QStringLiteral("/planner/<arg>/hide-popup"),
        {{Method::Post, [this](const UserRecord &user, qint64 id, const QHttpServerRequest &) {
              return m_overview.hidePopup(user, id);
          }}});
    addItemEndpoint(QStringLiteral("/planner/<arg>/popup"),
        {{Method::Delete, [this](const UserRecord &user, qint64 id, const QHttpServerRequest &) {
              return m_overview.deletePopup(user, id);
          }}});

    // Gives each record kind a collection route (list, create) and an item route (get, update,
    // remove). The lambdas keep the bare |kind| pointer for as long as the server has its routes,
    // so the objects behind allKinds() must live at least that long.
    for (const RecordSchema::Kind *kind : RecordSchema::allKinds()) {
        const QString collection = QLatin1Char('/') + kind->path;
        addEndpoint(collection,
            {{Method::Get,
                 withUser([this, kind](const UserRecord &user, const QHttpServerRequest &request) {
                     return m_records.list(*kind, user, queryParams(request.url()));
                 })},
                {Method::Post,
                    withUser(
                        [this, kind](const UserRecord &user, const QHttpServerRequest &request) {
                            const std::optional<QJsonObject> body = jsonObjectBody(request.body());
                            if (!body) return Outcome::invalid(kNotAnObject);
                            return m_records.create(*kind, user, *body);
                        })}});
        addItemEndpoint(collection + QStringLiteral("/<arg>"),
            {{Method::Get,
                 [this, kind](const UserRecord &user, qint64 id, const QHttpServerRequest &) {
                     return m_records.get(*kind, user, id);
                 }},
                {Method::Patch,
                    [this, kind](
                        const UserRecord &user, qint64 id, const QHttpServerRequest &request) {
                        const std::optional<QJsonObject> body = jsonObjectBody(request.body());
                        if (!body) return Outcome::invalid(kNotAnObject);
                        return m_records.update(*kind, user, id, *body);
                    }},
                {Method::Delete,
                    [this, kind](const UserRecord &user, qint64 id, const QHttpServerRequest &) {
                        return m_records.remove(*kind, user, id);
                    }}});
    }
}

// Adapts a handler that needs a user to the plain Handler form that addEndpoint() takes. The token
// is checked anew on each request, and |handler| is copied into the closure because the reference
// would dangle once this function returns.
DemoServer::Handler DemoServer::withUser(const UserHandler &handler)
{
    return [this, handler](const QHttpServerRequest &request) {
        const std::optional<UserRecord> user = authenticatedUser(request);
        if (!user) return ApiResponse::unauthorized();
        return ApiResponse::from(handler(*user, request));
    };
}

// The counterpart of addEndpoint() for paths with an id. The checks run in a fixed order: fault,
// method, user, id. A request without a valid token therefore gets "unauthorized" even for a
// malformed id, and an unsupported method is refused before the token is looked at.
void DemoServer::addItemEndpoint(
    const QString &path, const QList<QPair<Method, ItemHandler>> &handlers)
{
    QStringList allowed;
    for (const auto &entry : handlers)
        allowed << QString::fromLatin1(methodName(entry.first));
    const QByteArray allowHeader = allowed.join(QStringLiteral(", ")).toLatin1();

    m_server.route(kRoutePrefix + path,
        [this, handlers, allowHeader](QString segment, const QHttpServerRequest &request) {
            if (m_faults.faultIsOn()) return m_faults.faultResponse();
            for (const auto &entry : handlers) {
                if (entry.first != request.method()) continue;
                const std::optional<UserRecord> user = authenticatedUser(request);
                if (!user) return ApiResponse::unauthorized();
                bool ok = false;
                const qint64 id = segment.toLongLong(&ok);
                // Accepts positive 64-bit numbers: "12" becomes 12, while "0", "-3", "abc" and a
                // value too large for qint64 are "not found". toLongLong() would read "+5" as 5,
                // hence the separate test for the sign.
                if (!ok || id < 1 || segment.startsWith(QLatin1Char('+')))
                    return ApiResponse::notFound();
                return ApiResponse::from(entry.second(*user, id, request));
            }
            QHttpServerResponse response = ApiResponse::methodNotAllowed();
            response.setHeader(QByteArrayLiteral("Allow"), allowHeader);
            return response;
        });
}

// Splits the still encoded query and decodes the parts afterwards, so an encoded "&" or "=" inside
// a value does not cut it. For "q=a%2Bb+c&q=x&flag" the result is q = "a+b c" and flag = "": the
// first occurrence of a name wins, and a name without "=" gets an empty value.
QueryParams DemoServer::queryParams(const QUrl &url)
{
    QueryParams params;
    const QByteArray encoded = url.query(QUrl::FullyEncoded).toLatin1();
    const QList<QByteArray> pairs = encoded.split('&');
    for (const QByteArray &pair : pairs) {
        if (pair.isEmpty()) continue;
        const qsizetype separator = pair.indexOf('=');
        QByteArray key = separator < 0 ? pair : pair.left(separator);
        QByteArray value = separator < 0 ? QByteArray() : pair.mid(separator + 1);
        // Must happen before percent-decoding. Afterwards a plus sign sent as "%2B" could not be
        // told from a "+" that stands for a space.
        key.replace('+', ' ');
        value.replace('+', ' ');
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(key));
        if (!params.contains(name))
            params.insert(name, QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return params;
}

// Validates the input, asks the throttle, checks the password, records the result and then
// answers. The e-mail is tested after trimming but the password is not, since spaces may be part
// of it.
QHttpServerResponse DemoServer::login(const QHttpServerRequest &request)
{
    const std::optional<QJsonObject> body = jsonObjectBody(request.body());
    if (!body) return ApiResponse::malformedBody();

    const QJsonValue email = body->value(QStringLiteral("email"));
    const QJsonValue password = body->value(QStringLiteral("password"));
    if (!email.isString() || !password.isString() || email.toString().trimmed().isEmpty()
        || password.toString().isEmpty()) {
        return ApiResponse::error(
            Status::UnprocessableEntity, QStringLiteral("Введите email и пароль"));
    }

    // Counted in the form in which e-mails are compared, so that "A@b.ru"
    // and " a@b.ru" are one account to the throttle too.
    const QString account = Accounts::normalizeEmail(email.toString());
    // Asked before the password is checked: during a wait even the correct password is refused,
    // and the refused attempt is not recorded as another failure. The optional is not const
    // because the response has to be moved out of it.
    std::optional<QHttpServerResponse> refusal = signInRefusal(account, request);
    if (refusal) return std::move(*refusal);

    const Accounts::Session session = m_accounts.login(account, password.toString());
    const QString address = request.remoteAddress().toString();
    // Only wrong credentials count as a failure; a storage error says nothing about the password
    // and changes no count. If the throttle reports that recording failed, the client gets an
    // internal error in place of the session or the refusal.
    if (session.status == Accounts::Status::InvalidCredentials
        && !m_throttle.recordFailure(account, address)) {
        return ApiResponse::internalError();
    }
    if (session.status == Accounts::Status::Ok && !m_throttle.recordSuccess(account, address))
        return ApiResponse::internalError();
    return sessionResponse(session);
}

// An empty result means the sign-in may go on. When the throttle cannot tell the wait, the answer
// is an internal error, so the sign-in is stopped rather than let through. A wait of 30 gives
// status 429 with 30 in both the message and Retry-After, which counts in seconds.
std::optional<QHttpServerResponse> DemoServer::signInRefusal(
    const QString &email, const QHttpServerRequest &request)
{
    const std::optional<qint64> wait
        = m_throttle.secondsUntilAllowed(email, request.remoteAddress().toString());
    if (!wait) return ApiResponse::internalError();
    if (*wait <= 0) return std::nullopt;
    QHttpServerResponse response = ApiResponse::error(Status::TooManyRequests,
        QStringLiteral("Слишком много неудачных попыток входа. Повторите через %1 с.").arg(*wait));
    response.setHeader(QByteArrayLiteral("Retry-After"), QByteArray::number(*wait));
    return response;
}

// Checks only the JSON types and the hidden field here; the rules on content are left to
// m_accounts.registerUser(), whose status sessionResponse() turns into an answer. Success returns
// a token, so a new user needs no separate sign-in.
QHttpServerResponse DemoServer::registerUser(const QHttpServerRequest &request)
{
    const std::optional<QJsonObject> body = jsonObjectBody(request.body());
    if (!body) return ApiResponse::malformedBody();

    SignUpForm form;
    // Pairs each JSON key with the form member it fills. The order decides which field is reported
    // when several have a wrong type, as the loop stops at the first.
    const QList<QPair<QString, QString *>> stringFields = {
        {QStringLiteral("email"), &form.email},
        {QStringLiteral("password"), &form.password},
        {QStringLiteral("password_confirmation"), &form.passwordConfirmation},
        {QStringLiteral("phone"), &form.phone},
        {QStringLiteral("city"), &form.city},
        {QStringLiteral("address"), &form.address},
    };
    for (const auto &field : stringFields) {
        if (!optionalString(*body, field.first, field.second)) return fieldTypeError(field.first);
    }

    // Hidden form field that people never fill in; automated sign-ups do.
    const QJsonValue website = body->value(QStringLiteral("website"));
    // Absent, null and blank values pass. A value of another type, even false or 0, counts as
    // filled in.
    const bool websiteEmpty = website.isUndefined() || website.isNull()
        || (website.isString() && website.toString().trimmed().isEmpty());
    if (!websiteEmpty) {
        return ApiResponse::error(
            Status::UnprocessableEntity, QStringLiteral("Регистрация отклонена"));
    }

    const QJsonValue terms = body->value(QStringLiteral("accepted_terms"));
    // Only a JSON true is consent. The string "true", the number 1 or a missing field are read as
    // not accepted rather than reported as a type error.
    form.acceptedTerms = terms.isBool() && terms.toBool();

    return sessionResponse(m_accounts.registerUser(form));
}

// Registered as a plain Handler without withUser(), so it has to check the token itself.
QHttpServerResponse DemoServer::profile(const QHttpServerRequest &request)
{
    const std::optional<UserRecord> user = authenticatedUser(request);
    if (!user) return ApiResponse::unauthorized();
    return ApiResponse::json(QJsonObject{{QStringLiteral("data"), user->toJson()}});
}

// Expects "Bearer <token>" with the scheme in any letter case; |scheme| is lower-case because the
// header's start is lowered for the comparison. Trimming first turns a bare "Bearer " into 6
// characters, which fails the length test against 7, so an empty token is not looked up.
std::optional<UserRecord> DemoServer::authenticatedUser(const QHttpServerRequest &request)
{
    const QByteArray header = headerValue(request, QByteArrayLiteral("Authorization")).trimmed();
    const QByteArray scheme = QByteArrayLiteral("bearer ");
    if (header.size() <= scheme.size() || header.left(scheme.size()).toLower() != scheme)
        return std::nullopt;
    const QString token = QString::fromLatin1(header.mid(scheme.size()).trimmed());
    return m_accounts.userForToken(token);
}

// An empty body, broken JSON and a top-level array all give an empty optional, and the caller
// chooses the error. "{}" is a valid, empty object.
std::optional<QJsonObject> DemoServer::jsonObjectBody(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// HTTP header names are case-insensitive, so "authorization" is found as well. The first match
// wins, and a missing header gives an empty array, just like an empty one.
QByteArray DemoServer::headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    const auto headers = request.headers();
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    }
    return {};
}

// Shared by sign-in and registration. Statuses other than Ok and StorageError become 422 with
// their message, so a wrong password is answered with 422, whereas a missing or unknown token
// elsewhere goes through ApiResponse::unauthorized().
QHttpServerResponse DemoServer::sessionResponse(const Accounts::Session &session)
{
    switch (session.status) {
    case Accounts::Status::Ok:
        return ApiResponse::json(QJsonObject{
            {QStringLiteral("token"), session.token},
            {QStringLiteral("user"), session.user.toJson()},
        });
    case Accounts::Status::StorageError:
        return ApiResponse::internalError();
    default:
        return ApiResponse::error(Status::UnprocessableEntity, registrationMessage(session.status));
    }
}

} // namespace demo
