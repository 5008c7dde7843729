#pragma once

#include "servicefixture.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>

using QueryItems = QList<QPair<QString, QString>>;

// One sign-in as the throttle tests make it: from which client address, with
// which credentials, and the status it must get.
struct SignInAttempt {
    QString from;
    QString email;
    QString password;
    int status = 0;
};
using SignInAttempts = QList<SignInAttempt>;
Q_DECLARE_METATYPE(SignInAttempts)

class DemoServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // Accounts (tst_demoservice.cpp)
    void bannerShowsAddressAndDemoAccount();
    void loginSucceeds_data();
    void loginSucceeds();
    void loginRefusesWrongCredentials_data();
    void loginRefusesWrongCredentials();
    void loginRejectsMalformedBody_data();
    void loginRejectsMalformedBody();
    void registerRefuses_data();
    void registerRefuses();
    void registerThenProfile();
    void profileAuthorization_data();
    void profileAuthorization();
    void routingErrors_data();
    void routingErrors();
    void restartKeepsAccountsAndSessions();
    void demoAccountFromEnvironment();
    void startupFailures_data();
    void startupFailures();
    void databaseHoldsNoSecrets();

    // The demo book (tst_demoservice_book.cpp)
    void demoBookSizes_data();
    void demoBookSizes();
    void demoBookIsConsistent();
    void demoBookIsReproducible();
    void largeDemoBook();

    // Record lists, filters and editing (tst_demoservice_records.cpp)
    void paging_data();
    void paging();
    void pagesFollowListOrder_data();
    void pagesFollowListOrder();
    void pagingRejectsBadParameters_data();
    void pagingRejectsBadParameters();
    void textSearch_data();
    void textSearch();
    void textSearchMatchesDemoBook_data();
    void textSearchMatchesDemoBook();
    void clientFilter_data();
    void clientFilter();
    void plannerFilters_data();
    void plannerFilters();
    void plannerSorting_data();
    void plannerSorting();
    void plannerFiltersRejectBadValues_data();
    void plannerFiltersRejectBadValues();
    void otherKindsIgnorePlannerFilters_data();
    void otherKindsIgnorePlannerFilters();
    void crudRoundTrip_data();
    void crudRoundTrip();
    void patchChangesOnlyGivenFields_data();
    void patchChangesOnlyGivenFields();
    void invalidBodiesWriteNothing_data();
    void invalidBodiesWriteNothing();
    void failedPatchChangesNothing_data();
    void failedPatchChangesNothing();
    void deletingClientRemovesItsRecords();
    void accountsAreIsolated();
    void endpointsRequireToken_data();
    void endpointsRequireToken();
    void recordPathsNeedPositiveIds_data();
    void recordPathsNeedPositiveIds();

    // Overviews, pop-ups and preferences (tst_demoservice_overview.cpp)
    void dictionariesShape();
    void todayMatchesBook();
    void todayOfEmptyAccount();
    void statistics_data();
    void statistics();
    void statisticsRejectBadParameters_data();
    void statisticsRejectBadParameters();
    void statisticsOfEmptyAccount();
    void globalSearch_data();
    void globalSearch();
    void communications();
    void popupsHideAndDelete();
    void reminderLists();
    void notificationPreferences();
    void notificationPreferencesRejectBadValues_data();
    void notificationPreferencesRejectBadValues();

    // Abuse limits and the fault control (tst_demoservice_limits.cpp)
    void signInThrottle_data();
    void signInThrottle();
    void signInThrottleWindowSlides();
    void tokensExpire_data();
    void tokensExpire();
    void oversizedBodies_data();
    void oversizedBodies();
    void oversizedBodyFromNetworkAccess();
    void faultMode_data();
    void faultMode();
    void faultControlRefusals_data();
    void faultControlRefusals();

