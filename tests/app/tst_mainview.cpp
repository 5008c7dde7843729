/*
 * Drives the program's real window with clicks and keys and checks the result in the window's
 * state objects and on the service. The lock screen test builds the root by hand on canned
 * replies; the others start a DemoWindow each, so no test relies on records left by another. Work
 * is asynchronous, so a step first waits for the state or item it needs, and what was saved is
 * read back through the API rather than from the screen. QML items are found by object name, which
 * makes those names part of what the tests depend on.
 */
#include "clientpickerstate.h"
#include "demowindow.h"
#include "fakeservice.h"
#include "globalsearchstate.h"

#include <QQuickStyle>
#include <QTemporaryDir>

// The real window: which page each state of the root shows.
class TestMainView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded, so it is
    // set once ahead of all the tests.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void lockedUserSeesTheLockScreenThenHome()
    {
        // Declared before the root, which is given its address: locals are destroyed in reverse
        // order, so the service outlives the root.
        NotificationService notifications(std::make_unique<RecordingNotifier>(),
            std::make_unique<MemorySecureStore>(), systemClock(), QByteArray("Asia/Yekaterinburg"));
        FakeService service;
        // The profile's id matches the user id put in the store below, and its name is the one
        // expected in the window title.
        service.onJson(QStringLiteral("GET"), QStringLiteral("/v1/profile"), 200,
            R"({"data":{"id":5,"name":"Анна Петрова"}})");
        auto store = std::make_unique<MemorySecureStore>();
        // Filled before the store is moved into the root, because the pointer is empty afterwards
        // and start() is to find the token, the user and the lock setting there.
        store->values().insert(QStringLiteral("tezo_api_token"), QStringLiteral("tok"));
        store->values().insert(QStringLiteral("tezo_api_user_id"), QStringLiteral("5"));
        store->values().insert(QStringLiteral("app_lock_enabled"), QStringLiteral("1"));
        auto auth = std::make_unique<FakeDeviceAuth>();
        auth->setResult(true);
        TezoCrmApp root(std::move(store), service.baseUrl(), &notifications, std::move(auth));
        root.start();

        // Declared after the root so that it is destroyed first, while the object its QML is bound
        // to still exists.
        QQmlApplicationEngine engine;
        QQuickWindow *window = loadMainWindow(engine, &root);
        QVERIFY(window);

        auto *lock = window->findChild<QQuickItem *>(QStringLiteral("lockLoader"));
        QVERIFY(lock);
        QTRY_COMPARE(root.content(), TezoCrmApp::Content::Lock);
        // The root's state can change before the loader has built its item, so the item is waited
        // for separately.
        QTRY_VERIFY(lock->property("item").value<QQuickItem *>());
        // Credentials were found at once, so the sign-in screen was never built.
        QVERIFY(!window->findChild<QQuickItem *>(QStringLiteral("loginScreen")));
        auto *unlock = window->findChild<QQuickItem *>(QStringLiteral("unlockButton"));
        QVERIFY(unlock);
        QVERIFY(unlock->isVisible());
        // The name comes from the profile reply, so the profile was read although the window is
        // still locked.
        QCOMPARE(window->title(), QStringLiteral("TEZO CRM — Анна Петрова"));

        // Emits the button's signal directly, with no mouse event; the fake device check was set
        // to succeed, so Home must follow.
        QMetaObject::invokeMethod(unlock, "clicked");
        QTRY_COMPARE(root.content(), TezoCrmApp::Content::Home);
        QTRY_VERIFY(window->findChild<QQuickItem *>(QStringLiteral("homeScreen")));
        // An empty loader shows that the lock screen was taken down, not just covered by the home
        // screen.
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
        // The page may not exist yet, hence the null check before its path is read.
        QTRY_VERIFY(home->resourcePage()
            && home->resourcePage()->definition().path() == QStringLiteral("vehicles"));
        ResourcePageState *vehicles = home->resourcePage();
        QTRY_VERIFY(!vehicles->loading());
        QVERIFY(click(awaitItem(scene, "addButton")));
        QObject *vehicleDialog = awaitDialog(window, "resourceEditor");
        QVERIFY(vehicleDialog);
        // A QPointer turns null if the editor is deleted on closing, so the later wait for that
        // closing does not hold a dangling pointer.
        QPointer<ResourceEditorState> vehicle = vehicles->editor();
        QVERIFY(vehicle);
        // The inner search finds the field's row and the outer one the control in it; names such
        // as "textBox" repeat from field to field, so the row has to be found first.
        QVERIFY(click(findVisibleItem(
            findVisibleItem(dialogItem(vehicleDialog), "field_client_id"), "clientBox")));
        // Lets the picker's first search end before a client is added from it.
        QTRY_VERIFY(vehicle->picker() && !vehicle->picker()->searching());
        QVERIFY(click(awaitItem(scene, "pickerAddClient")));
        QObject *clientDialog = awaitDialog(window, "pickerClientEditor");
        QVERIFY(clientDialog);
        // This second editor belongs to the picker; the vehicle's own editor stays open beneath it
        // with its entries.
        QPointer<ResourceEditorState> client = vehicle->picker()->editor();
        QVERIFY(client && client->creating());
        const QString name = QStringLiteral("Ершова Таисия Проверочная");
        typeText(window, name); // the first text box has the keyboard
        QVERIFY(click(
            findVisibleItem(findVisibleItem(dialogItem(clientDialog), "field_phone"), "textBox")));
        typeText(window, QStringLiteral("+7 912 555-01-02"));
        QVERIFY(click(findVisibleItem(dialogItem(clientDialog), "editorSave")));
        // The editor going away is the sign that the save went through. If it stays open for ten
        // seconds, the report of the editor becomes the failure message.
        QTRY_VERIFY2_WITH_TIMEOUT(!vehicle->picker()->editor(), editorReport(client), 10000);
        QQuickItem *search = awaitItem(scene, "pickerSearch");
        QVERIFY(search);
        // The name typed into the client dialog must not have ended up in the search field behind
        // it.
        QCOMPARE(search->property("text").toString(), QString());
        QVERIFY(click(search));
        typeText(window, QStringLiteral("Ершова Таисия"));
        // The size is tested first, so first() is never called on an empty list while the search
        // is still running.
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->picker()->results().size() == 1
                && ClientPickerState::title(vehicle->picker()->results().first().toMap()) == name,
            10000);
        QVERIFY(click(awaitItem(scene, "pickerRow")));
        QTRY_COMPARE(vehicle->selectedClientName(), name);
        QTRY_VERIFY(!vehicle->picker());
        // The state closes ahead of the items on screen, so the picker is awaited out of sight
        // before the form is clicked again.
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
        // The vehicles page may still be the current one just after the key, so the path is
        // checked as well as the pointer.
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
        // The two selects below need their choices loaded, or the Down key would have nothing to
        // pick.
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
        // Focus and one Down key choose a value without opening a list. Which value it is does not
        // matter to the test, just that the field is no longer empty.
        for (const char *select : {"field_contract", "field_insurance"}) {
            findVisibleItem(findVisibleItem(form, select), "selectBox")->forceActiveFocus();
            QTest::keyClick(window, Qt::Key_Down);
        }
        QVERIFY(!contract->text(QStringLiteral("contract")).isEmpty());
        QVERIFY(!contract->text(QStringLiteral("insurance")).isEmpty());

        // Read before the picker opens: this is the day and time it starts from, and the expected
        // dates are worked out from it.
        const QDateTime start = contract->pickStart(QStringLiteral("begin"));
        QVERIFY(click(findVisibleItem(findVisibleItem(form, "field_begin"), "dateBox")));
        QVERIFY(awaitItem(scene, "monthGrid"));
        // Page Down goes a month ahead, Right one day further, and Return accepts the day.
        QTest::keyClick(window, Qt::Key_PageDown);
        QTest::keyClick(window, Qt::Key_Right);
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(awaitGone(scene, "monthGrid"));
        // Same order as the keys, since month ends make it matter: 30 January 2027 gives 28
        // February and then 1 March, while adding the day first would give 28 February.
        const QDate begin = start.date().addMonths(1).addDays(1);
        // The zeros in the format are literal, so the seconds are expected as 00 whatever the
        // start time holds.
        const QString time = start.time().toString(QStringLiteral("HH:mm:00"));
        QTRY_COMPARE(contract->text(QStringLiteral("begin")),
            begin.toString(QStringLiteral("yyyy-MM-dd ")) + time);
        QVERIFY(click(awaitItem(form, "term_6")));
        // The last day is included in the term: a contract from 11 April runs six months to 10
        // October, at the same time of day.
        const QString end
            = begin.addMonths(6).addDays(-1).toString(QStringLiteral("yyyy-MM-dd ")) + time;
        QCOMPARE(contract->text(QStringLiteral("end")), end);
        QVERIFY(click(findVisibleItem(findVisibleItem(form, "field_date"), "dateBox")));
        QVERIFY(awaitItem(scene, "monthGrid"));
        // Return with no movement accepts the day the picker opened on.
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(awaitGone(scene, "monthGrid"));
        QVERIFY(click(findVisibleItem(findVisibleItem(form, "field_amount"), "textBox")));
        typeText(window, QStringLiteral("12500"));
        QVERIFY(click(findVisibleItem(findVisibleItem(form, "field_percent"), "textBox")));
        typeText(window, QStringLiteral("15"));
        // 12500 × 15 / 100 = 1875, already in the form before anything is saved.
        QCOMPARE(contract->text(QStringLiteral("amount_percent")), QStringLiteral("1875"));
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY2_WITH_TIMEOUT(!contracts->editor(), editorReport(contract), 10000);

        // What the service holds now.
        TezoApi *api = demo.root->api();
        const QVariantMap savedClient = onlyRecord(api, QStringLiteral("clients"), name);
        QCOMPARE(savedClient.value(QStringLiteral("phone")).toString(),
            QStringLiteral("+7 912 555-01-02"));
        // The id given by the service ties the three records together: both the vehicle and the
        // contract must carry it.
        const qint64 clientId = savedClient.value(QStringLiteral("id")).toLongLong();
        QVERIFY(clientId > 0);
        const QVariantMap savedVehicle
            = onlyRecord(api, QStringLiteral("vehicles"), QStringLiteral("Веста Проверочная"));
        QCOMPARE(savedVehicle.value(QStringLiteral("client_id")).toLongLong(), clientId);
        QCOMPARE(savedVehicle.value(QStringLiteral("mark")).toString(), QStringLiteral("Лада"));
        // No contract number was typed, so the contract is looked up by its client's name.
        const QVariantMap savedContract = onlyRecord(api, QStringLiteral("contracts"), name);
        QCOMPARE(savedContract.value(QStringLiteral("client_id")).toLongLong(), clientId);
        QCOMPARE(savedContract.value(QStringLiteral("begin")).toString(),
            begin.toString(QStringLiteral("yyyy-MM-dd ")) + time);
        QCOMPARE(savedContract.value(QStringLiteral("end")).toString(), end);
        // Compared as numbers, so it does not matter whether the service sends the amounts as text
        // or as numbers.
        QCOMPARE(savedContract.value(QStringLiteral("amount")).toDouble(), 12500.0);
        QCOMPARE(savedContract.value(QStringLiteral("percent")).toDouble(), 15.0);
        QCOMPARE(savedContract.value(QStringLiteral("amount_percent")).toDouble(), 1875.0);

        // Narrowed to where the rail gives way to the drawer, the list's row keeps its
        // add button whole.
        window->resize(1024, 700);
        // Lets the events of the first resize run, so that the window is really laid out at 1024
        // before it is narrowed again.
        QTest::qWait(50);
        window->resize(800, 700);
        QQuickItem *add = awaitItem(scene, "addButton");
        const QQuickItem *menu = awaitItem(scene, "pageMenu");
        const auto *addLabel = add->property("contentItem").value<QQuickItem *>();
        // The button must have its full natural width, end before the menu begins, and show its
        // label without an ellipsis. The x values are relative to each item's parent, so this
        // needs the button and the menu to stay in the same row.
        QTRY_VERIFY(add->window()->width() == 800 && add->width() >= add->implicitWidth()
            && add->x() + add->width() <= menu->x() && !addLabel->property("truncated").toBool());
        window->resize(1400, 900);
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
        // With 29 days left, a reminder four weeks ahead falls on tomorrow and is still pending
        // when the test looks for it.
        const QDate end = QDate::currentDate().addDays(29);
        // A year's policy counted with both its days: one ending on 30 June 2027 begins on 1 July
        // 2026. The dates go in as text, so the import has to parse them.
        sample.rows[0][beginColumn] = SheetCell::fromText(
            end.addYears(-1).addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
        sample.rows[0][endColumn] = SheetCell::fromText(end.toString(QStringLiteral("dd.MM.yyyy")));
        // The folder is deleted with this object, so it has to live until the book has been read.
        QTemporaryDir folder;
        const QString book = folder.filePath(QStringLiteral("Полисы.xlsx"));
        // An empty string means the book was written; anything else is the error, which the
        // comparison then prints.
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
        // If no preferences are loaded, the defaults are changed instead; the save below is what
        // has to succeed.
        const NotificationPreferences preferences = runTask(demo.notifications.loadPreferences())
                                                        .value.value_or(NotificationPreferences());
        QVERIFY(runTask(demo.notifications.savePreferences(preferences.copyWith(fourWeeks))).value);
        // The demo service already holds records, so the later checks compare growth from these
        // counts, not totals.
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
        // The guessed columns cover all that is required, so the test can go on without matching
        // any by hand.
        QCOMPARE(wizard->missingFields(), QString());
        grabAtWidths(window, QStringLiteral("import-2-columns"));
        QVERIFY(click(awaitItem(scene, "importNext")));
        QTRY_COMPARE(wizard->step(), ImportWizardState::Check);
        QVERIFY(awaitItem(scene, "importSummary"));
        grabAtWidths(window, QStringLiteral("import-3-check"));
        // An insurer spelt without its "СК" is put right in every row that spells it so.
        const int readyBefore = wizard->readyCount();
        QVERIFY(click(awaitItem(scene, "importSuggestion")));
        // More than one extra row must become ready: from 30 the count has to reach at least 32,
        // which shows that one click corrected several rows.
        QTRY_VERIFY(wizard->readyCount() > readyBefore + 1);
        // Copied after the correction, since the rows it made ready count towards the records
        // expected on the service.
        const ImportPlan plan = wizard->plan();
        const qsizetype expected = plan.recordCount();

        // Stopped as soon as the first records are in; continued from the report.
        QVERIFY(click(awaitItem(scene, "importNext")));
        // The report also ends the wait, so an import that finishes or fails early is caught by
        // the next check at once instead of by a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(
            wizard->done() > 0 || wizard->step() == ImportWizardState::Report, 10000);
        QCOMPARE(wizard->step(), ImportWizardState::Sending);
        grabForReview(window, QStringLiteral("import-4-sending-1400"));
        QVERIFY(click(awaitItem(scene, "importStop")));
        QTRY_COMPARE_WITH_TIMEOUT(wizard->step(), ImportWizardState::Report, 10000);
        QCOMPARE(wizard->stopReason(), QStringLiteral("Импорт остановлен"));
        // Some records must be left over, or the continuation below would have nothing to send.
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
        // No reason for stopping means that this run went through to its end.
        QCOMPARE(wizard->stopReason(), QString());
        // The report covers both runs: if 7 of 40 records went out before the stop, it must now
        // say 40, not 33.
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
        // The first ten characters are the date as yyyy-MM-dd; any time after it is dropped.
        QCOMPARE(first.value(QStringLiteral("end")).toString().left(10), end.toString(Qt::ISODate));
        const QString payload
            = QStringLiteral("contract:") + first.value(QStringLiteral("id")).toString();
        // The cast is not checked at run time: it holds as long as DemoWindow creates its
        // notification service with a RecordingNotifier.
        const auto *notifier = static_cast<RecordingNotifier *>(demo.notifications.notifier());
        // Asks for the pending list anew on each call, so the wait below sees reminders that are
        // scheduled meanwhile.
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
        // Collected over the whole walk and checked once at the end, so a single run lists every
        // control that lacks a name.
        QStringList unnamed;
        // Starts from the window each time, since its tree of controls changes with the page; the
        // place is put before each finding to tell where it was met.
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
            // Null when the section's state is not a PageState; such a section has no loading to
            // wait for, and the wait below passes at once.
            auto *page = qobject_cast<PageState *>(home->pageState());
            QTRY_VERIFY_WITH_TIMEOUT(!page || !page->loading(), 10000);
            QTest::qWait(300); // the page's rows are laid out
            walk(CrmSection::label(section));
        }
        for (const CrmSection::Section section : {CrmSection::Clients, CrmSection::Contracts}) {
            home->select(section);
            ResourcePageState *list = home->resourcePage();
            QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), 10000);
            // Called without a record, it opens the editor for a new one.
            list->edit();
            QVERIFY(awaitItem(window->contentItem(), "editorSave"));
            QTest::qWait(500); // the dictionaries arrive
            walk(CrmSection::label(section) + QStringLiteral(", editor"));
            // A client record has no client to pick, so of these two editors the picker is opened
            // from the contract's.
            if (section == CrmSection::Contracts) {
                list->editor()->openPicker();
                QTRY_VERIFY(list->editor()->picker() && !list->editor()->picker()->searching());
                QTest::qWait(300);
                walk(QStringLiteral("client picker"));
                list->editor()->closePicker();
            }
            list->closeEditor();
            // Both editors have a button of this name: without the wait, the next round could find
            // the one still closing and walk the wrong form.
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
        // Typed without a click, so the shortcut must have given the search field the keyboard.
        typeText(window, QStringLiteral("XRAY"));
        QTest::keyClick(window, Qt::Key_Return);
        GlobalSearchState *search = home->search();
        int vehicleRow = -1;
        QTRY_VERIFY2_WITH_TIMEOUT(!search->loading() && search->hits()->count() > 0,
            qPrintable(search->query() + QLatin1String(" | ") + search->statusText()), 10000);
        // The hits mix kinds of record, so the first vehicle is looked for; -1 remains if there is
        // none.
        for (int row = 0; row < search->hits()->count() && vehicleRow < 0; ++row) {
            if (search->hits()->at(row).value(QStringLiteral("type")) == QStringLiteral("vehicles"))
                vehicleRow = row;
        }
        QVERIFY2(vehicleRow >= 0, "no vehicle among the hits");
        // Taken before the click, because opening the hit closes the search it belongs to.
        const qint64 vehicleId
            = search->hits()->at(vehicleRow).value(QStringLiteral("id")).toLongLong();
        // The row's number is part of the item's name: row 3 is "searchHit_3". Kept in a variable
        // so that the pointer passed below stays valid.
        const QByteArray rowName = "searchHit_" + QByteArray::number(vehicleRow);
        QVERIFY(click(awaitItem(scene, rowName.constData())));
        QTRY_COMPARE(home->section(), CrmSection::Vehicles);
        // Reaching the section is not enough: the record focused there must be the one that was
        // clicked.
        QCOMPARE(home->focusId(), vehicleId);
        QVERIFY(awaitGone(scene, "searchBack"));

        QTest::keyClick(window, Qt::Key_8, Qt::AltModifier);
        QTRY_VERIFY(home->settingsPage() && !home->settingsPage()->loading());
        // The sound has to be on to begin with, since the one Space below toggles it and is
        // expected to turn it off.
        QVERIFY(home->settingsPage()->soundEnabled());
        // By the keyboard: the reminders' pop-ups may cover the switch by now.
        QQuickItem *sound = findVisibleItem(awaitItem(scene, "soundRow"), "switch");
        QVERIFY(sound);
        sound->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(home->settingsPage() && !home->settingsPage()->soundEnabled());
        TezoApi *api = demo.root->api();
        // The page changing does not prove that the setting was sent, so the service itself is
        // asked until it agrees. A request without a result counts as sound still on, which keeps
        // the wait going instead of passing it.
        QTRY_VERIFY_WITH_TIMEOUT(
            !runTask(api->notificationPreferences())
                 .value.value_or(QVariantMap{{QStringLiteral("sound_enabled"), true}})
                 .value(QStringLiteral("sound_enabled"))
                 .toBool(),
            10000);
    }
};

// Unlike the command line's test, this one needs an application object, for its window and events.
QTEST_MAIN(TestMainView)
#include "tst_mainview.moc"
