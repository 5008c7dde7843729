/*
 * Checks the list page's state object against a scripted service: how rows are loaded, joined,
 * marked, edited, deleted and exported, and which requests and texts come of it. A test first sets
 * the answer for a method and path, then calls the state, runs the returned task to its end or
 * waits for a condition, and last compares rows, messages and recorded requests. An answer has to
 * be in place before the call that asks for it; one held back with neverAnswer is let go later by
 * answerHeld, which is how late and overlapping answers are staged. The service, the store and the
 * api are shared by the tests through raw pointers, which init() sets anew before each run.
 */
#include "fakeservice.h"
#include "json.h"
#include "manualclock.h"
#include "memorysecurestore.h"
#include "notificationservice.h"
#include "outbox.h"
#include "plannerstatus.h"
#include "recordingnotifier.h"
#include "resourcepagestate.h"
#include "resourceschema.h"
#include "sheetreader.h"
#include "signedinclient.h"
#include "taskrunner.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// At namespace scope, so lambdas without a capture can compare with it too.
const QString Get = QStringLiteral("GET");

// A page of records with ids from..to (inclusive), named "Клиент {id}".
QByteArray page(int from, int to, qint64 total, bool more)
{
    // The caller gives total and more apart from the range, so a page can claim 120 records while
    // it carries 50. A range with from above to gives an empty list.
    QByteArray items = "[";
    for (int id = from; id <= to; ++id) {
        if (id > from) items += ',';
        // The raw string ends before its closing quote, which is added with the brace: id 7 gives
        // {"id":7,"name":"Клиент 7"}.
        items += R"({"id":)" + QByteArray::number(id) + R"(,"name":"Клиент )"
            + QByteArray::number(id) + "\"}";
    }
    items += ']';
    return R"({"data":{"items":)" + items + R"(,"total":)" + QByteArray::number(total)
        + R"(,"has_more":)" + (more ? "true" : "false") + "}}";
}

// The record as it comes back from a view: through the QML engine, whose numbers are doubles.
QVariantMap viewCopy(const QVariantMap &record)
{
    // A round double can be written with an exponent, 100000 as 1e+05, and such text in a path or
    // a body would not name the same record. The round trip brings a record into that form without
    // a view.
    QJSEngine engine;
    return engine.toScriptValue(record).toVariant().toMap();
}

