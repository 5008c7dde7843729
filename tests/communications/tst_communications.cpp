/*
 * Runs the communications, partner and GPT states against a fake HTTP service, then loads their
 * QML pages, and the SMS page, in a real view. Each test row gets its own signed-in client; the
 * test sets the service's reply, lets a state load through the client's API, and compares what the
 * state or the page shows. A view is bound to a state local to the test, so it has to be destroyed
 * before that state, and both before the client.
 */
#include "communicationsstate.h"
#include "fakeservice.h"
#include "gptplaceholderstate.h"
#include "partnerstate.h"
#include "quickitems.h"
#include "signedinclient.h"
#include "taskrunner.h"
#include "viewgrab.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <optional>

// The QML modules are static plugins: without these references the linker may drop them, and the
// pages' imports would fail at run time.
Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_RecordsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_CommunicationsPlugin)

Q_DECLARE_METATYPE(FakeService::Reply)
Q_DECLARE_METATYPE(QList<std::optional<QString>>)

namespace {

const QString Get = QStringLiteral("GET");
const QString CommunicationsPath = QStringLiteral("/v1/communications");

// Three elements with three different faults or none: a full message with a padded name, one with
// a blank name, a null text and no contract, and a bare 5 that is not an object. On the page they
// become communication_0 to communication_2.
const QByteArray Messages = R"({"data":[
    {"user_name":" Анна Смирнова ","contract_name":"ОСАГО-17","text":"Добрый день!",
     "created":"2024-05-03 14:05:00"},
    {"user_name":"   ","text":null,"created":"2024-05-02 09:00:00"},
    5]})";

// The decoded value of a query key as the client wrote it ("+" for a space); none when absent.
std::optional<QString> queryValue(const QString &rawQuery, const QString &name)
{
    // The first pair with the name wins. Returning an optional keeps "q=" (sent, but empty) apart
    // from a query without "q", which is the difference the search test looks for.
    for (const QString &pair : rawQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (pair.left(equals) != name) continue;
        // "+" turns into a space before the percent decoding, so a plus sign sent as %2B survives:
        // "a+b%2Bc" gives "a b+c". Latin-1 is enough because the encoded text is ASCII.
        QByteArray value = pair.mid(equals + 1).toLatin1().replace('+', ' ');
        return QUrl::fromPercentEncoding(value);
    }
    return std::nullopt;
}

QVariantMap record(const QByteArray &json)
{
    // Malformed JSON or a value that is not an object gives an empty map without any error, so a
    // typing mistake in a row shows up as missing fields.
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

} // namespace

