/*
 * Checks sign-in and registration end to end against a fake HTTP service, first through the form
 * state alone, then through the real QML screen. A submit travels from the form to the session, on
 * through the API client to the service, and the reply comes back as a session error or a
 * signed-in state. Replies need the event loop, so the tests wait with QTRY macros before reading
 * results. The service, store, API, session and form are rebuilt before every test function and
 * every data row, so canned answers and request counts never carry over.
 */
#include "fakeservice.h"
#include "loginformstate.h"
#include "memorysecurestore.h"
#include "sessioncontroller.h"
#include "taskrunner.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <QtQml/qqmlextensionplugin.h>

// Plugins linked statically must be named in the executable, or their QML modules are not
// registered and the import in makeScreen fails.
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_LoginPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)

using namespace std::chrono_literals;

namespace {
const QString Post = QStringLiteral("POST");
const QString Login = QStringLiteral("/v1/auth/login");
const QString Register = QStringLiteral("/v1/auth/register");

// Decodes the literals as UTF-8, so table rows can hold plain strings and still compare correctly
// when they are not ASCII.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items) {
        list.append(QString::fromUtf8(item));
    }
    return list;
}
} // namespace

// Qt Test runs the private slots as tests, except the reserved names: initTestCase runs once, init
// and cleanup run around each test, and a _data slot supplies the rows for the test it is named
// after.
class TestLoginScreen : public QObject
{
    Q_OBJECT

    // The real sign-in screen on the session under test; null (with the reason logged) when it
    // cannot be made.
    std::unique_ptr<QObject> makeScreen(QQmlEngine &engine)
    {
        // Lets the engine find the modules that are compiled into the resources.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import TezoCrm.Login\nLoginScreen { width: 600; height: 900 }", QUrl());
        // The session is set during creation, before the first bindings settle, so the screen
        // never starts without one. The caller owns the result and must declare the engine first,
        // so that the engine outlives it.
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("session"), QVariant::fromValue(m_session.get())}}));
        if (!root) qWarning().noquote() << component.errorString();
        return root;
    }

