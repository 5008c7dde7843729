// Abuse limits of the demo service (the sign-in throttle, token lifetime, the
// request size cap) and its fault control.

#include "tst_demoservice.h"

#include <QRandomGenerator>

namespace {

// The token lifetime of the services started here, in seconds.
constexpr qint64 kTokenLifetime = 120;

// The %1 takes the number from the Retry-After header, so the message and the header have to
// agree.
const QString kThrottled
    = QStringLiteral("Слишком много неудачных попыток входа. Повторите через %1 с.");
const QString kTooLarge
    = QStringLiteral("Слишком большой запрос: допускается не более 1 МБ данных");
const QString kWrongPassword = QStringLiteral("не-тот-пароль");

// The result is |times| equal entries, so every one of them adds to the count of the same account
// and the same address.
SignInAttempts repeated(int times, const SignInAttempt &attempt)
{
    return SignInAttempts(times, attempt);
}

// |times| refused sign-ins from |from|, each to another unknown e-mail.
SignInAttempts unknownAccounts(int times, const QString &from)
{
    // Each e-mail differs by its index, so no account gets more than one failure from a single
    // call and only the count of |from| grows. Every entry expects 422, so |times| must not go
    // past the limit of ten, after which the service answers 429.
    SignInAttempts attempts;
    for (int i = 0; i < times; ++i) {
        attempts << SignInAttempt{
            from, QStringLiteral("nobody-%1@example.ru").arg(i), kWrongPassword, 422};
    }
    return attempts;
}

// |framing| is a header line without its line break, such as "Content-Length: 5". It comes last,
// and rawRequest() completes the head from there.
QByteArray loginHead(const QByteArray &framing)
{
    return QByteArrayLiteral("POST ") + api(QStringLiteral("/v1/auth/login")).toLatin1()
        + QByteArrayLiteral(" HTTP/1.1\r\nContent-Type: application/json\r\n") + framing;
}

// A JSON object of exactly |size| bytes that names no credentials.
QByteArray paddedObject(qsizetype size)
{
    // The frame alone is 10 bytes, so |size| must be at least 10. For the limit of 1048576 bytes
    // the padding is 1048566 letters.
    const QByteArray frame = QByteArrayLiteral("{\"pad\":\"\"}");
    return QByteArrayLiteral("{\"pad\":\"") + QByteArray(size - frame.size(), 'x')
        + QByteArrayLiteral("\"}");
}

// Builds the body without the closing zero-length chunk, so a reader never sees its end and has to
// decide from the bytes received so far. Chunk sizes are written in hexadecimal, as HTTP requires:
// 65536 becomes "10000".
QByteArray chunked(qsizetype chunks, qsizetype chunkSize)
{
    QByteArray body;
    for (qsizetype i = 0; i < chunks; ++i) {
        body += QByteArray::number(chunkSize, 16) + QByteArrayLiteral("\r\n")
            + QByteArray(chunkSize, ' ') + QByteArrayLiteral("\r\n");
    }
    return body;
}

} // namespace

