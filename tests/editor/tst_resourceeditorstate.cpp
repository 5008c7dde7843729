/*
 * Drives ResourceEditorState against a scripted service. A test scripts answers by method and
 * path, builds an editor from a resource definition and perhaps a record, types into it, runs a
 * save or load through runTask, and then checks the editor's state, its field model or the
 * recorded requests. The service, the API and the store belong to a signed-in client that is
 * rebuilt before each test, so scripted answers and recorded requests do not carry over. Slots
 * ending in "_data" supply the rows for the slot named before that ending.
 */
#include "crmformatters.h"
#include "fakeservice.h"
#include "manualclock.h"
#include "resourceeditorstate.h"
#include "resourceschema.h"
#include "signedinclient.h"
#include "taskrunner.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty map without an
// error, so a typo in a literal quietly becomes an editor opened with no record.
QVariantMap json(const char *text)
{
    return QJsonDocument::fromJson(text).toVariant().toMap();
}

// The rows and roles of the field model's dataChanged signals, as "key:role" in order.
QStringList changedRows(const QSignalSpy &spy, const EditorFieldModel &model)
{
    // Rows are named by their key in the model at the time of this call, not when the signal came.
    // A signal over rows 2 to 3 with one role gives two entries. A signal with an empty role list,
    // which in Qt means that anything may have changed, adds nothing here.
    QStringList changes;
    const QHash<int, QByteArray> names = model.roleNames();
    for (const QList<QVariant> &signal : spy) {
        const auto first = signal.at(0).value<QModelIndex>();
        const auto last = signal.at(1).value<QModelIndex>();
        for (int row = first.row(); row <= last.row(); ++row) {
            for (const int role : signal.at(2).value<QList<int>>()) {
                changes.append(
                    model.row(row).key + QLatin1Char(':') + QString::fromLatin1(names.value(role)));
            }
        }
    }
    return changes;
}

// Comparing the serialized text lets a test tell the number 12 from the text "12" and see the
// order of the fields, which a comparison of converted values would hide.
QByteArray bodyText(const JsonFields &fields)
{
    return Json::serialize(fields);
}

// The tests rely on the gaps here: id 9 is in none of the lists, the contract with id 1 stands at
// index 0, and the company list ends with a plain string that must not count as an option.
const QByteArray Dictionaries = R"({"data":{
    "company":[{"id":1,"name":"Уралполис"},{"id":2,"name":"Кедровый бор"},"не запись"],
    "insurance":[{"id":2,"name":"ОСАГО"}],
    "contract":[{"id":1,"name":"Новый"}]}})";

} // namespace