private Q_SLOTS:
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded, hence once,
    // ahead of all tests.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void init()
    {
        // Built from the bottom up, because each later object takes an address or raw pointer from
        // an earlier one. By default sign-in is refused with 422 and registration succeeds with a
        // token, so a test that needs a signed-in session goes through registration.
        m_service = std::make_unique<FakeService>();
        m_service->onJson(Post, Login, 422, R"({"message":"Неверный email или пароль"})");
        m_service->onJson(Post, Register, 200, R"({"token":"t","user":{"id":3}})");
        m_store = std::make_unique<MemorySecureStore>();
        m_api = std::make_unique<TezoApi>(m_service->baseUrl(), m_store.get());
        // Far below the five seconds a QTRY macro waits by default, so an unanswered request ends
        // while the test is still watching.
        m_api->setRequestTimeout(300ms);
        m_session = std::make_unique<SessionController>(m_api.get());
        m_form = std::make_unique<LoginFormState>();
        m_form->setSession(m_session.get());
    }

    void cleanup()
    {
        // The form goes first because it was given a raw pointer to the session.
        m_form.reset();
        m_session.reset();
    }

    // Which messages a submit shows, by mode and field texts. Only a clean form sends.
    void validation_data()
    {
        // The names and types here must match the QFETCH calls in validation, and each row must
        // stream its values in this order.
        QTest::addColumn<bool>("registerMode");
        QTest::addColumn<QStringList>("fields"); // email, password, confirmation, phone
        QTest::addColumn<QStringList>("errors"); // email, password, confirmation, phone
        // An empty path means that submit must return false and send nothing.
        QTest::addColumn<QString>("sentTo");

        const QString ok;
        QTest::newRow("sign-in, seven characters are enough")
            << false << texts({"a@b.ru", "1234567", "", ""}) << QStringList{ok, ok, ok, ok}
            << Login;
        QTest::newRow("sign-in, e-mail without at sign")
            << false << texts({"ab.ru", "x", "", ""})
            << QStringList{QStringLiteral("Введите корректный email"), ok, ok, ok} << QString();
        QTest::newRow("sign-in, empty password")
            << false << texts({"a@b.ru", "", "", ""})
            << QStringList{ok, QStringLiteral("Введите пароль"), ok, ok} << QString();
        // The same seven characters pass in the first sign-in row: the minimum of eight applies
        // only to registration.
        QTest::newRow("registration, seven characters are too few")
            << true << texts({"a@b.ru", "1234567", "1234567", "+7 900"})
            << QStringList{ok, QStringLiteral("Минимум 8 символов"), ok, ok} << QString();
        QTest::newRow("registration, confirmation differs in case")
            << true << texts({"a@b.ru", "Password1", "password1", "+7 900"})
            << QStringList{ok, ok, QStringLiteral("Пароли не совпадают"), ok} << QString();
        // Three spaces count as no phone at all.
        QTest::newRow("registration, phone of spaces")
            << true << texts({"a@b.ru", "Password1", "Password1", "   "})
            << QStringList{ok, ok, ok, QStringLiteral("Введите телефон")} << QString();
        QTest::newRow("registration, city and address may be empty")
            << true << texts({"a@b.ru", "Password1", "Password1", "+7 900"})
            << QStringList{ok, ok, ok, ok} << Register;
        // The confirmation differs from the password and the phone is empty. Both would be errors
        // in registration, yet here the form is sent.
        QTest::newRow("sign-in ignores registration fields")
            << false << texts({"a@b.ru", "x", "other", ""}) << QStringList{ok, ok, ok, ok} << Login;
    }

    void validation()
    {
        QFETCH(bool, registerMode);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, errors);
        QFETCH(QString, sentTo);

        m_form->setRegisterMode(registerMode);
        // Accepted for every row, so only the field texts can stop a submit; the terms have their
        // own test below.
        m_form->setAcceptedTerms(true);
        // Writes through the property system by name, as a QML binding would. A misspelt name
        // would not stop the test here, it would just leave the real field unset.
        m_form->setProperty("email", fields[0]);
        m_form->setProperty("password", fields[1]);
        m_form->setProperty("confirmation", fields[2]);
        m_form->setProperty("phone", fields[3]);

        QCOMPARE(m_form->submit(), !sentTo.isEmpty());
        // The errors are read straight after submit, without waiting, so validation has to finish
        // inside that call.
        QCOMPARE(m_form->emailError(), errors[0]);
        QCOMPARE(m_form->passwordError(), errors[1]);
        QCOMPARE(m_form->confirmationError(), errors[2]);
        QCOMPARE(m_form->phoneError(), errors[3]);
        if (!sentTo.isEmpty()) {
            QTRY_COMPARE(m_service->requests().size(), 1);
            QCOMPARE(m_service->requests().constFirst().path, sentTo);
            // Waiting for the reply gives a wrongly repeated request time to show up in the count
            // below.
            QTRY_VERIFY(!m_session->busy());
        }
        QCOMPARE(m_service->requests().size(), sentTo.isEmpty() ? 0 : 1);
    }

    void registrationWithoutTermsSendsNothing()
    {
        m_form->setRegisterMode(true);
        m_form->setProperty("email", QStringLiteral("a@b.ru"));
        m_form->setProperty("password", QStringLiteral("Password1"));
        m_form->setProperty("confirmation", QStringLiteral("Password1"));
        m_form->setProperty("phone", QStringLiteral("+7 900"));
        QVERIFY(!m_form->submit());
        m_form->setAcceptedTerms(true);
        QVERIFY(m_form->submit());
        QTRY_VERIFY(m_session->signedIn());
        // Both submits used the same field texts, so a single request in total shows that the
        // first one, without the terms, never left the form.
        QCOMPARE(m_service->requests().size(), 1);
    }

    void modeSwitchClearsError()
    {
        m_form->setProperty("email", QStringLiteral("a@b.ru"));
        m_form->setProperty("password", QStringLiteral("wrong"));
        QVERIFY(m_form->submit());
        // The text is the message from the 422 body set in init, passed on unchanged.
        QTRY_COMPARE(m_session->error(), QStringLiteral("Неверный email или пароль"));
        m_form->setRegisterMode(true);
        QVERIFY(m_session->error().isEmpty());
    }

    // The real view: which fields each mode shows, texts that survive a mode switch, the
    // terms line from the start, passwords hidden from accessibility, busy state.
    void viewFollowsState()
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> root = makeScreen(engine);
        QVERIFY(root);
        // The screen's own form, not m_form: makeScreen passes in only the session, which both
        // forms then share.
        auto *form = root->property("form").value<LoginFormState *>();
        QVERIFY(form);

        // Searches the whole object tree by objectName, so these strings must match the names
        // given in the QML.
        auto item = [&](const char *name) {
            return root->findChild<QQuickItem *>(QString::fromLatin1(name));
        };
        // isVisible also takes the parents into account, so a field inside a hidden group counts
        // as hidden.
        QVERIFY(item("emailField")->isVisible());
        QVERIFY(item("passwordField")->isVisible());
        QVERIFY(!item("confirmationField")->isVisible());
        QVERIFY(!item("termsBox")->isVisible());
        QCOMPARE(item("submitButton")->property("text").toString(), QStringLiteral("Войти"));

        // Typing is imitated on the inner input, and the next line checks that the text reaches
        // the form state.
        item("emailFieldInput")->setProperty("text", QStringLiteral("agent@mail.ru"));
        QCOMPARE(form->property("email").toString(), QStringLiteral("agent@mail.ru"));
        auto *password = item("passwordFieldInput");
        QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password

        form->setRegisterMode(true);
        for (const char *name : {"confirmationField", "phoneField", "cityField", "addressField",
                 "termsBox", "termsRequired", "agreementLink", "policyLink"}) {
            QVERIFY2(item(name)->isVisible(), name);
        }
        QCOMPARE(
            item("submitButton")->property("text").toString(), QStringLiteral("Создать аккаунт"));
        form->setAcceptedTerms(true);
        QVERIFY(!item("termsRequired")->isVisible());

        form->setRegisterMode(false);
        QCOMPARE(
            item("emailFieldInput")->property("text").toString(), QStringLiteral("agent@mail.ru"));

        form->setObscurePassword(false);
        // 0 is TextInput.Normal. The pointer taken earlier is still used, so the same input must
        // change its mode rather than be replaced.
        QCOMPARE(password->property("echoMode").toInt(), 0);

        // Only the password is set here; the e-mail is the one entered in the view before the two
        // mode switches.
        form->setProperty("password", QStringLiteral("wrong"));
        QVERIFY(form->submit());
        QTRY_VERIFY(item("sessionError")->isVisible());
        QCOMPARE(item("sessionError")->property("text").toString(),
            QStringLiteral("Неверный email или пароль"));
        QVERIFY(item("submitButton")->isEnabled());
    }

    // After too many failed sign-ins the service answers 429 with its own words on when to try
    // again; the screen shows them as they are, and the button stays ready for that try.
    void throttledSignInShowsServiceMessage()
    {
        const QString message
            = QStringLiteral("Слишком много неудачных попыток входа. Повторите через 42 с.");
        // The message goes into the JSON unescaped, so it must contain no quotes or backslashes.
        const QByteArray body = "{\"message\":\"" + message.toUtf8() + "\"}";
        // Content-Length counts bytes, which is why the size is taken from the UTF-8 body. A
        // Cyrillic letter takes two bytes, so the nine letters of "Повторите" count as 18, and the
        // length of the QString would cut the body short.
        m_service->rawAnswer(Post, Login,
            "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json; charset=utf-8\r\n"
            "Retry-After: 42\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);

        QQmlEngine engine;
        std::unique_ptr<QObject> root = makeScreen(engine);
        QVERIFY(root);
        auto *form = root->property("form").value<LoginFormState *>();
        QVERIFY(form);
        auto *error = root->findChild<QQuickItem *>(QStringLiteral("sessionError"));
        QVERIFY(error);

        form->setProperty("email", QStringLiteral("agent@mail.ru"));
        form->setProperty("password", QStringLiteral("secret-123"));
        QVERIFY(form->submit());
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), message);
        QVERIFY(root->findChild<QQuickItem *>(QStringLiteral("submitButton"))->isEnabled());
        QVERIFY(!m_session->signedIn());
    }

    // Assistive technology finds the password fields by their names, and reads the password
    // nowhere in the tree it walks, whether the field shows it or not.
    void passwordNeverReachesAccessibility()
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> root = makeScreen(engine);
        QVERIFY(root);
        auto *form = root->property("form").value<LoginFormState *>();
        form->setRegisterMode(true);
        const QString secret = QStringLiteral("Секрет-42x");
        root->findChild<QQuickItem *>(QStringLiteral("passwordFieldInput"))
            ->setProperty("text", secret);
        root->findChild<QQuickItem *>(QStringLiteral("confirmationFieldInput"))
            ->setProperty("text", secret);
        // Showing the password is the harder case, since the input then holds readable text on
        // screen.
        form->setObscurePassword(false);

        QQuickWindow window;
        // This sets only the visual parent. Ownership stays with root, so the window does not
        // delete the screen.
        qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
        window.resize(600, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Switched on by hand, so the result does not depend on assistive software running on the
        // machine.
        QAccessible::setActive(true);
        QHash<QString, QString> editableValues; // by accessible name
        // A std::function, because the lambda has to call itself. A failed QVERIFY2 returns only
        // from the current call: that node's children are skipped, the test is marked as failed,
        // and the walk goes on with its siblings.
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
            for (const auto kind :
                {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
                QVERIFY2(
                    !node->text(kind).contains(secret), qPrintable(node->text(QAccessible::Name)));
            }
            if (node->role() == QAccessible::EditableText) {
                editableValues.insert(
                    node->text(QAccessible::Name), node->text(QAccessible::Value));
            }
            for (int i = 0; i < node->childCount(); ++i) {
                walk(node->child(i));
            }
        };
        QAccessibleInterface *top = QAccessible::queryAccessibleInterface(&window);
        QVERIFY(top);
        walk(top);
        QAccessible::setActive(false);
        for (const QString &name : {QStringLiteral("Пароль"), QStringLiteral("Повторите пароль")}) {
            // Checked first because value() also returns an empty string for a missing name, so a
            // field that was never found would pass the next line.
            QVERIFY2(editableValues.contains(name), qPrintable(name));
            // Stricter than the search for the secret: even masking characters in the value would
            // fail.
            QCOMPARE(editableValues.value(name), QString());
        }
        root.reset(); // the view goes before its window
    }

private:
    // Declared in order of dependency. Members are destroyed in reverse, so whatever is still
    // alive at the end goes before the objects it points to.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<TezoApi> m_api;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<LoginFormState> m_form;
};

// The moc output is included below because the Q_OBJECT class is defined in this source file
// rather than in a header.
QTEST_MAIN(TestLoginScreen)
#include "tst_loginscreen.moc"
