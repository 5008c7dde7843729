// Contract test of the demo service: runs the real tezo-demo-service binary
// on a free local port with a throwaway database and checks the HTTP API the
// desktop client relies on.

#include "tst_demoservice.h"

// Runs one request through the shared m_network and blocks until it ends, flattening the reply
// into an HttpResult. The retryAfter and connection fields stay empty on this path; RawClient is
// the one that fills them. With no HTTP answer, for instance after the ten-second wait runs out,
// status is 0, so a caller's comparison with a real status fails.
HttpResult DemoServiceTest::send(quint16 port, const QByteArray &verb, const QString &path,
    const QByteArray &body, const QByteArray &authorization)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    // An empty body gets no content type from this helper, while a non-empty one is labelled JSON
    // even when it is not, so the malformed-body rows test the parsing of the body and not its
    // label.
    if (!body.isEmpty())
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Null and empty mean different things here: a null array sends no Authorization header, an
    // empty one is still passed to setRawHeader. profileAuthorization relies on this to tell "no
    // header" from "empty header".
    if (!authorization.isNull())
        request.setRawHeader(QByteArrayLiteral("Authorization"), authorization);

    QNetworkReply *reply = m_network.sendCustomRequest(request, verb, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The spy would wait in vain for a signal emitted before it was attached, so a reply that has
    // already finished skips the wait.
    if (!reply->isFinished()) finished.wait(10000);

    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
    result.allow = reply->rawHeader(QByteArrayLiteral("Allow"));
    result.body = reply->readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.body, &error);
    // Text that does not parse leaves an empty document, and object() then returns an empty
    // object. The flag lets callers tell that case from a genuine {}.
    result.isJsonObject = error.error == QJsonParseError::NoError && document.isObject();
    result.json = document.object();
    // The caller of sendCustomRequest has to dispose of the reply. Everything needed has been
    // copied into result by now.
    reply->deleteLater();
    return result;
}

// Signs in without recording the token. login() adds the recording; call this one directly for a
// service on another database, because databaseHoldsNoSecrets expects every recorded token to have
// its digest in the main database.
HttpResult DemoServiceTest::loginAt(quint16 port, const QString &email, const QString &password)
{
    // Each sign-in of the tests comes from a client address of its own, so
    // that the refused ones among them never add up to the throttle's limit.
    return signInFrom(port, QHostAddress(kFirstClientAddress + m_clientCounter++), email, password);
}

// Signs in from a chosen loopback address. It writes the request through RawClient because that
// class binds its socket to the given source address before connecting, which send() has no way to
// do.
HttpResult DemoServiceTest::signInFrom(
    quint16 port, const QHostAddress &from, const QString &email, const QString &password)
{
    // Content-Length below is taken from these UTF-8 bytes, not from the characters of the
    // strings: a Cyrillic letter in a password counts as two.
    const QByteArray body = toJson(
        QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    RawClient client(port, from);
    // A failed bind or connect gives a default result with status 0, which no expected status
    // matches.
    if (!client.isConnected()) return {};
    // The head stops right after the length digits, without a line break, because rawRequest()
    // supplies the break, the Host field and the blank line.
    return client.exchange(rawRequest(QByteArrayLiteral("POST ")
            + api(QStringLiteral("/v1/auth/login")).toLatin1()
            + QByteArrayLiteral(" HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: ")
            + QByteArray::number(body.size()),
        body));
}

// Signs in and records the token, if one was issued, for the later uniqueness and storage checks.
// Port 0 selects the main service; another port should belong to an instance that shares the main
// database.
HttpResult DemoServiceTest::login(const QString &email, const QString &password, quint16 port)
{
    HttpResult result = loginAt(port ? port : m_service.port(), email, password);
    rememberToken(result);
    return result;
}

// Reads the profile with a bearer token. Port 0 selects the main service, as in login(). The token
// is not checked here, so a test may pass a string that is expected to be refused.
HttpResult DemoServiceTest::profile(const QString &token, quint16 port)
{
    return send(port ? port : m_service.port(), QByteArrayLiteral("GET"),
        api(QStringLiteral("/v1/profile")), QByteArray(),
        QByteArrayLiteral("Bearer ") + token.toLatin1());
}

// Builds a form that the service accepts as it stands. Tests change single fields of it, so a
// refusal can be put down to the changed field. The website field is the honeypot and has to stay
// empty for a registration to succeed.
QJsonObject DemoServiceTest::registrationForm(const QString &email, const QString &password) const
{
    return QJsonObject{
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), password},
        {QStringLiteral("password_confirmation"), password},
        {QStringLiteral("phone"), QStringLiteral("+7 900 111-22-33")},
        {QStringLiteral("city"), QStringLiteral("Пермь")},
        {QStringLiteral("address"), QStringLiteral("ул. Ленина, 1")},
        {QStringLiteral("accepted_terms"), true},
        {QStringLiteral("website"), QString()},
    };
}