private:
    HttpResult send(quint16 port, const QByteArray &verb, const QString &path,
        const QByteArray &body = QByteArray(), const QByteArray &authorization = QByteArray());
    HttpResult post(const QString &path, const QJsonObject &body)
    {
        return send(m_service.port(), QByteArrayLiteral("POST"), path, toJson(body));
    }
    // Logs in at |port| without remembering the token (for services that use
    // another database than the main one).
    HttpResult loginAt(quint16 port, const QString &email, const QString &password);
    static HttpResult signInFrom(
        quint16 port, const QHostAddress &from, const QString &email, const QString &password);
    // Logs in at the main service, or at |port| when it shares its database.
    HttpResult login(const QString &email, const QString &password, quint16 port = 0);
    HttpResult profile(const QString &token, quint16 port = 0);
    QJsonObject registrationForm(const QString &email, const QString &password) const;

    // --- Helpers of the limit tests (tst_demoservice_limits.cpp) ---
    // Starts |service| on the database called |name| with the clock
    // |secondsLater| after the usual fixed moment, a token lifetime of
    // kTokenLifetime seconds and the fault control on.
    void startLimited(
        ServiceProcess &service, const QString &name, qint64 secondsLater, QString *failure);
    // The fault control's answer to a switch to |fault| (with the control
    // token unless |token| is given).
    HttpResult switchFault(quint16 port, const QString &fault,
        const QByteArray &token = QByteArray(), const QByteArray &verb = QByteArrayLiteral("PUT"));
    void checkSignIns(quint16 port, const SignInAttempts &attempts);

    // Remembers what must never be found in the database.
    void rememberToken(const HttpResult &result);

    // --- Helpers of the record tests (tst_demoservice_book.cpp) ---
    // The helpers that check answers report failures through QTest and hand
    // results back through out-parameters; callers return when
    // QTest::currentTestFailed().

    // An authenticated request at the main service (or at |port|).
    HttpResult call(const QByteArray &verb, const QString &path, const QString &token,
        const QByteArray &body = QByteArray(), quint16 port = 0);
    // "/v1/<path>" under the base path, with a form-encoded query.
    static QString endpoint(const QString &path, const QueryItems &query = {});
    // Registers a fresh account, whose book is empty.
    void registerAccount(QString *token, QString *name = nullptr);
    void createRecord(
        const QString &token, const QString &kind, const QJsonObject &body, QJsonObject *record);
    // GET /v1/<kind> without paging: every matching record.
    void fetchList(const QString &token, const QString &kind, const QueryItems &query,
        QJsonArray *items, quint16 port = 0);
    void fetchPage(
        const QString &token, const QString &kind, const QueryItems &query, QJsonObject *page);
    // The demo account's whole list of a kind (the tests never change it).
    void demoList(const QString &kind, QJsonArray *items);
    // Accounts with small hand-made books (created by initTestCase).
    void createSearchBook();
    // Symbolic name of a search-book record ("client:A"), by kind and id.
    QString searchName(const QString &kind, qint64 id) const;
    void createPlannerBook();

    QTemporaryDir m_dir;
    QString m_databasePath;
    ServiceProcess m_service;
    QNetworkAccessManager m_network;
    QStringList m_passwords;
    QStringList m_tokens;
    int m_formCounter = 0;
    // Client addresses of the helpers' sign-ins: 127.1.0.1 on.
    static constexpr quint32 kFirstClientAddress = 0x7F010001;
    quint32 m_clientCounter = 0;
    // The fault control's secret for the services of the limit tests.
    QByteArray m_controlToken;
    ServiceProcess m_controlled;

    QString m_demoToken;
    QHash<QString, QJsonArray> m_demoLists;

    // Search book: records by symbolic name ("client:A", "vehicle:A", ...).
    QString m_searchToken;
    QHash<QString, qint64> m_searchIds;

    // Planner book: one task per letter, each with a known date, status and
    // importance around the fixed "now".
    struct PlannerTask {
        QString letter;
        QString name;
        QString date;
        int status = 1;
        int prime = 0;
        qint64 id = 0;
    };
    QString m_plannerToken;
    QList<PlannerTask> m_plannerTasks;
};
