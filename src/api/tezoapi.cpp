#include "tezoapi.h"

#include "answerdecoding.h"
#include "diagnosticlog.h"
#include "securestore.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace {

const QString Unreachable = QStringLiteral("Нет соединения с TEZO CRM");

// Deletes the reply later, unless the network access manager deleted it already (on its way
// out, with the client).
// Awaits the end of a reply: its finished signal, or its destruction unfinished. The waiting
// operation resumes right there, not through the event loop: a reply aborted while its client
// is being destroyed ends its operation at once.
class ReplyEnd
{
public:
    explicit ReplyEnd(QNetworkReply *reply)
        : m_reply(reply)
    { }
    // Moved only before the wait begins (the coroutine's promise takes awaitables by value).
    ReplyEnd(ReplyEnd &&other) noexcept
        : m_reply(std::move(other.m_reply))
    { }
    ReplyEnd(const ReplyEnd &) = delete;
    ReplyEnd &operator=(const ReplyEnd &) = delete;
    ReplyEnd &operator=(ReplyEnd &&) = delete;
    ~ReplyEnd() { disconnectAll(); }

    [[nodiscard]] bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        const auto resume = [this, waiting] {
            disconnectAll();
            waiting.resume();
        };
        m_finished = QObject::connect(m_reply, &QNetworkReply::finished, resume);
        m_destroyed = QObject::connect(m_reply, &QObject::destroyed, resume);
    }
    void await_resume() const noexcept { }

private:
    void disconnectAll()
    {
        QObject::disconnect(m_finished);
        QObject::disconnect(m_destroyed);
    }

    QPointer<QNetworkReply> m_reply;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_destroyed;
};

struct ReplyGuard {
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        if (reply) reply->deleteLater();
    }
};

QByteArray formEncode(const QString &text)
{
    return QUrl::toPercentEncoding(text).replace("%20", "+");
}

QString encodeQuery(const QueryItems &items)
{
    QByteArray query;
    for (const auto &[name, value] : items) {
        if (value.isEmpty()) {
            continue;
        }
        if (!query.isEmpty()) {
            query += '&';
        }
        query += formEncode(name) + '=' + formEncode(value);
    }
    return QString::fromLatin1(query);
}

// Failures of the connection itself (refused, closed, time-out, TLS, …): no complete answer
// arrived, whatever status line may have come before. Errors of other groups carry an HTTP
// answer (400 is reported as a protocol error, 407 as a proxy one) and are read like any other.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    return error >= QNetworkReply::ConnectionRefusedError
        && error <= QNetworkReply::UnknownNetworkError;
}

} // namespace

TezoApi::TezoApi(QUrl baseUrl, SecureStore *storage, QObject *parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_storage(storage)
{
    Q_ASSERT(m_storage);
}

TezoApi::~TezoApi()
{
    // Every waiting operation learns first that the client is gone, then its request ends: the
    // aborted replies finish at once and their operations end with OperationCancelled.
    *m_alive = false;
    const QList<QNetworkReply *> replies = m_network.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        reply->abort();
    }
}

QCoro::Task<QVariantMap> TezoApi::request(QString method, QString path, RequestOptions options)
{
    const QJsonObject answer
        = co_await requestJson(std::move(method), std::move(path), std::move(options));
    co_return answer.toVariantMap();
}

QCoro::Task<QJsonObject> TezoApi::requestJson(QString method, QString path, RequestOptions options)
{
    Answer answer = co_await requestAnswer(std::move(method), std::move(path), std::move(options));
    co_return std::move(answer.object);
}