// Adds an issued token to m_tokens. Refused requests carry no token and are passed over, so
// callers can hand in a result before checking its status.
void DemoServiceTest::rememberToken(const HttpResult &result)
{
    const QString token = result.json.value(QStringLiteral("token")).toString();
    if (!token.isEmpty()) m_tokens << token;
}

// QtTest runs this once before the test functions. The order matters: the service must be up
// before the login. The token is kept in m_demoToken for the tests that read the demo account's
// records.
void DemoServiceTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A directory that does not exist yet: the service has to create it.
    m_databasePath = m_dir.filePath(QStringLiteral("main/data/demo.sqlite"));
    // Passwords in this list are searched for in the database by databaseHoldsNoSecrets, so a test
    // that creates an account with a new password adds it here too.
    m_passwords << kDemoPassword;

    QString failure;
    QVERIFY2(m_service.start(serviceEnvironment(m_databasePath),
                 m_dir.filePath(QStringLiteral("main.log")), &failure),
        qPrintable(failure));

    // Besides fetching the token, this login shows that the port read from the banner really
    // answers.
    const HttpResult demo = login(kDemoEmail, kDemoPassword);
    QCOMPARE(demo.status, 200);
    m_demoToken = demo.json.value(QStringLiteral("token")).toString();
    QVERIFY(!m_demoToken.isEmpty());

    createSearchBook();
    // A failed check inside a helper only returns from that helper. Without this test the set-up
    // would go on to the next book after a failure.
    if (QTest::currentTestFailed()) return;
    createPlannerBook();
}

// Asks the main service to end, and kills it if it has not finished within five seconds.
void DemoServiceTest::cleanupTestCase()
{
    m_service.stop();
}

void DemoServiceTest::bannerShowsAddressAndDemoAccount()
{
    const QString banner = m_service.banner();
    // port() was itself parsed from this banner, so the line pins the wording of the message; the
    // login in initTestCase is what proves the number right.
    QVERIFY2(banner.contains(QStringLiteral("listening on 127.0.0.1:%1").arg(m_service.port())),
        qPrintable(banner));
    // The built-in demo password is printed on purpose. A configured one must stay out of the
    // banner, which demoAccountFromEnvironment checks.
    QVERIFY2(banner.contains(QStringLiteral("Демо-аккаунт: demo@tezo.local / demo12345")),
        qPrintable(banner));
    // The file lies two directories below the temporary one, main/data, so its existence also
    // shows that the service created missing parents.
    QVERIFY(QFile::exists(m_databasePath));
}

// The e-mail is matched without regard to letter case or to spaces and tabs around it. Each row
// must lead to the same account.
void DemoServiceTest::loginSucceeds_data()
{
    QTest::addColumn<QString>("email");

    QTest::newRow("as stored") << kDemoEmail;
    QTest::newRow("upper case") << QStringLiteral("DEMO@TEZO.LOCAL");
    QTest::newRow("mixed case with spaces") << QStringLiteral("  Demo@Tezo.Local \t");
}

void DemoServiceTest::loginSucceeds()
{
    QFETCH(QString, email);

    // The count is taken before the login because login() appends the new token to m_tokens. With
    // 3 tokens known, the list has 4 afterwards and mid(0, 3) compares the new one with the
    // earlier three; searching the whole list would always find it.
    const int knownTokens = m_tokens.size();
    const HttpResult result = login(email, kDemoPassword);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.contentType, kJsonContentType);
    QVERIFY2(result.isJsonObject, result.body.constData());

    const QString token = result.json.value(QStringLiteral("token")).toString();
    QVERIFY(!token.isEmpty());
    QVERIFY2(!m_tokens.mid(0, knownTokens).contains(token), "every login must issue a new token");
    // Sign-in answers carry the account under "user", the profile endpoint carries it under
    // "data"; the two envelopes must not be mixed.
    QVERIFY(!result.json.contains(QStringLiteral("data")));

    const QJsonObject user = result.json.value(QStringLiteral("user")).toObject();
    // Qt reports every JSON number as a double, so this checks that the id is a number and not a
    // string of digits.
    QVERIFY(user.value(QStringLiteral("id")).isDouble());
    QVERIFY(user.value(QStringLiteral("id")).toInteger() > 0);
    // Whatever spelling was typed, the answer shows the address in its stored lower-case form.
    QCOMPARE(user.value(QStringLiteral("email")).toString(), kDemoEmail);
    QCOMPARE(
        user.value(QStringLiteral("name")).toString(), QStringLiteral("Анна Сергеевна Петрова"));
    QCOMPARE(user.value(QStringLiteral("phone")).toString(), QStringLiteral("+7 912 345-67-89"));
    QCOMPARE(user.value(QStringLiteral("city")).toString(), QStringLiteral("Екатеринбург"));
    QCOMPARE(user.value(QStringLiteral("address")).toString(),
        QStringLiteral("ул. Малышева, 51, офис 204"));

    const HttpResult me = profile(token);
    QCOMPARE(me.status, 200);
    // Comparing whole objects means that a field added to one endpoint and not to the other breaks
    // the test, as does any differing value.
    QCOMPARE(me.json.value(QStringLiteral("data")).toObject(), user);
}

