/*
 * Exercises the client picker's searching, notices, rows and "add client" editor against a fake
 * service that returns canned answers and records requests. A test registers an answer first, then
 * drives the picker and compares its rows and the recorded requests. Searches started through
 * searchNow() or textEdited() finish later in the event loop, so they are awaited with QTRY
 * macros; search() and save() return tasks that runTask() drives to the end.
 */
#include "clientpickerstate.h"
#include "fakeservice.h"
#include "resourceeditorstate.h"
#include "signedinclient.h"
#include "taskrunner.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString Get = QStringLiteral("GET");
const QString Clients = QStringLiteral("/v1/clients");

// Builds a list answer with ids counted from 1 and a total equal to the number of names. One name
// "Анна" gives {"data":{"items":[{"id":1,"name":"Анна"}],"total":1}}. Names go in unescaped, so a
// quote or backslash in one would break the JSON.
QByteArray page(const QStringList &names)
{
    QByteArray items;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0) items += ',';
        items += R"({"id":)" + QByteArray::number(i + 1) + R"(,"name":")" + names.at(i).toUtf8()
            + "\"}";
    }
    return R"({"data":{"items":[)" + items + R"(],"total":)" + QByteArray::number(names.size())
        + "}}";
}

QStringList titles(const ClientPickerState &state)
{
    QStringList out;
    for (const QVariant &client : state.results()) {
        out.append(ClientPickerState::title(client.toMap()));
    }
    return out;
}

} // namespace

