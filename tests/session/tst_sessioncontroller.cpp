/*
 * Runs SessionController through a TezoApi that talks to a fake HTTP service and keeps credentials
 * in an in-memory store. A test scripts the service's answer for a method and path, fills or
 * breaks the store, and runs a controller task to its end with runTask(). It then compares the
 * controller's state with what the store holds and what the service was asked. The later tests
 * overlap operations instead: a restore or refresh is left in flight while the controller is
 * destroyed or the user signs out, so the order of their steps is the point of the test.
 */
#include "fakeservice.h"
#include "memorysecurestore.h"
#include "sessioncontroller.h"
#include "taskrunner.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString Get = QStringLiteral("GET");
const QString Post = QStringLiteral("POST");
const QString Profile = QStringLiteral("/v1/profile");
const QString Login = QStringLiteral("/v1/auth/login");
// The 7 is the user id used in the stored credentials and in the login answers of the tests that
// look at this key.
const QString ProfileCopyKey = QStringLiteral("offline_cache_7_profile");
// A store that answers reads a moment later, as the platform's store does.
class SlowStore : public MemorySecureStore
{
public:
    // The key is taken by value, so it lives in the coroutine's frame and is still valid after the
    // pause.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The pause guarantees that a caller is suspended inside the read, leaving a gap in which
        // destroyedWhileRestoring() can delete the controller.
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return co_await MemorySecureStore::read(std::move(key));
    }
};

} // namespace