// Unlike e-mails, passwords are compared exactly: letter case and a trailing space both count.
void DemoServiceTest::loginRefusesWrongCredentials_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");

    QTest::newRow("wrong password") << kDemoEmail << QStringLiteral("demo12346");
    QTest::newRow("password case differs") << kDemoEmail << QStringLiteral("DEMO12345");
    QTest::newRow("password with trailing space") << kDemoEmail << QStringLiteral("demo12345 ");
    // An unknown account gets the same answer as a wrong password, so the reply does not reveal
    // which addresses are registered.
    QTest::newRow("unknown e-mail") << QStringLiteral("nobody@tezo.local") << kDemoPassword;
}

void DemoServiceTest::loginRefusesWrongCredentials()
{
    QFETCH(QString, email);
    QFETCH(QString, password);

    verifyError(login(email, password), 422, QStringLiteral("Неверный email или пароль"));
}

// Two refusals are told apart: a body that is not a JSON object at all, and an object in which the
// e-mail or the password is missing, of the wrong type or blank.
void DemoServiceTest::loginRejectsMalformedBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    const QString notAnObject = QStringLiteral("Некорректный запрос: ожидается JSON-объект");
    const QString fieldsMissing = QStringLiteral("Введите email и пароль");

    QTest::newRow("empty body") << QByteArray() << notAnObject;
    QTest::newRow("form encoded") << QByteArrayLiteral("email=demo%40tezo.local&password=demo12345")
                                  << notAnObject;
    // This body is valid JSON, so the row shows that parsing alone is not enough; the top level
    // has to be an object.
    QTest::newRow("json array") << QByteArrayLiteral("[\"demo@tezo.local\",\"demo12345\"]")
                                << notAnObject;
    QTest::newRow("missing password")
        << QByteArrayLiteral("{\"email\":\"demo@tezo.local\"}") << fieldsMissing;
    QTest::newRow("missing e-mail")
        << QByteArrayLiteral("{\"password\":\"demo12345\"}") << fieldsMissing;
    // A number is not converted to text. It counts as a missing field.
    QTest::newRow("e-mail not a string")
        << QByteArrayLiteral("{\"email\":42,\"password\":\"demo12345\"}") << fieldsMissing;
    // Spaces are trimmed before the check for presence, so a blank address is reported as missing
    // and not as wrong credentials.
    QTest::newRow("blank e-mail") << QByteArrayLiteral(
        "{\"email\":\"   \",\"password\":\"demo12345\"}")
                                  << fieldsMissing;
}

// Uses send() because login() can only build a well-formed object with two string fields.
void DemoServiceTest::loginRejectsMalformedBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    verifyError(send(m_service.port(), QByteArrayLiteral("POST"),
                    api(QStringLiteral("/v1/auth/login")), body),
        422, message);
}

// Each row lists the changes to an otherwise valid form. A null value means that the field is
// removed, not that null is sent; registerRefuses() applies this convention.
void DemoServiceTest::registerRefuses_data()
{
    QTest::addColumn<QJsonObject>("overrides");
    QTest::addColumn<QString>("message");

    // Sets both fields in one go, so that a row about password length cannot fail because of a
    // differing confirmation.
    const auto withPassword = [](const QString &password, const QString &confirmation) {
        return QJsonObject{{QStringLiteral("password"), password},
            {QStringLiteral("password_confirmation"), confirmation}};
    };
    const auto with = [](const char *key, const QJsonValue &value) {
        return QJsonObject{{QString::fromLatin1(key), value}};
    };

    const QString badEmail = QStringLiteral("Введите корректный email");
    QTest::newRow("e-mail without @")
        << with("email", QStringLiteral("user.example.ru")) << badEmail;
    QTest::newRow("e-mail without local part")
        << with("email", QStringLiteral("@example.ru")) << badEmail;
    QTest::newRow("e-mail without domain") << with("email", QStringLiteral("user@")) << badEmail;
    QTest::newRow("e-mail domain without dot")
        << with("email", QStringLiteral("user@localhost")) << badEmail;
    // QJsonValue() is null, so this row leaves the field out. A missing e-mail gets the same
    // message as a badly formed one.
    QTest::newRow("e-mail missing")
        << QJsonObject{{QStringLiteral("email"), QJsonValue()}} << badEmail;

    const QString shortPassword = QStringLiteral("Пароль должен содержать минимум 8 символов");
    QTest::newRow("7-character password")
        << withPassword(QStringLiteral("1234567"), QStringLiteral("1234567")) << shortPassword;
    // 7 characters but 13 bytes in UTF-8: length is counted in characters.
    QTest::newRow("7 Cyrillic characters")
        << withPassword(QStringLiteral("Пароль7"), QStringLiteral("Пароль7")) << shortPassword;

    // Both passwords are well over the minimum length, which leaves the mismatch as the only
    // reason to refuse.
    QTest::newRow("confirmation differs")
        << withPassword(QStringLiteral("Надёжный-пароль-1"), QStringLiteral("Надёжный-пароль-2"))
        << QStringLiteral("Пароли не совпадают");
    QTest::newRow("confirmation missing")
        << QJsonObject{{QStringLiteral("password_confirmation"), QJsonValue()}}
        << QStringLiteral("Пароли не совпадают");

    QTest::newRow("phone blank") << with("phone", QStringLiteral("   "))
                                 << QStringLiteral("Введите телефон");

    const QString terms = QStringLiteral("Необходимо принять пользовательское соглашение");
    QTest::newRow("terms false") << with("accepted_terms", false) << terms;
    // Consent has to be the boolean true; the string "true" is not taken for it.
    QTest::newRow("terms as string") << with("accepted_terms", QStringLiteral("true")) << terms;
    QTest::newRow("terms missing")
        << QJsonObject{{QStringLiteral("accepted_terms"), QJsonValue()}} << terms;

    // The address is brought to its stored form before the search for an existing account, so
    // another spelling of it is still taken.
    QTest::newRow("e-mail taken, other case and spaces")
        << with("email", QStringLiteral("  Demo@TEZO.local "))
        << QStringLiteral("Пользователь с таким email уже зарегистрирован");

    QTest::newRow("honeypot filled") << with("website", QStringLiteral("http://spam.example"))
                                     << QStringLiteral("Регистрация отклонена");
}