// Reads the ids in row order through the model's role, as a view would, so a comparison covers
// both which records show and their order. A value that does not convert to a number comes out as
// 0.
QList<qint64> ids(const ResourcePageState &state)
{
    QList<qint64> out;
    // The state is taken as const while model() is called on a non-const object; the cast bridges
    // that, and what follows just reads.
    auto *model = const_cast<ResourcePageState &>(state).model();
    for (int row = 0; row < model->count(); ++row) {
        out.append(model->data(model->index(row), RecordListModel::RecordIdRole).toLongLong());
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table for the
// slot named without that ending, which then runs once for each row and takes its columns with
// QFETCH.
class TestResourcePageState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so scripted
    // answers, recorded requests and stored values do not pass from one run to the next. If the
    // sign-in check fails, the test itself is skipped.
    void init()
    {
        // Assigning destroys the client of the previous run, which leaves the three raw pointers
        // dangling until the lines below set them again.
        m_client = std::make_unique<SignedInClient>();
        m_service = m_client->service.get();
        m_store = m_client->store.get();
        m_api = m_client->api.get();
        QVERIFY(m_client->signIn());
    }

    // 120 records: 50, then 100 with one repeated from page 1 left out, then the rest.
    void pagesAppendWithoutRepeats()
    {
        ResourcePageState state(m_api, clientsDefinition());
        // Every change of the rows keeps the model's contract with its views.
        QAbstractItemModelTester tester(
            state.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString path = QStringLiteral("/v1/clients");
        // The script goes by method and path, not by the page number in the query. So each page is
        // put in place just before the call that should receive it.
        m_service->onJson(Get, path, 200, page(1, 50, 120, true));
        QVERIFY(runTask(state.load()).finished);
        QCOMPARE(state.model()->count(), 50);
        // While records remain the text gives both numbers; once all are loaded it gives the plain
        // count, as checked after page 3.
        QCOMPARE(state.countText(), QStringLiteral("Показано 50 из 120"));
        QVERIFY(state.hasMore());
        QVERIFY(!state.loading());

        // The spies start after the first load, so whatever signals that load gave do not count
        // here.
        QSignalSpy inserted(state.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(state.model(), &QAbstractItemModel::modelReset);
        m_service->onJson(Get, path, 200, page(50, 100, 120, true)); // 50 moved onto page 2
        // Page 2 brings 51 records, 50 to 100. Record 50 is already shown, so 50 are added and the
        // count is 100, not 101.
        QVERIFY(runTask(state.loadMore()).finished);
        QCOMPARE(state.model()->count(), 100);
        QCOMPARE(state.page(), 2);
        // The 50 new rows arrive as one insertion, not one for each row.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0); // rows already shown are kept as they are

        m_service->onJson(Get, path, 200, page(101, 120, 120, false));
        QVERIFY(runTask(state.loadMore()).finished);
        QCOMPARE(state.model()->count(), 120);
        QVERIFY(!state.hasMore());
        QCOMPARE(state.countText(), QStringLiteral("Записей: 120"));
        // The page number goes up by one for each page loaded and is not worked out from the row
        // count.
        QVERIFY(m_service->requests().last().query.contains(QStringLiteral("page=3")));

        // Nothing more to load: no request.
        const qsizetype before = m_service->requests().size();
        QVERIFY(runTask(state.loadMore()).finished);
        QCOMPARE(m_service->requests().size(), before);
    }

    void focusRecord_data()
    {
        // Qt Test checks the exact type of a value against its column, which is why the ids in the
        // rows below are written as qint64(3) and not as 3.
        QTest::addColumn<qint64>("focus");
        QTest::addColumn<int>("recordStatus"); // the single record's answer; 0: not asked
        QTest::addColumn<QList<qint64>>("first");

        // Page 1 holds 1 to 5. Record 3 is lifted to the front and the others keep their order,
        // which gives 3, 1, 2, 4, 5.
        QTest::newRow("third on page 1 moves first") << qint64(3) << 0 << QList<qint64>{3, 1, 2, 4};
        QTest::newRow("already first") << qint64(1) << 0 << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("not on page 1 is fetched")
            << qint64(99) << 200 << QList<qint64>{99, 1, 2, 3};
        // With 404 the list stays in its own order, and the failure of this extra request is not
        // shown as the page's error.
        QTest::newRow("cannot be fetched") << qint64(99) << 404 << QList<qint64>{1, 2, 3, 4};
    }

    void focusRecord()
    {
        QFETCH(qint64, focus);
        QFETCH(int, recordStatus);
        QFETCH(QList<qint64>, first);

        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, page(1, 5, 5, false));
        // With status 0 no answer is set for the single record, since it is on page 1 already.
        if (recordStatus) {
            m_service->onJson(Get, QStringLiteral("/v1/clients/99"), recordStatus,
                recordStatus == 200 ? R"({"data":{"id":99,"name":"Далёкий"}})"
                                    : R"({"message":"Запись не найдена"})");
        }
        // The third argument is the id to bring to the front; load() does the moving or the extra
        // request.
        ResourcePageState state(m_api, clientsDefinition(), focus);
        QVERIFY(runTask(state.load()).finished);
        // The list has five rows, or six with the fetched record, so just the first four are
        // compared and one column serves all cases.
        QCOMPARE(ids(state).mid(0, 4), first);
        QVERIFY(state.error().isEmpty());
        QCOMPARE(state.total(), 5); // the fetched record does not count
        auto *model = state.model();
        // The first row carries the focus mark only if it is the record asked for. In the 404 case
        // the first row is 1 while the focus is 99, so the mark must be off.
        QCOMPARE(model->data(model->index(0), RecordListModel::FocusedRole).toBool(),
            first.constFirst() == focus);
    }

    // A search started while an earlier load still waits: the earlier answer, arriving last,
    // changes nothing.
    void overtakenLoadIsDropped()
    {
        ResourcePageState state(m_api, clientsDefinition());
        const QString path = QStringLiteral("/v1/clients");
        m_service->neverAnswer(Get, path);
        // The task starts running when load() is called, without being waited for: its request is
        // seen before runTask gets hold of it.
        auto older = state.load();
        QTRY_COMPARE(m_service->requests().size(), 1);

        // Set after the older request has been received, so this answer goes to the search and the
        // older request stays held.
        m_service->onJson(Get, path, 200, page(7, 8, 2, false));
        // search() starts its own load and hands back no task to run, so the end is awaited
        // through the row count.
        state.search(QStringLiteral("Клиент"));
        QTRY_COMPARE(state.model()->count(), 2);
        QVERIFY(!state.loading());

        // The late answer differs in everything it could change: 50 rows against 2, a total of 500
        // against 2, and more to come. Whichever part were taken over, one of the checks below
        // would fail.
        QVERIFY(m_service->answerHeld(200, page(1, 50, 500, true)));
        // The overtaken task still has to come to its end; being outdated stops its effect, not
        // its completion.
        QVERIFY(runTask(std::move(older)).finished);
        QCOMPARE(ids(state), (QList<qint64>{7, 8}));
        QCOMPARE(state.total(), 2);
        QVERIFY(!state.hasMore());
        QVERIFY(!state.loading());
    }

    void failuresShowAsTheError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("service message")
            << 500 << QByteArray(R"({"message":"Сбой сервера"})") << QStringLiteral("Сбой сервера");
        // The status says success and the content type says JSON, but the body does not parse. It
        // must end as an error text and not as an empty list.
        QTest::newRow("bad answer")
            << 200 << QByteArray("<html>") << QStringLiteral("Некорректный ответ сервера");
    }

    void failuresShowAsTheError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // Uses on() with a full reply, because the body must go out unchanged even when it is not
        // JSON.
        m_service->on(Get, QStringLiteral("/v1/clients"),
            {.status = status, .contentType = "application/json", .body = body});
        ResourcePageState state(m_api, clientsDefinition());
        // A failed load still finishes as a task; the failure is read from error(), not from the
        // task.
        QVERIFY(runTask(state.load()).finished);
        QCOMPARE(state.error(), error);
        QVERIFY(!state.loading());

        // The next load clears it.
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, page(1, 2, 2, false));
        QVERIFY(runTask(state.load()).finished);
        QVERIFY(state.error().isEmpty());
        QCOMPARE(state.model()->count(), 2);
    }

    // The planner's first page re-synchronises the notifications; its filters go with every
    // page.
    void plannerSynchronisesAndSendsFilters()
    {
        auto notifier = std::make_unique<RecordingNotifier>();
        // Taken before the notifier is moved into the service below; the pointer stays valid as
        // long as notifications lives.
        RecordingNotifier *recording = notifier.get();
        auto notificationStore = std::make_unique<MemorySecureStore>();
        NotificationService notifications(std::move(notifier), std::move(notificationStore),
            systemClock(), QByteArray("Asia/Yekaterinburg"));
        // Done before the page exists, so that the cancel count awaited below is reached with a
        // service that is already set up.
        QVERIFY(runTask(notifications.initialize()).finished);
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200, page(1, 1, 1, false));
        m_service->onJson(Get, QStringLiteral("/v1/planner/reminders"), 200, R"({"data":[]})");
        m_service->onJson(
            Get, QStringLiteral("/v1/contracts/renewal-reminders"), 200, R"({"data":[]})");

        // The 0 asks for no focused record. The state borrows notifications, which is declared
        // earlier and therefore destroyed later.
        ResourcePageState state(m_api, plannerDefinition(), 0, &notifications);
        // There is no call to load(): setting a filter starts the load by itself, with the new
        // value in its query.
        state.setPeriodFilter(QStringLiteral("week"));
        QTRY_VERIFY(recording->cancelCount() > 0); // synchronize replaces what was scheduled
        // The reminder lists are requested as well, so the planner's own request is looked up by
        // its path and not by its place.
        const auto sent = std::find_if(m_service->requests().cbegin(), m_service->requests().cend(),
            [](const FakeService::Received &request) {
                return request.path == QStringLiteral("/v1/planner");
            });
        QVERIFY(sent != m_service->requests().cend());
        QVERIFY(sent->query.contains(QStringLiteral("period_filter=week")));
        // Lets the load end before the state and the notification service go out of scope.
        QTRY_VERIFY(!state.loading());
    }

    void filterSummary_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("count");

        // Qt Test stores a plain string literal as a QString, so these rows need no wrapping. The
        // default sort by date is left out of the summary, while the direction is named.
        QTest::newRow("defaults") << "all"
                                  << ""
                                  << ""
                                  << "date" << false << "Все задачи · сначала новые" << 0;
        // Period, status and priority add one each to the count, which gives 3; sort and direction
        // add nothing.
        QTest::newRow("three filters")
            << "week"
            << "2"
            << "important"
            << "date" << false << "Неделя · В работе · Важные · сначала новые" << 3;
        // A sort other than by date is named between the filters and the direction. The count
        // stays 0, because order is not a filter.
        QTest::newRow("order only")
            << "all"
            << ""
            << ""
            << "title" << true << "Все задачи · По названию · сначала старые" << 0;
        // An unknown period or status shows as the general word and still counts as a filter. The
        // unknown sort "x" falls back to the text for the date, yet it is written out, unlike
        // "date" itself.
        QTest::newRow("unknown values")
            << "year"
            << "9"
            << "regular"
            << "x" << false << "Период · Статус · Обычные · По дате · сначала новые" << 3;
    }

    void filterSummary()
    {
        QFETCH(QString, period);
        QFETCH(QString, status);
        QFETCH(QString, priority);
        QFETCH(QString, sort);
        QFETCH(bool, ascending);
        QFETCH(QString, summary);
        QFETCH(int, count);
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200, page(1, 1, 1, false));
        ResourcePageState state(m_api, plannerDefinition());
        // Each setter may start a load of its own; the one scripted answer serves them all, and
        // the summary is read without waiting for any of them.
        state.setPeriodFilter(period);
        state.setStatus(status);
        state.setPriority(priority);
        state.setSort(sort);
        // The direction can only be turned round here, not set, so this relies on a new state
        // starting with newest first.
        if (ascending) state.toggleDirection();
        QCOMPARE(state.filterSummary(), summary);
        QCOMPARE(state.activeFilterCount(), count);

        // The reset covers the order too: after the "order only" row both the title sort and the
        // direction are back to their defaults.
        state.resetFilters();
        QCOMPARE(state.filterSummary(), QStringLiteral("Все задачи · сначала новые"));
        // The loads started by the setters and the reset must have ended before the state is
        // destroyed.
        QTRY_VERIFY(!state.loading());
    }

    // Each contract mark sends one integer and reports what it did; the list reloads first.
    void contractMarks_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("action"); // 0: payment, 1 or 3: the prolongation code
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("message");

        // The current mark may come as the text "1" or as a number. Either is read as a number and
        // turned over, and what goes out is an integer: "1" gives 0.
        QTest::newRow("paid → not paid") << QByteArray(R"({"id":4,"insurance_pay":"1"})") << 0
                                         << QByteArray(R"({"insurance_pay":0})")
                                         << QStringLiteral("Оплата отмечена как не полученная");
        QTest::newRow("not paid → paid")
            << QByteArray(R"({"id":4,"insurance_pay":0})") << 0
            << QByteArray(R"({"insurance_pay":1})")
            << QStringLiteral("Оплата от страховой отмечена полученной");
        QTest::newRow("renewed") << QByteArray(R"({"id":4})") << 1
                                 << QByteArray(R"({"prolongation":1})")
                                 << QStringLiteral("Договор отмечен пролонгированным");
        // Another code replaces the one that is set: from 1 to 3 without passing through 0.
        QTest::newRow("left") << QByteArray(R"({"id":4,"prolongation":1})") << 3
                              << QByteArray(R"({"prolongation":3})")
                              << QStringLiteral("Отмечен переход в другую компанию");
        // Choosing the code that is already set takes it off. The record holds "3" as text and the
        // action is 3, so 0 is sent.
        QTest::newRow("mark taken off")
            << QByteArray(R"({"id":4,"prolongation":"3"})") << 3
            << QByteArray(R"({"prolongation":0})") << QStringLiteral("Отметка договора снята");
    }

    void contractMarks()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, action);
        QFETCH(QByteArray, sent);
        QFETCH(QString, message);
        // This list is for the reload after the mark. It holds records 1 and 2, not 4: the action
        // works on the record it is given, which need not be among the rows.
        m_service->onJson(Get, QStringLiteral("/v1/contracts"), 200, page(1, 2, 2, false));
        m_service->onJson(QStringLiteral("PATCH"), QStringLiteral("/v1/contracts/4"), 200,
            R"({"data":{"id":4}})");
        ResourcePageState state(m_api, contractsDefinition());
        QSignalSpy messages(&state, &PageState::message);
        const QVariantMap map = QJsonDocument::fromJson(record).object().toVariantMap();
        // Both calls give the same kind of outcome, so the checks below serve payment and
        // prolongation alike.
        const auto outcome = action == 0 ? runTask(state.toggleContractPaid(map))
                                         : runTask(state.setContractProlongation(map, action));
        QVERIFY(outcome.finished);
        const auto patch = std::find_if(m_service->requests().cbegin(),
            m_service->requests().cend(), [](const FakeService::Received &request) {
                return request.method == QStringLiteral("PATCH");
            });
        QVERIFY(patch != m_service->requests().cend());
        QCOMPARE(patch->body, sent);
        // The list is the last request, so the reload came after the PATCH and within the same
        // task.
        QCOMPARE(m_service->requests().last().path, QStringLiteral("/v1/contracts")); // reloaded
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), message);
    }

    // A delete the service refuses leaves the list as it was and says why.
    // Changes kept on the device show at once: the new records first, marked, and the kept
    // values over the records they change, also after a reload; the count is the service's.
    void keptChangesShowInTheList()
    {
        const QString path = QStringLiteral("/v1/clients");
        m_service->onJson(Get, path, 200, page(1, 3, 3, false));
        ResourcePageState state(m_api, clientsDefinition());
        // Watches the model from before the first load, so the rows added, changed and removed by
        // kept changes are checked as a view would see them.
        QAbstractItemModelTester tester(
            state.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(runTask(state.load()).finished);

        // No action is set here, and the change is expected to be taken as a new record. Its row
        // gets the id "kept:k1", which cannot be mistaken for one of the service's numbers.
        KeptChange created;
        created.id = QStringLiteral("k1");
        created.resource = QStringLiteral("clients");
        created.fields = {{QStringLiteral("name"), QStringLiteral("Ершова Таисия")}};
        KeptChange renamed;
        renamed.id = QStringLiteral("k2");
        renamed.resource = QStringLiteral("clients");
        renamed.action = KeptChange::Action::Update;
        // The kept change names its record by text, while the list has the number 2; the two must
        // still be matched.
        renamed.recordId = QStringLiteral("2");
        renamed.fields = {{QStringLiteral("name"), QStringLiteral("Клиент 2, по мужу Ершов")}};
        // Copies the new client but for another resource, so it must not appear: the count below
        // is 3 + 1, not 5.
        KeptChange vehicle = created;
        vehicle.id = QStringLiteral("k3");
        vehicle.resource = QStringLiteral("vehicles");
        state.setKeptChanges({created, renamed, vehicle});

        // The first pass checks the rows straight after the changes are given, the second after
        // the reload at the end of the first.
        for (int pass = 0; pass < 2; ++pass) {
            RecordListModel *model = state.model();
            QCOMPARE(model->count(), 4);
            QCOMPARE(model->record(0).value(QStringLiteral("id")), QStringLiteral("kept:k1"));
            QVERIFY(model->record(0).value(QStringLiteral("_kept")).toBool());
            // Row 1 is the service's record 1, which no change touches, so it must not have the
            // mark at all. Record 2 is at row 2, because the new record moved the others down by
            // one.
            QVERIFY(!model->record(1).contains(QStringLiteral("_kept")));
            QCOMPARE(model->record(2).value(QStringLiteral("name")),
                QStringLiteral("Клиент 2, по мужу Ершов"));
            QVERIFY(model->record(2).value(QStringLiteral("_kept")).toBool());
            // Four rows show, but the text says 3, the service's total.
            QCOMPARE(state.countText(), QStringLiteral("Записей: 3"));
            QVERIFY(runTask(state.load()).finished);
        }

        // Deleting a kept new record asks the service nothing.
        const qsizetype before = m_service->requests().size();
        QVERIFY(runTask(state.remove(state.model()->record(0))).finished);
        QCOMPARE(m_service->requests().size(), before);

        // Sent, they are the service's records again.
        state.setKeptChanges({});
        // The new row is gone and record 2 has its old name again. That needs the service's values
        // to be held apart from the kept ones, since nothing is reloaded here.
        QCOMPARE(ids(state), (QList<qint64>{1, 2, 3}));
        QCOMPARE(
            state.model()->record(1).value(QStringLiteral("name")), QStringLiteral("Клиент 2"));
    }

    // As kept changes are sent, edited and added, only the rows they touch change; the rows
    // are those of a list built with the same changes. Kept changes in another order reset it.
    void keptChangeTouchesOnlyItsRows()
    {
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, page(1, 3, 3, false));
        // Builds one kept change for the table below: without a record id it is a new record, with
        // one it is an update of that record.
        const auto kept = [](const char *id, const char *name, const char *recordId = "") {
            KeptChange change;
            change.id = QLatin1String(id);
            change.resource = QStringLiteral("clients");
            change.fields = {{QStringLiteral("name"), QString::fromUtf8(name)}};
            change.recordId = QLatin1String(recordId);
            // Looks at the first character, so the default empty text leaves the action as it is.
            if (*recordId) change.action = KeptChange::Action::Update;
            return change;
        };
        // The steps build on each other: each is applied to the rows the one before left, so their
        // order matters. The numbers count signals, not rows; in the first step two new records
        // come as two insertions.
        const struct {
            // In the second step k1 goes (1 removed) and k3 comes (1 inserted). Three rows change:
            // k2 has a new name, record 2 returns to the service's values, and record 3 takes its
            // kept ones.
            QList<KeptChange> changes;
            int removed, inserted, changed;
            bool reset;
        } steps[] = {
            {{kept("k1", "Ершова"), kept("k2", "Громов"), kept("u2", "Клиент 2Б", "2")}, 0, 2, 1,
                false},
            // k1 sent, k2 edited, k3 kept, the edit of 2 sent, one of 3 kept
            {{kept("k2", "Громов А."), kept("k3", "Лисин"), kept("u3", "Клиент 3Б", "3")}, 1, 1, 3,
                false},
            {{kept("k3", "Лисин"), kept("k2", "Громов А.")}, 0, 0, 0, true},
            {{}, 2, 0, 0, false},
        };
        ResourcePageState state(m_api, clientsDefinition());
        QVERIFY(runTask(state.load()).finished);
        RecordListModel *model = state.model();
        QAbstractItemModelTester tester(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const auto &step : steps) {
            // New spies for each step, so the counts start from 0 every time.
            QSignalSpy reset(model, &QAbstractItemModel::modelReset);
            QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
            QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
            QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
            state.setKeptChanges(step.changes);
            QCOMPARE(reset.count(), step.reset ? 1 : 0);
            // After a reset the views read everything again, so the single row signals are not
            // compared.
            if (!step.reset) {
                QCOMPARE(removed.count(), step.removed);
                QCOMPARE(inserted.count(), step.inserted);
                QCOMPARE(changed.count(), step.changed);
            }
            // The reference: a new state loads the same list and gets the step's changes in one
            // go. The state that went through all the steps must end up with the same rows.
            ResourcePageState built(m_api, clientsDefinition());
            QVERIFY(runTask(built.load()).finished);
            built.setKeptChanges(step.changes);
            QCOMPARE(model->records(), built.model()->records());
            for (int row = 0; row < model->count(); ++row)
                QCOMPARE(model->record(row), built.model()->record(row));
        }
    }

    // A mark on a new record kept on the device (not on the service yet) goes into the kept
    // record, asking the service nothing.
    void markOnAKeptRecordIsKept()
    {
        const QString path = QStringLiteral("/v1/planner");
        // The service knows no tasks, so the single row expected below can come from the outbox
        // alone.
        m_service->onJson(Get, path, 200, R"({"data":{"items":[],"total":0}})");
        Outbox outbox(m_api, m_store, 7);
        KeptChange task;
        task.resource = QStringLiteral("planner");
        task.title = QStringLiteral("Позвонить Ершовой");
        task.fields = {{QStringLiteral("name"), task.title},
            {QStringLiteral("date"), QStringLiteral("2026-12-20 10:00:00")}};
        // The POST that would send the new task is left without an answer, so the task stays in
        // the outbox during the test.
        m_service->neverAnswer(QStringLiteral("POST"), path);
        QVERIFY(runTask(outbox.keep(task)).value);
        ResourcePageState state(m_api, plannerDefinition());
        // The state borrows the outbox, which is declared first and so outlives it. The kept task
        // becomes a row with the load that follows.
        state.setOutbox(&outbox);
        QVERIFY(runTask(state.load()).finished);
        QCOMPARE(state.model()->count(), 1);
        QSignalSpy messages(&state, &PageState::message);
        // Counted after the load, so the loop at the end looks at what was requested from the mark
        // on.
        const qsizetype before = m_service->requests().size();

        state.requestTogglePlannerDone(state.model()->record(0));
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), keptOnDeviceMessage());
        // The mark went into the change that was already there; a second change beside it would
        // make the count 2.
        QCOMPARE(outbox.count(), 1);
        const QJsonObject fields = outbox.changes().first().fields;
        // The merge adds the status and must leave the other fields of the kept record alone.
        QCOMPARE(fields.value(QStringLiteral("name")).toString(), task.title);
        QVERIFY(PlannerStatus::fromValue(fields.value(QStringLiteral("status")).toVariant())
            == PlannerStatus::Done);
        QVERIFY(PlannerStatus::fromValue(state.model()->record(0).value(QStringLiteral("status")))
            == PlannerStatus::Done);
        // Looks for a PATCH instead of comparing counts, because other requests, such as a new try
        // at the POST, would be no mistake here.
        for (qsizetype i = before; i < m_service->requests().size(); ++i)
            QVERIFY(m_service->requests().at(i).method != QLatin1String("PATCH"));
    }

    // The service's list cannot be read and none was saved: the kept new records alone show.
    void keptRecordsShowWhenTheListCannotBeRead()
    {
        // The request ends without a usable answer, and the store was not given a saved list, so
        // there is nothing of the service's to show.
        m_service->on(Get, QStringLiteral("/v1/clients"), {.mode = FakeService::Reply::Mode::Cut});
        ResourcePageState state(m_api, clientsDefinition());
        QVERIFY(runTask(state.load()).finished);
        QVERIFY(!state.error().isEmpty());
        // An error with no rows does not count as showing kept records; it takes at least one of
        // them.
        QVERIFY(!state.onlyKept());
        KeptChange created;
        created.id = QStringLiteral("k1");
        created.resource = QStringLiteral("clients");
        created.fields = {{QStringLiteral("name"), QStringLiteral("Ершова Таисия")}};
        QSignalSpy changed(&state, &RecordListState::onlyKeptChanged);
        // The flag follows the kept changes directly, without another load, and goes back when
        // they are taken away.
        state.setKeptChanges({created});
        QVERIFY(state.onlyKept());
        QVERIFY(!changed.isEmpty());
        state.setKeptChanges({});
        QVERIFY(!state.onlyKept());
    }

    void refusedDeleteKeepsTheList()
    {
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, page(1, 3, 3, false));
        ResourcePageState state(m_api, clientsDefinition());
        QVERIFY(runTask(state.load()).finished);
        QSignalSpy messages(&state, &PageState::message);
        m_service->onJson(QStringLiteral("DELETE"), QStringLiteral("/v1/clients/2"), 422,
            R"({"message":"У клиента есть договоры"})");
        const qsizetype before = m_service->requests().size();
        // A record with just its id is enough for remove(); it need not be the row from the model.
        QVERIFY(runTask(state.remove(QVariantMap{{QStringLiteral("id"), 2}})).finished);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("У клиента есть договоры"));
        QCOMPARE(ids(state), (QList<qint64>{1, 2, 3}));
        // Exactly one more request, the DELETE itself. Record 2 must not be taken out of the rows
        // before the service has agreed.
        QCOMPARE(m_service->requests().size(), before + 1); // no reload

        // Accepted: the list reloads. A record without an id sends nothing.
        m_service->onJson(
            QStringLiteral("DELETE"), QStringLiteral("/v1/clients/2"), 200, R"({"data":{}})");
        // The new list has one record instead of three, so the rows show whether the reload took
        // place.
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, page(1, 1, 1, false));
        QVERIFY(runTask(state.remove(QVariantMap{{QStringLiteral("id"), 2}})).finished);
        QCOMPARE(ids(state), (QList<qint64>{1}));
        const qsizetype after = m_service->requests().size();
        QVERIFY(runTask(state.remove(QVariantMap{{QStringLiteral("name"), QStringLiteral("x")}}))
                    .finished);
        QCOMPARE(m_service->requests().size(), after);
    }

    void plannerDoneToggles()
    {
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200, page(1, 1, 1, false));
        m_service->onJson(
            QStringLiteral("PATCH"), QStringLiteral("/v1/planner/1"), 200, R"({"data":{"id":1}})");
        ResourcePageState state(m_api, plannerDefinition());
        // A done task (3) goes back to 2, not to the status it had before; a task with status 1
        // becomes done, 3.
        for (const auto &[status, sent] : {std::pair{3, QByteArray(R"({"status":2})")},
                 std::pair{1, QByteArray(R"({"status":3})")}}) {
            // Leaves just this pass's requests, so the first of them is the PATCH and the reload
            // comes after it.
            m_service->clearRequests();
            QVERIFY(runTask(state.togglePlannerDone(QVariantMap{
                                {QStringLiteral("id"), 1}, {QStringLiteral("status"), status}}))
                        .finished);
            QCOMPARE(m_service->requests().first().body, sent);
        }
    }

    // What a contract card shows, read from the record.
    void contractFacts_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("showsType");
        QTest::addColumn<qint64>("company");

        const auto map = [](const QByteArray &json) {
            return QJsonDocument::fromJson(json).object().toVariantMap();
        };
        // The heading is the insurance name, then "№" and the number. With code 2 and a name other
        // than new, the type is shown.
        QTest::newRow("full") << map(R"({"insurance_name":"ОСАГО","numb":"Х 1","contract":2,)"
                                     R"("contract_name":"Пролонгация","company":7})")
                              << QStringLiteral("ОСАГО №Х 1") << true << qint64(7);
        // An empty record still gets a heading, and a company that is not there reads as 0.
        QTest::newRow("bare") << QVariantMap() << QStringLiteral("Договор") << false << qint64(0);
        // Code 3 alone would not hide the type; the name does, compared without regard to case.
        // The company is taken from company_id when company is absent, and its text "7" becomes
        // the number 7.
        QTest::newRow("new in any case")
            << map(R"({"contract":3,"contract_name":"НОВЫЙ","company_id":"7"})")
            << QStringLiteral("Договор") << false << qint64(7);
        // Code 1 hides the type even though the name is not the one for new contracts. A null
        // number leaves the heading as bare as no number at all.
        QTest::newRow("code 1") << map(
            R"({"contract":1,"contract_name":"Пролонгация","numb":null})")
                                << QStringLiteral("Договор") << false << qint64(0);
    }

    void contractFacts()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, heading);
        QFETCH(bool, showsType);
        QFETCH(qint64, company);
        // These are static functions of the record alone, so no state, load or scripted answer is
        // needed.
        QCOMPARE(RecordListModel::contractHeading(record), heading);
        QCOMPARE(RecordListModel::showsContractType(record), showsType);
        QCOMPARE(RecordListModel::companyId(record), company);
    }

    // The status a task's chip shows, from the code as sent and whether it is overdue.
    void plannerStatusChip_data()
    {
        // A QVariant column, so that one table can hold codes as text and as numbers.
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<QString>("text");
        QTest::newRow("done wins over a past date")
            << QVariant(QStringLiteral("3")) << true << "Выполнена";
        QTest::newRow("cancelled") << QVariant(QStringLiteral("4")) << false << "Отменена";
        QTest::newRow("overdue") << QVariant(QStringLiteral("1")) << true << "Просрочена";
        // Code 5 is overdue already as the service sends it, besides being what an overdue task is
        // turned into.
        QTest::newRow("sent as overdue") << QVariant(QStringLiteral("5")) << true << "Просрочена";
        QTest::newRow("in work") << QVariant(QStringLiteral("2")) << false << "В работе";
        // A number that went through a view is a double, so 2.0 has to be read as the code 2.
        QTest::newRow("in work as a number") << QVariant(2.0) << false << "В работе";
        QTest::newRow("done, spaced") << QVariant(QStringLiteral(" 3 ")) << false << "Выполнена";
        // The whole text must be the code. Reading one digit of "23" would give in work or done
        // instead of new.
        QTest::newRow("two digits") << QVariant(QStringLiteral("23")) << false << "Новая";
        // This character is a digit to Unicode, though not one of the ASCII digits that are
        // accepted.
        QTest::newRow("not a digit of 1 to 5") << QVariant(QStringLiteral("٣")) << false << "Новая";
        QTest::newRow("anything else") << QVariant(QStringLiteral("")) << false << "Новая";
    }

    void plannerStatusChip()
    {
        QFETCH(QVariant, status);
        QFETCH(bool, overdue);
        QFETCH(QString, text);
        // Two steps: shown() settles the status from the code and the overdue flag, and name()
        // gives its text.
        QCOMPARE(PlannerStatus::name(PlannerStatus::shown(status, overdue)), text);
    }

    // Within 500 pixels of the end the next page is asked for, once.
    void scrollingNearTheEnd()
    {
        const QString path = QStringLiteral("/v1/clients");
        m_service->onJson(Get, path, 200, page(1, 50, 120, true));
        ResourcePageState state(m_api, clientsDefinition());
        QVERIFY(runTask(state.load()).finished);
        const qsizetype before = m_service->requests().size();
        // The limit itself does not count: 500 asks for nothing, 499 does.
        state.scrolled(500);
        QCOMPARE(m_service->requests().size(), before);
        m_service->onJson(Get, path, 200, page(51, 100, 120, true));
        state.scrolled(499);
        // Called while the request for page 2 is still open. If it were not ignored, the requests
        // would grow by 2.
        state.scrolled(10); // one is on its way
        QTRY_COMPARE(state.page(), 2);
        QCOMPARE(m_service->requests().size(), before + 1);
    }

    // Overdue is a past due date on a task neither done nor cancelled, or status 5.
    void plannerFlags()
    {
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200,
            R"({"data":{"items":[)"
            R"({"id":1,"status":1,"date":"2026-12-14 10:00:00"},)"
            R"({"id":2,"status":3,"date":"2026-12-14 10:00:00"},)"
            R"({"id":3,"status":"5","date":"2027-01-01 10:00:00"},)"
            R"({"id":4,"status":1,"date":"не дата"},)"
            R"({"id":5,"status":4,"date":"2026-12-14 10:00:00"}],"total":5}})");
        // The due dates above lie around this moment: 14 December is past, and 1 January 2027 is
        // still to come.
        ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
        // The clock is passed in so that overdue does not depend on the day the test is run; the
        // null pointer means no notifications.
        ResourcePageState state(m_api, plannerDefinition(), 0, nullptr, clock.clock());
        QVERIFY(runTask(state.load()).finished);
        auto *model = state.model();
        const auto flag
            = [&](int row, int role) { return model->data(model->index(row), role).toBool(); };
        QVERIFY(flag(0, RecordListModel::OverdueRole));
        QVERIFY(flag(1, RecordListModel::DoneRole) && !flag(1, RecordListModel::OverdueRole));
        // Its date is weeks ahead, so the flag comes from the code "5", sent as text.
        QVERIFY(flag(2, RecordListModel::OverdueRole));
        // A date that cannot be read is no due date, so the task is not overdue.
        QVERIFY(!flag(3, RecordListModel::OverdueRole));
        QVERIFY(flag(4, RecordListModel::CancelledRole) && !flag(4, RecordListModel::OverdueRole));

        // A task due while the list is open turns overdue without a reload.
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200,
            R"({"data":{"items":[{"id":6,"status":1,"date":"2026-12-15 12:30:00"}],"total":1}})");
        QVERIFY(runTask(state.load()).finished);
        // Due at 12:30 while the clock stands at 12:00.
        QVERIFY(!flag(0, RecordListModel::OverdueRole));
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        clock.set(QDateTime(QDate(2026, 12, 15), QTime(12, 31), Qt::UTC));
        // Moving the clock changes no row by itself; advanceNow() reads it again and tells the
        // views about the one row that turned.
        state.advanceNow();
        QCOMPARE(changed.count(), 1);
        QVERIFY(flag(0, RecordListModel::OverdueRole));
        // The record still has status 1; the role gives the status as shown, so a chip and the
        // overdue flag agree.
        QCOMPARE(model->data(model->index(0), RecordListModel::StatusCodeRole).toInt(), 5);
    }

    // Every page of the applied search goes into the file, a record repeated across pages once;
    // the progress counts what has arrived.
    void exportFetchesEveryPage()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("clients.csv"));
        ResourcePageState state(m_api, clientsDefinition());
        const QString path = QStringLiteral("/v1/clients");
        // The search first fills the list with three rows, fewer than the export will bring, so
        // the last check can tell whether the export touched them.
        m_service->onJson(Get, path, 200, page(1, 3, 3, false));
        state.search(QStringLiteral("Клиент"));
        QTRY_VERIFY(!state.loading());
        // From here the recorded requests are the export's own, so page 1 is at index 0.
        m_service->clearRequests();
        QSignalSpy messages(&state, &PageState::message);

        // Each page is now held until the test lets it go, which makes it possible to look at the
        // progress between two pages.
        m_service->neverAnswer(Get, path);
        auto task = state.exportRecords(file);
        // Set as soon as the call returns, before any answer has come.
        QVERIFY(state.exporting());
        QTRY_COMPARE(m_service->requests().size(), 1);
        QVERIFY(m_service->answerHeld(200, page(1, 50, 120, true)));
        // The second request shows that page 1 has been taken in, so the counts can be compared
        // directly after it.
        QTRY_COMPARE(m_service->requests().size(), 2);
        QCOMPARE(state.exportedCount(), 50);
        QCOMPARE(state.exportTotal(), 120);
        QVERIFY(m_service->answerHeld(200, page(50, 100, 120, true)));
        QTRY_COMPARE(m_service->requests().size(), 3);
        // 50 from page 1 and 51 from page 2, less the repeated record 50: 100.
        QCOMPARE(state.exportedCount(), 100);
        QVERIFY(m_service->answerHeld(200, page(101, 120, 120, false)));
        QCOMPARE(runTask(std::move(task)).value, std::optional<bool>(true));
        QVERIFY(!state.exporting());

        for (int i = 0; i < 3; ++i) {
            const QString query = m_service->requests().at(i).query;
            QVERIFY2(query.contains(QStringLiteral("page=%1").arg(i + 1)), qPrintable(query));
            // The query is percent-encoded UTF-8, and %D0%9A is the "К" the search text begins
            // with. It must be in every page's request, not just the first.
            QVERIFY2(query.contains(QStringLiteral("q=%D0%9A")), qPrintable(query));
        }
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Leaves out the first three bytes, the length of a UTF-8 byte order mark, so that the
        // first line begins with its heading.
        const QStringList lines = QString::fromUtf8(written.readAll().mid(3))
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One line of headings and 120 records.
        QCOMPARE(lines.size(), 121);
        QVERIFY(lines.first().startsWith(QStringLiteral("Тип клиента;ФИО / организация;")));
        // The records have no client type, so the first column is empty and the line begins with
        // the separator.
        QVERIFY(lines.at(1).startsWith(QStringLiteral(";Клиент 1;")));
        QVERIFY(lines.last().startsWith(QStringLiteral(";Клиент 120;")));
        QCOMPARE(messages.last().first().toString(), QStringLiteral("Экспортировано записей: 120"));
        // The list itself is untouched.
        QCOMPARE(state.model()->count(), 3);
    }

    // A page that fails, or a cancel, leaves the file that was there.
    void unfinishedExportKeepsTheFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("message");
        QTest::newRow("failed page") << false << QStringLiteral("Экспорт не выполнен: Сбой");
        QTest::newRow("cancelled") << true << QStringLiteral("Экспорт отменён");
    }

    void unfinishedExportKeepsTheFile()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("old.csv"));
        {
            // The inner scope closes the file, and so writes it out, before the export starts.
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("прежний файл");
        }
        ResourcePageState state(m_api, clientsDefinition());
        QSignalSpy messages(&state, &PageState::message);
        const QString path = QStringLiteral("/v1/clients");
        m_service->neverAnswer(Get, path);
        auto task = state.exportRecords(file);
        QTRY_COMPARE(m_service->requests().size(), 1);
        // The first page succeeds, so the export already has 50 records when it is stopped; these
        // must not reach the file.
        QVERIFY(m_service->answerHeld(200, page(1, 50, 60, true)));
        QTRY_COMPARE(m_service->requests().size(), 2);
        if (cancel) {
            state.cancelExport();
            // The export counts as over right after the cancel, though its request is still
            // waiting for an answer.
            QVERIFY(!state.exporting());
            // The answer that comes after the cancel is a good last page. It must not complete the
            // export after all.
            QVERIFY(m_service->answerHeld(200, page(51, 60, 60, false)));
        } else {
            QVERIFY(m_service->answerHeld(500, R"({"message":"Сбой"})"));
        }
        // A failed and a cancelled export both finish with the value false; the message tells them
        // apart.
        QCOMPARE(runTask(std::move(task)).value, std::optional<bool>(false));
        QVERIFY(!state.exporting());
        QCOMPARE(messages.last().first().toString(), message);
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(kept.readAll()), QStringLiteral("прежний файл"));
        // Nothing else may be left in the folder either, such as a partly written file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.csv")});
    }

    // A name ending in .xlsx gets a workbook of the same rows, its sums as numbers.
    void exportWritesAWorkbook()
    {
        // The second contract has no sum and no dates, so its row must be written with empty cells
        // rather than left out.
        m_service->onJson(Get, QStringLiteral("/v1/contracts"), 200,
            R"({"data":{"items":[{"id":1,"client_name":"Анна","amount":"12450.5",
                "begin":"2026-01-15 00:00:00"},{"id":2,"client_name":"Борис"}],"total":2}})");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Договоры.xlsx"));
        ResourcePageState state(m_api, contractsDefinition());
        // The export fetches its own pages; the list was not loaded before.
        QCOMPARE(runTask(state.exportRecords(file)).value, std::optional<bool>(true));
        const SheetReading reading = readSheetFile(file);
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QCOMPARE(reading.table.sheetNames, QStringList{QStringLiteral("Договоры")});
        const QList<SheetRow> &rows = reading.table.rows;
        // The headings and two contracts.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).cell(0).text, QStringLiteral("Клиент"));
        QCOMPARE(rows.at(1).cell(0).text, QStringLiteral("Анна"));
        const auto &fields = contractsDefinition().fields();
        // The columns follow the order of the resource's fields, so the field's position is the
        // number of its cell and the test does not break when a field is added before it.
        const auto amount = std::find_if(fields.cbegin(), fields.cend(),
            [](const ResourceField &field) { return field.key() == QLatin1String("amount"); });
        // The service sent the sum as text; the cell must hold the number 12450.5.
        QCOMPARE(rows.at(1).cell(amount - fields.cbegin()),
            SheetCell::fromNumber(12450.5, QStringLiteral("12450.5")));
        QCOMPARE(rows.at(2).cell(0).text, QStringLiteral("Борис"));
    }

    // Offline the saved copy is written, and the message says it is the saved data.
    void offlineExportWritesTheSavedCopy()
    {
        // Puts the saved first page straight into the store, under the key that the state is
        // expected to read when the service cannot be reached.
        m_store->values().insert(QStringLiteral("offline_cache_7_clients_page_1"),
            QStringLiteral(R"([{"id":1,"name":"Анна"},{"id":2,"name":"Борис"}])"));
        m_service->on(Get, QStringLiteral("/v1/clients"), {.mode = FakeService::Reply::Mode::Cut});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("clients.csv"));
        ResourcePageState state(m_api, clientsDefinition());
        QSignalSpy messages(&state, &PageState::message);
        QCOMPARE(runTask(state.exportRecords(file)).value, std::optional<bool>(true));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Three line ends for the headings and two records: the last line is ended as well.
        QCOMPARE(QString::fromUtf8(written.readAll()).count(QStringLiteral("\r\n")), 3);
        QCOMPARE(messages.last().first().toString(),
            QStringLiteral("Нет соединения: в файл записаны сохранённые данные, записей: 2"));
    }

    // Round ids and sums survive the trip through the view: every row action, the editor and
    // the client's card send them as their digits.
    void roundNumbersFromTheView_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::newRow("100000") << qint64(100000);
        QTest::newRow("1000000") << qint64(1000000);
        // 1099511627776, too large for 32 bits; the cast comes before the shift, which would
        // overflow a plain int.
        QTest::newRow("2^40") << (qint64(1) << 40);
    }

    void roundNumbersFromTheView()
    {
        QFETCH(qint64, id);
        const QString idText = QString::number(id);
        const QByteArray idBytes = idText.toUtf8();
        // Twice the contract's id, so that a mix-up of the two ids shows.
        const QByteArray clientBytes = QByteArray::number(id * 2);
        const QString contractPath = QStringLiteral("/v1/contracts/") + idText;
        const QByteArray contract = R"({"id":)" + idBytes + R"(,"client_id":)" + clientBytes
            + R"(,"client_name":"Анна","contract":1,"insurance":2,"begin":"2026-01-15",)"
              R"("end":"2027-01-14","amount":)"
            + idBytes + R"(,"percent":10,"insurance_pay":0,"date":"2026-01-15"})";
        m_service->onJson(Get, QStringLiteral("/v1/contracts"), 200,
            R"({"data":{"items":[)" + contract + R"(],"total":1}})");
        m_service->onJson(QStringLiteral("PATCH"), contractPath, 200, R"({"data":{}})");
        m_service->onJson(QStringLiteral("DELETE"), contractPath, 200, R"({"data":{}})");
        ResourcePageState contracts(m_api, contractsDefinition());
        QVERIFY(runTask(contracts.load()).finished);
        const QVariantMap shown = viewCopy(contracts.model()->record(0));
        // Makes sure the premise holds: if the id did not come back as a double, the checks below
        // would pass without testing anything.
        QCOMPARE(shown.value(QStringLiteral("id")).typeId(), QMetaType::Double);

        // Looks through all requests recorded since the last clearRequests(), because reloads are
        // recorded among them.
        const auto sent = [this](const QString &method, const QString &path) {
            const auto &requests = m_service->requests();
            return std::find_if(requests.cbegin(), requests.cend(), [&](const auto &request) {
                return request.method == method && request.path == path;
            }) != requests.cend();
        };
        m_service->clearRequests();
        contracts.requestToggleContractPaid(shown);
        QTRY_VERIFY(sent(QStringLiteral("PATCH"), contractPath));
        // Waits for the reload as well; otherwise its request could come after the clearing and
        // mix with those of the next action.
        QTRY_VERIFY(!contracts.loading());
        // The next mark is a PATCH to the same path, so without this the earlier one would satisfy
        // the check at once.
        m_service->clearRequests();
        contracts.requestContractProlongation(shown, 1);
        QTRY_VERIFY(sent(QStringLiteral("PATCH"), contractPath));
        QTRY_VERIFY(!contracts.loading());
        // Needs no clearing first: DELETE differs from the requests before it.
        contracts.requestRemove(shown);
        QTRY_VERIFY(sent(QStringLiteral("DELETE"), contractPath));
        QTRY_VERIFY(!contracts.loading());

        // "Изменить": the editor changes this contract (PATCH, not a new POST), with the sum
        // and the client's id written as digits.
        contracts.edit(shown);
        QVERIFY(contracts.editor());
        QVERIFY(!contracts.editor()->creating());
        QCOMPARE(contracts.editor()->text(QStringLiteral("amount")), idText);
        m_service->clearRequests();
        QCOMPARE(runTask(contracts.editor()->save()).value, std::optional<bool>(true));
        const auto &saved = m_service->requests();
        // Takes the first request that is not a GET, so a read made around the save does not
        // matter.
        const auto change = std::find_if(saved.cbegin(), saved.cend(),
            [](const auto &request) { return request.method != Get; });
        QVERIFY(change != saved.cend());
        // A copy, since the recorded list may still grow while the reload runs.
        const FakeService::Received patch = *change;
        QCOMPARE(patch.method, QStringLiteral("PATCH"));
        QCOMPARE(patch.path, contractPath);
        const QJsonObject body = QJsonDocument::fromJson(patch.body).object();
        // Compared in text form, so the body may carry the id as a number or as text, as long as
        // the digits are right.
        QCOMPARE(Json::textForm(body.value(QStringLiteral("client_id")).toVariant()),
            QString::number(id * 2));
        QCOMPARE(Json::textForm(body.value(QStringLiteral("amount")).toVariant()), idText);
        // Looks at the raw bytes, because a parsed 1e+05 would equal 100000 and hide the exponent.
        QVERIFY2(!patch.body.contains("e+"), patch.body.constData());

        // The client's card asks for this client's vehicles and contracts only.
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200,
            R"({"data":{"items":[{"id":)" + idBytes + R"(,"name":"Анна"}],"total":1}})");
        ResourcePageState clients(m_api, clientsDefinition());
        QVERIFY(runTask(clients.load()).finished);
        m_service->clearRequests();
        clients.openClient(viewCopy(clients.model()->record(0)));
        // One request for the vehicles and one for the contracts; both must be limited to this
        // client.
        QTRY_COMPARE(m_service->requests().count(), 2);
        for (const auto &request : m_service->requests()) {
            QVERIFY2(request.query.contains(QStringLiteral("client_id=") + idText),
                qPrintable(request.query));
        }

        // A planner task: done and delete reach the task.
        const QString taskPath = QStringLiteral("/v1/planner/") + idText;
        m_service->onJson(Get, QStringLiteral("/v1/planner"), 200,
            R"({"data":{"items":[{"id":)" + idBytes
                + R"(,"name":"Позвонить","status":1}],"total":1}})");
        m_service->onJson(QStringLiteral("PATCH"), taskPath, 200, R"({"data":{}})");
        m_service->onJson(QStringLiteral("DELETE"), taskPath, 200, R"({"data":{}})");
        ResourcePageState planner(m_api, plannerDefinition());
        QVERIFY(runTask(planner.load()).finished);
        const QVariantMap task = viewCopy(planner.model()->record(0));
        m_service->clearRequests();
        planner.requestTogglePlannerDone(task);
        QTRY_VERIFY(sent(QStringLiteral("PATCH"), taskPath));
        // The status also went through the view as a double, and 1 must still be read as not done,
        // so 3 is sent.
        QCOMPARE(m_service->requests().first().body, QByteArray(R"({"status":3})"));
        QTRY_VERIFY(!planner.loading());
        planner.requestRemove(task);
        QTRY_VERIFY(sent(QStringLiteral("DELETE"), taskPath));
    }

    // Esc or "Отмена" while the save is on its way closes nothing and changes nothing: once
    // the service answers, the list reloads and says so.
    void editorStaysWhileSaving()
    {
        m_service->onJson(Get, QStringLiteral("/v1/clients"), 200, page(1, 1, 1, false));
        // Held, so that the editor can be examined while the save is under way.
        m_service->neverAnswer(QStringLiteral("POST"), QStringLiteral("/v1/clients"));
        ResourcePageState state(m_api, clientsDefinition());
        QSignalSpy messages(&state, &PageState::message);
        // Without a record the editor starts a new one, which is why the save is a POST.
        state.edit();
        ResourceEditorState *editor = state.editor();
        QVERIFY(editor);
        editor->setText(QStringLiteral("name"), QStringLiteral("Анна Петрова"));
        editor->setText(QStringLiteral("phone"), QStringLiteral("+7 912 000-11-22"));
        editor->requestSave();
        QTRY_VERIFY(std::any_of(m_service->requests().cbegin(), m_service->requests().cend(),
            [](const auto &request) { return request.method == QStringLiteral("POST"); }));
        QVERIFY(editor->saving());
        state.closeEditor();
        // The same object is still there; closing did not replace it with a new editor.
        QCOMPARE(state.editor(), editor);
        // The text being saved must stay what was sent, so this change is refused and the old name
        // remains.
        editor->setText(QStringLiteral("name"), QStringLiteral("Пётр"));
        QCOMPARE(editor->text(QStringLiteral("name")), QStringLiteral("Анна Петрова"));

        QVERIFY(m_service->answerHeld(200, R"({"data":{"id":7}})"));
        // The answer closes the editor. The pointer kept above must not be used after this.
        QTRY_VERIFY(!state.editor());
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Изменения сохранены"));
        // The reload follows the save's POST to the same path.
        QTRY_COMPARE(m_service->requests().last().method, Get);
        QCOMPARE(m_service->requests().last().path, QStringLiteral("/v1/clients"));
    }

    // A contract's copy is a new contract; once saved the list reloads and says so.
    void copiedContractIsCreated()
    {
        m_service->onJson(Get, QStringLiteral("/v1/contracts"), 200,
            R"({"data":{"items":[{"id":4,"client_id":3,"client_name":"Анна","contract":1,)"
            R"("insurance":2,"begin":"2026-01-15","end":"2027-01-14","amount":100,)"
            R"("date":"2026-01-15"}],"total":1}})");
        m_service->onJson(
            QStringLiteral("POST"), QStringLiteral("/v1/contracts"), 200, R"({"data":{"id":5}})");
        ResourcePageState state(m_api, contractsDefinition());
        QVERIFY(runTask(state.load()).finished);
        QSignalSpy messages(&state, &PageState::message);
        state.copyContract(state.model()->record(0));
        QVERIFY(state.editor());
        QVERIFY(state.editor()->creating());
        // The copy takes the client over from the contract, so the user need not choose one again.
        QCOMPARE(state.editor()->selectedClientName(), QStringLiteral("Анна"));
        m_service->clearRequests();
        QCOMPARE(runTask(state.editor()->save()).value, std::optional<bool>(true));
        // Closed by the time the save's task has finished, unlike the reload, which is waited for
        // below.
        QVERIFY(!state.editor());
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Копия договора добавлена"));
        QTRY_VERIFY(!state.loading());
        const auto &requests = m_service->requests();
        // The id of the original must not be sent. The quotes on both sides are part of the
        // search, so "client_id" does not match.
        QVERIFY(std::any_of(requests.cbegin(), requests.cend(), [](const auto &request) {
            return request.method == QStringLiteral("POST") && !request.body.contains("\"id\"");
        }));
        QCOMPARE(requests.last().method, Get); // the reload
        QCOMPARE(requests.last().path, QStringLiteral("/v1/contracts"));
    }

private:
    // Owns the service, the store and the api; the pointers below borrow them and are valid until
    // init() builds the next client.
    std::unique_ptr<SignedInClient> m_client;
    FakeService *m_service = nullptr;
    MemorySecureStore *m_store = nullptr;
    TezoApi *m_api = nullptr;
};

// Runs the tests with an event loop but without a GUI; the models and signals used here need no
// window. The moc file is included below because the class with Q_OBJECT is declared in a source
// file.
QTEST_GUILESS_MAIN(TestResourcePageState)
#include "tst_resourcepagestate.moc"