// The communications page (its search as typed, its cards, failures), the partner link and its
// copy, the GPT limit, and the four pages' views at a wide and a narrow width.
class TestCommunications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The style has to be chosen before the first QML that imports the controls is loaded, hence
    // once, ahead of all the tests.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void init()
    {
        // Runs before every data row, so replies set and requests recorded by one row can't leak
        // into the next. m_service is borrowed from the client and is valid only until cleanup().
        m_client = std::make_unique<SignedInClient>();
        m_service = m_client->service.get();
        QVERIFY(m_client->signIn());
    }

    void cleanup()
    {
        // The view goes first, while the client behind its page's state is still there. This also
        // runs after a failed check.
        m_view.reset();
        m_client.reset();
    }

    // The search text goes out exactly as typed; an empty one (the first look, or a search
    // with an empty field) sends no "q" at all.
    void searchSentAsTyped_data()
    {
        QTest::addColumn<QStringList>("searches"); // the field's text at each submission
        QTest::addColumn<QList<std::optional<QString>>>("sent");
        const std::optional<QString> none;
        // The list always begins with none, because the test loads once before any text is set.
        QTest::newRow("first look") << QStringList{} << QList<std::optional<QString>>{none};
        QTest::newRow("spaces kept")
            << QStringList{QStringLiteral("  Анна  ")}
            << QList<std::optional<QString>>{none, QStringLiteral("  Анна  ")};
        // Emptying the field has to drop "q" again: three loads send none, "ОСАГО", none.
        QTest::newRow("field emptied again") << QStringList{QStringLiteral("ОСАГО"),
            QString()} << QList<std::optional<QString>>{none, QStringLiteral("ОСАГО"), none};
    }

    void searchSentAsTyped()
    {
        QFETCH(QStringList, searches);
        QFETCH(QList<std::optional<QString>>, sent);
        m_service->onJson(Get, CommunicationsPath, 200, Messages);
        CommunicationsState state(m_client->api.get());
        // The first look, with the search text never set.
        QVERIFY(runTask(state.load()).finished);
        for (const QString &text : std::as_const(searches)) {
            // The text is set and then loaded explicitly, so each submission adds exactly one
            // entry to the expected list.
            state.setSearchText(text);
            QVERIFY(runTask(state.load()).finished);
        }
        QList<std::optional<QString>> received;
        for (const FakeService::Received &request : m_service->requests()) {
            // The service records everything the client asks for, so only requests to this path
            // count. Comparing whole lists checks the number and order of the loads as well as
            // their text.
            if (request.path == CommunicationsPath) {
                received.append(queryValue(request.query, QStringLiteral("q")));
            }
        }
        QCOMPARE(received, sent);
    }

    // A card's lines: the name as sent unless it is blank, the contract line only with a
    // contract, an empty line for a missing text.
    void cardLines_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("contractLine");
        QTest::addColumn<QString>("text");
        // The spaces around the name stay: trimming serves only to tell whether a name is blank.
        QTest::newRow("all") << QByteArray(
            R"({"user_name":" Анна ","contract_name":"ОСАГО-17","text":"Привет"})")
                             << " Анна "
                             << "Договор №ОСАГО-17"
                             << "Привет";
        QTest::newRow("blank name, no contract")
            << QByteArray(R"({"user_name":"  ","text":"Да"})") << "Клиент"
            << ""
            << "Да";
        QTest::newRow("nulls") << QByteArray(
            R"({"user_name":null,"contract_name":null,"text":null})")
                               << "Клиент"
                               << ""
                               << "";
        // Numbers become plain decimal text, 1502 giving "Договор №1502", and are not treated as
        // missing.
        QTest::newRow("numbers") << QByteArray(R"({"user_name":7,"contract_name":1502,"text":3})")
                                 << "7"
                                 << "Договор №1502"
                                 << "3";
        // An absent name falls back like a blank one, and an empty contract hides the line like an
        // absent one.
        QTest::newRow("empty contract")
            << QByteArray(R"({"contract_name":"","text":"x"})") << "Клиент"
            << ""
            << "x";
    }

    void cardLines()
    {
        QFETCH(QByteArray, json);
        // row() is static and works on one decoded record, so these rows need no request.
        const QVariantMap row = CommunicationsState::row(record(json));
        QTEST(row.value(QStringLiteral("title")).toString(), "title");
        QTEST(row.value(QStringLiteral("contractLine")).toString(), "contractLine");
        QTEST(row.value(QStringLiteral("text")).toString(), "text");
    }

    // What the list ends with: cards in the order received (an element that is not an object
    // as an empty card), nothing, or the failure's message; loading is over each time.
    void loadOutcome_data()
    {
        QTest::addColumn<FakeService::Reply>("reply");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("error");
        // One title per element: the padded name as sent, then the fallback twice, for the blank
        // name and for the bare 5. Skipping the 5 would leave two titles and fail.
        QTest::newRow("messages") << FakeService::Reply{.body = Messages}
                                  << QStringList{QStringLiteral(" Анна Смирнова "),
                                         QStringLiteral("Клиент"), QStringLiteral("Клиент")}
                                  << QString();
        QTest::newRow("empty") << FakeService::Reply{.body = R"({"data":[]})"} << QStringList{}
                               << QString();
        // A refusal shows the message from the server's own body; the cut connection below has no
        // body, so its text comes from the client side.
        QTest::newRow("refused") << FakeService::Reply{.status = 403,
            .body = R"({"message":"Доступ запрещён"})"}
                                 << QStringList{} << QStringLiteral("Доступ запрещён");
        QTest::newRow("unreachable")
            << FakeService::Reply{.mode = FakeService::Reply::Mode::Cut} << QStringList{}
            << QStringLiteral("Нет соединения с TEZO CRM");
    }

    void loadOutcome()
    {
        QFETCH(FakeService::Reply, reply);
        QFETCH(QStringList, titles);
        QFETCH(QString, error);
        m_service->on(Get, CommunicationsPath, reply);
        CommunicationsState state(m_client->api.get());
        state.refresh();
        // Loading has to be on as soon as refresh() returns. Otherwise the wait below could pass
        // at once, before the reply, and the comparison would see an untouched list.
        QVERIFY(state.loading());
        QTRY_VERIFY(!state.loading());
        QStringList shown;
        for (const QVariantMap &row : state.model()->rows()) {
            shown.append(row.value(QStringLiteral("title")).toString());
        }
        QCOMPARE(shown, titles);
        QCOMPARE(state.error(), error);
    }

    // The link ends in "?p=" and the id ("id", else "User_ID", numbers in decimal); without
    // either it ends in "?p=" and cannot be copied.
    void partnerLink_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("id");
        // Both ids are present with different values, so taking "User_ID" first would give 77 and
        // fail.
        QTest::newRow("id") << QByteArray(R"({"id":1234,"User_ID":77})") << "1234";
        QTest::newRow("User_ID only") << QByteArray(R"({"User_ID":77})") << "77";
        QTest::newRow("null id") << QByteArray(R"({"id":null,"User_ID":"77"})") << "77";
        QTest::newRow("id as text") << QByteArray(R"({"id":"A-5"})") << "A-5";
        // Larger than a 32-bit integer can hold (2147483647), so a narrowing conversion or
        // exponent notation would show here.
        QTest::newRow("large id") << QByteArray(R"({"id":12345678901})") << "12345678901";
        QTest::newRow("neither") << QByteArray(R"({"name":"Анна"})") << "";
        QTest::newRow("both null") << QByteArray(R"({"id":null,"User_ID":null})") << "";
    }

    void partnerLink()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, id);
        const PartnerState partner(record(profile));
        const QString link = partner.link();
        // With an empty id this demands that nothing follows "?p=", so a null written out as text
        // would fail.
        QVERIFY2(link.endsWith(QStringLiteral("?p=") + id), qPrintable(link));
        // The ending alone would also match a link with the marker added twice.
        QCOMPARE(link.count(QStringLiteral("?p=")), 1);
        const QUrl url(link);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(!url.host().isEmpty());
        // The query follows the host directly, with no slash between them, unlike the partner
        // site's address, which ends in one.
        QCOMPARE(url.path(), QString());
        QCOMPARE(partner.canCopy(), !id.isEmpty());
        QVERIFY(partner.partnerSite().startsWith(QStringLiteral("https://")));
        QVERIFY(partner.partnerSite().endsWith(QLatin1Char('/')));
    }

    // Copying puts the whole link on the clipboard and says so; a link without an id is not
    // copied. A new profile gives a new link.
    void copyPartnerLink()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // A known text put there first shows that the refused copy leaves the clipboard alone, not
        // merely that it lacks a link.
        clipboard->setText(QStringLiteral("прежнее"));
        PartnerState partner(record(R"({"name":"Анна"})"));
        QSignalSpy messages(&partner, &PartnerState::message);
        partner.copyLink();
        QCOMPARE(messages.count(), 0);
        QCOMPARE(clipboard->text(), QStringLiteral("прежнее"));

        QSignalSpy changes(&partner, &PartnerState::profileChanged);
        // The same object takes the new profile, so the link has to be worked out again and not
        // kept from construction.
        partner.setProfile(record(R"({"id":1234})"));
        QCOMPARE(changes.count(), 1);
        partner.copyLink();
        QCOMPARE(clipboard->text(), partner.link());
        QVERIFY(clipboard->text().endsWith(QStringLiteral("?p=1234")));
        // The spy has watched since before the refused copy, so one message in total belongs to
        // the successful one.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Партнёрская ссылка скопирована"));
    }

    // The limit is the profile's "gpt"; "—" without one, after a failure, and while waiting.
    void gptLimit_data()
    {
        QTest::addColumn<FakeService::Reply>("reply");
        QTest::addColumn<QString>("limit");
        QTest::newRow("150") << FakeService::Reply{.body = R"({"data":{"id":7,"gpt":150}})"}
                             << "150";
        QTest::newRow("text") << FakeService::Reply{.body = R"({"data":{"id":7,"gpt":"10"}})"}
                              << "10";
        QTest::newRow("null") << FakeService::Reply{.body = R"({"data":{"id":7,"gpt":null}})"}
                              << "—";
        QTest::newRow("missing") << FakeService::Reply{.body = R"({"data":{"id":7}})"} << "—";
        QTest::newRow("refused") << FakeService::Reply{.status = 500,
            .body = R"({"message":"Сбой"})"}
                                 << "—";
    }

    void gptLimit()
    {
        QFETCH(FakeService::Reply, reply);
        // Set after init() has signed in, so the failing row affects the state's own load and not
        // the sign-in.
        m_service->on(Get, QStringLiteral("/v1/profile"), reply);
        GptPlaceholderState state(m_client->api.get());
        // Before any load the dash is already there, so the page has something to show while
        // waiting.
        QCOMPARE(state.limit(), QStringLiteral("—"));
        const TaskOutcome<void> outcome = runTask(state.load());
        QVERIFY(outcome.finished);
        // A failed request is swallowed by the state: for the 500 row the task ends without an
        // error, and error() below stays empty although the body carries a message. The dash is
        // the only sign of it.
        QVERIFY(!outcome.error);
        QTEST(state.limit(), "limit");
        QVERIFY(!state.loading());
        QCOMPARE(state.error(), QString());
    }

    // The communications view: cards with their lines, the empty text, the error panel.
    void communicationsView_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1400") << 1400;
        QTest::newRow("800") << 800;
    }

    void communicationsView()
    {
        QFETCH(int, width);
        m_service->onJson(Get, CommunicationsPath, 200, Messages);
        CommunicationsState state(m_client->api.get());
        // A failed check returns from the test at once, and cleanup() runs only after the locals
        // are gone. The guard is declared after the state, so it is destroyed first and takes the
        // view down while the bindings still have their object.
        const auto closeView = qScopeGuard([this] { m_view.reset(); }); // before the state goes
        state.refresh();
        QQuickItem *page = show(QStringLiteral("CommunicationsPage"), &state, width);
        QVERIFY(page);
        QTRY_VERIFY(findItem(page, "communicationsList")->isVisible());
        // Cards are numbered from 0, so the third one being there means the list has been filled
        // and the lookups below can't miss.
        QTRY_VERIFY(findItem(page, "communication_2"));
        QQuickItem *first = findItem(page, "communication_0");
        QCOMPARE(findItem(first, "communicationTitle")->property("text").toString(),
            QStringLiteral(" Анна Смирнова "));
        QCOMPARE(findItem(first, "communicationContract")->property("text").toString(),
            QStringLiteral("Договор №ОСАГО-17"));
        QVERIFY(findItem(first, "communicationContract")->isVisible());
        // The second message has no contract: its line exists but is hidden.
        QVERIFY(!findItem(findItem(page, "communication_1"), "communicationContract")->isVisible());
        // The date beside the text when wide; under it when narrow.
        QCOMPARE(findItem(first, "communicationDate")->isVisible(), width >= 720);
        QVERIFY(first->x() >= 0 && first->x() + first->width() <= width);
        QCOMPARE(findItem(page, "communicationsSearch")->property("placeholderText").toString(),
            QStringLiteral("Поиск по клиенту, договору или тексту"));
        QVERIFY(!findItem(page, "communicationsEmpty")->isVisible());
        grabForReview(m_view.get(), QStringLiteral("communications-%1").arg(width));

        // The new reply replaces the earlier one for the same path, and the click on the submit
        // button makes the page load again. List and empty text have to swap places.
        m_service->onJson(Get, CommunicationsPath, 200, R"({"data":[]})");
        QTest::mouseClick(
            m_view.get(), Qt::LeftButton, {}, centre(findItem(page, "communicationsSubmit")));
        QTRY_VERIFY(findItem(page, "communicationsEmpty")->isVisible());
        QVERIFY(!findItem(page, "communicationsList")->isVisible());
        QCOMPARE(findItem(page, "communicationsEmpty")->property("text").toString(),
            QStringLiteral("История общения пока пуста"));

        m_service->on(
            Get, CommunicationsPath, FakeService::Reply{.mode = FakeService::Reply::Mode::Cut});
        // Key events go to the item with focus, so the field needs it before Return is sent;
        // Return has to submit just as the button did.
        QMetaObject::invokeMethod(findItem(page, "communicationsSearch"), "forceActiveFocus");
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTRY_VERIFY(findItem(page, "errorPanel")->isVisible());
        QCOMPARE(findItem(page, "errorText")->property("text").toString(),
            QStringLiteral("Нет соединения с TEZO CRM"));
        // A failure must not read as an empty history, and the field stays enabled so that the
        // search can be tried again.
        QVERIFY(!findItem(page, "communicationsEmpty")->isVisible());
        QVERIFY(findItem(page, "communicationsSearch")->isEnabled());
    }

    // The partner, SMS and GPT pages: a centred card no wider than its limit and inside the
    // window, with its texts; the copy button follows the id and reports through the state.
    void auxiliaryPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("maxWidth");
        // Each page is tried at each width, nine rows in all; 420 is narrower than every card's
        // limit.
        for (int width : {1400, 800, 420}) {
            const QByteArray w = QByteArray::number(width);
            QTest::newRow(QByteArray("partner " + w).constData())
                << "PartnerPage" << width << "partnerCard" << 680;
            QTest::newRow(QByteArray("sms " + w).constData())
                << "SmsPlaceholderPage" << width << "smsCard" << 560;
            QTest::newRow(QByteArray("gpt " + w).constData())
                << "GptPlaceholderPage" << width << "gptCard" << 600;
        }
    }

    void auxiliaryPages()
    {
        QFETCH(QString, page);
        QFETCH(int, width);
        QFETCH(QString, card);
        QFETCH(int, maxWidth);
        m_service->onJson(
            Get, QStringLiteral("/v1/profile"), 200, R"({"data":{"id":7,"gpt":150}})");
        // Only "User_ID" is given, so the page starts with a link that can be copied.
        PartnerState partner(record(R"({"User_ID":77})"));
        GptPlaceholderState gpt(m_client->api.get());
        // The SMS page has no state: show() gets a null pointer and sets no property.
        QObject *state = page == QLatin1String("PartnerPage") ? static_cast<QObject *>(&partner)
            : page == QLatin1String("GptPlaceholderPage")     ? &gpt
                                                              : nullptr;
        const auto closeView = qScopeGuard([this] { m_view.reset(); }); // before the states go
        if (state == &gpt) gpt.refresh();
        QQuickItem *view = show(page, state, width);
        QVERIFY(view);
        QQuickItem *box = findItem(view, card.toLatin1().constData());
        QVERIFY(box);
        // The limit applies until the window is too narrow, then 16 px stay free on either side.
        // For the partner card, 800 gives min(680, 768) = 680 and 420 gives min(680, 388) = 388.
        QCOMPARE(box->width(), qMin(qreal(maxWidth), qreal(width - 32)));
        // The card's own coordinates are relative to its parent, so it is mapped to the scene
        // before being compared with the window. Less than a pixel of tolerance is left for
        // rounding.
        const QRectF area = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        QVERIFY(area.left() >= 0 && area.right() <= width);
        QVERIFY(qAbs(area.center().x() - width / 2.0) < 1);

        if (state == &gpt) {
            // The limit arrives with the reply, so the text is waited for; until then the page
            // shows the dash.
            QTRY_COMPARE(findItem(view, "gptLimit")->property("text").toString(),
                QStringLiteral("Доступный лимит: 150"));
        }
        grabForReview(m_view.get(), QStringLiteral("%1-%2").arg(page).arg(width));
        if (state == &partner) {
            QQuickItem *link = findItem(view, "partnerLink");
            QCOMPARE(link->property("text").toString(), partner.link());
            QVERIFY(link->property("selectByMouse").toBool());
            QQuickItem *copy = findItem(view, "copyLinkButton");
            QVERIFY(copy->isEnabled());
            // Watching starts just before the click, so the one message counted comes from the
            // button.
            QSignalSpy messages(&partner, &PartnerState::message);
            QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre(copy));
            QCOMPARE(messages.count(), 1);
            QCOMPARE(QGuiApplication::clipboard()->text(), partner.link());
            // An empty profile takes the id away while the page is open. The checks that follow
            // don't wait, so the button and the link have to follow the change signal directly.
            partner.setProfile({});
            QVERIFY(!copy->isEnabled());
            grabForReview(m_view.get(), QStringLiteral("%1-%2-no-id").arg(page).arg(width));
            QVERIFY(link->property("text").toString().endsWith(QStringLiteral("?p=")));
        }
    }