class TestClientPickerState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so answers and recorded
    // requests do not carry over. typing() expects zero requests at its start, so signing in must
    // leave none in the recorded list.
    void init()
    {
        m_client = std::make_unique<SignedInClient>();
        m_service = m_client->service.get();
        QVERIFY(m_client->signIn());
    }

    // Opening lists the first 20 clients: no search text and a limit of 20.
    void opening()
    {
        m_service->onJson(Get, Clients, 200, page({QStringLiteral("Анна")}));
        ClientPickerState state(m_client->api.get());
        // This holds before any search is started: a new picker already reports that it is
        // searching.
        QVERIFY(state.searching());
        state.searchNow(QString());
        QTRY_VERIFY(!state.searching());
        QCOMPARE(titles(state), QStringList{QStringLiteral("Анна")});
        const QString query = m_service->requests().last().query;
        // An empty search text is left out of the query, like every empty value.
        QVERIFY2(
            query.contains(QStringLiteral("limit=20")) && !query.contains(QStringLiteral("q=")),
            qPrintable(query));
    }

    // One character asks for a second and sends nothing; quick typing sends one request for the
    // last text, after the pause.
    void typing()
    {
        m_service->onJson(Get, Clients, 200, page({QStringLiteral("Анна Петрова")}));
        ClientPickerState state(m_client->api.get());
        state.textEdited(QStringLiteral("А"));
        // The notice is awaited because it need not be there as soon as textEdited() returns.
        QTRY_COMPARE(state.notice(), QStringLiteral("Введите минимум 2 символа"));
        QVERIFY(state.results().isEmpty());
        QVERIFY(!state.searching());
        QCOMPARE(m_service->requests().size(), 0);

        state.textEdited(QStringLiteral("Ан"));
        state.textEdited(QStringLiteral("Анн"));
        // The spaces must be trimmed before sending: the query checked below has the first letter
        // directly after "q=", as percent-encoded UTF-8 (А is %D0%90).
        state.textEdited(QStringLiteral(" Анна "));
        QCOMPARE(m_service->requests().size(), 0); // not before the pause
        QTRY_COMPARE(m_service->requests().size(), 1);
        QTRY_VERIFY(!state.searching());
        // The wait gives a request from one of the earlier edits time to show up; without it the
        // count could be read too soon.
        QTest::qWait(400);
        QCOMPARE(m_service->requests().size(), 1);
        QVERIFY(m_service->requests().last().query.contains(
            QStringLiteral("q=%D0%90%D0%BD%D0%BD%D0%B0")));
        QVERIFY(state.notice().isEmpty());
        QCOMPARE(titles(state), QStringList{QStringLiteral("Анна Петрова")});
    }

    // A failed search shows its message over the rows of the last good one.
    void failureKeepsTheRows()
    {
        m_service->onJson(Get, Clients, 200, page({QStringLiteral("Анна")}));
        ClientPickerState state(m_client->api.get());
        QVERIFY(runTask(state.search(QString())).finished);
        // Registering the same method and path again replaces the earlier answer, so the next
        // search gets the 500.
        m_service->onJson(Get, Clients, 500, R"({"message":"Сбой сервера"})");
        QVERIFY(runTask(state.search(QStringLiteral("Бо"))).finished);
        QCOMPARE(state.notice(), QStringLiteral("Сбой сервера"));
        QCOMPARE(titles(state), QStringList{QStringLiteral("Анна")});
    }

    // An answer that arrives after a newer search's changes nothing.
    void overtakenSearchIsDropped()
    {
        ClientPickerState state(m_client->api.get());
        m_service->neverAnswer(Get, Clients);
        auto older = state.search(QStringLiteral("Ан"));
        // The older request must reach the service before the answer is changed below; otherwise
        // it would receive "Борис" and nothing would be held.
        QTRY_COMPARE(m_service->requests().size(), 1);
        m_service->onJson(Get, Clients, 200, page({QStringLiteral("Борис")}));
        QVERIFY(runTask(state.search(QStringLiteral("Бо"))).finished);
        // Only now is the held request answered, after the newer search has finished. Its "Анна"
        // must not replace "Борис".
        QVERIFY(m_service->answerHeld(200, page({QStringLiteral("Анна")})));
        QVERIFY(runTask(std::move(older)).finished);
        QCOMPARE(titles(state), QStringList{QStringLiteral("Борис")});
        QVERIFY(!state.searching());
    }

    // A client saved through "Добавить клиента" empties the search and lists the first clients
    // again; an editor closed without a save leaves the picker as it was.
    void addingAClient()
    {
        m_service->onJson(Get, Clients, 200, page({QStringLiteral("Анна")}));
        ClientPickerState state(m_client->api.get());
        QSignalSpy cleared(&state, &ClientPickerState::searchCleared);
        QVERIFY(runTask(state.search(QStringLiteral("Ан"))).finished);

        state.addClient();
        QVERIFY(state.editor() != nullptr);
        QVERIFY(state.editor()->creating());
        QCOMPARE(state.editor()->definition().path(), QStringLiteral("clients"));
        state.closeEditor();
        QVERIFY(state.editor() == nullptr);
        // Runs pending events so that a clear or a new search queued by closing the editor would
        // show in the checks below.
        QCoreApplication::processEvents();
        QCOMPARE(cleared.size(), 0);
        QCOMPARE(titles(state), QStringList{QStringLiteral("Анна")});
        const auto clientRequests = [this] {
            // Counting by path leaves out requests sent to other paths.
            return std::count_if(m_service->requests().cbegin(), m_service->requests().cend(),
                [](const auto &request) { return request.path == Clients; });
        };
        QCOMPARE(clientRequests(), 1); // nothing searched again

        state.addClient();
        // QPointer turns null when the editor is destroyed, which lets the last check see the
        // deletion without touching a dangling pointer.
        QPointer<ResourceEditorState> editor = state.editor();
        editor->setText(QStringLiteral("name"), QStringLiteral("Борис Орлов"));
        editor->setText(QStringLiteral("phone"), QStringLiteral("+7 900 111-22-33"));
        m_service->onJson(
            QStringLiteral("POST"), Clients, 200, R"({"data":{"id":2,"name":"Борис Орлов"}})");
        // Both answers must be in place before save(), because a successful save makes the picker
        // list the clients again by itself.
        m_service->onJson(
            Get, Clients, 200, page({QStringLiteral("Анна"), QStringLiteral("Борис Орлов")}));
        // value_or(false) makes a save that yields no value fail the check just like one that
        // returns false.
        QVERIFY(runTask(editor->save()).value.value_or(false));
        QVERIFY(state.editor() == nullptr);
        QCOMPARE(cleared.size(), 1);
        QTRY_COMPARE(
            titles(state), QStringList({QStringLiteral("Анна"), QStringLiteral("Борис Орлов")}));
        const auto &sent = m_service->requests();
        // The rows have already been refreshed here, so the list request is the last one and the
        // POST comes just before it.
        QCOMPARE(sent.at(sent.size() - 2).method, QStringLiteral("POST"));
        QVERIFY2(!sent.last().query.contains(QStringLiteral("q=")), qPrintable(sent.last().query));
        QTRY_VERIFY(editor.isNull()); // the editor goes once nothing shows it
    }

    void rows_data()
    {
        QTest::addColumn<QByteArray>("client");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // A name of only spaces counts as missing, so the title falls back to the id. With neither
        // phone nor e-mail the subtitle is empty, with no separator left over.
        QTest::newRow("blank name")
            << QByteArray(R"({"id":15,"name":" "})") << QStringLiteral("Клиент №15") << QString();
        QTest::newRow("phone and e-mail")
            << QByteArray(R"({"id":2,"name":"Анна","name1":"","phone":"+7 900","email":"a@b.ru"})")
            << QStringLiteral("Анна") << QStringLiteral("+7 900 · a@b.ru");
    }

    void rows()
    {
        QFETCH(QByteArray, client);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // Parsing real JSON gives the id and texts the variant types Qt's parser produces, instead
        // of types chosen by hand.
        const QVariantMap record = QJsonDocument::fromJson(client).toVariant().toMap();
        QCOMPARE(ClientPickerState::title(record), title);
        QCOMPARE(ClientPickerState::subtitle(record), subtitle);
    }

private:
    std::unique_ptr<SignedInClient> m_client;
    // Points into m_client's service, so it has to be fetched again whenever m_client is replaced,
    // as init() does.
    FakeService *m_service = nullptr;
};

QTEST_GUILESS_MAIN(TestClientPickerState)
#include "tst_clientpickerstate.moc"