// Each test starts with an empty store, a service without scripted answers and a controller that
// has not restored yet.
class TestSessionController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        m_store = std::make_unique<MemorySecureStore>();
        // The API and the controller receive plain pointers, so they are built from the bottom up:
        // service and store, then the API, then the controller.
        m_api = std::make_unique<TezoApi>(m_service->baseUrl(), m_store.get());
        // A request that is never answered ends after 300 ms, which keeps the unreachable rows
        // short. Tests that hold a request have to finish their steps within this time.
        m_api->setRequestTimeout(300ms);
        m_session = std::make_unique<SessionController>(m_api.get());
    }

    void startsRestoringAndSignedOut()
    {
        // A new controller counts as restoring before restore() is even called, so the end of a
        // restore is a change from true to false.
        QVERIFY(m_session->restoring());
        QVERIFY(!m_session->signedIn());
        QVERIFY(!m_session->busy());
        QVERIFY(m_session->error().isEmpty());
    }

    void restoreWithoutStoredSessionShowsLogin()
    {
        QSignalSpy restoring(m_session.get(), &SessionController::restoringChanged);
        QVERIFY(runTask(m_session->restore()).finished);
        QVERIFY(!m_session->restoring());
        QVERIFY(!m_session->resuming());
        // One signal, for the end. There are no credentials to announce, so the intermediate
        // signal for resuming does not occur.
        QCOMPARE(restoring.count(), 1);
        QVERIFY(!m_session->signedIn());
        // Without a stored token there is nothing to ask the service about.
        QVERIFY(m_service->requests().isEmpty());
    }

    // How restore ends for a stored session, by what the service does and what is saved.
    void restoreStoredSession_data()
    {
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<int>("profileStatus"); // 0: unreachable
        QTest::addColumn<bool>("savedProfile");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("credentialsKept");

        QTest::newRow("fresh profile") << "7" << 200 << false << true << false << true;
        // Only an unreachable service lets the saved copy stand in for the profile. The 401 and
        // 500 rows have a saved copy as well and still end signed out.
        QTest::newRow("unreachable, saved profile") << "7" << 0 << true << true << true << true;
        // With neither an answer nor a copy there is no profile to show, so the stored credentials
        // are removed and the user has to sign in again.
        QTest::newRow("unreachable, nothing saved") << "7" << 0 << false << false << false << false;
        QTest::newRow("rejected token") << "7" << 401 << true << false << false << false;
        // Any answer other than a good one ends the stored session at this point, unlike
        // refreshProfile(), where a 503 leaves the user signed in.
        QTest::newRow("service error") << "7" << 500 << true << false << false << false;
        // The id cannot be parsed, so the credentials are treated as not found: no resuming, no
        // sign-in, and both entries are left in the store as they were.
        QTest::newRow("user id not a number") << "x7" << 200 << true << false << false << true;
    }

    void restoreStoredSession()
    {
        QFETCH(QString, storedId);
        QFETCH(int, profileStatus);
        QFETCH(bool, savedProfile);
        QFETCH(bool, signedIn);
        QFETCH(bool, offline);
        QFETCH(bool, credentialsKept);

        m_store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        m_store->values().insert(TezoApi::UserIdKey, storedId);
        if (savedProfile) {
            // The saved name differs from the one the service sends, so the name shown later tells
            // which source was used.
            m_store->values().insert(
                ProfileCopyKey, QStringLiteral(R"({"id":7,"name":"Сохранённый"})"));
        }
        if (profileStatus == 0) {
            // No answer at all, so the request runs into the 300 ms timeout and counts as
            // unreachable.
            m_service->neverAnswer(Get, Profile);
        } else {
            // The body is a complete profile for every status, so the 401 and 500 rows also show
            // that the status decides and the body is not taken over.
            m_service->onJson(
                Get, Profile, profileStatus, R"({"data":{"id":7,"name":"Свежий"},"message":"x"})");
        }

        // Found credentials are announced while the profile is fetched.
        QSignalSpy restoring(m_session.get(), &SessionController::restoringChanged);
        bool resumingSeen = false;
        // resuming() is false again by the time restore() ends, so it is sampled at each signal;
        // one true among them is enough.
        connect(m_session.get(), &SessionController::restoringChanged, this,
            [this, &resumingSeen] { resumingSeen |= m_session->resuming(); });
        const auto outcome = runTask(m_session->restore());
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QVERIFY(!m_session->restoring());
        QVERIFY(!m_session->resuming());
        // Restoring is true from the start: found (usable credentials), then ended.
        const bool found = storedId == QLatin1String("7");
        QCOMPARE(resumingSeen, found);
        QCOMPARE(restoring.count(), found ? 2 : 1);
        QCOMPARE(m_session->signedIn(), signedIn);
        if (signedIn) {
            // A fresh profile is expected to read as false here, which a missing entry does too.
            QCOMPARE(m_session->profile().value(QStringLiteral("_offline")).toBool(), offline);
            QCOMPARE(m_session->profile().value(QStringLiteral("name")).toString(),
                offline ? QStringLiteral("Сохранённый") : QStringLiteral("Свежий"));
        }
        // Token and user id are kept or removed together; one without the other would be half a
        // session.
        QCOMPARE(m_store->values().contains(TezoApi::TokenKey), credentialsKept);
        QCOMPARE(m_store->values().contains(TezoApi::UserIdKey), credentialsKept);
    }

    void storeFailureWhileRestoringIsPassedOn()
    {
        // The store fails on the first read, before there is anything to send to the service.
        m_store->setFailure(QStringLiteral("locked"));
        const auto outcome = runTask(m_session->restore());
        QVERIFY(outcome.finished);
        // The store's error leaves restore() as an exception for the caller to handle, and
        // restoring still has to end, or a view bound to it would wait forever.
        QVERIFY(outcome.errorAs<SecureStoreError>());
        QVERIFY(!m_session->restoring());
        QVERIFY(!m_session->signedIn());
    }

    void loginOutcome_data()
    {
        QTest::addColumn<int>("status"); // 0: cut connection
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("error");

        QTest::newRow("signed in")
            << 200 << QByteArray(R"({"token":"t1","user":{"id":7,"name":"Анна"}})") << true
            << QString();
        QTest::newRow("refused") << 422 << QByteArray(R"({"message":"Неверный email или пароль"})")
                                 << false << QStringLiteral("Неверный email или пароль");
        // A 200 is not enough: without a token the sign-in fails with a text of its own, although
        // a user was returned.
        QTest::newRow("no token") << 200 << QByteArray(R"({"user":{"id":7}})") << false
                                  << QStringLiteral("Сервер не вернул токен авторизации");
        // The connection is cut, so there is no message from the service to show and a fixed text
        // takes its place.
        QTest::newRow("unreachable")
            << 0 << QByteArray() << false << QStringLiteral("Нет соединения с TEZO CRM");
    }

    void loginOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(QString, error);

        if (status == 0) {
            m_service->on(Post, Login, FakeService::Reply{.mode = FakeService::Reply::Mode::Cut});
        } else {
            m_service->onJson(Post, Login, status, body);
        }
        QSignalSpy busy(m_session.get(), &SessionController::busyChanged);
        const auto outcome
            = runTask(m_session->login(QStringLiteral("a@b.ru"), QStringLiteral("secret")));
        QVERIFY(outcome.finished);
        // value can be read because login() reports its failures as false with error() set, rather
        // than by throwing.
        QCOMPARE(*outcome.value, result);
        QCOMPARE(busy.count(), 2); // on, then off on every exit path
        QVERIFY(!m_session->busy());
        QCOMPARE(m_session->signedIn(), result);
        QCOMPARE(m_session->error(), error);
        if (result) {
            QCOMPARE(m_session->profile().value(QStringLiteral("name")).toString(),
                QStringLiteral("Анна"));
            QCOMPARE(m_store->values().value(TezoApi::TokenKey), QStringLiteral("t1"));
        } else {
            // A failed attempt must leave no token behind, or the next start would try to resume
            // with it.
            QVERIFY(!m_store->values().contains(TezoApi::TokenKey));
        }
    }

    void newAttemptClearsOldError()
    {
        m_service->onJson(Post, Login, 422, R"({"message":"Нет"})");
        runTask(m_session->login(QStringLiteral("a@b.ru"), QStringLiteral("x")));
        // Checked first so that the empty error at the end proves a change and not just an initial
        // state.
        QCOMPARE(m_session->error(), QStringLiteral("Нет"));
        // Scripting the same method and path again replaces the earlier answer, so the second
        // attempt succeeds.
        m_service->onJson(Post, Login, 200, R"({"token":"t","user":{"id":1}})");
        QVERIFY(*runTask(m_session->login(QStringLiteral("a@b.ru"), QStringLiteral("x"))).value);
        QVERIFY(m_session->error().isEmpty());
    }

    void storeFailureDuringSignInSaysSo()
    {
        m_service->onJson(Post, Login, 200, R"({"token":"t","user":{"id":1}})");
        // The service accepts the credentials but they cannot be saved. Here the store's error
        // becomes false plus a text containing its reason, whereas restore() passes the same kind
        // of error on as an exception.
        m_store->setFailure(QStringLiteral("хранилище заблокировано"));
        const auto outcome
            = runTask(m_session->login(QStringLiteral("a@b.ru"), QStringLiteral("x")));
        QVERIFY(!*outcome.value);
        QVERIFY(m_session->error().contains(QStringLiteral("хранилище заблокировано")));
    }

    void registerSignsIn()
    {
        // Registering answers like a login, with a token and a user, so no separate sign-in
        // follows.
        m_service->onJson(
            Post, QStringLiteral("/v1/auth/register"), 200, R"({"token":"t2","user":{"id":9}})");
        const auto outcome = runTask(m_session->registerAccount(RegistrationForm{
            .email = QStringLiteral("new@b.ru"),
            .password = QStringLiteral("12345678"),
            .passwordConfirmation = QStringLiteral("12345678"),
            .phone = QStringLiteral("+7 900"),
            .city = QString(),
            .address = QString(),
            .acceptedTerms = true,
        }));
        QVERIFY(*outcome.value);
        QVERIFY(m_session->signedIn());
        // The id comes from the user in the answer, not from the form.
        QCOMPARE(m_api->userId(), std::optional<qint64>(9));
    }

    void refreshWhileSignedOutSendsNothing()
    {
        const auto outcome = runTask(m_session->refreshProfile());
        // Refused on the spot with false: with no session there is no token to send.
        QVERIFY(!*outcome.value);
        QVERIFY(m_service->requests().isEmpty());
    }

    void refreshProfile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("name");

        QTest::newRow("fresh") << 200 << true << true << QStringLiteral("Новое имя");
        // A 401 means the token is no longer accepted, so the profile, the token and the signed-in
        // state all go.
        QTest::newRow("rejected signs out") << 401 << false << false << QString();
        // A 503 says nothing about the token, so the refresh fails but the session and the old
        // name "Анна" stay.
        QTest::newRow("service error keeps profile")
            << 503 << false << true << QStringLiteral("Анна");
    }

    void refreshProfile()
    {
        QFETCH(int, status);
        QFETCH(bool, result);
        QFETCH(bool, signedIn);
        QFETCH(QString, name);

        m_service->onJson(Post, Login, 200, R"({"token":"t","user":{"id":7,"name":"Анна"}})");
        QVERIFY(*runTask(m_session->login(QStringLiteral("a@b.ru"), QStringLiteral("x"))).value);
        m_service->onJson(Get, Profile, status, R"({"data":{"id":7,"name":"Новое имя"}})");

        // Created after the login, so the profile change caused by signing in is not counted.
        QSignalSpy profile(m_session.get(), &SessionController::profileChanged);
        const auto outcome = runTask(m_session->refreshProfile());
        QCOMPARE(*outcome.value, result);
        QCOMPARE(m_session->signedIn(), signedIn);
        // Both a new profile and the sign-out after a 401 are a change; a 503 changes nothing and
        // must not signal.
        QCOMPARE(profile.count(), status == 503 ? 0 : 1);
        QCOMPARE(m_session->profile().value(QStringLiteral("name")).toString(), name);
        QCOMPARE(m_store->values().contains(TezoApi::TokenKey), status != 401);
    }

    // The controller may go while restore waits for the store; nothing of it is touched after.
    void destroyedWhileRestoring()
    {
        // This test has its own store, API and controller, because the controller has to go first
        // while the other two stay alive for the suspended restore.
        SlowStore store;
        store.values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        store.values().insert(TezoApi::UserIdKey, QStringLiteral("7"));
        TezoApi api(m_service->baseUrl(), &store);
        auto session = std::make_unique<SessionController>(&api);
        bool ended = false;
        // The task and the flag are parameters, not captures: the lambda object is gone after this
        // statement, and captures would go with it, while parameters live in the coroutine's
        // frame.
        [](QCoro::Task<> restore, bool &done) -> QCoro::Task<> {
            co_await restore;
            done = true;
        }(session->restore(), ended);
        // The event loop has not run since the restore began, so it is still suspended in the 5 ms
        // pause of the store's read.
        session.reset();
        // The task must still come to its end, so that whoever awaits it is not left hanging.
        QTRY_VERIFY(ended);
        QVERIFY(m_service->requests().isEmpty()); // no profile asked for on its behalf
    }

    // A refresh answered after sign-out signs nobody in again and stores nothing.
    void refreshAnsweredAfterSignOutIsDropped()
    {
        m_service->onJson(Post, Login, 200, R"({"token":"t","user":{"id":7,"name":"Анна"}})");
        QVERIFY(*runTask(m_session->login(QStringLiteral("a@b.ru"), QStringLiteral("x"))).value);
        m_service->onJson(Get, Profile, 200, R"({"data":{"id":7,"name":"Новое имя"}})");
        // The request has started, but its answer can be handled only when the event loop runs,
        // which is not before logout() has been called. The task is kept so that its result can be
        // read afterwards.
        auto refresh = m_session->refreshProfile(); // on its way
        QVERIFY(runTask(m_session->logout()).finished);

        // The answer was a good one, yet the result is false because the session it belonged to
        // has ended.
        QVERIFY(!*runTask(std::move(refresh)).value);
        QVERIFY(!m_session->signedIn());
        QVERIFY(!m_store->values().contains(TezoApi::UserIdKey));
        // The id held in memory is checked besides the store, since either could bring the old
        // session back.
        QCOMPARE(m_api->userId(), std::nullopt);
    }

    // A refusal of the credentials of a session signed out meanwhile, answered after the agent
    // signed in again, leaves the new session signed in.
    void refusalAnsweredAfterSigningInAgainKeepsTheNewSession()
    {
        m_service->onJson(Post, Login, 200, R"({"token":"t","user":{"id":7,"name":"Анна"}})");
        QVERIFY(*runTask(m_session->login(QStringLiteral("a@b.ru"), QStringLiteral("x"))).value);
        m_service->neverAnswer(Get, Profile);
        auto refresh = m_session->refreshProfile(); // on its way with token "t"
        // Waits until the service has the profile request, the second after the login, so that it
        // has gone out with the old token before the sign-out.
        QTRY_COMPARE(m_service->requests().size(), 2);
        QVERIFY(runTask(m_session->logout()).finished);
        // The same user signs in again with another token, so comparing user ids would not tell
        // the two sessions apart.
        m_service->onJson(Post, Login, 200, R"({"token":"t2","user":{"id":7,"name":"Анна"}})");
        QVERIFY(*runTask(m_session->login(QStringLiteral("a@b.ru"), QStringLiteral("x"))).value);

        // The held request belongs to the first session. True shows that it was still waiting, so
        // the refusal really arrives after the second sign-in.
        QVERIFY(m_service->answerHeld(401, R"({"message":"Сессия истекла"})"));
        QVERIFY(!*runTask(std::move(refresh)).value);
        QVERIFY(m_session->signedIn());
        // Clearing the credentials on this late 401 would remove "t2", which the service has not
        // refused.
        QCOMPARE(m_store->values().value(TezoApi::TokenKey), QStringLiteral("t2"));
        QCOMPARE(m_api->userId(), std::optional<qint64>(7));
    }

    void logoutKeepsOfflineCopies()
    {
        m_service->onJson(Post, Login, 200, R"({"token":"t","user":{"id":7,"name":"Анна"}})");
        QVERIFY(*runTask(m_session->login(QStringLiteral("a@b.ru"), QStringLiteral("x"))).value);
        QVERIFY(runTask(m_session->logout()).finished);
        QVERIFY(!m_session->signedIn());
        QVERIFY(!m_store->values().contains(TezoApi::TokenKey));
        QVERIFY(!m_store->values().contains(TezoApi::UserIdKey));
        // The store began empty and nothing was put in by hand, so this copy was written by the
        // login. It outlives the sign-out although the credentials do not.
        QVERIFY(m_store->values().contains(ProfileCopyKey));
    }

private:
    // Destruction runs from the last member to the first, so the controller goes before the API,
    // and the API before the store and the service.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<TezoApi> m_api;
    std::unique_ptr<SessionController> m_session;
};

// No windows are involved, but the network, the timers and the waiting need an event loop, so a
// core application is enough.
QTEST_GUILESS_MAIN(TestSessionController)
#include "tst_sessioncontroller.moc"