void DemoServiceTest::registerRefuses()
{
    QFETCH(QJsonObject, overrides);
    QFETCH(QString, message);

    // The counter gives every row an address of its own, so a row cannot be refused because of an
    // account that an earlier one created by mistake.
    QJsonObject form
        = registrationForm(QStringLiteral("refused-%1@example.ru").arg(++m_formCounter),
            QStringLiteral("Надёжный-пароль-1"));
    // Lays the row's changes over the valid form, for example "phone" replaced by blanks or
    // "accepted_terms" removed.
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
        if (it.value().isNull())
            form.remove(it.key());
        else
            form.insert(it.key(), it.value());
    }

    verifyError(post(api(QStringLiteral("/v1/auth/register")), form), 422, message);
    // verifyError() returns only from itself when a check fails, so the test has to stop here on
    // its own.
    if (QTest::currentTestFailed()) return;

    // Nothing was created or changed: the submitted credentials do not open
    // an account.
    const QString email = form.value(QStringLiteral("email")).toString();
    // A missing e-mail reads as an empty string and is skipped: a login without an address gets
    // the message about missing fields, not the one expected below. For the taken address, the
    // refused login shows that the demo account did not take on the submitted password.
    if (!email.trimmed().isEmpty()) {
        verifyError(login(email, form.value(QStringLiteral("password")).toString()), 422,
            QStringLiteral("Неверный email или пароль"));
    }
}

// Follows one new account from registration through profile and second login to a refused repeat.
// The e-mail and phone are sent with stray spaces so that the stored values show the clean-up.
void DemoServiceTest::registerThenProfile()
{
    const QString password = QStringLiteral("Пароль-новичка-2024");
    m_passwords << password;
    QJsonObject form = registrationForm(QStringLiteral("  Ivan.Petrov@Example.RU "), password);
    form.insert(QStringLiteral("phone"), QStringLiteral("  +7 343 000-11-22  "));

    const HttpResult registered = post(api(QStringLiteral("/v1/auth/register")), form);
    // Recorded before the first check, so the token is in the list for the storage test even if a
    // later comparison ends this one.
    rememberToken(registered);
    QCOMPARE(registered.status, 200);
    QCOMPARE(registered.contentType, kJsonContentType);
    const QString token = registered.json.value(QStringLiteral("token")).toString();
    QVERIFY(!token.isEmpty());
    const QJsonObject user = registered.json.value(QStringLiteral("user")).toObject();
    const qint64 id = user.value(QStringLiteral("id")).toInteger();
    QVERIFY(id > 0);
    QCOMPARE(
        user.value(QStringLiteral("email")).toString(), QStringLiteral("ivan.petrov@example.ru"));
    // The form has no name field, yet the answer must carry some name. Its exact text is left
    // open.
    QVERIFY(!user.value(QStringLiteral("name")).toString().isEmpty());
    // Only the outer spaces go; those inside the number stay as typed.
    QCOMPARE(user.value(QStringLiteral("phone")).toString(), QStringLiteral("+7 343 000-11-22"));
    QCOMPARE(user.value(QStringLiteral("city")).toString(), QStringLiteral("Пермь"));
    QCOMPARE(user.value(QStringLiteral("address")).toString(), QStringLiteral("ул. Ленина, 1"));

    const HttpResult demo = login(kDemoEmail, kDemoPassword);
    QCOMPARE(demo.status, 200);
    // Guards against a registration that hands back the demo account's id.
    QVERIFY(
        demo.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toInteger()
        != id);

    const HttpResult me = profile(token);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.contentType, kJsonContentType);
    const QJsonObject data = me.json.value(QStringLiteral("data")).toObject();
    QCOMPARE(
        data.value(QStringLiteral("email")).toString(), QStringLiteral("ivan.petrov@example.ru"));
    QCOMPARE(data, user);

    // The new account can log in; the fresh session is a different token
    // and both sessions stay valid.
    const HttpResult again = login(QStringLiteral("IVAN.PETROV@example.ru"), password);
    QCOMPARE(again.status, 200);
    const QString secondToken = again.json.value(QStringLiteral("token")).toString();
    QVERIFY(!secondToken.isEmpty());
    QVERIFY(secondToken != token);
    QCOMPARE(profile(secondToken).json.value(QStringLiteral("data")).toObject(), user);
    // The second login must not end the first session, so the older token is tried again after it.
    QCOMPARE(profile(token).status, 200);

    // Sends the very same form, with its spaces and capitals. The duplicate is found only if the
    // address is compared in its stored form.
    verifyError(post(api(QStringLiteral("/v1/auth/register")), form), 422,
        QStringLiteral("Пользователь с таким email уже зарегистрирован"));
}

