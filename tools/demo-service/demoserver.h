#pragma once

#include "accounts.h"
#include "database.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

struct ServiceConfig;

// HTTP front of the demo service: owns the database, the account store and
// the QHttpServer with all API routes.
//
// Every route lives under kBasePath. An endpoint is one path with a handler
// per HTTP method; other methods on that path are answered with 405, and
// paths without an endpoint with 404.
class DemoServer : public QObject
{
    Q_OBJECT

public:
    using Method = QHttpServerRequest::Method;
    using Handler = std::function<QHttpServerResponse(const QHttpServerRequest &)>;

    static QString basePath();

    explicit DemoServer(QObject *parent = nullptr);
    ~DemoServer() override;

    // Opens the database and seeds the demo account.
    bool open(const ServiceConfig &config, QString *errorMessage);

    // Starts listening on 127.0.0.1. Returns the bound port (useful when
    // |port| is 0), or 0 on failure.
    quint16 listen(quint16 port);

    Database &database() { return m_database; }
    Accounts &accounts() { return m_accounts; }

private:
    void registerRoutes();
    void addEndpoint(const QString &path, const QList<QPair<Method, Handler>> &handlers);

    QHttpServerResponse login(const QHttpServerRequest &request);
    QHttpServerResponse registerUser(const QHttpServerRequest &request);
    QHttpServerResponse profile(const QHttpServerRequest &request);

    // The user behind "Authorization: Bearer <token>", if any.
    std::optional<UserRecord> authenticatedUser(const QHttpServerRequest &request);

    static std::optional<QJsonObject> jsonObjectBody(const QHttpServerRequest &request);
    static QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name);
    static QHttpServerResponse sessionResponse(const Accounts::Session &session);

    Database m_database;
    Accounts m_accounts;
    QHttpServer m_server;
};
