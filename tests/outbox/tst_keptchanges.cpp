/*
 * Round-trips kept changes through their text form and through a per-user store, and checks what
 * damaged text or a refused write leaves behind. threeChanges() supplies the sample list that the
 * tests write, cut up or damage. The text tests use keptChangesText() and readKeptChanges() alone.
 * The store tests put a KeptChangesStore over a MemorySecureStore and finish each save or load
 * with runTask() before the next step, since later loads depend on earlier saves.
 */
#include "keptchange.h"
#include "keptchangesstore.h"
#include "memorysecurestore.h"
#include "taskrunner.h"

#include <QTest>

namespace {

// A new client, an edit of a contract's sum, and a paid mark the service refused once.
QList<KeptChange> threeChanges()
{
    KeptChange client;
    client.id = QStringLiteral("k1");
    client.resource = QStringLiteral("clients");
    client.title = QStringLiteral("Ершова Таисия");
    // The 250 ms matter: a text form cut to whole seconds would bring back another moment.
    client.madeAt = QDateTime(QDate(2026, 12, 17), QTime(9, 30, 15, 250), Qt::UTC);
    client.fields = {{QStringLiteral("name"), QStringLiteral("Ершова Таисия")},
        {QStringLiteral("phone"), QStringLiteral("+7 912 555-01-02")}};
    client.sentWithoutAnswer = true;

    KeptChange sum;
    sum.id = QStringLiteral("k2");
    sum.resource = QStringLiteral("contracts");
    sum.action = KeptChange::Action::Update;
    sum.recordId = QStringLiteral("9007199254740993"); // past a double's exact integers
    sum.title = QStringLiteral("ОСАГО ТЗ-1");
    sum.madeAt = QDateTime(QDate(2026, 12, 17), QTime(9, 31), Qt::UTC);
    sum.fields = {{QStringLiteral("amount"), 12500.5}};
    sum.seen = {{QStringLiteral("amount"), 12000}};
    // Three different amounts, 12500.5, 12000 and 13000, so that a reader mixing up fields, seen
    // and service is caught.
    sum.service = {{QStringLiteral("amount"), 13000}};
    sum.state = KeptChange::State::Conflict;

    // A copy, so k3 keeps the recordId, title, madeAt and service amount of k2; only what is set
    // below differs.
    KeptChange paid = sum;
    paid.id = QStringLiteral("k3");
    paid.fields = {{QStringLiteral("paid"), true}};
    paid.seen = {{QStringLiteral("paid"), false}};
    paid.state = KeptChange::State::NeedsAttention;
    paid.message = QStringLiteral("Договор закрыт");
    return {client, sum, paid};
}

} // namespace

class TestKeptChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readBackAsWritten()
    {
        const QList<KeptChange> changes = threeChanges();
        const KeptChangesReading reading = readKeptChanges(keptChangesText(changes));
        // Checked before the changes, so that a failed read shows its own message and not a list
        // mismatch.
        QCOMPARE(reading.error, QString());
        QCOMPARE(reading.changes, changes);
        QCOMPARE(readKeptChanges(keptChangesText({})).changes.size(), 0);
        // Null text is not damage: it reads as no changes and no error, unlike the rows of
        // damagedTextGivesNothing().
        const KeptChangesReading nothing = readKeptChanges(QString());
        QVERIFY(nothing.changes.isEmpty() && nothing.error.isEmpty());
    }

    void damagedTextGivesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << QStringLiteral("{\"version\":1,\"changes\":[");
        QTest::newRow("a list") << QStringLiteral("[]");
        // The list is well formed here, so the version alone makes the whole text refused.
        QTest::newRow("another version") << QStringLiteral(R"({"version":2,"changes":[]})");
        QTest::newRow("no changes") << QStringLiteral(R"({"version":1})");
        QTest::newRow("changes not a list")
            << QStringLiteral(R"({"version":1,"changes":{"k1":{}}})");
    }
    void damagedTextGivesNothing()
    {
        QFETCH(QString, text);
        const KeptChangesReading reading = readKeptChanges(text);
        QVERIFY(reading.changes.isEmpty());
        QCOMPARE(reading.error,
            QStringLiteral("Сохранённые на устройстве изменения повреждены: их не удалось "
                           "прочитать"));
    }

    // A change that cannot be read is left out and counted; the others stay, in order.
    void damagedChangeIsLeftOut()
    {
        const QString good = keptChangesText(threeChanges());
        // k4 names the resource payments, k5 is an update with an empty record_id, k6 has a word
        // for its time, k1 has text for its fields, and 7 is no object. The bad k1 comes before
        // the good one: an entry left out must not use up its id.
        const QString bad = QStringLiteral(R"(
            {"id":"k4","resource":"payments","action":"create","record_id":"","title":"",
             "made_at":"2026-12-17T09:30:00.000Z","fields":{},"seen":{},"state":"waiting",
             "message":"","sent_without_answer":false},
            {"id":"k5","resource":"clients","action":"update","record_id":"","title":"",
             "made_at":"2026-12-17T09:30:00.000Z","fields":{},"seen":{},"state":"waiting",
             "message":"","sent_without_answer":false},
            {"id":"k6","resource":"clients","action":"create","record_id":"","title":"",
             "made_at":"вчера","fields":{},"seen":{},"state":"waiting",
             "message":"","sent_without_answer":false},
            {"id":"k1","resource":"clients","action":"create","record_id":"","title":"",
             "made_at":"2026-12-17T09:30:00.000Z","fields":"name","seen":{},"state":"waiting",
             "message":"","sent_without_answer":false},
            7,)");
        QString text = good;
        // The damage goes in front of the good changes, right after the list opens; the comma
        // after 7 joins it to the first of them.
        text.insert(text.indexOf(QLatin1String("[")) + 1, bad);
        const KeptChangesReading reading = readKeptChanges(text);
        QCOMPARE(reading.changes, threeChanges());
        QCOMPARE(reading.error,
            QStringLiteral("Не удалось прочитать сохранённых на устройстве изменений: 5"));

        // A second change under an id already read is left out too.
        QList<KeptChange> twice = threeChanges();
        twice.append(twice.first());
        // k1, k2, k3, k1 reads back as k1, k2, k3: the first of two equal ids stays.
        QCOMPARE(readKeptChanges(keptChangesText(twice)).changes, threeChanges());
    }

    // Each user has a list of their own; another user's changes are not in it.
    void eachUserKeepsTheirOwn()
    {
        // Declared before the store that points to it, so it is destroyed after it.
        MemorySecureStore memory;
        KeptChangesStore store(&memory);
        const QList<KeptChange> changes = threeChanges();
        QVERIFY(runTask(store.save(7, changes.mid(0, 2))).value);
        QVERIFY(runTask(store.save(8, changes.mid(2))).value);
        QCOMPARE(runTask(store.load(7)).value->changes, changes.mid(0, 2));
        QCOMPARE(runTask(store.load(8)).value->changes, changes.mid(2));
        QVERIFY(runTask(store.load(9)).value->changes.isEmpty());

        // The last change gone, so is the entry.
        QVERIFY(runTask(store.save(8, {})).value);
        // Looks into the memory itself, because a load would be empty for a stored empty list too.
        QVERIFY(!memory.values().contains(keptChangesKey(8)));
    }

    // A store that refuses the write (full, locked) says so, and the list stored stays whole.
    void refusedWriteKeepsTheStoredList()
    {
        MemorySecureStore memory;
        KeptChangesStore store(&memory);
        const QList<KeptChange> changes = threeChanges();
        QVERIFY(runTask(store.save(7, changes.mid(0, 1))).value);
        memory.setFailure(QStringLiteral("Хранилище переполнено"));
        // Three changes against the one stored, so a write that went through in spite of the error
        // would show in the load below.
        const auto refused = runTask(store.save(7, changes));
        QVERIFY(refused.errorAs<SecureStoreError>());
        memory.setFailure({});
        QCOMPARE(runTask(store.load(7)).value->changes, changes.mid(0, 1));
    }
};

// Runs the tests under a QCoreApplication, with no display needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestKeptChanges)
#include "tst_keptchanges.moc"