void DemoServiceTest::profileAuthorization_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("status");

    // %TOKEN% is replaced by a token from a fresh demo login, %SHORT% by the
    // same token without its last character.
    QTest::newRow("bearer token") << QByteArrayLiteral("Bearer %TOKEN%") << 200;
    QTest::newRow("scheme in lower case") << QByteArrayLiteral("bearer %TOKEN%") << 200;
    // A null array makes send() leave the header out; the next row's empty but non-null array sets
    // it with no value. Both must give 401.
    QTest::newRow("no header") << QByteArray() << 401;
    QTest::newRow("empty header") << QByteArrayLiteral("") << 401;
    QTest::newRow("bearer without token") << QByteArrayLiteral("Bearer ") << 401;
    QTest::newRow("bogus token") << QByteArray("Bearer " + QByteArray(64, 'a')) << 401;
    QTest::newRow("token without scheme") << QByteArrayLiteral("%TOKEN%") << 401;
    QTest::newRow("basic scheme") << QByteArrayLiteral("Basic %TOKEN%") << 401;
    // The 0 is appended after the token is filled in, so "Bearer abc" becomes "Bearer abc0". With
    // the truncated row it shows that a token must match as a whole, not by its beginning.
    QTest::newRow("token with extra character") << QByteArrayLiteral("Bearer %TOKEN%0") << 401;
    QTest::newRow("truncated token") << QByteArrayLiteral("Bearer %SHORT%") << 401;
}

// Logs in anew for each row, fills the real token into the header template and sends it to the
// profile endpoint.
void DemoServiceTest::profileAuthorization()
{
    QFETCH(QByteArray, header);
    QFETCH(int, status);

    const HttpResult demo = login(kDemoEmail, kDemoPassword);
    QCOMPARE(demo.status, 200);
    const QByteArray token = demo.json.value(QStringLiteral("token")).toString().toLatin1();
    QVERIFY(!token.isEmpty());
    // A null header stands for no header at all and is handed on untouched.
    if (!header.isNull()) {
        header.replace(QByteArrayLiteral("%TOKEN%"), token);
        // chopped(1) drops the last character: "abcd" would be sent as "abc".
        header.replace(QByteArrayLiteral("%SHORT%"), token.chopped(1));
    }

    const HttpResult result = send(m_service.port(), QByteArrayLiteral("GET"),
        api(QStringLiteral("/v1/profile")), QByteArray(), header);
    if (status == 200) {
        QCOMPARE(result.status, 200);
        QCOMPARE(result.json.value(QStringLiteral("data")).toObject(),
            demo.json.value(QStringLiteral("user")).toObject());
    } else {
        // Every refused form gets the same message, whether the header is missing, malformed or
        // holds an unknown token.
        verifyError(result, status, QStringLiteral("Требуется авторизация"));
        QVERIFY(!result.json.contains(QStringLiteral("data")));
    }
}

