#include "tezoapi.h"

#include "answerdecoding.h"
#include "diagnosticlog.h"
#include "securestore.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

namespace {

const QString Unreachable = QStringLiteral("Нет соединения с TEZO CRM");

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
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
    if (options.authenticated) {
        const std::optional<QString> token = co_await m_storage->read(TokenKey);
        if (!token || token->isEmpty()) {
            throw ApiException(QStringLiteral("Требуется авторизация"), 401);
        }
        networkRequest.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }

    const QByteArray payload = options.body ? Json::serialize(*options.body) : QByteArray("{}");
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
    if (method == QLatin1String("GET")) {
        reply.reset(m_network.get(networkRequest));
    } else if (method == QLatin1String("POST") || method == QLatin1String("PATCH")) {
        if (!options.body) {
            networkRequest.setRawHeader("Content-Type", "text/plain; charset=utf-8");
        }
        reply.reset(method == QLatin1String("POST")
                ? m_network.post(networkRequest, payload)
                : m_network.sendCustomRequest(networkRequest, "PATCH", payload));
    } else if (method == QLatin1String("DELETE")) {
        reply.reset(m_network.deleteResource(networkRequest));
    } else {
        throw ApiException(QStringLiteral("Неподдерживаемый метод ") + method);
    }

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QNetworkReply *rawReply = reply.get();
    QObject::connect(&deadline, &QTimer::timeout, rawReply, [&timedOut, rawReply] {
        timedOut = true;
        rawReply->abort();
    });
    deadline.start(m_timeout);
    co_await qCoro(rawReply).waitForFinished();
    deadline.stop();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut || !statusAttribute.isValid() || isConnectionFailure(reply->error())) {
        record(method, path, stopwatch, std::nullopt, QStringLiteral("network-error"));
        throw ApiException(Unreachable);
    }
    const int status = statusAttribute.toInt();

    QByteArray text;
    const std::optional<QJsonObject> decoded
        = decodeAnswer(reply->readAll(), reply->rawHeader("Content-Type"), &text);
    if (!decoded) {
        record(method, path, stopwatch, status, QStringLiteral("invalid-json"));
        throw ApiException(QStringLiteral("Некорректный ответ сервера"), status);
    }

    if (status >= 200 && status <= 299) {
        record(method, path, stopwatch, status, QStringLiteral("ok"));
        co_return Answer{*decoded, std::move(text)};
    }
    if (status == 401) {
        // The event is recorded even when the store refuses to forget the credentials.
        std::exception_ptr storeFailure;
        try {
            co_await logout();
        } catch (...) {
            storeFailure = std::current_exception();
        }
        if (storeFailure) {
            record(method, path, stopwatch, status, QStringLiteral("http-error"));
            std::rethrow_exception(storeFailure);
        }
    }
    record(method, path, stopwatch, status, QStringLiteral("http-error"));
    const QJsonValue message = decoded->value(QStringLiteral("message"));
    if (!message.isUndefined() && !message.isNull()) {
        throw ApiException(Json::textForm(message.toVariant()), status);
    }
    throw ApiException(QStringLiteral("Ошибка сервера (%1)").arg(status), status);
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
    const std::optional<QString> token = co_await readToken;
    const std::optional<QString> storedId = co_await readUserId;
    m_userId = Json::wholeNumber(storedId.value_or(QString()));
    co_return token && !token->isEmpty() && m_userId.has_value();
}

QCoro::Task<QVariantMap> TezoApi::login(QString email, QString password)
{
    RequestOptions options;
    options.authenticated = false;
    options.body = JsonFields{
        {QStringLiteral("email"), normalizeEmail(email)}, {QStringLiteral("password"), password}};
    const QVariantMap answer = co_await request(
        QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), std::move(options));
    co_return co_await storeSession(answer);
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
    const QVariantMap answer = co_await request(
        QStringLiteral("POST"), QStringLiteral("/v1/auth/register"), std::move(options));
    co_return co_await storeSession(answer);
}

QCoro::Task<QVariantMap> TezoApi::storeSession(QVariantMap answer)
{
    const QVariant token = answer.value(QStringLiteral("token"));
    if (token.typeId() != QMetaType::QString || token.toString().isEmpty()) {
        throw ApiException(QStringLiteral("Сервер не вернул токен авторизации"));
    }
    co_await m_storage->write(TokenKey, token.toString());
    QVariantMap user = Json::asMap(answer.value(QStringLiteral("user")));
    co_await adoptUserId(user);
    co_return user;
}

// Sets userId from the record's "id" (0 when missing) and, when it is a whole number, stores
// it with the record as the offline profile.
QCoro::Task<std::optional<qint64>> TezoApi::adoptUserId(QVariantMap user)
{
    const QVariant id = user.value(QStringLiteral("id"));
    m_userId = Json::wholeNumber(id.isValid() && !id.isNull() ? id : QVariant(0));
    if (m_userId) {
        co_await m_storage->write(UserIdKey, QString::number(*m_userId));
        co_await writeCache(QStringLiteral("profile"), QJsonValue::fromVariant(user));
    }
    co_return m_userId;
}

QCoro::Task<QVariantMap> TezoApi::profile()
{
    std::optional<ApiException> failure;
    QVariantMap record;
    try {
        const QVariantMap answer
            = co_await request(QStringLiteral("GET"), QStringLiteral("/v1/profile"));
        record = Json::asMap(answer.value(QStringLiteral("data")));
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!failure) {
        co_await adoptUserId(record);
        co_return record;
    }
    if (!failure->statusCode()) {
        if (std::optional<QVariantMap> saved = co_await readCacheMap(QStringLiteral("profile"))) {
            saved->insert(QStringLiteral("_offline"), true);
            co_return *saved;
        }
    }
    throw *failure;
}

QCoro::Task<> TezoApi::logout()
{
    m_userId.reset();
    // Both removals run at once; the first failure, if any, is passed on after both ended.
    auto removeToken = m_storage->remove(TokenKey);
    auto removeUserId = m_storage->remove(UserIdKey);
    std::exception_ptr failure;
    try {
        co_await removeToken;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await removeUserId;
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
