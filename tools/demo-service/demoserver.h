#pragma once

#include "accounts.h"
#include "database.h"
#include "demobook.h"
#include "faultcontrol.h"
#include "outcome.h"
#include "overview.h"
#include "preferencestore.h"
#include "recordstore.h"
#include "serviceclock.h"
#include "signinthrottle.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace demo {

struct ServiceConfig;

// HTTP front of the demo service: owns the database, the account store and
// the QHttpServer with all API routes.
//
// Every route lives under basePath() and the API version ("/v1"); endpoint
// paths are registered relative to that. An endpoint is one path with a
// handler per HTTP method; other methods on that path are answered with 405,
// and paths without an endpoint with 404.
class DemoServer : public QObject
{
    Q_OBJECT

public:
    using Method = QHttpServerRequest::Method;
    using Handler = std::function<QHttpServerResponse(const QHttpServerRequest &)>;
    // Handlers of endpoints that need a signed-in user; the user is resolved
    // (or 401 answered) before they run.
    using UserHandler = std::function<Outcome(const UserRecord &, const QHttpServerRequest &)>;
    using ItemHandler
        = std::function<Outcome(const UserRecord &, qint64 id, const QHttpServerRequest &)>;

    // Where the API is published; a client's service address ends with it.
    static QString basePath();

    // A request body as a JSON object; none when it is not one.
    static std::optional<QJsonObject> jsonObjectBody(const QByteArray &body);
    // The query of a request address decoded as application/x-www-form-urlencoded ("+" is a
    // space); the first of repeated keys wins.
    static QueryParams queryParams(const QUrl &url);

    explicit DemoServer(QObject *parent = nullptr);
    ~DemoServer() override;

    // Opens the database, creates the demo account and seeds its book.
    bool open(const ServiceConfig &config, QString *errorMessage);

    // Starts listening on 127.0.0.1. Returns the bound port (useful when
    // |port| is 0), or 0 on failure.
    quint16 listen(quint16 port);

    Database &database() { return m_database; }
    Accounts &accounts() { return m_accounts; }
    const ServiceClock &clock() const { return m_clock; }
    // Whether open() wrote the demo book (false when it was there already).
    bool seededDemoBook() const { return m_seededDemoBook; }

private:
    void registerRoutes();
    void registerRecordRoutes();
    // |path| follows the API version, e.g. "/auth/login".
    void addEndpoint(const QString &path, const QList<QPair<Method, Handler>> &handlers);
    // An endpoint whose path holds one record id ("<arg>"); a segment that is
    // not a positive whole number answers 404.
    void addItemEndpoint(const QString &path, const QList<QPair<Method, ItemHandler>> &handlers);
    Handler withUser(const UserHandler &handler);

    QHttpServerResponse login(const QHttpServerRequest &request);
    QHttpServerResponse registerUser(const QHttpServerRequest &request);
    QHttpServerResponse profile(const QHttpServerRequest &request);

    // The answer when a sign-in from this request's address to |email| must
    // wait (429 with Retry-After, or 500 when the store failed); none when it
    // may go ahead.
    std::optional<QHttpServerResponse> signInRefusal(
        const QString &email, const QHttpServerRequest &request);

    // The user behind "Authorization: Bearer <token>", if any.
    std::optional<UserRecord> authenticatedUser(const QHttpServerRequest &request);

    static QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name);
    static QHttpServerResponse sessionResponse(const Accounts::Session &session);

    Database m_database;
    Accounts m_accounts;
    ServiceClock m_clock;
    RecordStore m_records;
    Overview m_overview;
    PreferenceStore m_preferences;
    SignInThrottle m_throttle;
    FaultControl m_faults;
    bool m_seededDemoBook = false;
    QHttpServer m_server;
};

} // namespace demo