// A path the service does not know gives 404; a known path with the wrong verb gives 405 and lists
// the accepted verbs in Allow. An empty last column means that Allow is not checked.
void DemoServiceTest::routingErrors_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("allow");

    const QString notFound = QStringLiteral("Не найдено");
    const QString wrongMethod = QStringLiteral("Метод не поддерживается");

    QTest::newRow("unknown endpoint")
        << QByteArrayLiteral("GET") << api(QStringLiteral("/v1/nothing")) << 404 << notFound
        << QByteArray();
    QTest::newRow("outside base path")
        << QByteArrayLiteral("POST") << QStringLiteral("/v1/auth/login") << 404 << notFound
        << QByteArray();
    QTest::newRow("extra path segment")
        << QByteArrayLiteral("POST") << api(QStringLiteral("/v1/auth/login/extra")) << 404
        << notFound << QByteArray();
    QTest::newRow("GET login") << QByteArrayLiteral("GET") << api(QStringLiteral("/v1/auth/login"))
                               << 405 << wrongMethod << QByteArrayLiteral("POST");
    QTest::newRow("PUT register") << QByteArrayLiteral("PUT")
                                  << api(QStringLiteral("/v1/auth/register")) << 405 << wrongMethod
                                  << QByteArrayLiteral("POST");
    QTest::newRow("POST profile") << QByteArrayLiteral("POST") << api(QStringLiteral("/v1/profile"))
                                  << 405 << wrongMethod << QByteArrayLiteral("GET");
    QTest::newRow("DELETE profile")
        << QByteArrayLiteral("DELETE") << api(QStringLiteral("/v1/profile")) << 405 << wrongMethod
        << QByteArrayLiteral("GET");
    QTest::newRow("unknown record kind")
        << QByteArrayLiteral("GET") << api(QStringLiteral("/v1/policies")) << 404 << notFound
        << QByteArray();
    QTest::newRow("path below a record")
        << QByteArrayLiteral("GET") << api(QStringLiteral("/v1/clients/1/vehicles")) << 404
        << notFound << QByteArray();
    // The Allow value is compared as text, so the order of the verbs and the comma with a space
    // between them are part of the contract.
    QTest::newRow("DELETE collection")
        << QByteArrayLiteral("DELETE") << api(QStringLiteral("/v1/contracts")) << 405 << wrongMethod
        << QByteArrayLiteral("GET, POST");
    // The record number only has to fit the shape of the path. The verb is refused whether or not
    // the demo account has such an entry.
    QTest::newRow("PUT record") << QByteArrayLiteral("PUT") << api(QStringLiteral("/v1/planner/7"))
                                << 405 << wrongMethod << QByteArrayLiteral("GET, PATCH, DELETE");
    QTest::newRow("GET hide-popup")
        << QByteArrayLiteral("GET") << api(QStringLiteral("/v1/planner/7/hide-popup")) << 405
        << wrongMethod << QByteArrayLiteral("POST");
    QTest::newRow("POST today") << QByteArrayLiteral("POST") << api(QStringLiteral("/v1/today"))
                                << 405 << wrongMethod << QByteArrayLiteral("GET");
    QTest::newRow("PUT preferences")
        << QByteArrayLiteral("PUT") << api(QStringLiteral("/v1/notification-preferences")) << 405
        << wrongMethod << QByteArrayLiteral("GET, PATCH");
}

void DemoServiceTest::routingErrors()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QByteArray, allow);

    // No token is sent, so these rows also fix the order of the checks: an unknown path or a wrong
    // verb is reported before a missing authorization.
    const HttpResult result = send(m_service.port(), verb, path, QByteArrayLiteral("{}"));
    verifyError(result, status, message);
    if (!allow.isEmpty()) QCOMPARE(result.allow, allow);
}

// Starts a second instance while the first is still running, so both have the database open at the
// same time. An account registered through one must work through the other.
void DemoServiceTest::restartKeepsAccountsAndSessions()
{
    const QString password = QStringLiteral("Пароль-до-перезапуска");
    m_passwords << password;
    const HttpResult registered = post(api(QStringLiteral("/v1/auth/register")),
        registrationForm(QStringLiteral("restart@example.ru"), password));
    rememberToken(registered);
    QCOMPARE(registered.status, 200);
    const QString token = registered.json.value(QStringLiteral("token")).toString();

    // A second instance on the same database file sees the same accounts and
    // sessions and does not seed the demo account twice.
    ServiceProcess second;
    QString failure;
    QVERIFY2(second.start(serviceEnvironment(m_databasePath),
                 m_dir.filePath(QStringLiteral("second.log")), &failure),
        qPrintable(failure));
    // Both instances are told to use port 0, which lets the system choose, so they cannot clash.
    QVERIFY(second.port() != m_service.port());

    // login() may record these tokens although another process issued them: their digests go into
    // the same database file.
    QCOMPARE(login(QStringLiteral("restart@example.ru"), password, second.port()).status, 200);
    QCOMPARE(login(kDemoEmail, kDemoPassword, second.port()).status, 200);
    // This token came from the first instance. Its acceptance here shows that sessions are kept in
    // the database and not just in the memory of one process.
    const HttpResult me = profile(token, second.port());
    QCOMPARE(me.status, 200);
    QCOMPARE(me.json.value(QStringLiteral("data")).toObject(),
        registered.json.value(QStringLiteral("user")).toObject());

    // The demo book is written once per database: the second instance finds
    // it and does not add to it.
    QVERIFY2(second.banner().contains(QStringLiteral("Демо-данные: уже в базе")),
        qPrintable(second.banner()));
    QJsonObject clients;
    fetchPage(m_demoToken, QStringLiteral("clients"),
        {{QStringLiteral("paged"), QStringLiteral("1")}}, &clients);
    // The demo account's 300 clients are counted in two ways: by the total of a paged answer, and
    // below by the length of the full list read from the second instance. Seeding twice would
    // raise both numbers.
    QCOMPARE(clients.value(QStringLiteral("total")).toInteger(), 300);
    QJsonArray secondClients;
    fetchList(m_demoToken, QStringLiteral("clients"), {}, &secondClients, second.port());
    QCOMPARE(secondClients.size(), 300);

    DatabaseReader reader(m_databasePath);
    QVERIFY(reader.db().isOpen());
    // The query is declared after the reader and so destroyed before it. Qt needs that order,
    // because a connection must have no live queries when the reader's destructor removes it.
    QSqlQuery query(reader.db());
    QVERIFY(query.prepare(QStringLiteral("SELECT COUNT(*) FROM users WHERE email = :email")));
    query.bindValue(QStringLiteral(":email"), kDemoEmail);
    QVERIFY(query.exec());
    QVERIFY(query.next());
    // Logins would still work with a duplicate row, so the row count is checked in the table
    // itself.
    QCOMPARE(query.value(0).toInt(), 1);
}

