#pragma once

#include "apiexception.h"
#include "json.h"
#include "operationcancelled.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

class SecureStore;
class QElapsedTimer;

// One page of a paged list.
struct TezoPage {
    QJsonArray items; // records, each an object, in the service's order
    qint64 total = 0; // records matching the query, as the service counts them
    bool hasMore = false;
};

// What a paged list asks for besides the page number. The planner's filters and order are sent
// for the planner only.
struct PageQuery {
    QString query{};
    int limit = 50;
    qint64 clientId = 0;
    QString periodFilter = QStringLiteral("all");
    QString status{};
    QString priority{};
    QString sort = QStringLiteral("date");
    QString direction = QStringLiteral("desc");

    // The plain first look at a list: no search, no client, default filters and order. Only
    // such pages are kept as offline copies.
    [[nodiscard]] bool isFirstLook() const;
};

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
//
// The client may be destroyed while operations wait: its requests are aborted, and every
// operation still waiting ends with OperationCancelled without touching the client again.
class TezoApi : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultTimeout{20000};
    static inline const QString TokenKey = QStringLiteral("tezo_api_token");
    static inline const QString UserIdKey = QStringLiteral("tezo_api_user_id");

    TezoApi(QUrl baseUrl, SecureStore *storage, QObject *parent = nullptr);
    ~TezoApi() override;

    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }
    [[nodiscard]] std::optional<qint64> userId() const { return m_userId; }
    // Changes at every sign-in and sign-out: an answer that arrives after the session it was
    // asked for has ended must change nothing.
    [[nodiscard]] quint64 sessionGeneration() const { return m_sessionGeneration; }
    [[nodiscard]] SecureStore *storage() const { return m_storage; }

    // How long a request may take in all before it counts as unreachable.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // True when a token is stored and the stored user id is a whole number; sets userId from
    // the stored id either way. Asks nothing of the service.
    QCoro::Task<bool> hasSession();

    QCoro::Task<QVariantMap> login(QString email, QString password);
    QCoro::Task<QVariantMap> registerAccount(RegistrationForm form);

    // The signed-in user's record; its offline copy (marked "_offline") when unreachable. An
    // answer that arrives after sign-out or another sign-in is returned but stored nowhere.
    QCoro::Task<QVariantMap> profile();

    // Asks for the signed-in user's profile only to learn whether the service answers; stores
    // nothing and reads no saved copy.
    QCoro::Task<> ping();

    // Forgets the user id and removes the token and user id; offline copies stay.
    QCoro::Task<> logout();

    // Records of the four kinds ("clients", "vehicles", "contracts", "planner").
    QCoro::Task<TezoPage> resourcePage(QString resource, int page, PageQuery query = {});
    QCoro::Task<QVariantMap> resource(QString resource, qint64 id);
    QCoro::Task<QVariantMap> create(QString resource, QVariantMap body);
    QCoro::Task<QVariantMap> update(QString resource, qint64 id, QVariantMap body);
    // The same with the body's keys in the order given (a record's fields in editor order).
    QCoro::Task<QVariantMap> createRecord(QString resource, JsonFields body);
    QCoro::Task<QVariantMap> updateRecord(QString resource, qint64 id, JsonFields body);
    QCoro::Task<> remove(QString resource, qint64 id);
    // The first 100 records of a kind that belong to a client.
    QCoro::Task<QVariantList> relatedToClient(QString resource, qint64 clientId);
    QCoro::Task<QVariantMap> dictionaries();

    // Overview, statistics and search.
    QCoro::Task<QVariantMap> today();
    QCoro::Task<QVariantMap> statistics(QString group, QString period);
    QCoro::Task<QVariantList> communications(QString query = {});
    QCoro::Task<QVariantList> globalSearch(QString query);

    // Planner pop-ups, reminders and notification preferences.
    QCoro::Task<QVariantList> plannerPopups();
    QCoro::Task<> hidePlannerPopup(qint64 id);
    QCoro::Task<> deletePlannerPopup(qint64 id);
    QCoro::Task<QVariantList> plannerReminders();
    QCoro::Task<QVariantList> contractRenewals();
    QCoro::Task<QVariantMap> notificationPreferences();
    QCoro::Task<QVariantMap> saveNotificationPreferences(QVariantMap preferences);

    // Removes zero-width characters, trims and lower-cases a typed e-mail.
    [[nodiscard]] static QString normalizeEmail(const QString &email);