// Starts |service| with its clock |secondsLater| seconds after kServiceNow. The database path
// depends on |name| alone, so a second start under the same name continues with the stored data
// while a new name begins afresh. Callers check port() for zero and report |failure|.
void DemoServiceTest::startLimited(
    ServiceProcess &service, const QString &name, qint64 secondsLater, QString *failure)
{
    // The control token is made once per test object and then reused, so every service started
    // here accepts the same one. The 32 random bytes are filled as eight 32-bit numbers, which
    // needs a size divisible by four, and become 64 hexadecimal digits that can go into an
    // environment variable and a header.
    if (m_controlToken.isEmpty()) {
        QByteArray secret(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(
            reinterpret_cast<quint32 *>(secret.data()), secret.size() / 4);
        m_controlToken = secret.toHex();
    }
    // Time is moved by giving the process another clock, so lifetimes and windows are tested
    // without waiting.
    const QDateTime now = QDateTime::fromString(kServiceNow, Qt::ISODate).addSecs(secondsLater);
    QProcessEnvironment environment
        = serviceEnvironment(m_dir.filePath(name + QStringLiteral("/demo.sqlite")));
    environment.insert(QStringLiteral("TEZO_DEMO_NOW"), now.toString(Qt::ISODate));
    environment.insert(QStringLiteral("TEZO_DEMO_TOKEN_TTL"), QString::number(kTokenLifetime));
    environment.insert(
        QStringLiteral("TEZO_DEMO_CONTROL_TOKEN"), QString::fromLatin1(m_controlToken));
    // Stopping first lets one ServiceProcess be restarted on the same database with a later clock.
    service.stop();
    service.start(environment, m_dir.filePath(name + QStringLiteral(".log")), failure);
}

// Plays the attempts in order against one running service. The order matters because each expected
// status depends on the failures counted before it. A failed check only leaves this method, so a
// caller with more steps must look at QTest::currentTestFailed().
void DemoServiceTest::checkSignIns(quint16 port, const SignInAttempts &attempts)
{
    for (qsizetype i = 0; i < attempts.size(); ++i) {
        const SignInAttempt &attempt = attempts.at(i);
        const HttpResult result
            = signInFrom(port, QHostAddress(attempt.from), attempt.email, attempt.password);
        // The position is counted from 1, so "attempt 11" is the one right after ten failures.
        const QString where
            = QStringLiteral("attempt %1 (%2 from %3)").arg(i + 1).arg(attempt.email, attempt.from);
        QVERIFY2(result.status == attempt.status,
            qPrintable(where + QStringLiteral(": status %1").arg(result.status)));
        // toInt() gives 0 for a missing or non-numeric header, so this check covers those cases as
        // well as a wait of zero seconds.
        if (attempt.status == 429) {
            QVERIFY2(result.retryAfter.toInt() > 0, qPrintable(where));
            verifyError(result, 429, kThrottled.arg(QString::fromLatin1(result.retryAfter)));
        } else if (attempt.status == 200) {
            QVERIFY2(!result.json.value(QStringLiteral("token")).toString().isEmpty(),
                qPrintable(where));
        }
        // verifyError() can fail without leaving this loop. Going on would report follow-up errors
        // from a count that is already off.
        if (QTest::currentTestFailed()) return;
    }
}

void DemoServiceTest::signInThrottle_data()
{
    QTest::addColumn<SignInAttempts>("attempts");

    const QString demo = kDemoEmail;
    const QString right = kDemoPassword;
    const QString other = QStringLiteral("other@example.ru");

    // The same account however its e-mail is typed, each time from elsewhere.
    SignInAttempts perAccount;
    for (int i = 0; i < 10; ++i) {
        const QString typed = i % 2 ? QStringLiteral("  Demo@TEZO.local ") : demo;
        perAccount << SignInAttempt{
            QStringLiteral("127.2.0.%1").arg(i + 1), typed, kWrongPassword, 422};
    }
    perAccount << SignInAttempt{QStringLiteral("127.2.0.50"), demo, right, 429}
               << SignInAttempt{QStringLiteral("127.2.0.50"), other, right, 200};
    QTest::newRow("ten failures on one account") << perAccount;

    // Here it is the other way round: the demo account has no failures, yet it is refused from the
    // address that has ten and let in from the neighbouring one.
    QTest::newRow("ten failures from one address")
        << (unknownAccounts(10, QStringLiteral("127.2.1.1"))
               << SignInAttempt{QStringLiteral("127.2.1.1"), demo, right, 429}
               << SignInAttempt{QStringLiteral("127.2.1.2"), demo, right, 200});

    // A success forgets the user's own typing errors: one more typo after it
    // makes one failure, not ten.
    const SignInAttempt typo{QStringLiteral("127.2.2.1"), demo, kWrongPassword, 422};
    const SignInAttempt success{QStringLiteral("127.2.2.1"), demo, right, 200};
    // The last entry decides. If the success had not cleared the nine failures, the typo after it
    // would be the tenth and the final sign-in would get 429 instead of 200.
    QTest::newRow("nine failures, a success, one more failure")
        << (repeated(9, typo) << success << typo << success);

    // Half of one address's failures are on the account that then signs in
    // from another address: that address's count stays whole.
    QTest::newRow("a success elsewhere keeps the count")
        << (repeated(5, SignInAttempt{QStringLiteral("127.2.3.1"), demo, kWrongPassword, 422})
               << unknownAccounts(5, QStringLiteral("127.2.3.1"))
               << SignInAttempt{QStringLiteral("127.2.3.2"), demo, right, 200}
               << SignInAttempt{QStringLiteral("127.2.3.1"), other, right, 429});
}

void DemoServiceTest::signInThrottle()
{
    QFETCH(SignInAttempts, attempts);

    ServiceProcess service;
    QString failure;
    // A new number for each row means a new database, so failures counted in one row cannot
    // throttle the next.
    startLimited(service, QStringLiteral("throttle-%1").arg(++m_formCounter), 0, &failure);
    QVERIFY2(service.port() != 0, qPrintable(failure));
    // The rows sign in to this second account with the demo password, so it has to exist before
    // the first attempt.
    const HttpResult registered
        = send(service.port(), QByteArrayLiteral("POST"), api(QStringLiteral("/v1/auth/register")),
            toJson(registrationForm(QStringLiteral("other@example.ru"), kDemoPassword)));
    QCOMPARE(registered.status, 200);

    checkSignIns(service.port(), attempts);
}

void DemoServiceTest::signInThrottleWindowSlides()
{
    // The failures are kept across restarts; the clock of each start decides
    // which of them are still within the minute.
    const QString name = QStringLiteral("throttle-window");
    // One address and one account are used throughout, so both counts stand at ten after the first
    // round.
    const QString from = QStringLiteral("127.3.0.1");
    ServiceProcess service;
    QString failure;
    startLimited(service, name, 0, &failure);
    QVERIFY2(service.port() != 0, qPrintable(failure));
    // All ten failures are made at offset 0, which puts the end of the wait at 60 seconds for
    // every step below.
    checkSignIns(
        service.port(), repeated(10, SignInAttempt{from, kDemoEmail, kWrongPassword, 422}));
    if (QTest::currentTestFailed()) return;

    // The expected wait is 60 minus the offset, for example 60 - 45 = 15. At exactly 60 seconds
    // the failures no longer count and no Retry-After is sent. The accepted sign-in has to be the
    // last step, since a success clears the user's failures.
    const struct {
        qint64 secondsLater;
        int status;
        QByteArray retryAfter;
    } steps[] = {{0, 429, "60"}, {45, 429, "15"}, {59, 429, "1"}, {60, 200, ""}};
    for (const auto &step : steps) {
        startLimited(service, name, step.secondsLater, &failure);
        QVERIFY2(service.port() != 0, qPrintable(failure));
        // The password is right in every step, so only the stored failures can cause a refusal.
        // The refused tries at 0, 45 and 59 seconds must not prolong the wait, or the step at 60
        // would fail.
        const HttpResult result
            = signInFrom(service.port(), QHostAddress(from), kDemoEmail, kDemoPassword);
        QVERIFY2(result.status == step.status,
            qPrintable(QStringLiteral("%1 s later: %2").arg(step.secondsLater).arg(result.status)));
        QCOMPARE(result.retryAfter, step.retryAfter);
    }
}

void DemoServiceTest::tokensExpire_data()
{
    QTest::addColumn<qint64>("age");
    QTest::addColumn<int>("status");

    // The lifetime is exclusive: with 120 seconds a token aged 119 is accepted and one aged 120 is
    // refused.
    QTest::newRow("a second short of the lifetime") << kTokenLifetime - 1 << 200;
    QTest::newRow("at the lifetime") << kTokenLifetime << 401;
    QTest::newRow("a year later") << qint64(365) * 24 * 3600 << 401;
}

void DemoServiceTest::tokensExpire()
{
    QFETCH(qint64, age);
    QFETCH(int, status);

    // The name is unique per row but shared by both starts below, so the second process finds the
    // account and token data of the first.
    const QString name = QStringLiteral("tokens-%1").arg(++m_formCounter);
    ServiceProcess service;
    QString failure;
    startLimited(service, name, 0, &failure);
    QVERIFY2(service.port() != 0, qPrintable(failure));
    const HttpResult signedIn = loginAt(service.port(), kDemoEmail, kDemoPassword);
    QCOMPARE(signedIn.status, 200);
    const QString token = signedIn.json.value(QStringLiteral("token")).toString();

    // Only the clock changes between the two starts, so a refusal can come from nothing but the
    // token's age.
    startLimited(service, name, age, &failure);
    QVERIFY2(service.port() != 0, qPrintable(failure));
    const HttpResult me = profile(token, service.port());
    if (status == 401) {
        // Answered exactly as a token the service never issued.
        verifyError(me, 401, QStringLiteral("Требуется авторизация"));
        // A new sign-in under the later clock must give a working token: the account outlives its
        // expired session.
        const HttpResult again = loginAt(service.port(), kDemoEmail, kDemoPassword);
        QCOMPARE(again.status, 200);
        QCOMPARE(
            profile(again.json.value(QStringLiteral("token")).toString(), service.port()).status,
            200);
    } else {
        QCOMPARE(me.status, status);
    }
}

void DemoServiceTest::oversizedBodies_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("times"); // sent this often on one connection
    QTest::addColumn<int>("status");

    // The limit is inclusive. A body of 1048576 bytes is read and judged by its content, one byte
    // more gets 413.
    const qsizetype limit = 1024 * 1024;
    // Only the head is sent: the answer must come without the body.
    QTest::newRow("declared length over the limit")
        << rawRequest(loginHead("Content-Length: " + QByteArray::number(limit + 1))) << 1 << 413;
    // The number does not fit into 64 bits. It has to count as too large and must not wrap round
    // or be taken for a missing length.
    QTest::newRow("declared length too long to hold")
        << rawRequest(loginHead("Content-Length: 99999999999999999999999")) << 1 << 413;
    // No length is declared, so the service must count while reading. Sixteen chunks of 65536
    // bytes make exactly the limit, and the seventeenth of the twenty goes over it.
    QTest::newRow("chunked body growing past the limit")
        << rawRequest(loginHead("Transfer-Encoding: chunked"), chunked(20, 64 * 1024)) << 1 << 413;
    // The 422 shows that the body got past the size check and was refused only for naming no
    // credentials.
    QTest::newRow("body of exactly the limit") << rawRequest(
        loginHead("Content-Length: " + QByteArray::number(limit)), paddedObject(limit))
                                               << 1 << 422;
    // Each body has 629145 bytes, so the second already brings the connection's total to 1258290.
    // The limit applies to each request, so all three get the ordinary 422.
    QTest::newRow("bodies under the limit adding up past it on one connection") << rawRequest(
        loginHead("Content-Length: " + QByteArray::number(limit * 3 / 5)),
        paddedObject(limit * 3 / 5)) << 3 << 422;
}

