#include "clientpickerstate.h"
#include "demoserviceprocess.h"
#include "fakedeviceauth.h"
#include "fakeservice.h"
#include "globalsearchstate.h"
#include "homescreenstate.h"
#include "importwizardstate.h"
#include "json.h"
#include "mainwindow.h"
#include "memorysecurestore.h"
#include "notificationservice.h"
#include "quickitems.h"
#include "recordingnotifier.h"
#include "resourceeditorstate.h"
#include "resourcepagestate.h"
#include "sheetreader.h"
#include "sheetwriter.h"
#include "taskrunner.h"
#include "tezocrmapp.h"
#include "viewgrab.h"
#include "windowmodules.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// Types the text into whatever has the keyboard, one key at a time.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar unit : text) {
        QTest::sendKeyEvent(
            QTest::Click, window, Qt::Key(unit.toUpper().unicode()), QString(unit), {});
    }
}

// Clicks the middle of the item; false when there is no item to click.
[[nodiscard]] bool click(QQuickItem *item)
{
    if (!item) return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// The first visible item of that name under root.
QQuickItem *findVisibleItem(QQuickItem *root, const char *name)
{
    if (!root || !root->isVisible()) return nullptr;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *item : children) {
        if (item->objectName() == QLatin1String(name) && item->isVisible()) return item;
        if (QQuickItem *found = findVisibleItem(item, name)) return found;
    }
    return nullptr;
}

// The visible item of that name under root, waiting for it up to ten seconds.
QQuickItem *awaitItem(QQuickItem *root, const char *name)
{
    QQuickItem *found = nullptr;
    const bool shown
        = QTest::qWaitFor([&] { return (found = findVisibleItem(root, name)); }, 10000);
    return shown ? found : nullptr;
}

// Waits up to ten seconds until no item of that name is visible under root: a dialog that
// closes fades out first, and takes the clicks until it has.
bool awaitGone(QQuickItem *root, const char *name)
{
    return QTest::qWaitFor([&] { return !findVisibleItem(root, name); }, 10000);
}

// The first visible item under root whose text is that text: a menu's entries have no names.
QQuickItem *findVisibleText(QQuickItem *root, const QString &text)
{
    if (!root || !root->isVisible()) return nullptr;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *item : children) {
        if (item->isVisible() && item->property("text").toString() == text) return item;
        if (QQuickItem *found = findVisibleText(item, text)) return found;
    }
    return nullptr;
}

// For looking at by eye (see grabForReview): the window at the widths agents use, then back.
void grabAtWidths(QQuickWindow *window, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("TEZO_VIEW_GRABS")) return;
    const QSize size = window->size();
    for (const QSize &view : {QSize(1400, 900), QSize(1024, 700), QSize(800, 700)}) {
        window->resize(view);
        QTest::qWait(300);
        grabForReview(window, name + QLatin1Char('-') + QString::number(view.width()));
    }
    window->resize(size);
    QTest::qWait(300);
}

// The count of a resource on the service, or -1 when it cannot be read.
qint64 serviceTotal(TezoApi *api, const QString &path)
{
    PageQuery request;
    request.limit = 1;
    const auto page = runTask(api->resourcePage(path, 1, std::move(request)), 10000);
    return page.value ? page.value->total : -1;
}

// What a dialog shows: its frame, content and footer.
QQuickItem *dialogItem(QObject *dialog)
{
    auto *content = dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

// The object of that name that an item of the scene holds (a dialog is held by the item it was
// made in, outside the tree of items).
QObject *findHeld(QQuickItem *root, const char *name)
{
    if (QObject *held = root->findChild<QObject *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
        return held;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *item : children) {
        if (QObject *found = findHeld(item, name)) return found;
    }
    return nullptr;
}

// The open dialog of that name, waiting for it up to ten seconds.
QObject *awaitDialog(QQuickWindow *window, const char *name)
{
    QObject *found = nullptr;
    const bool open = QTest::qWaitFor(
        [&] {
            found = findHeld(window->contentItem(), name);
            return found && found->property("opened").toBool();
        },
        10000);
    return open ? found : nullptr;
}

// What assistive technology meets under this node that it can focus yet hears no name for:
// each as its role and the object behind it.
QStringList unnamedFocusable(QAccessibleInterface *node)
{
    QStringList found;
    if (!node || !node->isValid()) return found;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->isValid()) continue;
        const QAccessible::State state = child->state();
        if (state.invisible || state.offscreen) continue;
        // Text that is only read out needs no name of its own: its text is what is heard.
        if (state.focusable && child->role() != QAccessible::StaticText
            && child->text(QAccessible::Name).trimmed().isEmpty()) {
            const QObject *object = child->object();
            found.append(
                QStringLiteral("role %1, %2 %3")
                    .arg(int(child->role()))
                    .arg(QString::fromLatin1(object ? object->metaObject()->className() : "?"),
                        object ? object->objectName() : QString()));
        }
        found.append(unnamedFocusable(child));
    }
    return found;
}

// The editor's values and messages, for a failure's report.
QByteArray editorReport(const ResourceEditorState *editor)
{
    if (!editor) return {};
    QStringList lines;
    for (int i = 0; i < editor->fields()->rowCount(); ++i) {
        const QString &key = editor->fields()->row(i).key;
        lines.append(
            key + QLatin1Char('=') + editor->text(key) + QLatin1Char(' ') + editor->error(key));
    }
    return lines.join(QStringLiteral("; ")).toUtf8();
}

QVariantMap onlyRecord(TezoApi *api, const QString &path, const QString &query)
{
    PageQuery request;
    request.query = query;
    const auto page = runTask(api->resourcePage(path, 1, std::move(request)));
    if (!page.value || page.value->items.size() != 1) return {};
    return page.value->items.first().toObject().toVariantMap();
}

// The demo sample's header and its first policies, as a workbook's columns and rows.
struct SampleBook {
    QList<SheetColumn> columns;
    QList<QList<SheetCell>> rows;

    [[nodiscard]] qsizetype columnOf(const QString &header) const
    {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns.at(i).title == header) return i;
        }
        return -1;
    }
};

SampleBook sampleBook(int policies)
{
    SampleBook book;
    const SheetReading sample = readSheetFile(QStringLiteral(TEZO_DEMO_SAMPLE));
    if (!sample.ok()) return book;
    for (const SheetCell &cell : sample.table.rows.first().cells)
        book.columns.append({cell.text, false});
    for (int i = 1; i <= policies && i < sample.table.rows.size(); ++i)
        book.rows.append(sample.table.rows.at(i).cells);
    return book;
}

