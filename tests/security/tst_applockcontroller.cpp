/*
 * Exercises an application lock whose on/off switch sits in a key-value store and whose opening
 * needs a device verification, with in-memory fakes on both sides. Most tests bring the controller
 * into a known state with loadWith(), script the fakes for the next step, run one operation to its
 * end with runTask(), and compare the result, properties, signals, stored text and recorded
 * reasons. Order matters: loading a stored "1" leaves the lock engaged, so a test that needs it
 * open unlocks first, and counts of earlier calls have to be allowed for.
 */
#include "applockcontroller.h"
#include "fakedeviceauth.h"
#include "memorysecurestore.h"
#include "taskrunner.h"
#include "unsupporteddeviceauth.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

const QString UnlockReason = QStringLiteral("Разблокируйте TEZO CRM");
const QString EnableReason = QStringLiteral("Подтвердите включение защиты TEZO CRM");
const QString DisableReason = QStringLiteral("Подтвердите отключение защиты TEZO CRM");
const QString NotSupported = QStringLiteral("На устройстве не настроена системная защита");
const QString NoHardware = QStringLiteral("На устройстве нет поддерживаемой системной защиты");
const QString NotEnrolled = QStringLiteral("Сначала настройте биометрию или код устройства");
const QString Failed = QStringLiteral("Не удалось выполнить системную проверку");
// Handed to the fake store as its failure and expected back word for word: in storageError() after
// a load, in error() after a switch change.
const QString StoreDown = QStringLiteral("Защищённое хранилище недоступно: заблокировано");

// How a scripted verification ends when it does not answer.
enum class Failure { None, NoHardware, NotEnrolled, Other, Unexpected };

// Builds the exception the fake throws, or null when it should answer normally. The short texts
// such as "hw" differ from the messages the rows expect, so a passing row shows that the
// controller picks its message by kind and does not forward the exception's text.
std::exception_ptr exceptionOf(Failure failure)
{
    using Kind = DeviceAuthError::Kind;
    switch (failure) {
    case Failure::None:
        return nullptr;
    case Failure::NoHardware:
        return std::make_exception_ptr(DeviceAuthError(Kind::NoHardware, QStringLiteral("hw")));
    case Failure::NotEnrolled:
        return std::make_exception_ptr(DeviceAuthError(Kind::NotEnrolled, QStringLiteral("none")));
    case Failure::Other:
        return std::make_exception_ptr(DeviceAuthError(Kind::Other, QStringLiteral("other")));
    case Failure::Unexpected:
        return std::make_exception_ptr(std::runtime_error("unexpected"));
    }
    return nullptr;
}

// Null when the key is missing.
QString storedValue(const MemorySecureStore &store)
{
    return store.values().value(AppLockController::EnabledKey);
}

} // namespace

// Lets the enum travel through the cells of the test tables. The macro specialises a Qt template,
// so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Failure)