QCoro::Task<TezoApi::Answer> TezoApi::requestAnswer(
    QString method, QString path, RequestOptions options)
{
    QElapsedTimer stopwatch;
    stopwatch.start();

    QUrl url(m_baseUrl.toString() + path);
    if (options.query) {
        const QString query = encodeQuery(*options.query);
        if (!query.isEmpty()) {
            url.setQuery(query, QUrl::StrictMode);
        }
    }

    QNetworkRequest networkRequest(url);
    networkRequest.setRawHeader("Accept", "application/json");
    if (options.body) {
        networkRequest.setRawHeader("Content-Type", "application/json; charset=utf-8");
    }
    std::optional<QString> sentToken;
    if (options.authenticated) {
        sentToken = co_await step(m_storage->read(TokenKey));
        if (!sentToken || sentToken->isEmpty()) {
            throw ApiException(QStringLiteral("Требуется авторизация"), 401);
        }
        networkRequest.setRawHeader("Authorization", "Bearer " + sentToken->toUtf8());
    }

    const QByteArray payload = options.body ? Json::serialize(*options.body) : QByteArray("{}");
    QNetworkReply *rawReply = nullptr;
    if (method == QLatin1String("GET")) {
        rawReply = m_network.get(networkRequest);
    } else if (method == QLatin1String("POST") || method == QLatin1String("PATCH")) {
        if (!options.body) {
            networkRequest.setRawHeader("Content-Type", "text/plain; charset=utf-8");
        }
        rawReply = method == QLatin1String("POST")
            ? m_network.post(networkRequest, payload)
            : m_network.sendCustomRequest(networkRequest, "PATCH", payload);
    } else if (method == QLatin1String("DELETE")) {
        rawReply = m_network.deleteResource(networkRequest);
    } else {
        throw ApiException(QStringLiteral("Неподдерживаемый метод ") + method);
    }

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    const ReplyGuard guard{rawReply};
    QObject::connect(&deadline, &QTimer::timeout, rawReply, [&timedOut, rawReply] {
        timedOut = true;
        rawReply->abort();
    });
    deadline.start(m_timeout);
    const std::shared_ptr<const bool> alive = m_alive;
    ReplyEnd end(rawReply);
    co_await std::move(end);
    if (!*alive || !guard.reply) throw OperationCancelled();
    deadline.stop();

    const QVariant statusAttribute = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut || !statusAttribute.isValid() || isConnectionFailure(rawReply->error())) {
        record(method, path, stopwatch, std::nullopt, QStringLiteral("network-error"));
        throw ApiException(Unreachable);
    }
    const int status = statusAttribute.toInt();

    QByteArray text;
    const std::optional<QJsonObject> decoded
        = decodeAnswer(rawReply->readAll(), rawReply->rawHeader("Content-Type"), &text);
    if (!decoded) {
        record(method, path, stopwatch, status, QStringLiteral("invalid-json"));
        throw ApiException(QStringLiteral("Некорректный ответ сервера"), status);
    }

    if (status >= 200 && status <= 299) {
        record(method, path, stopwatch, status, QStringLiteral("ok"));
        Q_EMIT answered();
        co_return Answer{*decoded, std::move(text)};
    }
    if (status == 401) {
        // The event is recorded even when the store refuses to forget the credentials.
        std::exception_ptr storeFailure;
        try {
            // Only the refused credentials are forgotten: a session signed in while the request
            // waited (or none, after a sign-out) stays as it is.
            bool refusedAreStored = true;
            if (sentToken) {
                const std::optional<QString> stored = co_await step(m_storage->read(TokenKey));
                refusedAreStored = stored == sentToken;
            }
            if (refusedAreStored) co_await step(logout());
        } catch (...) {
            storeFailure = std::current_exception();
        }
        if (storeFailure) {
            record(method, path, stopwatch, status, QStringLiteral("http-error"));
            std::rethrow_exception(storeFailure);
        }
    }
    record(method, path, stopwatch, status, QStringLiteral("http-error"));
    std::optional<int> retryAfter;
    if (status == 429) {
        // Seconds only; the date form is not used by the service.
        bool ok = false;
        const int seconds = rawReply->rawHeader("Retry-After").trimmed().toInt(&ok);
        if (ok && seconds >= 0) retryAfter = seconds;
    }
    const QJsonValue message = decoded->value(QStringLiteral("message"));
    if (!message.isUndefined() && !message.isNull()) {
        throw ApiException(Json::textForm(message.toVariant()), status, retryAfter);
    }
    throw ApiException(QStringLiteral("Ошибка сервера (%1)").arg(status), status, retryAfter);
}

void TezoApi::record(const QString &method, const QString &path, const QElapsedTimer &stopwatch,
    std::optional<int> statusCode, const QString &result)
{
    DiagnosticLog::instance().add(DiagnosticEvent{
        .time = QDateTime::currentDateTime(),
        .method = method,
        .path = path,
        .durationMs = stopwatch.elapsed(),
        .statusCode = statusCode,
        .result = result,
    });
}

QString TezoApi::normalizeEmail(const QString &email)
{
    static const QRegularExpression invisible(
        QStringLiteral("[\\x{200B}-\\x{200D}\\x{2060}\\x{FEFF}]"));
    QString cleaned = email;
    cleaned.remove(invisible);
    return cleaned.trimmed().toLower();
}

