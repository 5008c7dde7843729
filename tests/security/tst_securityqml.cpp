/*
 * Loads the lock screen and the password dialog from their QML modules and checks how they follow
 * the C++ objects behind them. Before a test, init() builds an engine, an in-memory store, a fake
 * device verification and a controller that is already locked. The test then calls create() to
 * instantiate inline QML with the controller or a prompt as an initial property, finds items by
 * object name, and drives them with clicks or key events. What the view shows is compared with
 * what the controller, the prompt or the fake reports. Views hold pointers to these objects, so
 * cleanup() destroys the view first.
 */
#include "applockcontroller.h"
#include "fakedeviceauth.h"
#include "memorysecurestore.h"
#include "passworddialogprompt.h"
#include "taskrunner.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML modules have to be named like this, or the linker may drop their plugins
// and the imports in the inline QML would fail to resolve.
Q_IMPORT_QML_PLUGIN(TezoCrm_SecurityPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)

namespace {

const QString Reason = QStringLiteral("Подтвердите включение защиты TEZO CRM");

// Holds what a prompt answered, so a test can look at it after driving the dialog.
struct Answer {
    // Tells "cancelled" from "not answered yet": in both cases password is empty, but after a
    // cancel done is true.
    bool done = false;
    std::optional<QString> password;
};

// The tests drop the task this returns, and the coroutine runs on until the prompt answers. It
// holds its own share of the Answer, so a late reply still has somewhere to go when a failed check
// has already left the test function.
QCoro::Task<> collect(QCoro::Task<std::optional<QString>> asking, std::shared_ptr<Answer> into)
{
    // Stored before done is set, so a test that waits for done can read the password straight
    // away.
    into->password = co_await asking;
    into->done = true;
}

// Emits the button's clicked signal directly instead of sending a mouse event, so it needs no
// position or active window and also gets through to a disabled button.
void click(QObject *button)
{
    // A failed check here returns from click() alone; the calling test runs on with the failure
    // recorded.
    QVERIFY(button);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

} // namespace

Q_DECLARE_METATYPE(DeviceAuthError::Kind)

// The lock screen and the password dialog, loaded offscreen and found by object name.
class TestSecurityQml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The style must be chosen before the first QML that imports Qt Quick Controls is loaded,
    // hence once, ahead of every test.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // Gives each test, and each data row, a fresh set of objects, so a failure or result set on a
    // fake does not leak into the next one.
    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_store = std::make_unique<MemorySecureStore>();
        // The switch has to be in the store before load() reads it; with "1" there the controller
        // comes up locked, which is where the lock screen tests start.
        m_store->values().insert(AppLockController::EnabledKey, QStringLiteral("1"));
        m_auth = std::make_unique<FakeDeviceAuth>();
        // The controller gets plain pointers, so the store and the fake must outlive it.
        m_lock = std::make_unique<AppLockController>(m_store.get(), m_auth.get());
        QVERIFY(runTask(m_lock->load()).finished);
        QVERIFY(m_lock->locked());
    }

    void cleanup()
    {
        // The order matters: bindings in the view refer to the prompt and the controller, the
        // controller refers to the fake, and objects made by the engine must go before the engine.
        // The store stays until the next init() replaces it, when no controller points at it.
        m_root.reset();
        m_prompt.reset();
        m_lock.reset();
        m_auth.reset();
        m_engine.reset();
    }

    // The lock screen while a verification runs and after it ends: the button's text and
    // state, and the error line only when there is an error.
    void lockScreenFollowsTheController_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("error"); // empty: no error line

        // A verification that ends with false and no exception counts as cancelled: the screen
        // stays locked without an error line.
        QTest::newRow("cancelled") << false << false << QString();
        QTest::newRow("nothing set up")
            << false << true << QStringLiteral("Сначала настройте биометрию или код устройства");
        QTest::newRow("verified") << true << false << QString();
    }

    void lockScreenFollowsTheController()
    {
        QFETCH(bool, verified);
        QFETCH(bool, failed);
        QFETCH(QString, error);

        // The controller is passed as an initial property so that it is in place when the bindings
        // are first evaluated.
        create("import TezoCrm.Security\nLockScreen { width: 1000; height: 800 }",
            {{QStringLiteral("controller"), QVariant::fromValue(m_lock.get())}});
        QVERIFY(m_root);
        // At 1000 wide the card has its full width of 420; lockCardNarrowsWithTheWindow() covers a
        // window narrower than that.
        QCOMPARE(item("lockCard")->width(), 420.0);
        QCOMPARE(item("lockMark")->width(), 84.0);
        QCOMPARE(item("lockMark")->height(), 84.0);
        // The size says nothing about whether the picture was loaded. A missing file gives
        // Image.Error, which is 3, and this wait would then time out.
        QTRY_COMPARE(item("lockMark")->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(text("lockTitle"), QStringLiteral("TEZO CRM заблокирована"));
        QCOMPARE(text("lockText"),
            QStringLiteral("Используйте биометрию или код устройства для продолжения."));
        QVERIFY(!item("lockError")->isVisible());
        QQuickItem *button = item("unlockButton");
        QCOMPARE(text("unlockButton"), QStringLiteral("Разблокировать"));
        QVERIFY(button->isEnabled());
        QCOMPARE(accessibleName(button), QStringLiteral("Разблокировать"));

        // Holding keeps the verification pending until release(), which makes the state in between
        // observable.
        m_auth->setHolding(true);
        m_auth->setResult(verified);
        if (failed) {
            // The failure is an exception the fake throws in place of a result; the view has to
            // turn its kind into the expected sentence, since the text "none" is not what is
            // shown.
            m_auth->setFailure(std::make_exception_ptr(
                DeviceAuthError(DeviceAuthError::Kind::NotEnrolled, QStringLiteral("none"))));
        }
        click(button);
        // Compared without waiting: the click reaches the fake before the event loop runs again.
        QCOMPARE(m_auth->pending(), 1);
        QCOMPARE(text("unlockButton"), QStringLiteral("Проверка…"));
        QCOMPARE(accessibleName(button), QStringLiteral("Проверка…"));
        QVERIFY(!button->isEnabled());
        // The signal is emitted although the button is disabled, so the count of 1 shows that a
        // second request is refused by more than the button's look.
        click(button);
        QCOMPARE(m_auth->authenticateCalls(), 1);

        m_auth->release();
        // The button becoming enabled marks the end of the verification; the comparisons below do
        // not wait and depend on this.
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(text("unlockButton"), QStringLiteral("Разблокировать"));
        QCOMPARE(item("lockError")->isVisible(), !error.isEmpty());
        QCOMPARE(text("lockError"), error);
        QCOMPARE(m_lock->locked(), !verified);
    }

    // When the switch could not be read the card says why and offers to read it again.
    void lockScreenAfterAStoreFailure()
    {
        // init() has already loaded once with success, so the failure is set now and load() is run
        // again to bring the controller into the failed state.
        m_store->setFailure(QStringLiteral("служба ключей не отвечает"));
        QVERIFY(runTask(m_lock->load()).finished);
        create("import TezoCrm.Security\nLockScreen { width: 1000; height: 800 }",
            {{QStringLiteral("controller"), QVariant::fromValue(m_lock.get())}});
        QVERIFY(m_root);
        QCOMPARE(text("lockText"),
            QStringLiteral("Не удалось проверить, включена ли защита: служба ключей не отвечает"));
        QQuickItem *button = item("unlockButton");
        QCOMPARE(text("unlockButton"), QStringLiteral("Повторить"));
        QVERIFY(button->isEnabled());

        // Lifted before the click, because the click itself starts the new read.
        m_store->setFailure(QString());
        click(button);
        QTRY_COMPARE(text("unlockButton"), QStringLiteral("Разблокировать"));
        QCOMPARE(text("lockText"),
            QStringLiteral("Используйте биометрию или код устройства для продолжения."));
        QVERIFY(m_lock->locked()); // the switch is on: still locked, now for the verification
        // Repeating the read does not start a verification by itself; that takes another click on
        // the button, which now offers to unlock.
        QCOMPARE(m_auth->authenticateCalls(), 0);
    }

    void lockCardNarrowsWithTheWindow()
    {
        create("import TezoCrm.Security\nLockScreen { width: 300; height: 600 }",
            {{QStringLiteral("controller"), QVariant::fromValue(m_lock.get())}});
        QVERIFY(m_root);
        // The card leaves 32 of the window's width free: 300 - 32 = 268, below its full 420.
        QCOMPARE(item("lockCard")->width(), 268.0);
    }

    // The password dialog as the prompt's view, driven by keys: what it answers, that the
    // password is nowhere in the view or its accessibility, the check's texts shown as plain
    // text until closed, and Escape cancelling.
    void passwordDialog_data()
    {
        QTest::addColumn<QString>("typed"); // a trailing '\b' is a Backspace
        QTest::addColumn<QString>("clipboard"); // null: nothing pasted
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("answer"); // null: cancelled
        QTest::addColumn<QStringList>("messages");

        // The "x" is typed and then removed by the Backspace, so the answer is "секрет 42", 9
        // characters.
        QTest::newRow("typed, nothing said") << QStringLiteral("секрет 42x\b") << QString() << false
                                             << QStringLiteral("секрет 42") << QStringList();
        // Pasting stops at the line break: the first line becomes the password and the second is
        // dropped. The message carries markup to show that it is not interpreted.
        QTest::newRow("pasted, the system spoke")
            << QString() << QStringLiteral("секрет из буфера\nвторая строка") << false
            << QStringLiteral("секрет из буфера")
            << QStringList{QStringLiteral("<b>Учётная запись</b> заблокирована")};
        // Something is typed first, so the test also shows that a cancel discards the input.
        QTest::newRow("cancelled with Escape")
            << QStringLiteral("секрет") << QString() << true << QString() << QStringList();
    }

    void passwordDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, clipboard);
        QFETCH(bool, escape);
        QFETCH(QString, answer);
        QFETCH(QStringList, messages);

        m_prompt = std::make_unique<PasswordDialogPrompt>();
        PasswordDialogPrompt &prompt = *m_prompt;
        // The root is a window because the dialog needs one to open in and the key events are sent
        // to it. The prompt is a required property, so creation fails unless it is passed in.
        create("import QtQuick\nimport QtQuick.Controls\nimport TezoCrm.Security\n"
               "ApplicationWindow {\n"
               "    id: window\n"
               "    required property PasswordDialogPrompt prompt\n"
               "    width: 800; height: 600; visible: true\n"
               "    PasswordDialog { prompt: window.prompt }\n"
               "}",
            {{QStringLiteral("prompt"), QVariant::fromValue(m_prompt.get())}});
        QVERIFY(m_root);
        auto *window = qobject_cast<QQuickWindow *>(m_root.get());
        QVERIFY(window);
        // An item gets active focus only in an active window, so without this wait the focus check
        // below could fail.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QQuickItem *field = item("passwordField");
        QObject *dialog = m_root->findChild<QObject *>(QStringLiteral("passwordDialog"));
        QVERIFY(field && dialog);
        QVERIFY(!dialog->property("visible").toBool());

        auto result = std::make_shared<Answer>();
        // The request runs at once up to the point where it waits for the user, then control comes
        // back here to play that user.
        collect(prompt.askPassword(Reason), result);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(text("passwordReason"), Reason);
        // Keys sent before the field has focus would not reach it.
        QTRY_VERIFY(field->hasActiveFocus());

        for (const QChar unit : typed) {
            if (unit == QLatin1Char('\b')) {
                QTest::keyClick(window, Qt::Key_Backspace);
            } else {
                // The char overloads of QTest cannot carry Cyrillic, so the key code and the text
                // are given separately. For "x" the code is that of "X", 0x58, which equals
                // Qt::Key_X, while the text stays lower case.
                QTest::sendKeyEvent(QTest::Click, window, Qt::Key(unit.toUpper().unicode()),
                    QString(unit), Qt::NoModifier);
            }
        }
        if (!clipboard.isNull()) {
            // The clipboard is filled right before the paste and emptied right after it; the key
            // click is handled synchronously, so the text has been taken by then.
            QGuiApplication::clipboard()->setText(clipboard);
            QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
            QGuiApplication::clipboard()->clear();
        }
        // For the Escape row answer is null, so what was typed is the expected input; the other
        // rows expect the edited or shortened text.
        const QString secret = escape ? typed : answer;
        QCOMPARE(prompt.inputLength(), int(secret.size()));
        // The field itself holds bullets, one per character: 9 for the typed row and 16 for the
        // pasted one. The characters are kept in the prompt.
        QCOMPARE(field->property("text").toString(), QString(secret.size(), QChar(0x2022)));

        // The password is in no text of the view, nor in anything accessibility reads.
        const QString piece = secret.left(6);
        const QList<QObject *> objects = m_root->findChildren<QObject *>();
        for (QObject *object : objects) {
            QVERIFY2(!object->property("text").toString().contains(piece),
                qPrintable(object->objectName()));
        }
        QAccessible::setActive(true);
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(field);
        QVERIFY(access);
        QCOMPARE(access->role(), QAccessible::EditableText);
        QVERIFY(access->state().passwordEdit);
        QCOMPARE(access->text(QAccessible::Description), QStringLiteral("Пароль учётной записи"));
        for (const auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
            QVERIFY(!access->text(kind).contains(piece));
        }
        // Switched on just for these queries, so the rest of the test runs without it.
        QAccessible::setActive(false);

        if (escape) {
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(result->done);
            // done together with an empty optional is what a cancel looks like to the caller, as
            // opposed to an empty password.
            QVERIFY(!result->password);
            QCOMPARE(prompt.inputLength(), 0);
            QTRY_VERIFY(!dialog->property("visible").toBool());
            return;
        }
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(result->done);
        QCOMPARE(result->password, std::optional(answer));
        QCOMPARE(prompt.inputLength(), 0);
        // Answering does not end the prompt. It stays in the checking state, with the dialog open
        // and its input and buttons out of reach, until finish() reports the outcome.
        QVERIFY(prompt.checking());
        QVERIFY(item("passwordChecking")->isVisible());
        QVERIFY(!field->isEnabled());
        QVERIFY(!item("passwordCancel")->isVisible());
        QVERIFY(!item("passwordOk")->isEnabled());

        // Without messages finish() closes the dialog by itself; with messages the dialog stays
        // until the user closes it.
        prompt.finish(messages);
        if (messages.isEmpty()) {
            QTRY_VERIFY(!dialog->property("visible").toBool());
            return;
        }
        QVERIFY(dialog->property("visible").toBool());
        QVERIFY(!field->isVisible());
        QQuickItem *message = item("passwordMessage");
        QVERIFY(message);
        QCOMPARE(message->property("text").toString(), messages.constFirst());
        // The text property would be the same with markup rendered, so the format needs its own
        // check; as plain text the "<b>" is shown literally.
        QCOMPARE(message->property("textFormat").toInt(), 0); // Text.PlainText
        QCOMPARE(text("passwordCancel"), QStringLiteral("Закрыть"));
        click(item("passwordCancel"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(!prompt.active());
    }

    // The buttons do what the keys do.
    void passwordDialogButtons()
    {
        m_prompt = std::make_unique<PasswordDialogPrompt>();
        create("import QtQuick\nimport QtQuick.Controls\nimport TezoCrm.Security\n"
               "ApplicationWindow {\n"
               "    id: window\n"
               "    required property PasswordDialogPrompt prompt\n"
               "    width: 800; height: 600; visible: true\n"
               "    PasswordDialog { prompt: window.prompt }\n"
               "}",
            {{QStringLiteral("prompt"), QVariant::fromValue(m_prompt.get())}});
        QVERIFY(m_root);

        QObject *dialog = m_root->findChild<QObject *>(QStringLiteral("passwordDialog"));
        QVERIFY(dialog);
        auto cancelled = std::make_shared<Answer>();
        collect(m_prompt->askPassword(Reason), cancelled);
        QTRY_VERIFY(dialog->property("visible").toBool());
        // Goes to the prompt directly, bypassing the field, so this test needs neither focus nor
        // an active window.
        m_prompt->typeText(QStringLiteral("abc"));
        click(item("passwordCancel"));
        QTRY_VERIFY(cancelled->done);
        QVERIFY(!cancelled->password);
        QCOMPARE(m_prompt->inputLength(), 0);

        // The dialog must be gone before the next request, or the wait for it to appear would be
        // met by the old showing.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        auto confirmed = std::make_shared<Answer>();
        collect(m_prompt->askPassword(Reason), confirmed);
        QTRY_VERIFY(dialog->property("visible").toBool());
        // Control characters are left out and the rest is kept: five characters go in and "abc"
        // comes out. A paste, in contrast, ends at the line break.
        m_prompt->typeText(QStringLiteral("a\tb\nc"));
        click(item("passwordOk"));
        QTRY_VERIFY(confirmed->done);
        QCOMPARE(confirmed->password, std::optional(QStringLiteral("abc")));
    }

private:
    // Builds m_root from inline QML and owns it from then on; the component may go once the object
    // exists. A failed check leaves only this function, so callers verify m_root before they look
    // for items in it.
    void create(const char *source, const QVariantMap &properties)
    {
        QQmlComponent component(m_engine.get());
        component.setData(source, QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_root.reset(component.createWithInitialProperties(properties));
        QVERIFY2(m_root, qPrintable(component.errorString()));
    }

    // Found through the object tree or, for items made by a Repeater, the item tree.
    QQuickItem *item(const char *name) const
    {
        const QString objectName = QString::fromLatin1(name);
        auto *found = m_root->findChild<QQuickItem *>(objectName);
        if (!found) {
            auto *window = qobject_cast<QQuickWindow *>(m_root.get());
            // A window is not an item, so the search starts from its content item; a root that is
            // an item is searched from itself.
            found
                = inItems(window ? window->contentItem() : qobject_cast<QQuickItem *>(m_root.get()),
                    objectName);
        }
        if (!found) {
            // Most callers use the result without a check, so the name is printed before a null
            // pointer brings the test down.
            qWarning("No item named %s", name);
        }
        return found;
    }

    // Depth first, with the starting item included. A null start gives null, which covers a root
    // that is neither a window nor an item.
    static QQuickItem *inItems(QQuickItem *from, const QString &name)
    {
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        const QList<QQuickItem *> children = from->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = inItems(child, name)) return found;
        }
        return nullptr;
    }

    // A missing item yields a marker that matches no expected text, so the comparison fails
    // readably.
    QString text(const char *name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }

    static QString accessibleName(QQuickItem *item)
    {
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(item);
        return access ? access->text(QAccessible::Name) : QString();
    }

    // Members are destroyed in reverse order, so this order keeps the rule of cleanup() for the
    // last set as well: view, prompt, controller, fakes, engine.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<FakeDeviceAuth> m_auth;
    std::unique_ptr<AppLockController> m_lock;
    std::unique_ptr<PasswordDialogPrompt> m_prompt;
    std::unique_ptr<QObject> m_root;
};

// Windows, key events and the clipboard need a GUI application object, which this main function
// creates.
QTEST_MAIN(TestSecurityQml)
#include "tst_securityqml.moc"