// The program's window against a demo service of its own, signed in as the demo agent by
// the keyboard.
struct DemoWindow {
    DemoWindow()
        : service(QStringLiteral(TEZO_DEMO_SERVICE_BINARY))
        , notifications(std::make_unique<RecordingNotifier>(),
              std::make_unique<MemorySecureStore>(), systemClock(), QByteArray("Europe/Moscow"))
    { }

    bool start()
    {
        if (!service.start(QStringLiteral("standard"))) {
            problem = service.error();
            return false;
        }
        if (!open(std::make_unique<MemorySecureStore>())) return false;
        return signIn();
    }

    // The demo agent signs in on the sign-in screen, by the keyboard.
    bool signIn()
    {
        if (!awaitItem(window->contentItem(), "emailField")) {
            problem = QStringLiteral("the sign-in screen did not show");
            return false;
        }
        typeText(window, QStringLiteral("demo@tezo.local"));
        QTest::keyClick(window, Qt::Key_Return);
        typeText(window, QStringLiteral("demo12345"));
        QTest::keyClick(window, Qt::Key_Return);
        return awaitHome();
    }

    // The program closed and started again on what it had stored: back on the home screen with
    // the session it kept.
    bool restartProgram()
    {
        auto store = std::make_unique<MemorySecureStore>();
        store->values() = static_cast<MemorySecureStore *>(root->api()->storage())->values();
        home = nullptr;
        window = nullptr;
        engine.reset();
        root.reset();
        return open(std::move(store)) && awaitHome();
    }

    // The list page of a section, opened as a navigation choice opens it, once it is shown.
    ResourcePageState *openList(CrmSection::Section section)
    {
        home->openResource(section);
        const QString path = CrmSection::resourcePath(section);
        const bool shown = QTest::qWaitFor(
            [&] {
                return home->resourcePage() && home->resourcePage()->definition().path() == path;
            },
            5000);
        return shown ? home->resourcePage() : nullptr;
    }

    // The import wizard of the list shown, opened from the page's menu once the list has loaded.
    ImportWizardState *openImport()
    {
        ResourcePageState *page = home->resourcePage();
        if (!page || !QTest::qWaitFor([page] { return !page->loading(); }, 10000)) return nullptr;
        QQuickItem *scene = window->contentItem();
        if (!click(awaitItem(scene, "pageMenu"))) return nullptr;
        QQuickItem *entry = nullptr;
        const bool listed = QTest::qWaitFor(
            [&] { return (entry = findVisibleText(scene, QStringLiteral("Импорт из таблицы"))); },
            5000);
        if (!listed || !click(entry) || !awaitDialog(window, "importWizard")) return nullptr;
        return page->importWizard();
    }

    DemoServiceProcess service;
    NotificationService notifications;
    std::unique_ptr<TezoCrmApp> root;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    HomeScreenState *home = nullptr;
    QString problem;