void DemoServiceTest::oversizedBodies()
{
    QFETCH(QByteArray, request);
    QFETCH(int, times);
    QFETCH(int, status);

    // One client serves all rounds, so the row with three requests really sends them over the same
    // connection.
    RawClient client(m_service.port(), QHostAddress(QHostAddress::LocalHost));
    QVERIFY(client.isConnected());
    for (int i = 0; i < times; ++i) {
        const HttpResult result = client.exchange(request);
        if (status == 413) {
            // The rest of the body is not read: the connection cannot carry
            // another request.
            verifyError(result, 413, kTooLarge);
            QCOMPARE(result.connection, QByteArrayLiteral("close"));
        } else {
            // This message is about missing credentials, so it can only come after the body was
            // accepted and parsed.
            verifyError(result, status, QStringLiteral("Введите email и пароль"));
        }
        if (QTest::currentTestFailed()) return;
    }
    // The service goes on serving.
    QCOMPARE(profile(m_demoToken).status, 200);
}

// Sends twice the limit with a valid token to a route other than sign-in, so the cap is seen to
// hold there too.
void DemoServiceTest::oversizedBodyFromNetworkAccess()
{
    // The client's own HTTP stack, still sending when the answer comes.
    const HttpResult result
        = send(m_service.port(), QByteArrayLiteral("POST"), api(QStringLiteral("/v1/clients")),
            paddedObject(2 * 1024 * 1024), QByteArrayLiteral("Bearer ") + m_demoToken.toLatin1());
    verifyError(result, 413, kTooLarge);
}

