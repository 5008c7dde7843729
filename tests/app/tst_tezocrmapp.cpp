#include "fakeservice.h"
#include "memorysecurestore.h"
#include "sessioncontroller.h"
#include "taskrunner.h"
#include "tezocrmapp.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Content = TezoCrmApp::Content;

class TestTezoCrmApp : public QObject
{
    Q_OBJECT

    // The root with a store the test can still reach.
    std::unique_ptr<TezoCrmApp> makeRoot(MemorySecureStore **store)
    {
        auto owned = std::make_unique<MemorySecureStore>();
        *store = owned.get();
        return std::make_unique<TezoCrmApp>(std::move(owned), m_service->baseUrl());
    }

private Q_SLOTS:
    void init() { m_service = std::make_unique<FakeService>(); }

    void firstShowsProgressThenLogin()
    {
        MemorySecureStore *store = nullptr;
        auto root = makeRoot(&store);
        QCOMPARE(root->content(), Content::Progress);
        std::ignore = root->session(); // creates the controller; restore starts at once
        QTRY_COMPARE(root->content(), Content::Login);
        QVERIFY(m_service->requests().isEmpty());
    }

    void storedSessionGoesStraightHome()
    {
        MemorySecureStore *store = nullptr;
        auto root = makeRoot(&store);
        store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        store->values().insert(TezoApi::UserIdKey, QStringLiteral("5"));
        m_service->onJson(
            QStringLiteral("GET"), QStringLiteral("/v1/profile"), 200, R"({"data":{"id":5}})");

        QList<Content> seen;
        connect(
            root.get(), &TezoCrmApp::contentChanged, this, [&] { seen.append(root->content()); });
        std::ignore = root->session();
        QTRY_COMPARE(root->content(), Content::Home);
        QVERIFY(!seen.contains(Content::Login)); // never the sign-in screen on the way

        root->session()->signOut();
        QTRY_COMPARE(root->content(), Content::Login);
    }

    void unavailableStoreIsShownAndRetried()
    {
        MemorySecureStore *store = nullptr;
        auto root = makeRoot(&store);
        store->setFailure(QStringLiteral("The name org.freedesktop.secrets was not provided"));
        std::ignore = root->session();
        QTRY_COMPARE(root->content(), Content::StorageUnavailable);
        QVERIFY(root->storageError().contains(QStringLiteral("org.freedesktop.secrets")));

        store->setFailure(QString());
        root->retry();
        QTRY_COMPARE(root->content(), Content::Login);
        QVERIFY(root->storageError().isEmpty());
        QVERIFY(store->values().isEmpty()); // nothing was written on the way
    }

private:
    std::unique_ptr<FakeService> m_service;
};

QTEST_GUILESS_MAIN(TestTezoCrmApp)
#include "tst_tezocrmapp.moc"