// Uses a database file of its own, because the demo account is written when a database is first
// filled and the main one already has it.
void DemoServiceTest::demoAccountFromEnvironment()
{
    const QString email = QStringLiteral("boss@example.ru");
    const QString password = QStringLiteral("Другой-пароль-9");
    QProcessEnvironment environment
        = serviceEnvironment(m_dir.filePath(QStringLiteral("custom/demo.sqlite")));
    // Given with spaces and capitals. The banner and the login below must show and accept the
    // trimmed, lower-case form.
    environment.insert(QStringLiteral("TEZO_DEMO_EMAIL"), QStringLiteral(" Boss@Example.RU "));
    environment.insert(QStringLiteral("TEZO_DEMO_PASSWORD"), password);

    ServiceProcess service;
    QString failure;
    QVERIFY2(service.start(environment, m_dir.filePath(QStringLiteral("custom.log")), &failure),
        qPrintable(failure));
    QVERIFY2(service.banner().contains(email), qPrintable(service.banner()));
    QVERIFY2(!service.banner().contains(password), "a configured password must not be printed");

    // Uses loginAt() and not login(): this token belongs to another database, and recording it
    // would make databaseHoldsNoSecrets look for its digest in the main one.
    const HttpResult result = loginAt(service.port(), email, password);
    QCOMPARE(result.status, 200);
    // The variables replace the credentials alone; the person behind the demo account stays the
    // same.
    QCOMPARE(result.json.value(QStringLiteral("user"))
                 .toObject()
                 .value(QStringLiteral("name"))
                 .toString(),
        QStringLiteral("Анна Сергеевна Петрова"));
    // The configured account takes the place of the built-in one, so the default credentials must
    // not open anything here.
    verifyError(loginAt(service.port(), kDemoEmail, kDemoPassword), 422,
        QStringLiteral("Неверный email или пароль"));
}

// Each row spoils a single variable of an otherwise working environment, so the failed start can
// be traced to it.
void DemoServiceTest::startupFailures_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");

    // An empty value stands for "the port of a socket already listening".
    QTest::newRow("port not a number") << QStringLiteral("TEZO_DEMO_PORT") << QStringLiteral("abc");
    // Ports are 16-bit numbers and end at 65535. The value must be refused, not wrapped round to
    // 4464.
    QTest::newRow("port out of range")
        << QStringLiteral("TEZO_DEMO_PORT") << QStringLiteral("70000");
    QTest::newRow("port in use") << QStringLiteral("TEZO_DEMO_PORT") << QString();
    QTest::newRow("demo password too short")
        << QStringLiteral("TEZO_DEMO_PASSWORD") << QStringLiteral("short");
    QTest::newRow("database path is a directory") << QStringLiteral("TEZO_DEMO_DB") << m_dir.path();
    QTest::newRow("unknown book size")
        << QStringLiteral("TEZO_DEMO_BOOK") << QStringLiteral("huge");
    QTest::newRow("clock not a date") << QStringLiteral("TEZO_DEMO_NOW") << QStringLiteral("вчера");
    // The text has the right shape, but February 2025 has 28 days, so checking the pattern alone
    // would let it through.
    QTest::newRow("clock on an impossible day")
        << QStringLiteral("TEZO_DEMO_NOW") << QStringLiteral("2025-02-30T10:00:00");
    // The lifetime has to be a plain number; a unit after the digits is refused rather than
    // ignored.
    QTest::newRow("token lifetime not a number")
        << QStringLiteral("TEZO_DEMO_TOKEN_TTL") << QStringLiteral("30d");
    QTest::newRow("token lifetime zero")
        << QStringLiteral("TEZO_DEMO_TOKEN_TTL") << QStringLiteral("0");
    // Sixteen characters are still too few for this token.
    QTest::newRow("control token too short")
        << QStringLiteral("TEZO_DEMO_CONTROL_TOKEN") << QStringLiteral("0123456789abcdef");
}

// Runs the binary through a plain QProcess, because ServiceProcess waits for a banner and sends
// the error output to a file, while this test needs the exit code and both streams.
void DemoServiceTest::startupFailures()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);

    // Declared outside the block below so that it goes on listening until the service has tried
    // the port and exited.
    QTcpServer occupied;
    if (value.isEmpty()) {
        QVERIFY(occupied.listen(QHostAddress(QHostAddress::LocalHost), 0));
        // Puts the port the system picked in place of the empty value, which turns the row into an
        // ordinary variable with a value.
        value = QString::number(occupied.serverPort());
    }
    QProcessEnvironment environment
        = serviceEnvironment(m_dir.filePath(QStringLiteral("failing/demo.sqlite")));
    // Has to come after serviceEnvironment(), so that the row's value overrides the working port,
    // database path or clock set there.
    environment.insert(variable, value);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TEZO_DEMO_SERVICE_BINARY), QStringList());
    QVERIFY(process.waitForStarted(10000));
    QVERIFY(process.waitForFinished(10000));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // The service has to say why it gave up, on the error stream; the wording is left open.
    QVERIFY(!process.readAllStandardError().trimmed().isEmpty());
    QVERIFY(!process.readAllStandardOutput().contains("listening on"));
}