class TestResourceEditorState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so even two
    // rows of one test do not share a client.
    void init()
    {
        // The raw pointers below are taken from the new client, so they have to be read again
        // whenever m_client is replaced; the old values would point into the previous client.
        m_client = std::make_unique<SignedInClient>();
        m_service = m_client->service.get();
        m_api = m_client->api.get();
        // A failed check in init makes Qt Test skip the test body, so the tests can take the
        // sign-in for granted. Signing in leaves no recorded request behind: unknownChoices counts
        // exactly one after its own load.
        QVERIFY(m_client->signIn());
    }

    // Without an id of 1 or more the record is new (POST); with one it is changed (PATCH).
    void creatingOrChanging_data()
    {
        // The column names and types here must match the QFETCH lines of the test, or Qt Test
        // stops the test at run time.
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        const auto added = QStringLiteral("Добавить клиента");
        const auto changed = QStringLiteral("Изменить клиента");
        const auto post = QStringLiteral("POST");
        const auto clients = QStringLiteral("/v1/clients");
        QTest::newRow("no record") << QVariantMap() << added << post << clients;
        // The ids 0, "" and "abc" all fail to give a number of 1 or more, so these three records
        // are treated like the missing one, even though they carry a name.
        QTest::newRow("id 0") << json(R"({"id":0,"name":"А"})") << added << post << clients;
        QTest::newRow("empty id") << json(R"({"id":"","name":"А"})") << added << post << clients;
        QTest::newRow("text id") << json(R"({"id":"abc","name":"А"})") << added << post << clients;
        QTest::newRow("id 7") << json(R"({"id":7,"name":"А"})") << changed
                              << QStringLiteral("PATCH") << QStringLiteral("/v1/clients/7");
        // An id that arrives as text counts the same as a number, and both lead to the path ending
        // in 7.
        QTest::newRow("id \"7\"") << json(R"({"id":"7","name":"А"})") << changed
                                  << QStringLiteral("PATCH") << QStringLiteral("/v1/clients/7");
    }

    void creatingOrChanging()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, title);
        QFETCH(QString, method);
        QFETCH(QString, path);
        // The write alone is scripted. A new client's save also looks for a duplicate with a GET
        // first, as duplicateClient shows, which is why the checks below look at the last request
        // and not at how many there were.
        m_service->onJson(method, path, 200, R"({"data":{"id":7}})");
        ResourceEditorState state(m_api, clientsDefinition(), record);
        QCOMPARE(state.title(), title);
        // The fields are filled so that the editor's own checks let the save through: the name is
        // required, and the phone must pass validateCrmPhone. The typed name also replaces the "А"
        // of the records.
        state.setText(QStringLiteral("name"), QStringLiteral("Анна"));
        state.setText(QStringLiteral("phone"), QStringLiteral("+7 912 000-11-22"));
        QSignalSpy saved(&state, &ResourceEditorState::saved);
        // The value is an optional, so comparing it with an optional true fails both for a save
        // that ended with false and for a task that left no result.
        QCOMPARE(runTask(state.save()).value, std::optional<bool>(true));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(m_service->requests().last().method, method);
        QCOMPARE(m_service->requests().last().path, path);
        // Neither the id nor anything outside the fields goes out.
        QVERIFY(!m_service->requests().last().body.contains("\"id\""));
    }

    // A new task starts as "Новая" and "Обычная"; the body follows the fields' order, the
    // status as text and the importance as a number, empty values as "".
    void newPlannerTask()
    {
        m_service->onJson(
            QStringLiteral("POST"), QStringLiteral("/v1/planner"), 200, R"({"data":{"id":1}})");
        ResourceEditorState state(m_api, plannerDefinition());
        // The defaults are read before anything is typed, so they come from the definition and not
        // from a record or an edit.
        QCOMPARE(state.text(QStringLiteral("status")), QStringLiteral("1"));
        QCOMPARE(state.text(QStringLiteral("prime")), QStringLiteral("0"));
        QCOMPARE(state.control(QStringLiteral("status")), QStringLiteral("plannerStatus"));
        QCOMPARE(state.control(QStringLiteral("prime")), QStringLiteral("plannerPriority"));
        // The spaces around the name are there on purpose: the body below must hold it trimmed.
        state.setText(QStringLiteral("name"), QStringLiteral("  Позвонить  "));
        // Hour 9 and minute 5 have to be padded, giving "09:05:00" with the seconds at zero.
        state.setDateTime(QStringLiteral("date"), QDate(2026, 12, 20), 9, 5);
        QCOMPARE(runTask(state.save()).value, std::optional<bool>(true));
        // The whole body is compared byte for byte, so a field that moves, goes missing or changes
        // between number and text fails the test. Note the 0 without quotes for "prime" beside the
        // quoted "1" for "status".
        QCOMPARE(m_service->requests().last().body,
            QByteArray(R"({"name":"Позвонить","date":"2026-12-20 09:05:00","reminder_at":"",)"
                       R"("repeat_reminder_at":"","comment":"","prime":0,"status":"1"})"));
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");
        // The comma is read as the decimal point and the trailing zero is lost, so "1500,50" goes
        // out as the number 1500.5.
        QTest::newRow("decimal comma") << QStringLiteral("1500,50") << QByteArray("1500.5");
        QTest::newRow("integer") << QStringLiteral("12") << QByteArray("12");
        // A space inside the digits keeps the value from being read as a number, so it is sent as
        // typed, in quotes, and not shortened to 12.
        QTest::newRow("grouped stays text") << QStringLiteral("12 000") << QByteArray("\"12 000\"");
        QTest::newRow("empty is empty text") << QString() << QByteArray("\"\"");
    }

    void numbers()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        ResourceEditorState state(m_api, contractsDefinition());
        state.setText(QStringLiteral("amount"), typed);
        // The comma at the end closes the match: without it, an expected 12 would also be found
        // inside 12000. It also means that "amount" must not be the last field of the body. On
        // failure the whole body is printed.
        QVERIFY2(bodyText(state.body()).contains("\"amount\":" + sent + ','),
            bodyText(state.body()).constData());
    }

    // "1", 1 and true start a switch on; anything else, or nothing, off; an untouched switch is
    // sent as false.
    void toggles_data()
    {
        // The three "on" rows cover the forms in which a stored switch can arrive: text, number
        // and boolean. The last row opens the editor with no record, so the switch has neither a
        // stored value nor an edit.
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("on");
        QTest::newRow("text 1") << json(R"({"insurance_pay":"1"})") << true;
        QTest::newRow("number 1") << json(R"({"insurance_pay":1})") << true;
        QTest::newRow("true") << json(R"({"insurance_pay":true})") << true;
        QTest::newRow("0") << json(R"({"insurance_pay":0})") << false;
        QTest::newRow("absent") << QVariantMap() << false;
    }

    void toggles()
    {
        QFETCH(QVariantMap, record);
        QFETCH(bool, on);
        ResourceEditorState state(m_api, contractsDefinition(), record);
        // The state is checked twice, as the form reads it and as it is sent. Whatever form the
        // record used, the body must hold a JSON boolean, not 1 or "1".
        QCOMPARE(state.toggle(QStringLiteral("insurance_pay")), on);
        QVERIFY(bodyText(state.body())
                    .contains(on ? "\"insurance_pay\":true" : "\"insurance_pay\":false"));
    }

    // A stored choice that is not among the loaded options shows nothing selected: a required
    // field refuses to save, an optional one sends the old value unchanged.
    void unknownChoices()
    {
        m_service->onJson(
            QStringLiteral("GET"), QStringLiteral("/v1/dictionaries"), 200, Dictionaries);
        // Insurance and company both hold 9, which neither list contains, while contract 1 does
        // exist. The other values are filled in so that the insurance is what stops the first
        // save.
        ResourceEditorState state(m_api, contractsDefinition(),
            json(R"({"id":3,"insurance":9,"company":9,"contract":1,"client_id":4,)"
                 R"("client_name":"Анна","begin":"2026-01-01","end":"2026-12-31",)"
                 R"("amount":100,"date":"2026-01-01"})"));
        // Until the lists arrive there is nothing to choose from, so a choice is presented as a
        // text field. The same check after the load shows the switch to a real selector.
        QCOMPARE(state.control(QStringLiteral("company")), QStringLiteral("text")); // loading
        QVERIFY(runTask(state.loadDictionaries()).finished);
        QCOMPARE(state.control(QStringLiteral("company")), QStringLiteral("menuSelect"));
        QCOMPARE(state.control(QStringLiteral("contract")), QStringLiteral("select"));
        QCOMPARE(state.options(QStringLiteral("company")).size(), 2); // the non-record dropped
        // An unknown id gives -1, not the first option; index 0 on the next line is a real match
        // for contract 1.
        QCOMPARE(state.selectedOption(QStringLiteral("company")), -1);
        QCOMPARE(state.selectedOption(QStringLiteral("contract")), 0);
        // The two fields are in the same state, an unknown 9, and differ only in being required.
        // That alone decides whether validate returns a message or an empty string.
        QCOMPARE(state.validate(QStringLiteral("insurance")), QStringLiteral("Обязательное поле"));
        QVERIFY(state.validate(QStringLiteral("company")).isEmpty());
        // The refusal comes from the editor itself: the error is set on the field and the request
        // count stays at the one GET made by loadDictionaries.
        QCOMPARE(runTask(state.save()).value, std::optional<bool>(false));
        QCOMPARE(state.error(QStringLiteral("insurance")), QStringLiteral("Обязательное поле"));
        QVERIFY(m_service->requests().size() == 1); // the option lists only

        // The id 2 is the one entry of the insurance list, so the field now has a matching option
        // and the same editor can be saved without being rebuilt.
        state.setText(QStringLiteral("insurance"), QStringLiteral("2"));
        m_service->onJson(QStringLiteral("PATCH"), QStringLiteral("/v1/contracts/3"), 200,
            R"({"data":{"id":3}})");
        QCOMPARE(runTask(state.save()).value, std::optional<bool>(true));
        // The company was read as the number 9 and goes out as the text "9". Keeping it matters,
        // since an empty value here would wipe a choice that the user never touched.
        QVERIFY(m_service->requests().last().body.contains(R"("company":"9")"));
    }

    // The form's rows follow the editor and say only what changed: a keystroke its own field
    // (and the income with the sum), loaded lists the selects, a refused save the messages.
    void fieldRows()
    {
        m_service->onJson(
            QStringLiteral("GET"), QStringLiteral("/v1/dictionaries"), 200, Dictionaries);
        // The record has a percent but no amount, so there is no sum to work from until one is
        // typed below. It also has a contract but neither company nor insurance, which decides the
        // roles expected after the lists load.
        ResourceEditorState state(
            m_api, contractsDefinition(), json(R"({"id":3,"contract":1,"percent":"10"})"));
        EditorFieldModel &model = *state.fields();
        // The tester listens to the model from here on and reports a broken model rule, such as a
        // bad index or signal, as a failure of this test. It is attached before the first change
        // so that it sees them all.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), int(contractsDefinition().fields().size()));
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        state.setText(QStringLiteral("comment"), QStringLiteral("Звонить после 18"));
        QCOMPARE(changedRows(changes, model), QStringList{QStringLiteral("comment:value")});
        changes.clear();
        // With the percent at 10, an amount of 1000 gives an income of 100, so one edit changes
        // two rows. The comparison is ordered: the typed field is announced before the derived
        // one.
        state.setText(QStringLiteral("amount"), QStringLiteral("1000"));
        QCOMPARE(changedRows(changes, model),
            (QStringList{QStringLiteral("amount:value"), QStringLiteral("amount_percent:value")}));
        changes.clear();

        QVERIFY(runTask(state.loadDictionaries()).finished);
        QStringList loaded = changedRows(changes, model);
        // Sorting takes the order of the signals out of the comparison, while a repeated or extra
        // change would still show in the list.
        loaded.sort();
        // All three selects gain their options and change their control, but only the contract
        // reports a new selection: its stored 1 now matches index 0, while the other two have no
        // value and so stay unselected.
        QCOMPARE(loaded,
            (QStringList{QStringLiteral("company:choices"), QStringLiteral("company:control"),
                QStringLiteral("contract:choices"), QStringLiteral("contract:control"),
                QStringLiteral("contract:selectedIndex"), QStringLiteral("insurance:choices"),
                QStringLiteral("insurance:control")}));
        // Returns a copy of the row as it is at the moment of the call, so it has to be called
        // again after a change. A key that is not found gives a default row.
        const auto rowOf = [&model](const QString &key) {
            for (int i = 0; i < model.rowCount(); ++i) {
                if (model.row(i).key == key) return model.row(i);
            }
            return EditorFieldModel::Row();
        };
        QCOMPARE(rowOf(QStringLiteral("contract")).selectedIndex, 0);
        QCOMPARE(rowOf(QStringLiteral("company")).choices.size(), 2);
        QCOMPARE(
            rowOf(QStringLiteral("begin")).group, QStringLiteral("Срок, оплата и комментарий"));
        changes.clear();

        // Insurance is required and empty, so the save stops at validation. The errors are then
        // announced just for the rows whose message changed, which is why the optional comment
        // must not appear.
        QCOMPARE(runTask(state.save()).value, std::optional<bool>(false));
        QVERIFY(changedRows(changes, model).contains(QStringLiteral("insurance:error")));
        QVERIFY(!changedRows(changes, model).contains(QStringLiteral("comment:error")));
        QCOMPARE(rowOf(QStringLiteral("insurance")).error, QStringLiteral("Обязательное поле"));
    }

    // The planner's status and importance rows mark the chosen entry; any importance but "1"
    // is a regular task.
    void plannerChoiceRows_data()
    {
        // For a known status the index is one less than its number here: "3" is at 2 and "2" at 1.
        // An unknown status gives -1, whereas importance has no such state and falls back to 0. Qt
        // Test stores the bare literals as QString, matching the columns.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("prime");
        QTest::addColumn<int>("statusIndex");
        QTest::addColumn<int>("primeIndex");
        QTest::newRow("new, regular") << "1"
                                      << "0" << 0 << 0;
        QTest::newRow("done, important") << "3"
                                         << "1" << 2 << 1;
        QTest::newRow("unknown status, empty importance") << "9"
                                                          << "" << -1 << 0;
        QTest::newRow("importance 2 is regular") << "2"
                                                 << "2" << 1 << 0;
    }

    void plannerChoiceRows()
    {
        QFETCH(QString, status);
        QFETCH(QString, prime);
        QFETCH(int, statusIndex);
        QFETCH(int, primeIndex);
        ResourceEditorState state(m_api, plannerDefinition());
        state.setText(QStringLiteral("status"), status);
        state.setText(QStringLiteral("prime"), prime);
        const EditorFieldModel &model = *state.fields();
        for (int i = 0; i < model.rowCount(); ++i) {
            const EditorFieldModel::Row &row = model.row(i);
            // The other rows of the planner form have nothing to do with these two choices and are
            // passed over.
            if (row.key != QLatin1String("status") && row.key != QLatin1String("prime")) continue;
            const int expected = row.key == QLatin1String("status") ? statusIndex : primeIndex;
            QCOMPARE(row.selectedIndex, expected);
            // The selection is stated twice, as the row's index and as a flag on each choice, and
            // the two must agree. With an expected -1 no position is equal to it, so every flag
            // has to be false.
            for (qsizetype c = 0; c < row.choices.size(); ++c) {
                QCOMPARE(row.choices.at(c).toMap().value(QStringLiteral("selected")).toBool(),
                    c == expected);
            }
        }
    }

    // Option lists that fail leave the choices as text fields holding the ids.
    void failedOptionListsLeaveTextFields()
    {
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/dictionaries"), 500,
            R"({"message":"Сбой"})");
        ResourceEditorState state(m_api, vehiclesDefinition());
        // The load must come to an end in spite of the 500, which is why finished is checked and
        // no result is compared. The loading flag must be down again as well.
        QVERIFY(runTask(state.loadDictionaries()).finished);
        QVERIFY(!state.loadingDictionaries());
        QCOMPARE(state.control(QStringLiteral("purpose")), QStringLiteral("text"));
    }

    void fieldRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Two spaces count as empty for a required field, so a name cannot be satisfied by blanks.
        QTest::newRow("required") << QStringLiteral("name") << QStringLiteral("  ")
                                  << QStringLiteral("Обязательное поле");
        QTest::newRow("email without at") << QStringLiteral("email") << QStringLiteral("anna.ru")
                                          << QStringLiteral("Введите корректный email");
        // An empty message means that the value is accepted. The email rule applies once something
        // is typed, so a blank optional field passes.
        QTest::newRow("empty optional email") << QStringLiteral("email") << QString() << QString();
        QTest::newRow("good email")
            << QStringLiteral("email") << QStringLiteral("a@b.ru") << QString();
    }

    void fieldRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        ResourceEditorState state(m_api, clientsDefinition());
        state.setText(key, value);
        QCOMPARE(state.validate(key), message);
    }

    // The phone's rule is the shared phone check.
    void phoneRule()
    {
        ResourceEditorState state(m_api, clientsDefinition());
        state.setText(QStringLiteral("phone"), QStringLiteral("12"));
        // The shared check returns an optional message, and value_or turns "no fault" into the
        // empty string that validate uses. The check after it is needed because two empty strings
        // would also be equal.
        QCOMPARE(state.validate(QStringLiteral("phone")),
            validateCrmPhone(QStringLiteral("12")).value_or(QString()));
        QVERIFY(!state.validate(QStringLiteral("phone")).isEmpty());
    }

    // Save pressed twice while the first is on its way sends one request.
    void oneRequestForADoubleSave()
    {
        // The POST is held without an answer, so the first save is still running when the second
        // is asked for; answerHeld releases it further down.
        m_service->neverAnswer(QStringLiteral("POST"), QStringLiteral("/v1/clients"));
        ResourceEditorState state(m_api, clientsDefinition());
        state.setText(QStringLiteral("name"), QStringLiteral("Анна"));
        state.setText(QStringLiteral("phone"), QStringLiteral("+7 912 000-11-22"));
        QSignalSpy saved(&state, &ResourceEditorState::saved);
        // Just the POSTs are counted, because the save of a new client also sends a GET for the
        // duplicate check and the total would not tell how often the client was sent.
        const auto posts = [this] {
            return std::count_if(m_service->requests().cbegin(), m_service->requests().cend(),
                [](const auto &request) { return request.method == QStringLiteral("POST"); });
        };
        state.requestSave();
        // The flag must be up as soon as requestSave returns, before the event loop runs, since it
        // is what the second call can see.
        QVERIFY(state.saving());
        state.requestSave();
        QTRY_COMPARE(posts(), 1);
        // The first POST has been seen by now; the pause gives a second one time to show up before
        // the count is compared again.
        QTest::qWait(50);
        QCOMPARE(posts(), 1);
        QVERIFY(m_service->answerHeld(200, R"({"data":{"id":1}})"));
        QTRY_COMPARE(saved.size(), 1);
        QVERIFY(!state.saving());
    }

    // The service's refusal shows as a message; the form keeps what was typed.
    void refusalKeepsTheForm()
    {
        m_service->onJson(QStringLiteral("POST"), QStringLiteral("/v1/clients"), 422,
            R"({"message":"Клиент с таким телефоном уже есть"})");
        ResourceEditorState state(m_api, clientsDefinition());
        state.setText(QStringLiteral("name"), QStringLiteral("Анна"));
        state.setText(QStringLiteral("phone"), QStringLiteral("+7 912 000-11-22"));
        QSignalSpy messages(&state, &ResourceEditorState::message);
        QSignalSpy saved(&state, &ResourceEditorState::saved);
        // The task ends with false and not with an error, and the service's own text arrives once
        // through the message signal. Since saved is never emitted, whatever listens to it is not
        // told to close the form.
        QCOMPARE(runTask(state.save()).value, std::optional<bool>(false));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(),
            QStringLiteral("Клиент с таким телефоном уже есть"));
        QCOMPARE(saved.size(), 0);
        QVERIFY(!state.saving());
        QCOMPARE(state.text(QStringLiteral("name")), QStringLiteral("Анна"));
    }

    // A save the service cannot be reached for offers keeping: an edit keeps only the fields
    // changed, with the values they had; the form stays until then, and a refusing store keeps
    // it open with the reason.
    void unreachableSaveIsKept()
    {
        // The short timeout turns a request that is never answered into a failed one after 300 ms,
        // which is how this test makes the service unreachable.
        m_api->setRequestTimeout(std::chrono::milliseconds(300));
        m_service->neverAnswer(QStringLiteral("PATCH"), QStringLiteral("/v1/clients/5"));
        // The record's GET is held too, so if the editor asks for the record after the failed
        // write, that gets no answer either.
        m_service->neverAnswer(QStringLiteral("GET"), QStringLiteral("/v1/clients/5"));
        Outbox outbox(m_api, m_client->store.get(), 7);
        ResourceEditorState state(m_api, clientsDefinition(),
            json(R"({"id":5,"name":"Анна","phone":"+7 912 000-11-22","email":""})"));
        state.setText(QStringLiteral("phone"), QStringLiteral("+7 912 000-11-33"));
        QVERIFY(!state.canKeep()); // no outbox: nothing to offer
        state.setOutbox(&outbox);
        // Keeping is on offer when two things have come together: an outbox has been set and a
        // save has failed to reach the service. The check before setOutbox covers the state
        // without either.
        QCOMPARE(runTask(state.save()).value, std::optional<bool>(false));
        QVERIFY(state.canKeep());

        QSignalSpy kept(&state, &ResourceEditorState::kept);
        QSignalSpy messages(&state, &ResourceEditorState::message);
        // The store now refuses writes with this text, which must appear at the end of the
        // editor's message. The offer stays and the outbox still counts 0, so a change that was
        // not stored is not shown as kept.
        m_client->store->setFailure(QStringLiteral("Хранилище переполнено"));
        QCOMPARE(runTask(state.keepOnDevice()).value, std::optional<bool>(false));
        QCOMPARE(messages.last().first().toString(),
            QStringLiteral("Не удалось сохранить изменение на устройстве: Хранилище переполнено"));
        QVERIFY(state.canKeep());
        QCOMPARE(outbox.count(), 0);

        // Clearing the failure lets the same editor try again, with no second save needed in
        // between.
        m_client->store->setFailure({});
        QCOMPARE(runTask(state.keepOnDevice()).value, std::optional<bool>(true));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(outbox.count(), 1);
        const KeptChange &change = outbox.changes().constFirst();
        QCOMPARE(change.action, KeptChange::Action::Update);
        QCOMPARE(change.recordId, QStringLiteral("5"));
        QCOMPARE(change.title, QStringLiteral("Анна"));
        // Name and email were left alone, so they are absent from both objects. The phone appears
        // twice, with the new value in fields and the one the record was opened with in seen.
        QCOMPARE(change.fields,
            QJsonObject({{QStringLiteral("phone"), QStringLiteral("+7 912 000-11-33")}}));
        QCOMPARE(change.seen,
            QJsonObject({{QStringLiteral("phone"), QStringLiteral("+7 912 000-11-22")}}));
    }

    // A vehicle for a client kept on the device waits with them: saving keeps it at once, and
    // the service is asked nothing.
    void recordForAKeptClientIsKeptAtOnce()
    {
        m_service->neverAnswer(QStringLiteral("POST"), QStringLiteral("/v1/clients"));
        m_service->neverAnswer(QStringLiteral("GET"), QStringLiteral("/v1/clients"));
        Outbox outbox(m_api, m_client->store.get(), 7);
        ResourceEditorState state(m_api, vehiclesDefinition());
        state.setOutbox(&outbox);
        // The id is text with a "kept:" prefix and not a number, because the client has not yet
        // been given one by the service.
        state.chooseClient(json(R"({"id":"kept:k1","name":"Ершова Таисия","_kept":true})"));
        QCOMPARE(state.selectedClientName(), QStringLiteral("Ершова Таисия"));
        state.setText(QStringLiteral("mark"), QStringLiteral("Лада"));
        // Requests made before this point are dropped, so the empty list below speaks for the save
        // alone. That save still ends with true, as keeping counts as success here.
        m_service->clearRequests();
        QCOMPARE(runTask(state.save()).value, std::optional<bool>(true));
        QVERIFY(m_service->requests().isEmpty());
        // The vehicle refers to its client by the same "kept:k1" text, which is the link between
        // the two kept records.
        QCOMPARE(outbox.changes().constFirst().fields.value(QStringLiteral("client_id")),
            QJsonValue(QStringLiteral("kept:k1")));

        // Without an outbox such a client cannot be chosen.
        ResourceEditorState plain(m_api, vehiclesDefinition());
        plain.chooseClient(json(R"({"id":"kept:k1","name":"Ершова Таисия"})"));
        QCOMPARE(plain.text(QStringLiteral("client_id")), QString());
    }

    // The income follows the sum and the commission; a typed income stays until they change.
    void contractIncome()
    {
        // An income that comes with the record is not recalculated on opening, even though there
        // is neither sum nor percent to support it.
        ResourceEditorState state(
            m_api, contractsDefinition(), json(R"({"amount_percent":"777"})"));
        QCOMPARE(state.text(QStringLiteral("amount_percent")), QStringLiteral("777")); // kept
        // 20000 at 7,5 percent is 1500; the comma is accepted here as it is in numbers.
        state.setText(QStringLiteral("amount"), QStringLiteral("20000"));
        state.setText(QStringLiteral("percent"), QStringLiteral("7,5"));
        QCOMPARE(state.text(QStringLiteral("amount_percent")), QStringLiteral("1500"));
        state.setText(QStringLiteral("amount_percent"), QStringLiteral("1600"));
        // With the percent cleared there is nothing to calculate from, so the typed 1600 stays
        // instead of becoming 0 or empty. The next percent, 10, gives 2000 and replaces it.
        state.setText(QStringLiteral("percent"), QString());
        QCOMPARE(state.text(QStringLiteral("amount_percent")), QStringLiteral("1600"));
        state.setText(QStringLiteral("percent"), QStringLiteral("10"));
        QCOMPARE(state.text(QStringLiteral("amount_percent")), QStringLiteral("2000"));
    }

    // The term: a year for a new contract; choosing another before a beginning changes only the
    // choice; a picked beginning sets the end by the chosen term.
    void contractTerm()
    {
        ResourceEditorState state(m_api, contractsDefinition());
        QCOMPARE(state.contractMonths(), 12);
        state.applyContractDuration(3);
        QCOMPARE(state.contractMonths(), 3);
        QVERIFY(state.text(QStringLiteral("end")).isEmpty());
        // Three months after 31 May is 31 August, and the term ends the day before, so the end is
        // 30 August at the same time of day.
        state.setDateTime(QStringLiteral("begin"), QDate(2024, 5, 31), 14, 0);
        QCOMPARE(state.text(QStringLiteral("end")), QStringLiteral("2024-08-30 14:00:00"));
        // Six months after 31 May would be 31 November, which is cut to the 30th, and a day less
        // gives the 29th. The end is counted from the beginning again, not from the previous end.
        state.applyContractDuration(6);
        QCOMPARE(state.text(QStringLiteral("end")), QStringLiteral("2024-11-29 14:00:00"));

        // The term of an opened contract is worked back from its dates: the day after 9 July is 10
        // July, six months after 10 January.
        ResourceEditorState opened(m_api, contractsDefinition(),
            json(R"({"id":2,"begin":"2024-01-10","end":"2024-07-09"})"));
        QCOMPARE(opened.contractMonths(), 6);
    }

    // The pickers start at the field's moment, or an hour from now.
    void pickStart()
    {
        // The clock stands at 10:00, so the empty "date" field must offer 11:00. It is declared
        // before the editor that reads it, and so is destroyed after it.
        ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        ResourceEditorState state(m_api, plannerDefinition(),
            json(R"({"reminder_at":"2026-12-20 08:30:00"})"), clock.clock());
        QCOMPARE(state.pickStart(QStringLiteral("reminder_at")),
            QDateTime(QDate(2026, 12, 20), QTime(8, 30)));
        QCOMPARE(
            state.pickStart(QStringLiteral("date")), QDateTime(QDate(2026, 12, 15), QTime(11, 0)));
    }

    // The picker's client: named by its name, or by its number when it has none; a preset id
    // without a name is looked up.
    void client()
    {
        ResourceEditorState state(m_api, vehiclesDefinition());
        QCOMPARE(state.validate(QStringLiteral("client_id")), QStringLiteral("Выберите клиента"));
        // A name made of spaces counts as no name, so the number is shown instead.
        state.chooseClient(json(R"({"id":15,"name":"  "})"));
        QCOMPARE(state.selectedClientName(), QStringLiteral("Клиент №15"));
        QCOMPARE(state.text(QStringLiteral("client_id")), QStringLiteral("15"));
        // An id below 1 is not a client: the call is ignored and the earlier choice of 15 stays,
        // rather than being cleared.
        state.chooseClient(json(R"({"id":0,"name":"Никто"})"));
        QCOMPARE(state.text(QStringLiteral("client_id")), QStringLiteral("15"));
        // A picker row comes back from the view with its id as a double.
        for (const double id : {100000.0, 1000000.0, 1099511627776.0}) {
            state.chooseClient(QVariantMap{{QStringLiteral("id"), id}});
            QCOMPARE(state.text(QStringLiteral("client_id")), QString::number(qint64(id)));
            QCOMPARE(state.selectedClientName(),
                QStringLiteral("Клиент №") + QString::number(qint64(id)));
        }

        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/clients/4"), 200,
            R"({"data":{"id":4,"name":"Анна Петрова"}})");
        ResourceEditorState preset(m_api, vehiclesDefinition(), json(R"({"client_id":4})"));
        // The id alone gives no name, not even the numbered one used above; the name appears after
        // loadSelectedClient has asked for client 4.
        QVERIFY(preset.selectedClientName().isEmpty());
        QVERIFY(runTask(preset.loadSelectedClient()).finished);
        QCOMPARE(preset.selectedClientName(), QStringLiteral("Анна Петрова"));
    }

    // A new client whose phone matches one in the service is not sent until the agent says so.
    void duplicateClient()
    {
        // The phone in the list is written differently from the typed one, but both come down to
        // the digits 79120001122, so the match must be made on digits.
        m_service->onJson(QStringLiteral("GET"), QStringLiteral("/v1/clients"), 200,
            R"({"data":{"items":[{"id":9,"name":"Анна","phone":"+7 (912) 000 11 22"}],"total":1}})");
        m_service->onJson(
            QStringLiteral("POST"), QStringLiteral("/v1/clients"), 200, R"({"data":{"id":10}})");
        ResourceEditorState state(m_api, clientsDefinition());
        state.setText(QStringLiteral("name"), QStringLiteral("Анна П."));
        state.setText(QStringLiteral("phone"), QStringLiteral("+7 912 000-11-22"));
        QCOMPARE(runTask(state.save()).value, std::optional<bool>(false));
        QCOMPARE(state.duplicateText(),
            QStringLiteral("Похоже, такой клиент уже есть: Анна · +7 (912) 000 11 22"));
        // The last request is still the GET, which proves that the check ran first and that the
        // POST was held back.
        QCOMPARE(m_service->requests().last().method, QStringLiteral("GET"));
        QVERIFY(!state.saving());

        // The argument is the agent's consent: the same client now goes out in spite of the match,
        // and the remembered duplicate is cleared.
        QCOMPARE(runTask(state.save(true)).value, std::optional<bool>(true));
        QCOMPARE(m_service->requests().last().method, QStringLiteral("POST"));
        QVERIFY(state.duplicate().isEmpty());
    }

    // The editor closed while the duplicate check waits, and the check then fails: nothing more
    // is asked or sent for the editor that is gone.
    void closedDuringDuplicateCheck()
    {
        m_service->neverAnswer(QStringLiteral("GET"), QStringLiteral("/v1/clients"));
        // Made with new so that it can be destroyed in the middle of its own save, which an object
        // on the stack would not allow.
        auto *state = new ResourceEditorState(m_api, clientsDefinition());
        state->setText(QStringLiteral("name"), QStringLiteral("Анна П."));
        state->setText(QStringLiteral("phone"), QStringLiteral("+7 912 000-11-22"));
        // Phone and email are both filled, since sameClient matches on either. A check that went
        // on after the failure would raise the request count above 1.
        state->setText(QStringLiteral("email"), QStringLiteral("anna@mail.ru"));
        state->requestSave();
        QTRY_COMPARE(m_service->requests().size(), 1);
        delete state;
        // The answer is delivered after the editor is gone, so whatever was waiting for it must
        // not touch the editor again. The pause that follows leaves time for late work before the
        // count is compared.
        QVERIFY(m_service->answerHeld(500, R"({"message":"Ошибка сервера"})"));
        QTest::qWait(200);
        QCOMPARE(m_service->requests().size(), 1);
    }

    void sameClient_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("phone digits") << QByteArray(R"({"phone":"+7 (912) 000-11-22"})")
                                      << QByteArray(R"({"phone":"+79120001122"})") << true;
        QTest::newRow("e-mail in another case")
            << QByteArray(R"({"email":"Anna@Mail.ru"})")
            << QByteArray(R"({"email":"anna@mail.ru"})") << true;
        QTest::newRow("different") << QByteArray(R"({"phone":"+7 900","email":"a@b.ru"})")
                                   << QByteArray(R"({"phone":"+7 901","email":"c@b.ru"})") << false;
        // Two missing values are not a match. Otherwise any two clients without a phone or an
        // email would be taken for the same person.
        QTest::newRow("both empty") << QByteArray("{}") << QByteArray("{}") << false;
    }

    void sameClient()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, same);
        QCOMPARE(ResourceEditorState::sameClient(json(a.constData()), json(b.constData())), same);
    }

private:
    // Owns the service and the API that the two pointers below refer to; they are valid until init
    // makes the next client.
    std::unique_ptr<SignedInClient> m_client;
    FakeService *m_service = nullptr;
    TezoApi *m_api = nullptr;
};

// Sets up an application without a GUI. That is enough here: the tasks, the QTRY checks and qWait
// need an event loop, but no window.
QTEST_GUILESS_MAIN(TestResourceEditorState)
#include "tst_resourceeditorstate.moc"
