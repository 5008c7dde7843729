#include "fakedeviceauth.h"
#include "fakeservice.h"
#include "memorysecurestore.h"
#include "notificationservice.h"
#include "recordingnotifier.h"
#include "tezocrmapp.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TezoCrm_AppPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_LoginPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_HomePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SecurityPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_RecordsPlugin)

// The real window: which page each state of the root shows.
class TestMainView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void lockedUserSeesTheLockScreenThenHome()
    {
        NotificationService notifications(std::make_unique<RecordingNotifier>(),
            std::make_unique<MemorySecureStore>(), systemClock(), QByteArray("Asia/Yekaterinburg"));
        FakeService service;
        service.onJson(QStringLiteral("GET"), QStringLiteral("/v1/profile"), 200,
            R"({"data":{"id":5,"name":"Анна Петрова"}})");
        auto store = std::make_unique<MemorySecureStore>();
        store->values().insert(QStringLiteral("tezo_api_token"), QStringLiteral("tok"));
        store->values().insert(QStringLiteral("tezo_api_user_id"), QStringLiteral("5"));
        store->values().insert(QStringLiteral("app_lock_enabled"), QStringLiteral("1"));
        auto auth = std::make_unique<FakeDeviceAuth>();
        auth->setResult(true);
        TezoCrmApp root(std::move(store), service.baseUrl(), &notifications, std::move(auth));
        root.start();

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&root)}});
        engine.load(QUrl(QStringLiteral("qrc:/TezoCrm/App/Main.qml")));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        QVERIFY(window);

        auto *lock = window->findChild<QQuickItem *>(QStringLiteral("lockLoader"));
        QVERIFY(lock);
        QTRY_COMPARE(root.content(), TezoCrmApp::Content::Lock);
        QTRY_VERIFY(lock->property("item").value<QQuickItem *>());
        auto *unlock = window->findChild<QQuickItem *>(QStringLiteral("unlockButton"));
        QVERIFY(unlock);
        QVERIFY(unlock->isVisible());
        QCOMPARE(window->title(), QStringLiteral("TEZO CRM — Анна Петрова"));

        QMetaObject::invokeMethod(unlock, "clicked");
        QTRY_COMPARE(root.content(), TezoCrmApp::Content::Home);
        QTRY_VERIFY(window->findChild<QQuickItem *>(QStringLiteral("homeScreen")));
        QVERIFY(!lock->property("item").value<QQuickItem *>());
    }
};

QTEST_MAIN(TestMainView)
#include "tst_mainview.moc"