void DemoServiceTest::faultMode_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");

    // The "html" fault keeps status 200, so there only the content type tells the fault from a
    // normal answer.
    QTest::newRow("unauthorized") << QStringLiteral("unauthorized") << 401 << kJsonContentType;
    QTest::newRow("server error") << QStringLiteral("server-error") << 500 << kJsonContentType;
    QTest::newRow("html page") << QStringLiteral("html") << 200
                               << QByteArrayLiteral("text/html; charset=utf-8");
}

void DemoServiceTest::faultMode()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);

    // The controlled service is started by the first row that needs it and then shared with
    // faultControlRefusals(). Either test may come first, so both contain this block.
    if (m_controlled.port() == 0) {
        QString failure;
        startLimited(m_controlled, QStringLiteral("controlled"), 0, &failure);
        QVERIFY2(m_controlled.port() != 0, qPrintable(failure));
    }
    const quint16 port = m_controlled.port();
    // The sign-in has to come before the switch, because under a fault sign-ins are answered with
    // the fault as well.
    const HttpResult signedIn = loginAt(port, kDemoEmail, kDemoPassword);
    QCOMPARE(signedIn.status, 200);
    const QByteArray bearer = QByteArrayLiteral("Bearer ")
        + signedIn.json.value(QStringLiteral("token")).toString().toLatin1();

    const HttpResult switched = switchFault(port, fault);
    QCOMPARE(switched.status, 200);
    QCOMPARE(switched.json.value(QStringLiteral("fault")).toString(), fault);

    // The list mixes reading, deleting and a path that does not exist. All must get the same
    // answer, so the fault has to take effect before the path is looked at.
    const QList<QPair<QByteArray, QString>> requests = {
        {QByteArrayLiteral("GET"), api(QStringLiteral("/v1/profile"))},
        {QByteArrayLiteral("GET"), api(QStringLiteral("/v1/clients?paged=1"))},
        {QByteArrayLiteral("DELETE"), api(QStringLiteral("/v1/planner/1"))},
        {QByteArrayLiteral("GET"), QStringLiteral("/no/such/path")},
    };
    for (const auto &[verb, path] : requests) {
        const HttpResult result = send(port, verb, path, QByteArray(), bearer);
        QVERIFY2(result.status == status, qPrintable(path));
        QCOMPARE(result.contentType, contentType);
    }
    QVERIFY(
        signInFrom(port, QHostAddress(QHostAddress::LocalHost), kDemoEmail, kDemoPassword).status
        == status);

    // Back to normal, with nothing lost: the session still holds.
    QCOMPARE(switchFault(port, QStringLiteral("none")).status, 200);
    // The bearer token from before the fault is used again. Switching back to "none" also matters
    // to the other tests, since they share this service and faultControlRefusals() expects that
    // state.
    QCOMPARE(send(port, QByteArrayLiteral("GET"), api(QStringLiteral("/v1/profile")), QByteArray(),
                 bearer)
                 .status,
        200);
}