QCoro::Task<bool> TezoApi::hasSession()
{
    // Both reads go out at once: each is a round trip to the platform store, on the start-up path.
    auto readToken = m_storage->read(TokenKey);
    auto readUserId = m_storage->read(UserIdKey);
    const std::optional<QString> token = co_await step(std::move(readToken));
    const std::optional<QString> storedId = co_await step(std::move(readUserId));
    m_userId = Json::wholeNumber(storedId.value_or(QString()));
    co_return token && !token->isEmpty() && m_userId.has_value();
}

QCoro::Task<QVariantMap> TezoApi::login(QString email, QString password)
{
    RequestOptions options;
    options.authenticated = false;
    options.body = JsonFields{
        {QStringLiteral("email"), normalizeEmail(email)}, {QStringLiteral("password"), password}};
    const QVariantMap answer = co_await step(
        request(QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), std::move(options)));
    co_return co_await step(storeSession(answer));
}

QCoro::Task<QVariantMap> TezoApi::registerAccount(RegistrationForm form)
{
    RequestOptions options;
    options.authenticated = false;
    options.body = JsonFields{{QStringLiteral("email"), normalizeEmail(form.email)},
        {QStringLiteral("password"), form.password},
        {QStringLiteral("password_confirmation"), form.passwordConfirmation},
        {QStringLiteral("phone"), form.phone.trimmed()},
        {QStringLiteral("city"), form.city.trimmed()},
        {QStringLiteral("address"), form.address.trimmed()},
        {QStringLiteral("accepted_terms"), form.acceptedTerms},
        {QStringLiteral("website"), QString()}};
    const QVariantMap answer = co_await step(
        request(QStringLiteral("POST"), QStringLiteral("/v1/auth/register"), std::move(options)));
    co_return co_await step(storeSession(answer));
}

QCoro::Task<QVariantMap> TezoApi::storeSession(QVariantMap answer)
{
    const QVariant token = answer.value(QStringLiteral("token"));
    if (token.typeId() != QMetaType::QString || token.toString().isEmpty()) {
        throw ApiException(QStringLiteral("Сервер не вернул токен авторизации"));
    }
    // A new session starts here: answers asked for by the one before are stale from now on.
    ++m_sessionGeneration;
    co_await step(m_storage->write(TokenKey, token.toString()));
    QVariantMap user = Json::asMap(answer.value(QStringLiteral("user")));
    co_await step(adoptUserId(user));
    co_return user;
}

// Sets userId from the record's "id" (0 when missing) and, when it is a whole number, stores
// it with the record as the offline profile.
QCoro::Task<std::optional<qint64>> TezoApi::adoptUserId(QVariantMap user)
{
    const QVariant id = user.value(QStringLiteral("id"));
    m_userId = Json::wholeNumber(id.isValid() && !id.isNull() ? id : QVariant(0));
    const Owner owner = m_userId;
    if (owner) {
        co_await step(m_storage->write(UserIdKey, QString::number(*owner)));
        co_await step(writeCache(owner, QStringLiteral("profile"), QJsonValue::fromVariant(user)));
    }
    co_return owner;
}

QCoro::Task<QVariantMap> TezoApi::fetchProfile()
{
    const quint64 generation = m_sessionGeneration;
    const QVariantMap answer
        = co_await step(request(QStringLiteral("GET"), QStringLiteral("/v1/profile")));
    QVariantMap record = Json::asMap(answer.value(QStringLiteral("data")));
    if (generation == m_sessionGeneration) {
        co_await step(adoptUserId(record));
    }
    co_return record;
}

QCoro::Task<> TezoApi::ping()
{
    co_await step(requestJson(QStringLiteral("GET"), QStringLiteral("/v1/profile"), {}));
}

QCoro::Task<QVariantMap> TezoApi::profile()
{
    return onlineOrSaved(
        fetchProfile(), [this] { return readOfflineMap(QStringLiteral("profile")); });
}

QCoro::Task<> TezoApi::logout()
{
    ++m_sessionGeneration;
    m_userId.reset();
    // Both removals run at once; the first failure, if any, is passed on after both ended.
    auto removeToken = m_storage->remove(TokenKey);
    auto removeUserId = m_storage->remove(UserIdKey);
    std::exception_ptr failure;
    try {
        co_await step(std::move(removeToken));
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await step(std::move(removeUserId));
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
