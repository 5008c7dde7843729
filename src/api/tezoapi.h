#pragma once

#include "apiexception.h"
#include "json.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <optional>

class SecureStore;
class QElapsedTimer;

// What a new account is created with.
struct RegistrationForm {
    QString email;
    QString password;
    QString passwordConfirmation;
    QString phone;
    QString city;
    QString address;
    bool acceptedTerms = false;
};

// The one door to the hosted service. Every operation ends in request(), which adds the
// bearer token, applies the time-out, decodes the JSON answer, records one event in the
// request log and turns every failure into ApiException.
class TezoApi : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultTimeout{20000};
    static inline const QString TokenKey = QStringLiteral("tezo_api_token");
    static inline const QString UserIdKey = QStringLiteral("tezo_api_user_id");

    TezoApi(QUrl baseUrl, SecureStore *storage, QObject *parent = nullptr);

    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }
    [[nodiscard]] std::optional<qint64> userId() const { return m_userId; }
    [[nodiscard]] SecureStore *storage() const { return m_storage; }

    // How long a request may take in all before it counts as unreachable.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // True when a token is stored and the stored user id is a whole number; sets userId from
    // the stored id either way. Asks nothing of the service.
    QCoro::Task<bool> hasSession();

    QCoro::Task<QVariantMap> login(QString email, QString password);
    QCoro::Task<QVariantMap> registerAccount(RegistrationForm form);

    // The signed-in user's record; its offline copy (marked "_offline") when unreachable.
    QCoro::Task<QVariantMap> profile();

    // Forgets the user id and removes the token and user id; offline copies stay.
    QCoro::Task<> logout();

    // Removes zero-width characters, trims and lower-cases a typed e-mail.
    [[nodiscard]] static QString normalizeEmail(const QString &email);

private:
    friend class TestTezoApi;

    struct RequestOptions {
        bool authenticated = true;
        std::optional<JsonFields> body;
        std::optional<QueryItems> query;
    };

    QCoro::Task<QVariantMap> request(QString method, QString path, RequestOptions options);
    QCoro::Task<QVariantMap> request(QString method, QString path)
    {
        return request(std::move(method), std::move(path), RequestOptions{});
    }
    void record(const QString &method, const QString &path, const QElapsedTimer &stopwatch,
        std::optional<int> statusCode, const QString &result);

    QCoro::Task<QVariantMap> storeSession(QVariantMap answer);
    QCoro::Task<std::optional<qint64>> adoptUserId(QVariantMap user);

    // Offline copies, one per user id and name.
    [[nodiscard]] std::optional<QString> cacheKey(const QString &name) const;
    QCoro::Task<> writeCache(QString name, QJsonValue value);
    QCoro::Task<std::optional<QVariantMap>> readCacheMap(QString name);
    QCoro::Task<QVariantList> readCacheList(QString name);

    QUrl m_baseUrl;
    SecureStore *m_storage;
    QNetworkAccessManager m_network;
    std::optional<qint64> m_userId;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
};