private:
    // Loads a page at the given width and returns its root, or null when the QML fails to load or
    // the window is never exposed. The root belongs to m_view and is gone once the view is reset
    // or show() is called again.
    QQuickItem *show(const QString &page, QObject *state, int width)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        // The page takes the window's width, which is what lets the tests check layouts by
        // resizing the view.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(width, 700);
        m_view->setColor(QColor(QStringLiteral("#F5F7FB")));
        // Initial properties are applied while the root is being created, so they have to be set
        // before setSource().
        if (state)
            m_view->setInitialProperties({{QStringLiteral("state"), QVariant::fromValue(state)}});
        m_view->setSource(QUrl(QStringLiteral("qrc:/TezoCrm/Communications/%1.qml").arg(page)));
        // Pages in the resources load synchronously, so the status is final here. The errors are
        // printed because the caller sees only a null.
        if (m_view->status() != QQuickView::Ready) {
            qWarning() << m_view->errors();
            return nullptr;
        }
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get())) return nullptr;
        return m_view->rootObject();
    }

    static QPoint centre(QQuickItem *item)
    {
        // Scene coordinates are what the simulated click on the view expects; the item's own x and
        // y would be off for anything nested.
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Members are destroyed in reverse order, so the view goes before the client here too.
    std::unique_ptr<SignedInClient> m_client;
    FakeService *m_service = nullptr;
    std::unique_ptr<QQuickView> m_view;
};

// Creates the GUI application that the clipboard and the views need.
QTEST_MAIN(TestCommunications)
#include "tst_communications.moc"