Q_SIGNALS:
    // The service answered a request with success: it can be reached again.
    void answered();

private:
    friend class TestTezoApi;
    friend class TestTezoApiCache;
    friend struct TezoApiBenchmarkAccess;
    friend struct TezoApiFuzzAccess;

    struct RequestOptions {
        bool authenticated = true;
        std::optional<JsonFields> body{};
        std::optional<QueryItems> query{};
    };

    // The decoded answer object, and its text as UTF-8.
    struct Answer {
        QJsonObject object;
        QByteArray text;
    };
    QCoro::Task<Answer> requestAnswer(QString method, QString path, RequestOptions options);
    // The decoded answer object; request() gives the same as a record map.
    QCoro::Task<QJsonObject> requestJson(QString method, QString path, RequestOptions options);
    QCoro::Task<QVariantMap> request(QString method, QString path, RequestOptions options);
    QCoro::Task<QVariantMap> request(QString method, QString path)
    {
        return request(std::move(method), std::move(path), RequestOptions{});
    }
    // GET of a list under "data"; an empty list when "data" is not a list, an empty record
    // for each element that is not an object.
    QCoro::Task<QVariantList> list(QString path, std::optional<QueryItems> query = std::nullopt);
    // The same list as JSON objects.
    QCoro::Task<QJsonArray> listObjects(
        QString path, std::optional<QueryItems> query = std::nullopt);
    QCoro::Task<QVariantMap> dataObject(QString method, QString path, RequestOptions options);
    static void record(const QString &method, const QString &path, const QElapsedTimer &stopwatch,
        std::optional<int> statusCode, const QString &result);

    // Awaits one step of an operation. When the client was destroyed while the step waited, the
    // operation ends with OperationCancelled, whatever the step's own outcome.
    template<typename T> QCoro::Task<T> step(QCoro::Task<T> task);
    // The service's answer; when the service cannot be reached (an ApiException without a
    // status), the saved copy that readSaved gives, if it gives one.
    template<typename T, typename ReadSaved>
    QCoro::Task<T> onlineOrSaved(QCoro::Task<T> online, ReadSaved readSaved);

    QCoro::Task<QVariantMap> storeSession(QVariantMap answer);
    QCoro::Task<std::optional<qint64>> adoptUserId(QVariantMap user);
    QCoro::Task<QVariantMap> fetchProfile();

    // Offline copies, one per user id and name. An operation takes the user id when it starts
    // (owner) and writes its copies only while that user is still the current one: a copy made
    // for one user never lands under another's key, or under none.
    using Owner = std::optional<qint64>;
    [[nodiscard]] static std::optional<QString> cacheKey(Owner owner, const QString &name);
    [[nodiscard]] std::optional<QString> cacheKey(const QString &name) const
    {
        return cacheKey(m_userId, name);
    }
    QCoro::Task<> writeCache(Owner owner, QString name, QJsonValue value);
    QCoro::Task<> writeCache(QString name, QJsonValue value)
    {
        return writeCache(m_userId, std::move(name), std::move(value));
    }
    QCoro::Task<std::optional<QVariantMap>> readCacheMap(QString name);
    QCoro::Task<QVariantList> readCacheList(QString name);
    QCoro::Task<QJsonArray> readCacheArray(QString name);
    // The saved copy with the "_offline" marker; none when there is no copy.
    QCoro::Task<std::optional<QVariantMap>> readOfflineMap(QString name);
    // Whether saving a first-look page waits for the merged list to be stored, or merges it in
    // memory (where the offline search reads it) and leaves the write to the queued copies.
    enum class ListWrite { Now, Later };
    // texts holds each record's JSON text, or is empty to have them written here.
    QCoro::Task<> saveFirstLookPage(Owner owner, QString resource, int page, QJsonArray items,
        QList<QByteArray> texts = {}, ListWrite listWrite = ListWrite::Now);
    QCoro::Task<> saveFirstLookPage(
        QString resource, int page, QJsonArray items, QList<QByteArray> texts = {})
    {
        return saveFirstLookPage(
            m_userId, std::move(resource), page, std::move(items), std::move(texts));
    }
    QCoro::Task<> writeMergedList(Owner owner, QString resource);
    // Writes an offline copy, unless it is the text last written under that key.
    QCoro::Task<> writeCopy(QString key, QString text);
    // Offline copies written after the page has been handed over (the list does not wait for
    // the store), one after another in the order they came: a further page's copies, or the
    // merged list a first page was merged into (listOnly).
    struct PageCopy {
        Owner owner;
        QString resource;
        int page = 0;
        QJsonArray items;
        QList<QByteArray> texts;
        bool listOnly = false;
    };
    void saveFirstLookPageLater(PageCopy copy);
    QCoro::Task<> writePageCopies();
    // One page from the service; its copies are saved for copyOwner when there is one (those
    // of a further page after it is returned).
    QCoro::Task<TezoPage> fetchPage(
        QString path, RequestOptions options, QString resource, int page, Owner copyOwner);
    QCoro::Task<std::optional<TezoPage>> readSavedPage(QString resource, int page);
    QCoro::Task<QVariantMap> fetchToday();
    QCoro::Task<QVariantList> fetchContractRenewals();
    QCoro::Task<std::optional<QVariantList>> readSavedRenewals();
    // The page in a paged answer; records receives the items as JSON for the offline copies.
    static TezoPage pageFromAnswer(const QJsonObject &answer, QJsonArray &records);

    // Answers a search from the saved lists when the service cannot be reached; none when
    // nothing saved matches.
    QCoro::Task<std::optional<QVariantList>> offlineSearch(QString query);
    [[nodiscard]] static QVariantMap searchTarget(const QString &kind, const QVariantMap &record);

    QUrl m_baseUrl;
    SecureStore *m_storage;
    QNetworkAccessManager m_network;
    std::optional<qint64> m_userId;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
    // A merged list as this process last read or wrote it: a new page then neither re-reads
    // nor re-writes up to 500 records as JSON, and a search does not re-parse them.
    struct MergedList {
        QList<QJsonObject> records;
        QList<QByteArray> texts; // each record's JSON text
        QHash<QString, qsizetype> positions; // by record key
        QStringList haystacks; // lower-cased text of each record, made on first search
    };
    QCoro::Task<MergedList *> mergedList(Owner owner, QString resource);
    QHash<QString, MergedList> m_mergedLists; // by store key
    // The digest of the text this client last wrote under each copy's key.
    QHash<QString, QByteArray> m_writtenCopies;
    QList<PageCopy> m_pageCopies; // waiting to be written
    bool m_writingPageCopies = false;
    quint64 m_sessionGeneration = 0;
    // Shared with every waiting step; false from the moment the client is being destroyed.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

template<typename T> QCoro::Task<T> TezoApi::step(QCoro::Task<T> task)
{
    const std::shared_ptr<const bool> alive = m_alive;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive) throw OperationCancelled();
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> value;
        try {
            value = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive) throw OperationCancelled();
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*value);
    }
}

template<typename T, typename ReadSaved>
QCoro::Task<T> TezoApi::onlineOrSaved(QCoro::Task<T> online, ReadSaved readSaved)
{
    std::optional<T> answer;
    std::optional<ApiException> failure;
    try {
        answer = co_await std::move(online);
    } catch (const ApiException &error) {
        failure = error;
    }
    if (answer) co_return std::move(*answer);
    if (!failure->statusCode()) {
        std::optional<T> saved = co_await readSaved();
        if (saved) co_return std::move(*saved);
    }
    throw *failure;
}