// Looks for every recorded password and token in the main database, first cell by cell and then in
// the raw file. It covers what the tests before it have added to m_passwords and m_tokens, besides
// the account made here.
void DemoServiceTest::databaseHoldsNoSecrets()
{
    // Fresh credentials of our own, so the check does not depend on which
    // other tests ran before.
    const QString email = QStringLiteral("secret-keeper@example.ru");
    const QString password = QStringLiteral("Пароль-который-нельзя-хранить");
    m_passwords << password;
    const HttpResult registered
        = post(api(QStringLiteral("/v1/auth/register")), registrationForm(email, password));
    rememberToken(registered);
    QCOMPARE(registered.status, 200);
    QCOMPARE(login(email, password).status, 200);
    // The registration and the login above each issued a token, so fewer than two means that the
    // recording does not work and the scan would prove little.
    QVERIFY(m_tokens.size() >= 2);

    QList<QByteArray> forbidden;
    for (const QString &secret : std::as_const(m_passwords)) {
        const QByteArray utf8 = secret.toUtf8();
        // Passwords are also sought in hexadecimal and Base64, since a merely encoded password is
        // still readable: "demo" would show up as 64656d6f.
        forbidden << utf8 << utf8.toHex() << utf8.toBase64();
    }
    for (const QString &token : std::as_const(m_tokens))
        forbidden << token.toUtf8();

    QStringList tokenDigests;
    for (const QString &token : std::as_const(m_tokens)) {
        // Lower-case hexadecimal of the SHA-256 over the token's bytes, 64 characters long. It
        // must equal the stored text exactly, because whole cells are compared below.
        tokenDigests << QString::fromLatin1(
            QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    DatabaseReader reader(m_databasePath);
    QVERIFY(reader.db().isOpen());
    QStringList cells;
    // AllTables takes in system tables and views as well, so a table added later is scanned
    // without a change here.
    const QStringList tables = reader.db().tables(QSql::AllTables);
    QVERIFY(!tables.isEmpty());
    for (const QString &table : tables) {
        QSqlQuery query(reader.db());
        // A table name cannot be bound as a query parameter, so it is quoted by the driver before
        // it goes into the statement.
        const QString name = reader.db().driver()->escapeIdentifier(table, QSqlDriver::TableName);
        QVERIFY2(query.exec(QStringLiteral("SELECT * FROM ") + name), qPrintable(table));
        while (query.next()) {
            const QSqlRecord record = query.record();
            for (int column = 0; column < record.count(); ++column) {
                const QVariant value = query.value(column);
                cells << value.toString();
                // The search runs on bytes, so a secret inside a binary column or in the middle of
                // a longer text is found too.
                const QByteArray bytes = value.toByteArray();
                for (const QByteArray &secret : std::as_const(forbidden)) {
                    // The failure message names the table and column but leaves out the secret,
                    // which keeps it out of test logs.
                    QVERIFY2(!bytes.contains(secret),
                        qPrintable(QStringLiteral("secret found in %1.%2")
                                       .arg(table, record.fieldName(column))));
                }
            }
        }
    }

    // The scan did see the real rows: the account is there and every issued
    // token is kept in its hashed form.
    QVERIFY(cells.contains(email));
    // Fails if a recorded token was issued on another database or if the service deletes sessions
    // during the run, so both need care when tests are added.
    for (const QString &digest : std::as_const(tokenDigests))
        QVERIFY2(cells.contains(digest), "issued token not stored as its SHA-256");

    // Nor anywhere in the file itself (free pages included).
    QFile file(m_databasePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // The plain e-mail must be found in the file. Otherwise an empty or unreadable image would
    // pass the search below without showing anything.
    QVERIFY(raw.contains(email.toUtf8()));
    for (const QByteArray &secret : std::as_const(forbidden))
        QVERIFY(!raw.contains(secret));

    // A leaked digest is not a credential.
    for (const QString &digest : std::as_const(tokenDigests)) {
        // If the service compared the bearer value directly with the stored one, the digest itself
        // would open the account. It must be refused like any unknown token.
        verifyError(profile(digest), 401, QStringLiteral("Требуется авторизация"));
        // Stops at the first digest that is accepted, since the failed check has returned only
        // from verifyError().
        if (QTest::currentTestFailed()) return;
    }
}

// Generates a main() with a QCoreApplication, which gives the network classes their event loop and
// lets the test run without a display.
QTEST_GUILESS_MAIN(DemoServiceTest)
