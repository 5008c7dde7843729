#include "keychainsecurestore.h"
#include "memorysecurestore.h"
#include "taskrunner.h"

#include <QTest>
#include <QUuid>

class TestKeychainSecureStore : public QObject
{
    Q_OBJECT

private:
    // A service name of its own per run, so runs never see each other's entries.
    KeychainSecureStore m_store{QStringLiteral("TEZO CRM test ") + QUuid::createUuid().toString()};

    std::optional<QString> read(const QString &key)
    {
        auto outcome = runTask(m_store.read(key), 20000);
        if (!outcome.finished || outcome.error) {
            QTest::qFail("read did not succeed", __FILE__, __LINE__);
            return std::nullopt;
        }
        return *outcome.value;
    }

    bool succeeds(QCoro::Task<> task)
    {
        const auto outcome = runTask(std::move(task), 20000);
        return outcome.finished && !outcome.error;
    }

private Q_SLOTS:
    void roundTripsLargeValue()
    {
        // 200 KB of mixed text, Cyrillic included, the size of a full offline list.
        QString value;
        while (value.size() < 200 * 1024) {
            value += QStringLiteral("{\"id\":%1,\"name\":\"Клиент №%1\"},").arg(value.size());
        }
        QVERIFY(succeeds(m_store.write(QStringLiteral("offline_cache_1_clients"), value)));
        QCOMPARE(read(QStringLiteral("offline_cache_1_clients")), std::optional<QString>(value));
    }

    void missingKeyReadsAsNothing()
    {
        QCOMPARE(read(QStringLiteral("never_written")), std::nullopt);
        // Removing what is not there is not a failure either.
        QVERIFY(succeeds(m_store.remove(QStringLiteral("never_written"))));
    }

    void overwriteAndRemove()
    {
        const QString key = QStringLiteral("tezo_api_token");
        QVERIFY(succeeds(m_store.write(key, QStringLiteral("first"))));
        QVERIFY(succeeds(m_store.write(key, QStringLiteral("second"))));
        QCOMPARE(read(key), std::optional<QString>(QStringLiteral("second")));
        QVERIFY(succeeds(m_store.remove(key)));
        QCOMPARE(read(key), std::nullopt);
    }

    // Operations started together end in the order they were started: the last write wins and
    // a read started after it sees it, though each runs on the store's own thread.
    void startedTogetherRunInOrder()
    {
        const QString key = QStringLiteral("tezo_api_token");
        QCoro::Task<> first = m_store.write(key, QStringLiteral("first"));
        QCoro::Task<> second = m_store.write(key, QStringLiteral("second"));
        QCoro::Task<std::optional<QString>> readBack = m_store.read(key);
        QCoro::Task<> removal = m_store.remove(key);
        QCoro::Task<std::optional<QString>> readGone = m_store.read(key);
        QVERIFY(succeeds(std::move(first)));
        QVERIFY(succeeds(std::move(second)));
        const auto seen = runTask(std::move(readBack), 20000);
        QVERIFY(seen.finished && !seen.error);
        QCOMPARE(*seen.value, std::optional<QString>(QStringLiteral("second")));
        QVERIFY(succeeds(std::move(removal)));
        const auto gone = runTask(std::move(readGone), 20000);
        QVERIFY(gone.finished && !gone.error);
        QCOMPARE(*gone.value, std::nullopt);
    }

    void failsWithoutSecretService()
    {
        const auto readOutcome = runTask(m_store.read(QStringLiteral("tezo_api_token")), 30000);
        QVERIFY(readOutcome.finished);
        const auto readError = readOutcome.errorAs<SecureStoreError>();
        QVERIFY(readError);
        QVERIFY(readError->message().startsWith(QStringLiteral("Защищённое хранилище недоступно")));

        const auto writeOutcome
            = runTask(m_store.write(QStringLiteral("k"), QStringLiteral("secret")), 30000);
        QVERIFY(writeOutcome.finished);
        QVERIFY(writeOutcome.errorAs<SecureStoreError>());
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecureStore)
#include "tst_keychainsecurestore.moc"