void DemoServiceTest::faultControlRefusals_data()
{
    QTest::addColumn<bool>("controlled"); // the service was started with a control token
    QTest::addColumn<QByteArray>("token"); // empty: the right one
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");

    // A service started without a control token answers 404, as if the address did not exist, and
    // not 403.
    QTest::newRow("service without control")
        << false << QByteArray() << QByteArrayLiteral("PUT") << QStringLiteral("html") << 404;
    QTest::newRow("wrong token") << true << QByteArrayLiteral("0123456789abcdef0123456789abcdef")
                                 << QByteArrayLiteral("PUT") << QStringLiteral("html") << 403;
    QTest::newRow("unknown fault")
        << true << QByteArray() << QByteArrayLiteral("PUT") << QStringLiteral("slow") << 422;
    // PUT switches the fault and GET reads it, so POST stands for a method that is known to HTTP
    // but not accepted here.
    QTest::newRow("other method") << true << QByteArray() << QByteArrayLiteral("POST")
                                  << QStringLiteral("html") << 405;
}

void DemoServiceTest::faultControlRefusals()
{
    QFETCH(bool, controlled);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, verb);
    QFETCH(QString, fault);
    QFETCH(int, status);

    if (controlled && m_controlled.port() == 0) {
        QString failure;
        startLimited(m_controlled, QStringLiteral("controlled"), 0, &failure);
        QVERIFY2(m_controlled.port() != 0, qPrintable(failure));
    }
    // The ordinary m_service plays the part of the service without control.
    const quint16 port = controlled ? m_controlled.port() : m_service.port();
    QCOMPARE(switchFault(port, fault, token, verb).status, status);
    // Without control there is no fault state to read back, so the row ends with the status.
    if (!controlled) return;
    // Nothing was switched.
    const HttpResult state = switchFault(port, QString(), QByteArray(), QByteArrayLiteral("GET"));
    // Reading the state shows that a refused request left it alone. The expected "none" relies on
    // faultMode() switching its fault off again.
    QCOMPARE(state.status, 200);
    QCOMPARE(state.json.value(QStringLiteral("fault")).toString(), QStringLiteral("none"));
}

// Sends one control request over a connection of its own. An empty |token| stands for the right
// one, so this helper cannot send an empty token header.
HttpResult DemoServiceTest::switchFault(
    quint16 port, const QString &fault, const QByteArray &token, const QByteArray &verb)
{
    const QByteArray body = toJson(QJsonObject{{QStringLiteral("fault"), fault}});
    RawClient client(port, QHostAddress(QHostAddress::LocalHost));
    // A failed connection gives a default-constructed result and no test failure here. It comes to
    // light when the caller compares the status.
    if (!client.isConnected()) return {};
    return client.exchange(rawRequest(verb + QByteArrayLiteral(" /demo-control/fault HTTP/1.1")
            + QByteArrayLiteral("\r\nX-Demo-Control-Token: ")
            + (token.isEmpty() ? m_controlToken : token)
            + QByteArrayLiteral("\r\nContent-Type: application/json\r\nContent-Length: ")
            + QByteArray::number(body.size()),
        body));
}