class TestAppLockController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of a table, so no row sees
    // the switch, error or call counts of another.
    void init()
    {
        m_store = std::make_unique<MemorySecureStore>();
        m_auth = std::make_unique<FakeDeviceAuth>();
        m_lock = std::make_unique<AppLockController>(m_store.get(), m_auth.get());
    }

    void cleanup()
    {
        // The controller goes first because it was built on raw pointers to the other two. When a
        // test has already destroyed it, reset() on the empty pointer does nothing.
        m_lock.reset();
        m_auth.reset();
        m_store.reset();
    }

    void startsLoadingWithTheLockOff()
    {
        QVERIFY(m_lock->loading());
        QVERIFY(!m_lock->enabled());
        QVERIFY(!m_lock->locked());
        QVERIFY(!m_lock->busy());
        QVERIFY(m_lock->error().isEmpty());
        QVERIFY(m_lock->storageError().isEmpty());
    }

    // The stored switch decides whether the application starts locked; a store that fails
    // leaves the lock off and says why, and the load still ends.
    void load_data()
    {
        QTest::addColumn<QString>("stored"); // null: no such key
        QTest::addColumn<QString>("storeFailure"); // null: the store works
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("locked");

        // Only the exact text "1" turns the lock on: the value is neither trimmed nor read as a
        // boolean word.
        QTest::newRow("\"1\" is on") << QStringLiteral("1") << QString() << true << true;
        QTest::newRow("\"0\" is off") << QStringLiteral("0") << QString() << false << false;
        QTest::newRow("\"true\" is off") << QStringLiteral("true") << QString() << false << false;
        QTest::newRow("\" 1\" is off") << QStringLiteral(" 1") << QString() << false << false;
        QTest::newRow("missing is off") << QString() << QString() << false << false;
        // Unknown whether the lock is on: locked until a reload reads the switch.
        QTest::newRow("store fails") << QStringLiteral("1") << StoreDown << false << true;
    }

    void load()
    {
        QFETCH(QString, stored);
        QFETCH(QString, storeFailure);
        QFETCH(bool, on);
        QFETCH(bool, locked);

        if (!stored.isNull()) {
            m_store->values().insert(AppLockController::EnabledKey, stored);
        }
        // The key is already written, so the failing row has a stored "1" and must still end with
        // enabled() false and locked() true.
        if (!storeFailure.isNull()) {
            m_store->setFailure(storeFailure);
        }
        QSignalSpy loadingSpy(m_lock.get(), &AppLockController::loadingChanged);

        const auto outcome = runTask(m_lock->load());
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QVERIFY(!m_lock->loading());
        // One signal for the whole load: loading() is true from construction, so only the drop to
        // false is a change.
        QCOMPARE(loadingSpy.count(), 1);
        QCOMPARE(m_lock->enabled(), on);
        QCOMPARE(m_lock->locked(), locked);
        QCOMPARE(m_lock->storageError(), storeFailure.isNull() ? QString() : storeFailure);
        QVERIFY(m_lock->error().isEmpty());
        // Counts cannot be negative, so a zero sum means that loading asked the device nothing,
        // not even whether it supports verification.
        QCOMPARE(m_auth->supportCalls() + m_auth->authenticateCalls(), 0);
    }

    // lock() engages only a lock that is on and not engaged yet, and only then clears the
    // error.
    void lock_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("unlockedFirst");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("errorCleared");
        QTest::addColumn<int>("lockedChanges");

        // Loading "1" engages the lock, so this row unlocks first and lock() has one change to
        // make. The next row stays as loaded, and there lock() must leave both the state and the
        // error alone.
        QTest::newRow("on and unlocked") << true << true << true << true << 1;
        QTest::newRow("on and already locked") << true << false << true << false << 0;
        QTest::newRow("off") << false << false << false << false << 0;
    }

    void lock()
    {
        QFETCH(bool, on);
        QFETCH(bool, unlockedFirst);
        QFETCH(bool, locked);
        QFETCH(bool, errorCleared);
        QFETCH(int, lockedChanges);

        loadWith(on ? QStringLiteral("1") : QString());
        if (unlockedFirst) {
            QCOMPARE(runTask(m_lock->unlock()).value, true);
        }
        // Leave an error behind: a switch change on a device without verification.
        m_auth->setSupported(false);
        // Asks for the opposite of the current value, because a request for the current one would
        // succeed and leave no error. The unsupported device refuses it, so the switch still
        // matches `on` when lock() is called.
        QCOMPARE(runTask(m_lock->setEnabled(!on)).value, false);
        QCOMPARE(m_lock->error(), NotSupported);
        QSignalSpy lockedSpy(m_lock.get(), &AppLockController::lockedChanged);

        m_lock->lock();
        QCOMPARE(m_lock->locked(), locked);
        QCOMPARE(m_lock->error().isEmpty(), errorCleared);
        QCOMPARE(lockedSpy.count(), lockedChanges);
    }

    // One unlock from the lock screen, after an earlier attempt left an error on it.
    void unlock_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("error"); // null: none
        QTest::addColumn<bool>("asked");

        QTest::newRow("verified") << true << true << Failure::None << true << QString() << true;
        // A refusal without an exception is not an error: the lock stays engaged, and the text
        // left by the earlier attempt is gone.
        QTest::newRow("cancelled or failed")
            << true << false << Failure::None << false << QString() << true;
        // The scripted failure wins over the scripted result: verified is true in the rows with a
        // failure, yet none of them unlocks.
        QTest::newRow("no hardware")
            << true << true << Failure::NoHardware << false << NoHardware << true;
        QTest::newRow("nothing set up")
            << true << true << Failure::NotEnrolled << false << NotEnrolled << true;
        QTest::newRow("other error") << true << true << Failure::Other << false << Failed << true;
        QTest::newRow("unexpected failure")
            << true << true << Failure::Unexpected << false << Failed << true;
        QTest::newRow("not supported")
            << false << true << Failure::None << false << NotSupported << false;
    }

    void unlock()
    {
        QFETCH(bool, supported);
        QFETCH(bool, verified);
        QFETCH(Failure, failure);
        QFETCH(bool, unlocked);
        QFETCH(QString, error);
        QFETCH(bool, asked);

        loadWith(QStringLiteral("1"));
        // Puts Failed into error(), so the rows that expect an empty error show that a new attempt
        // clears the old text.
        m_auth->setFailure(exceptionOf(Failure::Other));
        QCOMPARE(runTask(m_lock->unlock()).value, false);
        QCOMPARE(m_lock->error(), Failed);

        m_auth->setSupported(supported);
        m_auth->setResult(verified);
        m_auth->setFailure(exceptionOf(failure));
        const auto outcome = runTask(m_lock->unlock());
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.value, unlocked);
        QCOMPARE(m_lock->locked(), !unlocked);
        QCOMPARE(m_lock->error(), error);
        QCOMPARE(m_lock->error().isEmpty(), error.isEmpty());
        QVERIFY(!m_lock->busy());
        // The first attempt accounts for one call. A supported device adds a second; otherwise the
        // count stays at 1 and the last reason is the first attempt's.
        QCOMPARE(m_auth->authenticateCalls(), asked ? 2 : 1);
        QCOMPARE(m_auth->reasons().constLast(), UnlockReason);
    }

    void unlockWithTheLockOffAsksNothing()
    {
        loadWith(QString());
        QCOMPARE(runTask(m_lock->unlock()).value, true);
        QVERIFY(!m_lock->locked());
        QCOMPARE(m_auth->supportCalls() + m_auth->authenticateCalls(), 0);
    }

    // A switch change from the settings page (so never while locked): what it returns, what
    // the switch and the stored value become, and what the system was asked.
    void setEnabled_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("stored"); // null: no such key
        QTest::addColumn<QString>("error"); // null: none
        QTest::addColumn<QString>("reason"); // null: nothing asked

        const QString none;
        const QString one = QStringLiteral("1");
        const auto ok = Failure::None;
        // Asking for the value the switch already has succeeds without a verification. The next
        // row also shows that no "0" is written when the key was missing.
        QTest::newRow("on when already on")
            << true << true << true << true << ok << false << true << one << none << none;
        QTest::newRow("off when already off")
            << false << false << true << true << ok << false << true << none << none << none;
        QTest::newRow("switch on")
            << false << true << true << true << ok << false << true << one << none << EnableReason;
        // Switching off stores "0" and keeps the key, so a later load reads an explicit off.
        QTest::newRow("switch off") << true << false << true << true << ok << false << true
                                    << QStringLiteral("0") << none << DisableReason;
        QTest::newRow("switch on, cancelled") << false << true << true << false << ok << false
                                              << false << none << none << EnableReason;
        QTest::newRow("switch off, nothing set up")
            << true << false << true << true << Failure::NotEnrolled << false << false << one
            << NotEnrolled << DisableReason;
        QTest::newRow("switch on, no verification on the device")
            << false << true << false << true << ok << false << false << none << NotSupported
            << none;
        // The question comes before the write, so the user has already been asked when the store
        // fails. The switch stays off and the store's text goes to error().
        QTest::newRow("switch on, the store fails") << false << true << true << true << ok << true
                                                    << false << none << StoreDown << EnableReason;
    }

    void setEnabled()
    {
        QFETCH(bool, on);
        QFETCH(bool, value);
        QFETCH(bool, supported);
        QFETCH(bool, verified);
        QFETCH(Failure, failure);
        QFETCH(bool, writeFails);
        QFETCH(bool, result);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        QFETCH(QString, reason);

        loadWith(on ? QStringLiteral("1") : QString());
        if (on) {
            QCOMPARE(runTask(m_lock->unlock()).value, true);
        }
        // The unlock above counts as one verification, so this is 1 for rows that start on and 0
        // for the others. The fake records one reason per call, and mid(askedBefore) below drops
        // the unlock's reason.
        const int askedBefore = m_auth->authenticateCalls();
        m_auth->setSupported(supported);
        m_auth->setResult(verified);
        m_auth->setFailure(exceptionOf(failure));
        if (writeFails) {
            m_store->setFailure(StoreDown);
        }
        QSignalSpy enabledSpy(m_lock.get(), &AppLockController::enabledChanged);

        const auto outcome = runTask(m_lock->setEnabled(value));
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.value, result);
        // A failed change keeps the old value. The next line expects a signal only for a real
        // flip: switching on with a failing store gives 0 signals, so the switch was not turned on
        // and then back.
        QCOMPARE(m_lock->enabled(), result ? value : on);
        QCOMPARE(enabledSpy.count(), result && value != on ? 1 : 0);
        QVERIFY(!m_lock->locked());
        QVERIFY(!m_lock->busy());
        QCOMPARE(storedValue(*m_store), stored);
        QCOMPARE(m_lock->error(), error);
        QCOMPARE(m_lock->error().isEmpty(), error.isEmpty());
        const QStringList asked = m_auth->reasons().mid(askedBefore);
        QCOMPARE(asked, reason.isNull() ? QStringList() : QStringList{reason});
    }

    // A platform without any device verification: the switch cannot be turned on.
    void platformWithoutVerificationKeepsTheLockOff()
    {
        UnsupportedDeviceAuth none;
        AppLockController lock(m_store.get(), &none);
        QVERIFY(runTask(lock.load()).finished);
        QCOMPARE(runTask(lock.setEnabled(true)).value, false);
        QVERIFY(!lock.enabled());
        QCOMPARE(lock.error(), NotSupported);
        QVERIFY(!m_store->values().contains(AppLockController::EnabledKey));
    }

    // While one verification runs, another neither starts nor touches the error.
    void secondVerificationWhileBusyReturnsAtOnce()
    {
        loadWith(QStringLiteral("1"));
        m_auth->setHolding(true);
        QSignalSpy busySpy(m_lock.get(), &AppLockController::busyChanged);
        // The task runs as soon as it is created and stops at the held verification, so busy() is
        // true before the event loop turns. It is kept in `first` to be finished after release().
        auto first = m_lock->unlock();
        QVERIFY(m_lock->busy());
        QCOMPARE(m_auth->pending(), 1);
        QSignalSpy errorSpy(m_lock.get(), &AppLockController::errorChanged);

        const auto unlockAgain = runTask(m_lock->unlock());
        const auto switchOff = runTask(m_lock->setEnabled(false));
        QVERIFY(unlockAgain.finished && switchOff.finished);
        QCOMPARE(unlockAgain.value, false);
        QCOMPARE(switchOff.value, false);
        QCOMPARE(errorSpy.count(), 0);
        QVERIFY(m_lock->error().isEmpty());
        QCOMPARE(m_auth->authenticateCalls(), 1);
        // Still 1: the rejected calls return before they even ask whether the device supports
        // verification.
        QCOMPARE(m_auth->supportCalls(), 1);
        QVERIFY(m_lock->enabled());
        QVERIFY(m_lock->busy());

        m_auth->release();
        QCOMPARE(runTask(std::move(first)).value, true);
        QVERIFY(!m_lock->busy());
        QVERIFY(!m_lock->locked());
        // One change to true when the first unlock began and one to false at its end; the rejected
        // calls add none.
        QCOMPARE(busySpy.count(), 2);
        QCOMPARE(storedValue(*m_store), QStringLiteral("1"));
    }

    // The views start the operations and learn the result from a signal.
    void viewRequestsReportTheirResult()
    {
        loadWith(QStringLiteral("1"));
        QSignalSpy unlockSpy(m_lock.get(), &AppLockController::unlockFinished);
        QSignalSpy switchSpy(m_lock.get(), &AppLockController::enabledChangeFinished);

        m_auth->setResult(false);
        m_lock->requestUnlock();
        // Runs the event loop until the signal arrives, whether the request finishes at once or
        // later. takeFirst() empties the spy, so the next wait counts to 1 again.
        QTRY_COMPARE(unlockSpy.count(), 1);
        QCOMPARE(unlockSpy.takeFirst().value(0).toBool(), false);
        QVERIFY(m_lock->locked());

        m_auth->setResult(true);
        m_lock->requestUnlock();
        QTRY_COMPARE(unlockSpy.count(), 1);
        QCOMPARE(unlockSpy.takeFirst().value(0).toBool(), true);

        m_lock->requestEnabled(false);
        QTRY_COMPARE(switchSpy.count(), 1);
        QCOMPARE(switchSpy.takeFirst().value(0).toBool(), true);
        QCOMPARE(storedValue(*m_store), QStringLiteral("0"));
        QCOMPARE(m_auth->reasons(), (QStringList{UnlockReason, UnlockReason, DisableReason}));
    }

    // The root may go away while the system dialog is open; the answer then changes nothing.
    void controllerGoneBeforeTheAnswer()
    {
        loadWith(QStringLiteral("1"));
        m_auth->setHolding(true);
        auto running = m_lock->unlock();
        // Destroys the controller while its coroutine is suspended in the verification, which
        // release() then answers. The fake would say true, as in the busy test above, so the
        // expected false shows that the late answer is dropped.
        m_lock.reset();
        m_auth->release();
        const auto outcome = runTask(std::move(running));
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.value, false);
    }

private:
    // Brings the controller into the state after a load; a null text stores no key, so the lock
    // ends off. A failed check in here returns from this helper only: the test is marked failed,
    // but its next lines still run.
    void loadWith(const QString &stored)
    {
        if (!stored.isNull()) {
            m_store->values().insert(AppLockController::EnabledKey, stored);
        }
        QVERIFY(runTask(m_lock->load()).finished);
        QCOMPARE(m_lock->locked(), stored == QStringLiteral("1"));
    }

    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<FakeDeviceAuth> m_auth;
    std::unique_ptr<AppLockController> m_lock;
};

// Gives the tests an event loop through QCoreApplication, without a display. The .moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAppLockController)
#include "tst_applockcontroller.moc"