    // The home screen, once shown.
    bool awaitHome()
    {
        QQuickItem *homeItem = awaitItem(window->contentItem(), "homeScreen");
        home = homeItem ? homeItem->property("home").value<HomeScreenState *>() : nullptr;
        if (!home) problem = QStringLiteral("the home screen did not show");
        return home != nullptr;
    }

private:
    bool open(std::unique_ptr<MemorySecureStore> store)
    {
        root = std::make_unique<TezoCrmApp>(std::move(store), service.baseUrl(), &notifications,
            std::make_unique<FakeDeviceAuth>());
        root->start();
        engine = std::make_unique<QQmlApplicationEngine>();
        window = loadMainWindow(*engine, root.get());
        if (!window) {
            problem = QStringLiteral("no window");
            return false;
        }
        window->resize(1400, 900);
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }
};

} // namespace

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
        QQuickWindow *window = loadMainWindow(engine, &root);
        QVERIFY(window);

        auto *lock = window->findChild<QQuickItem *>(QStringLiteral("lockLoader"));
        QVERIFY(lock);
        QTRY_COMPARE(root.content(), TezoCrmApp::Content::Lock);
        QTRY_VERIFY(lock->property("item").value<QQuickItem *>());
        // Credentials were found at once, so the sign-in screen was never built.
        QVERIFY(!window->findChild<QQuickItem *>(QStringLiteral("loginScreen")));
        auto *unlock = window->findChild<QQuickItem *>(QStringLiteral("unlockButton"));
        QVERIFY(unlock);
        QVERIFY(unlock->isVisible());
        QCOMPARE(window->title(), QStringLiteral("TEZO CRM — Анна Петрова"));

        QMetaObject::invokeMethod(unlock, "clicked");
        QTRY_COMPARE(root.content(), TezoCrmApp::Content::Home);
        QTRY_VERIFY(window->findChild<QQuickItem *>(QStringLiteral("homeScreen")));
        QVERIFY(!lock->property("item").value<QQuickItem *>());
    }

    // An agent's work in the window against the demo service: a client made from the vehicle
    // editor's picker, the vehicle bound to that client, and a six-month contract whose dates
    // come from the date picker's keys and whose income is computed; then every record is read
    // back from the service.
    void agentAddsClientVehicleAndContract()
    {
        DemoWindow demo;
        QVERIFY2(demo.start(), qPrintable(demo.problem));
        QQuickWindow *window = demo.window;
        QQuickItem *scene = window->contentItem();
        HomeScreenState *home = demo.home;

        // A vehicle, and its client made from the picker.
        home->openResource(CrmSection::Vehicles);
        QTRY_VERIFY(home->resourcePage()
            && home->resourcePage()->definition().path() == QStringLiteral("vehicles"));
        ResourcePageState *vehicles = home->resourcePage();
        QTRY_VERIFY(!vehicles->loading());
        QVERIFY(click(awaitItem(scene, "addButton")));
        QObject *vehicleDialog = awaitDialog(window, "resourceEditor");
        QVERIFY(vehicleDialog);
        QPointer<ResourceEditorState> vehicle = vehicles->editor();
        QVERIFY(vehicle);
        QVERIFY(click(findVisibleItem(
            findVisibleItem(dialogItem(vehicleDialog), "field_client_id"), "clientBox")));
        QTRY_VERIFY(vehicle->picker() && !vehicle->picker()->searching());
        QVERIFY(click(awaitItem(scene, "pickerAddClient")));
        QObject *clientDialog = awaitDialog(window, "pickerClientEditor");
        QVERIFY(clientDialog);
        QPointer<ResourceEditorState> client = vehicle->picker()->editor();
        QVERIFY(client && client->creating());
        const QString name = QStringLiteral("Ершова Таисия Проверочная");
        typeText(window, name); // the first text box has the keyboard
        QVERIFY(click(
            findVisibleItem(findVisibleItem(dialogItem(clientDialog), "field_phone"), "textBox")));
        typeText(window, QStringLiteral("+7 912 555-01-02"));
        QVERIFY(click(findVisibleItem(dialogItem(clientDialog), "editorSave")));
        QTRY_VERIFY2_WITH_TIMEOUT(!vehicle->picker()->editor(), editorReport(client), 10000);
        QQuickItem *search = awaitItem(scene, "pickerSearch");
        QVERIFY(search);
        QCOMPARE(search->property("text").toString(), QString());
        QVERIFY(click(search));
        typeText(window, QStringLiteral("Ершова Таисия"));
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->picker()->results().size() == 1
                && ClientPickerState::title(vehicle->picker()->results().first().toMap()) == name,
            10000);
        QVERIFY(click(awaitItem(scene, "pickerRow")));
        QTRY_COMPARE(vehicle->selectedClientName(), name);
        QTRY_VERIFY(!vehicle->picker());
        QVERIFY(awaitGone(scene, "pickerSearch"));
        QVERIFY(click(
            findVisibleItem(findVisibleItem(dialogItem(vehicleDialog), "field_mark"), "textBox")));
        typeText(window, QStringLiteral("Лада"));
        QVERIFY(click(
            findVisibleItem(findVisibleItem(dialogItem(vehicleDialog), "field_model"), "textBox")));
        typeText(window, QStringLiteral("Веста Проверочная"));
        QVERIFY(click(findVisibleItem(dialogItem(vehicleDialog), "editorSave")));
        QTRY_VERIFY2_WITH_TIMEOUT(!vehicles->editor(), editorReport(vehicle), 10000);

        // A contract for six months from the day after a month ahead, with its income computed.
        QTest::keyClick(window, Qt::Key_3, Qt::AltModifier);
        QTRY_VERIFY(home->resourcePage()
            && home->resourcePage()->definition().path() == QStringLiteral("contracts"));
        ResourcePageState *contracts = home->resourcePage();
        QTRY_VERIFY(!contracts->loading());
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QObject *contractDialog = awaitDialog(window, "resourceEditor");
        QVERIFY(contractDialog);
        QPointer<ResourceEditorState> contract = contracts->editor();
        QVERIFY(contract);
        QQuickItem *form = dialogItem(contractDialog);
        QTRY_VERIFY(!contract->loadingDictionaries());
        QVERIFY(click(findVisibleItem(findVisibleItem(form, "field_client_id"), "clientBox")));
        // The search field has the focus as the picker opens; a reminder pop-up may stand over
        // it, so it is not clicked.
        QQuickItem *pickerSearch = awaitItem(scene, "pickerSearch");
        QVERIFY(pickerSearch);
        QTRY_VERIFY(pickerSearch->hasActiveFocus());
        typeText(window, QStringLiteral("Ершова Таисия"));
        QTRY_VERIFY_WITH_TIMEOUT(contract->picker()->results().size() == 1, 10000);
        QVERIFY(click(awaitItem(scene, "pickerRow")));
        QTRY_COMPARE(contract->selectedClientName(), name);
        QVERIFY(awaitGone(scene, "pickerSearch"));
        for (const char *select : {"field_contract", "field_insurance"}) {
            findVisibleItem(findVisibleItem(form, select), "selectBox")->forceActiveFocus();
            QTest::keyClick(window, Qt::Key_Down);
        }
        QVERIFY(!contract->text(QStringLiteral("contract")).isEmpty());
        QVERIFY(!contract->text(QStringLiteral("insurance")).isEmpty());

        const QDateTime start = contract->pickStart(QStringLiteral("begin"));
        QVERIFY(click(findVisibleItem(findVisibleItem(form, "field_begin"), "dateBox")));
        QVERIFY(awaitItem(scene, "monthGrid"));
        QTest::keyClick(window, Qt::Key_PageDown);
        QTest::keyClick(window, Qt::Key_Right);
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(awaitGone(scene, "monthGrid"));
        const QDate begin = start.date().addMonths(1).addDays(1);
        const QString time = start.time().toString(QStringLiteral("HH:mm:00"));
        QTRY_COMPARE(contract->text(QStringLiteral("begin")),
            begin.toString(QStringLiteral("yyyy-MM-dd ")) + time);
        QVERIFY(click(awaitItem(form, "term_6")));
        const QString end
            = begin.addMonths(6).addDays(-1).toString(QStringLiteral("yyyy-MM-dd ")) + time;
        QCOMPARE(contract->text(QStringLiteral("end")), end);
        QVERIFY(click(findVisibleItem(findVisibleItem(form, "field_date"), "dateBox")));
        QVERIFY(awaitItem(scene, "monthGrid"));
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(awaitGone(scene, "monthGrid"));
        QVERIFY(click(findVisibleItem(findVisibleItem(form, "field_amount"), "textBox")));
        typeText(window, QStringLiteral("12500"));
        QVERIFY(click(findVisibleItem(findVisibleItem(form, "field_percent"), "textBox")));
        typeText(window, QStringLiteral("15"));
        QCOMPARE(contract->text(QStringLiteral("amount_percent")), QStringLiteral("1875"));
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY2_WITH_TIMEOUT(!contracts->editor(), editorReport(contract), 10000);

        // What the service holds now.
        TezoApi *api = demo.root->api();
        const QVariantMap savedClient = onlyRecord(api, QStringLiteral("clients"), name);
        QCOMPARE(savedClient.value(QStringLiteral("phone")).toString(),
            QStringLiteral("+7 912 555-01-02"));
        const qint64 clientId = savedClient.value(QStringLiteral("id")).toLongLong();
        QVERIFY(clientId > 0);
        const QVariantMap savedVehicle
            = onlyRecord(api, QStringLiteral("vehicles"), QStringLiteral("Веста Проверочная"));
        QCOMPARE(savedVehicle.value(QStringLiteral("client_id")).toLongLong(), clientId);
        QCOMPARE(savedVehicle.value(QStringLiteral("mark")).toString(), QStringLiteral("Лада"));
        const QVariantMap savedContract = onlyRecord(api, QStringLiteral("contracts"), name);
        QCOMPARE(savedContract.value(QStringLiteral("client_id")).toLongLong(), clientId);
        QCOMPARE(savedContract.value(QStringLiteral("begin")).toString(),
            begin.toString(QStringLiteral("yyyy-MM-dd ")) + time);
        QCOMPARE(savedContract.value(QStringLiteral("end")).toString(), end);
        QCOMPARE(savedContract.value(QStringLiteral("amount")).toDouble(), 12500.0);
        QCOMPARE(savedContract.value(QStringLiteral("percent")).toDouble(), 15.0);
        QCOMPARE(savedContract.value(QStringLiteral("amount_percent")).toDouble(), 1875.0);
    }

    // The agent brings policies in from a spreadsheet through the contracts' menu: the columns
    // as guessed, the rows checked, the sending stopped half-way and continued from the
    // report; every policy arrives once, its client once, and its renewal is reminded of.
    void agentImportsPoliciesFromASpreadsheet()
    {
        // The sample's first policies, one of them ending in four weeks.
        SampleBook sample = sampleBook(40);
        const qsizetype beginColumn = sample.columnOf(QStringLiteral("Дата начала"));
        const qsizetype endColumn = sample.columnOf(QStringLiteral("Окончание"));
        QVERIFY(beginColumn >= 0 && endColumn >= 0);
        const QDate end = QDate::currentDate().addDays(29);
        sample.rows[0][beginColumn] = SheetCell::fromText(
            end.addYears(-1).addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
        sample.rows[0][endColumn] = SheetCell::fromText(end.toString(QStringLiteral("dd.MM.yyyy")));
        QTemporaryDir folder;
        const QString book = folder.filePath(QStringLiteral("Полисы.xlsx"));
        QCOMPARE(writeXlsx(book, QStringLiteral("Полисы"), sample.columns, sample.rows), QString());

        DemoWindow demo;
        QVERIFY2(demo.start(), qPrintable(demo.problem));
        QQuickWindow *window = demo.window;
        QQuickItem *scene = window->contentItem();
        TezoApi *api = demo.root->api();
        // Renewals reminded of four weeks ahead only, so that the few contracts of the demo
        // book ending then leave room for the imported one among the earliest reminders.
        NotificationPreferences::Changes fourWeeks;
        fourWeeks.plannerEnabled = false;
        fourWeeks.renewalReminderIds = QList<int>{10};
        const NotificationPreferences preferences = runTask(demo.notifications.loadPreferences())
                                                        .value.value_or(NotificationPreferences());
        QVERIFY(runTask(demo.notifications.savePreferences(preferences.copyWith(fourWeeks))).value);
        const qint64 contractsBefore = serviceTotal(api, QStringLiteral("contracts"));
        const qint64 clientsBefore = serviceTotal(api, QStringLiteral("clients"));
        QVERIFY(contractsBefore > 0 && clientsBefore > 0);

        QVERIFY(demo.openList(CrmSection::Contracts));
        ResourcePageState *contracts = demo.home->resourcePage();
        ImportWizardState *wizard = demo.openImport();
        QVERIFY(wizard);
        QVERIFY(awaitItem(scene, "chooseImportFile"));
        grabAtWidths(window, QStringLiteral("import-1-file"));

        // What the file dialog hands over.
        wizard->requestOpenFile(QUrl::fromLocalFile(book));
        QTRY_COMPARE_WITH_TIMEOUT(wizard->step(), ImportWizardState::MatchColumns, 10000);
        QVERIFY(awaitItem(scene, "importColumns"));
        QCOMPARE(wizard->missingFields(), QString());
        grabAtWidths(window, QStringLiteral("import-2-columns"));
        QVERIFY(click(awaitItem(scene, "importNext")));
        QTRY_COMPARE(wizard->step(), ImportWizardState::Check);
        QVERIFY(awaitItem(scene, "importSummary"));
        grabAtWidths(window, QStringLiteral("import-3-check"));
        // An insurer spelt without its "СК" is put right in every row that spells it so.
        const int readyBefore = wizard->readyCount();
        QVERIFY(click(awaitItem(scene, "importSuggestion")));
        QTRY_VERIFY(wizard->readyCount() > readyBefore + 1);
        const ImportPlan plan = wizard->plan();
        const qsizetype expected = plan.recordCount();

        // Stopped as soon as the first records are in; continued from the report.
        QVERIFY(click(awaitItem(scene, "importNext")));
        QTRY_VERIFY_WITH_TIMEOUT(
            wizard->done() > 0 || wizard->step() == ImportWizardState::Report, 10000);
        QCOMPARE(wizard->step(), ImportWizardState::Sending);
        grabForReview(window, QStringLiteral("import-4-sending-1400"));
        QVERIFY(click(awaitItem(scene, "importStop")));
        QTRY_COMPARE_WITH_TIMEOUT(wizard->step(), ImportWizardState::Report, 10000);
        QCOMPARE(wizard->stopReason(), QStringLiteral("Импорт остановлен"));
        QVERIFY(wizard->report().count(ImportOutcome::Status::Created) < expected);
        QVERIFY(awaitItem(scene, "importReport"));
        grabAtWidths(window, QStringLiteral("import-5-stopped"));
        // Continued in a narrow window, to be seen sending there too.
        if (!qEnvironmentVariableIsEmpty("TEZO_VIEW_GRABS")) window->resize(800, 700);
        QVERIFY(click(awaitItem(scene, "importNext")));
        QTRY_VERIFY_WITH_TIMEOUT(
            wizard->done() > 0 || wizard->step() == ImportWizardState::Report, 10000);
        grabForReview(window, QStringLiteral("import-4-sending-800"));
        QTRY_COMPARE_WITH_TIMEOUT(wizard->step(), ImportWizardState::Report, 30000);
        QCOMPARE(wizard->stopReason(), QString());
        QCOMPARE(wizard->report().count(ImportOutcome::Status::Created), expected);
        QCOMPARE(wizard->report().count(ImportOutcome::Status::Failed), 0);
        grabAtWidths(window, QStringLiteral("import-6-report"));
        window->resize(1400, 900);

        // On the service once each: the policies, and their clients.
        QCOMPARE(serviceTotal(api, QStringLiteral("contracts")), contractsBefore + expected);
        QCOMPARE(
            serviceTotal(api, QStringLiteral("clients")), clientsBefore + plan.newClientCount());
        QVERIFY(click(awaitItem(scene, "importDone")));
        QTRY_VERIFY(!contracts->importWizard());
        QVERIFY(awaitGone(scene, "importStepTitle"));

        // The policy ending in four weeks is reminded of, from the service's renewals.
        const QString number = plan.rows.first().values.value(QStringLiteral("numb")).toString();
        const QVariantMap first = onlyRecord(api, QStringLiteral("contracts"), number);
        QCOMPARE(first.value(QStringLiteral("end")).toString().left(10), end.toString(Qt::ISODate));
        const QString payload
            = QStringLiteral("contract:") + first.value(QStringLiteral("id")).toString();
        const auto *notifier = static_cast<RecordingNotifier *>(demo.notifications.notifier());
        const auto reminded = [&] {
            const QList<RecordingNotifier::Scheduled> pending = notifier->pending();
            return std::any_of(pending.cbegin(), pending.cend(),
                [&](const RecordingNotifier::Scheduled &scheduled) {
                    return scheduled.notification.payload == payload;
                });
        };
        QTRY_VERIFY_WITH_TIMEOUT(reminded(), 10000);
    }

    // Every control the keyboard or a screen reader can land on, on every section, in the
    // record editor and in the client picker, says what it is.
    void everyFocusableControlHasAName()
    {
        DemoWindow demo;
        QVERIFY2(demo.start(), qPrintable(demo.problem));
        QQuickWindow *window = demo.window;
        HomeScreenState *home = demo.home;
        QStringList unnamed;
        const auto walk = [&](const QString &where) {
            const QStringList found
                = unnamedFocusable(QAccessible::queryAccessibleInterface(window));
            for (const QString &item : found) {
                unnamed.append(where + QStringLiteral(": ") + item);
            }
        };
        walk(QStringLiteral("overview")); // with the reminders' pop-ups
        const QList<CrmSection::Section> sections{CrmSection::Clients, CrmSection::Vehicles,
            CrmSection::Contracts, CrmSection::Planner, CrmSection::Communications,
            CrmSection::Partner, CrmSection::Statistics, CrmSection::Settings};
        for (const CrmSection::Section section : sections) {
            home->select(section);
            auto *page = qobject_cast<PageState *>(home->pageState());
            QTRY_VERIFY_WITH_TIMEOUT(!page || !page->loading(), 10000);
            QTest::qWait(300); // the page's rows are laid out
            walk(CrmSection::label(section));
        }
        for (const CrmSection::Section section : {CrmSection::Clients, CrmSection::Contracts}) {
            home->select(section);
            ResourcePageState *list = home->resourcePage();
            QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), 10000);
            list->edit();
            QVERIFY(awaitItem(window->contentItem(), "editorSave"));
            QTest::qWait(500); // the dictionaries arrive
            walk(CrmSection::label(section) + QStringLiteral(", editor"));
            if (section == CrmSection::Contracts) {
                list->editor()->openPicker();
                QTRY_VERIFY(list->editor()->picker() && !list->editor()->picker()->searching());
                QTest::qWait(300);
                walk(QStringLiteral("client picker"));
                list->editor()->closePicker();
            }
            list->closeEditor();
            QVERIFY(awaitGone(window->contentItem(), "editorSave"));
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    }

    // Ctrl+K finds a vehicle, which has no section of its own, and opens it; a notification
    // setting changed in the settings reaches the service.
    void searchOpensAVehicleAndSettingsReachTheService()
    {
        DemoWindow demo;
        QVERIFY2(demo.start(), qPrintable(demo.problem));
        QQuickWindow *window = demo.window;
        QQuickItem *scene = window->contentItem();
        HomeScreenState *home = demo.home;

        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(awaitItem(scene, "searchField"));
        typeText(window, QStringLiteral("XRAY"));
        QTest::keyClick(window, Qt::Key_Return);
        GlobalSearchState *search = home->search();
        int vehicleRow = -1;
        QTRY_VERIFY2_WITH_TIMEOUT(!search->loading() && search->hits()->count() > 0,
            qPrintable(search->query() + QLatin1String(" | ") + search->statusText()), 10000);
        for (int row = 0; row < search->hits()->count() && vehicleRow < 0; ++row) {
            if (search->hits()->at(row).value(QStringLiteral("type")) == QStringLiteral("vehicles"))
                vehicleRow = row;
        }
        QVERIFY2(vehicleRow >= 0, "no vehicle among the hits");
        const qint64 vehicleId
            = search->hits()->at(vehicleRow).value(QStringLiteral("id")).toLongLong();
        const QByteArray rowName = "searchHit_" + QByteArray::number(vehicleRow);
        QVERIFY(click(awaitItem(scene, rowName.constData())));
        QTRY_COMPARE(home->section(), CrmSection::Vehicles);
        QCOMPARE(home->focusId(), vehicleId);
        QVERIFY(awaitGone(scene, "searchBack"));

        QTest::keyClick(window, Qt::Key_8, Qt::AltModifier);
        QTRY_VERIFY(home->settingsPage() && !home->settingsPage()->loading());
        QVERIFY(home->settingsPage()->soundEnabled());
        // By the keyboard: the reminders' pop-ups may cover the switch by now.
        QQuickItem *sound = findVisibleItem(awaitItem(scene, "soundRow"), "switch");
        QVERIFY(sound);
        sound->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(home->settingsPage() && !home->settingsPage()->soundEnabled());
        TezoApi *api = demo.root->api();
        QTRY_VERIFY_WITH_TIMEOUT(
            !runTask(api->notificationPreferences())
                 .value.value_or(QVariantMap{{QStringLiteral("sound_enabled"), true}})
                 .value(QStringLiteral("sound_enabled"))
                 .toBool(),
            10000);
    }

    // Changes made while the service cannot be reached are kept on the device, outlive a
    // restart of the program, and each arrives once when the service is back.
    void agentKeepsChangesWhileTheServiceIsDown()
    {
        const QString taskName = QStringLiteral("Позвонить Ершовой после ремонта");
        const QString clientName = QStringLiteral("Ершова Таисия Петровна");
        const QString vehicleModel = QStringLiteral("Веста Кросс Т-17");
        DemoWindow demo;
        QVERIFY2(demo.start(), qPrintable(demo.problem));
        QQuickItem *scene = demo.window->contentItem();
        // The planner's and the contracts' first look, saved on the device while the service
        // answered.
        QVERIFY(demo.openList(CrmSection::Planner));
        QTRY_VERIFY_WITH_TIMEOUT(!demo.home->resourcePage()->loading(), 10000);
        QVERIFY(demo.openList(CrmSection::Contracts));
        ResourcePageState *contracts = demo.home->resourcePage();
        QTRY_VERIFY_WITH_TIMEOUT(!contracts->loading() && contracts->model()->count() > 0, 10000);
        const QVariantMap contract = contracts->model()->record(0);
        const bool wasPaid = Json::displayText(contract.value(QStringLiteral("insurance_pay")))
            == QLatin1String("1");
        demo.service.stop();

        // A paid mark, refused for the dead connection, kept from the snack bar.
        contracts->requestToggleContractPaid(contract);
        QVERIFY(click(awaitItem(scene, "snackBarAction")));
        Outbox *outbox = demo.home->outbox();
        QTRY_COMPARE(outbox->count(), 1);

        // A new client, kept from the editor, and a vehicle for them, kept at once.
        QVERIFY(demo.openList(CrmSection::Clients));
        demo.home->resourcePage()->edit();
        QTRY_VERIFY(demo.home->resourcePage()->editor());
        ResourceEditorState *clientEditor = demo.home->resourcePage()->editor();
        clientEditor->setText(QStringLiteral("name"), clientName);
        clientEditor->setText(QStringLiteral("phone"), QStringLiteral("+7 912 555-01-02"));
        QVERIFY(click(awaitItem(scene, "editorSave")));
        QVERIFY(awaitItem(scene, "keepOnDevice"));
        grabAtWidths(demo.window, QStringLiteral("outbox-keep-banner"));
        QVERIFY(click(awaitItem(scene, "keepOnDevice")));
        QTRY_COMPARE(outbox->count(), 2);
        QVERIFY(awaitGone(scene, "keepOnDevice"));
        // The clients' list was never read, and none saved: the kept client shows all the same,
        // under the failure.
        QVERIFY(awaitItem(scene, "keptChip"));
        QVERIFY(awaitItem(scene, "offlineRetry"));
        grabAtWidths(demo.window, QStringLiteral("outbox-only-kept"));

        QVERIFY(demo.openList(CrmSection::Vehicles));
        demo.home->resourcePage()->edit();
        QTRY_VERIFY(demo.home->resourcePage()->editor());
        ResourceEditorState *vehicleEditor = demo.home->resourcePage()->editor();
        vehicleEditor->setText(QStringLiteral("mark"), QStringLiteral("Лада"));
        vehicleEditor->setText(QStringLiteral("model"), vehicleModel);
        vehicleEditor->openPicker();
        // The kept client is listed first, marked as waiting.
        QQuickItem *keptClient = awaitItem(scene, "pickerRow");
        QVERIFY(keptClient);
        QTRY_VERIFY(findVisibleItem(keptClient, "keptChip"));
        QVERIFY(click(keptClient));
        QTRY_COMPARE(vehicleEditor->selectedClientName(), clientName);
        // Kept at once: the client is not on the service yet.
        QVERIFY(awaitGone(scene, "pickerSearch"));
        QVERIFY(click(awaitItem(scene, "editorSave")));
        QTRY_COMPARE(outbox->count(), 3);

        // A new task, typed and saved in the editor, then kept from it.
        QVERIFY(demo.openList(CrmSection::Planner));
        ResourcePageState *planner = demo.home->resourcePage();
        planner->edit();
        QTRY_VERIFY(planner->editor());
        ResourceEditorState *editor = planner->editor();
        editor->setText(QStringLiteral("name"), taskName);
        // Soon, on the wall clock of the reminders' zone: among the earliest reminders, which
        // are the ones scheduled.
        const QDateTime due = QDateTime::currentDateTimeUtc()
                                  .toTimeZone(QTimeZone(QByteArrayLiteral("Europe/Moscow")))
                                  .addSecs(2 * 3600);
        editor->setDateTime(
            QStringLiteral("date"), due.date(), due.time().hour(), due.time().minute());
        QVERIFY(click(awaitItem(scene, "editorSave")));
        QVERIFY(click(awaitItem(scene, "keepOnDevice")));
        QTRY_COMPARE(outbox->count(), 4);
        QVERIFY(awaitGone(scene, "keepOnDevice"));
        // The new task is in the list at once, marked as waiting, and its reminder is set.
        QVERIFY(awaitItem(scene, "keptChip"));
        const QString keptReminder
            = QStringLiteral("planner:%1").arg(NotificationService::KeptTaskIdBase);
        const auto reminded = [&demo, &keptReminder] {
            const auto *notifier = static_cast<RecordingNotifier *>(demo.notifications.notifier());
            const auto pending = notifier->pending();
            return std::any_of(pending.cbegin(), pending.cend(), [&](const auto &scheduled) {
                return scheduled.notification.payload == keptReminder;
            });
        };
        QTRY_VERIFY(reminded());
        grabAtWidths(demo.window, QStringLiteral("outbox-kept-row"));
        QTRY_VERIFY(findVisibleText(scene,
            QStringLiteral(
                "Изменение сохранено на устройстве и будет отправлено при подключении")));
        QQuickItem *outboxButton = awaitItem(scene, "outboxButton");
        QVERIFY(outboxButton);
        QCOMPARE(outboxButton->property("text"), QStringLiteral("Не отправлено: 4"));

        // The list of them, in the order made.
        QVERIFY(click(outboxButton));
        QObject *panel = awaitDialog(demo.window, "outboxPanel");
        QVERIFY(panel);
        const QVariantList rows = outbox->rows();
        QStringList kinds;
        for (const QVariant &row : rows)
            kinds.append(row.toMap().value(QStringLiteral("kind")).toString());
        QCOMPARE(kinds,
            QStringList({QStringLiteral("Договор"), QStringLiteral("Клиент"),
                QStringLiteral("Автомобиль"), QStringLiteral("Задача")}));
        QCOMPARE(rows.at(3).toMap().value(QStringLiteral("title")), taskName);
        QVERIFY(findVisibleText(dialogItem(panel), QStringLiteral("Ожидает отправки")));
        grabAtWidths(demo.window, QStringLiteral("outbox-panel"));
        // "Изменить" of the paid mark opens the contract in its section.
        QVERIFY(click(findVisibleItem(dialogItem(panel), "editKept")));
        QTRY_VERIFY(!findHeld(scene, "outboxPanel"));
        QTRY_COMPARE(demo.home->section(), CrmSection::Contracts);
        QCOMPARE(demo.home->focusId(), Json::recordId(contract));
        // That of the new task opens it in the planner's editor; saved, it stays kept, changed.
        demo.home->editKept(rows.at(3).toMap().value(QStringLiteral("id")).toString());
        QTRY_VERIFY(demo.home->resourcePage() && demo.home->resourcePage()->editor());
        ResourceEditorState *keptEditor = demo.home->resourcePage()->editor();
        QCOMPARE(keptEditor->text(QStringLiteral("name")), taskName);
        keptEditor->setText(QStringLiteral("name"), taskName + QStringLiteral(" и страховки"));
        QVERIFY(click(awaitItem(scene, "editorSave")));
        QTRY_COMPARE(outbox->rows().at(3).toMap().value(QStringLiteral("title")).toString(),
            taskName + QStringLiteral(" и страховки"));
        QCOMPARE(outbox->count(), 4);
        QVERIFY(awaitGone(scene, "editorSave"));

        // Signing out asks first, and stays signed in when told so.
        QVERIFY(click(awaitItem(scene, "signOutButton")));
        QObject *question = awaitDialog(demo.window, "signOutDialog");
        QVERIFY(question);
        QCOMPARE(question->property("message"),
            QStringLiteral("Не отправлено изменений: 4. Они будут отправлены после следующего "
                           "входа этого пользователя."));
        grabAtWidths(demo.window, QStringLiteral("outbox-sign-out"));
        QVERIFY(click(findVisibleText(dialogItem(question), QStringLiteral("Отмена"))));
        QTRY_VERIFY(!question->property("visible").toBool());
        QVERIFY(demo.home->session()->signedIn());

        // The program starts again while the service is still down: the changes are there.
        QVERIFY2(demo.restartProgram(), qPrintable(demo.problem));
        scene = demo.window->contentItem();
        outbox = demo.home->outbox();
        QTRY_COMPARE_WITH_TIMEOUT(outbox->count(), 4, 10000);

        // The service is back: "Отправить сейчас" sends them.
        QVERIFY2(demo.service.restart(), qPrintable(demo.service.error()));
        QVERIFY(click(awaitItem(scene, "outboxButton")));
        panel = awaitDialog(demo.window, "outboxPanel");
        QVERIFY(panel);
        QVERIFY(click(findVisibleItem(dialogItem(panel), "sendNow")));
        QTRY_COMPARE_WITH_TIMEOUT(outbox->count(), 0, 20000);
        QVERIFY(findVisibleText(dialogItem(panel), QStringLiteral("Все изменения отправлены")));
        QVERIFY(!findVisibleItem(scene, "outboxButton"));

        // Each once, on the service.
        TezoApi *api = demo.root->api();
        const QVariantMap task = onlyRecord(api, QStringLiteral("planner"), taskName);
        QCOMPARE(task.value(QStringLiteral("name")), taskName + QStringLiteral(" и страховки"));
        const QVariantMap client = onlyRecord(api, QStringLiteral("clients"), clientName);
        QCOMPARE(client.value(QStringLiteral("name")), clientName);
        const QVariantMap vehicle = onlyRecord(api, QStringLiteral("vehicles"), vehicleModel);
        QCOMPARE(Json::textForm(vehicle.value(QStringLiteral("client_id"))),
            Json::textForm(client.value(QStringLiteral("id"))));
        const auto stored
            = runTask(api->resource(QStringLiteral("contracts"), Json::recordId(contract)));
        QVERIFY(stored.value);
        QCOMPARE(Json::displayText(stored.value->value(QStringLiteral("insurance_pay")))
                == QLatin1String("1"),
            !wasPaid);
    }

    // The service goes mid-import: the rows not sent are kept on the device from the report, with
    // the new clients they need; once the service is back, every policy and client is there once,
    // those whose answer was lost with the connection included.
    void agentKeepsAnImportWhenTheServiceGoes()
    {
        const SampleBook sample = sampleBook(300);
        QCOMPARE(sample.rows.size(), 300);
        QTemporaryDir folder;
        const QString book = folder.filePath(QStringLiteral("Полисы.xlsx"));
        QCOMPARE(writeXlsx(book, QStringLiteral("Полисы"), sample.columns, sample.rows), QString());
        DemoWindow demo;
        QVERIFY2(demo.start(), qPrintable(demo.problem));
        QQuickItem *scene = demo.window->contentItem();
        TezoApi *api = demo.root->api();
        const qint64 contractsBefore = serviceTotal(api, QStringLiteral("contracts"));
        const qint64 clientsBefore = serviceTotal(api, QStringLiteral("clients"));
        QVERIFY(contractsBefore > 0 && clientsBefore > 0);

        QVERIFY(demo.openList(CrmSection::Contracts));
        ImportWizardState *wizard = demo.openImport();
        QVERIFY(wizard);
        wizard->requestOpenFile(QUrl::fromLocalFile(book));
        QTRY_COMPARE_WITH_TIMEOUT(wizard->step(), ImportWizardState::MatchColumns, 10000);
        wizard->check();
        QCOMPARE(wizard->step(), ImportWizardState::Check);
        const ImportPlan plan = wizard->plan();
        QVERIFY(plan.recordCount() > 100);
        QVERIFY(plan.newClientCount() > 0);

        QVERIFY(click(awaitItem(scene, "importNext")));
        QTRY_VERIFY_WITH_TIMEOUT(wizard->done() > 0, 10000);
        demo.service.stop();
        QTRY_COMPARE_WITH_TIMEOUT(wizard->step(), ImportWizardState::Report, 30000);
        QVERIFY(wizard->report().unreachable);
        const qsizetype left = wizard->report().count(ImportOutcome::Status::NotSent);
        QVERIFY(left > 0);
        QVERIFY(awaitItem(scene, "importReport"));
        grabAtWidths(demo.window, QStringLiteral("import-7-kept-offer"));
        QVERIFY(click(awaitItem(scene, "importKeep")));
        Outbox *outbox = demo.home->outbox();
        QTRY_VERIFY_WITH_TIMEOUT(outbox->count() >= left, 10000);
        QCOMPARE(wizard->report().count(ImportOutcome::Status::Kept), left);
        QVERIFY(awaitGone(scene, "importKeep"));
        QVERIFY(!findVisibleItem(scene, "importNext"));
        grabAtWidths(demo.window, QStringLiteral("import-8-kept"));
        QVERIFY(click(awaitItem(scene, "importDone")));
        // The kept policies are in the list at once.
        QVERIFY(awaitItem(scene, "keptChip"));

        QVERIFY2(demo.service.restart(), qPrintable(demo.service.error()));
        outbox->sendNow();
        QTRY_COMPARE_WITH_TIMEOUT(outbox->count(), 0, 60000);
        QCOMPARE(
            serviceTotal(api, QStringLiteral("contracts")), contractsBefore + plan.recordCount());
        QCOMPARE(
            serviceTotal(api, QStringLiteral("clients")), clientsBefore + plan.newClientCount());
    }

    // Two agents on one device: what the first kept is neither shown to the second nor sent
    // under their account; it goes when the first signs in again.
    void keptChangesStayWithTheirAgent()
    {
        const QString taskName = QStringLiteral("Отвезти полис Ершовой");
        DemoWindow demo;
        QVERIFY2(demo.start(), qPrintable(demo.problem));
        demo.service.stop();
        KeptChange task;
        task.resource = QStringLiteral("planner");
        task.title = taskName;
        task.fields = {{QStringLiteral("name"), taskName},
            {QStringLiteral("date"), QStringLiteral("2027-01-20 10:00:00")}};
        QVERIFY(runTask(demo.home->outbox()->keep(task)).value);
        QVERIFY(awaitItem(demo.window->contentItem(), "outboxButton"));
        demo.home->session()->signOut();
        QVERIFY(awaitItem(demo.window->contentItem(), "emailField"));

        QVERIFY2(demo.service.restart(), qPrintable(demo.service.error()));
        SessionController *session = demo.root->session();
        QVERIFY(*runTask(session->registerAccount({.email = QStringLiteral("second@tezo.local"),
                             .password = QStringLiteral("second-agent-1"),
                             .passwordConfirmation = QStringLiteral("second-agent-1"),
                             .phone = QStringLiteral("+7 912 000-11-22"),
                             .city = QString(),
                             .address = QString(),
                             .acceptedTerms = true}))
                     .value);
        QVERIFY2(demo.awaitHome(), qPrintable(demo.problem));
        QCOMPARE(demo.home->outbox()->count(), 0);
        QVERIFY(demo.openList(CrmSection::Planner));
        QTRY_VERIFY_WITH_TIMEOUT(!demo.home->resourcePage()->loading(), 10000);
        // Past the moment the outbox of a signed-in agent starts sending.
        QTest::qWait(4000);
        QVERIFY(!findVisibleItem(demo.window->contentItem(), "keptChip"));
        QVERIFY(!findVisibleItem(demo.window->contentItem(), "outboxButton"));
        TezoApi *api = demo.root->api();
        PageQuery byName;
        byName.query = taskName;
        const auto found = runTask(api->resourcePage(QStringLiteral("planner"), 1, byName));
        QVERIFY(found.value);
        QCOMPARE(found.value->total, 0);

        demo.home->session()->signOut();
        QVERIFY2(demo.signIn(), qPrintable(demo.problem));
        QTRY_COMPARE_WITH_TIMEOUT(
            onlyRecord(api, QStringLiteral("planner"), taskName).value(QStringLiteral("name")),
            QVariant(taskName), 20000);
        QTRY_COMPARE(demo.home->outbox()->count(), 0);
    }

    // The contract changed on the service after the agent saw it: the kept edit stops as a
    // conflict with both values shown, and nothing is sent until the agent chooses.
    void agentChoosesInAConflict()
    {
        const QString mine = QStringLiteral("Клиент просил перезвонить в пятницу");
        const QString theirs = QStringLiteral("Оплата переносится на январь");
        DemoWindow demo;
        QVERIFY2(demo.start(), qPrintable(demo.problem));
        QQuickItem *scene = demo.window->contentItem();
        QVERIFY(demo.openList(CrmSection::Contracts));
        ResourcePageState *contracts = demo.home->resourcePage();
        QTRY_VERIFY_WITH_TIMEOUT(!contracts->loading() && contracts->model()->count() > 0, 10000);
        const QVariantMap contract = contracts->model()->record(0);
        const qint64 id = Json::recordId(contract);

        // Someone else changes the comment on the service, unseen by this window.
        MemorySecureStore otherStore;
        otherStore.values()
            = static_cast<MemorySecureStore *>(demo.root->api()->storage())->values();
        TezoApi other(demo.service.baseUrl(), &otherStore);
        QVERIFY(runTask(other.hasSession()).value.value_or(false));
        QVERIFY(runTask(
            other.update(QStringLiteral("contracts"), id, {{QStringLiteral("comment"), theirs}}))
                    .value);

        // The agent's comment, typed while the service is down, kept.
        demo.service.stop();
        contracts->edit(contract);
        QTRY_VERIFY(contracts->editor());
        contracts->editor()->setText(QStringLiteral("comment"), mine);
        QVERIFY(click(awaitItem(scene, "editorSave")));
        QVERIFY(click(awaitItem(scene, "keepOnDevice")));
        Outbox *outbox = demo.home->outbox();
        QTRY_COMPARE(outbox->count(), 1);
        QVERIFY(awaitGone(scene, "keepOnDevice"));

        QVERIFY2(demo.service.restart(), qPrintable(demo.service.error()));
        QVERIFY(click(awaitItem(scene, "outboxButton")));
        QObject *panel = awaitDialog(demo.window, "outboxPanel");
        QVERIFY(panel);
        QVERIFY(click(findVisibleItem(dialogItem(panel), "sendNow")));
        QTRY_COMPARE_WITH_TIMEOUT(
            outbox->changes().constFirst().state, KeptChange::State::Conflict, 10000);
        QTRY_VERIFY(findVisibleText(dialogItem(panel), QStringLiteral("Конфликт")));
        QVERIFY(findVisibleText(dialogItem(panel), QStringLiteral("У вас: ") + mine));
        QVERIFY(findVisibleText(dialogItem(panel), QStringLiteral("В TEZO CRM: ") + theirs));
        grabAtWidths(demo.window, QStringLiteral("outbox-conflict"));
        auto comment = [&other, id] {
            const auto stored = runTask(other.resource(QStringLiteral("contracts"), id));
            return stored.value ? stored.value->value(QStringLiteral("comment")).toString()
                                : QString();
        };
        QCOMPARE(comment(), theirs);

        // The agent keeps their own: it goes out over the service's.
        QVERIFY(click(findVisibleItem(dialogItem(panel), "keepMine")));
        QTRY_COMPARE_WITH_TIMEOUT(outbox->count(), 0, 10000);
        QCOMPARE(comment(), mine);
    }
};

QTEST_MAIN(TestMainView)
#include "tst_mainview.moc"
