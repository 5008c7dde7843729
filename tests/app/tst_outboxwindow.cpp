#include "demowindow.h"
#include "json.h"

#include <QQuickStyle>
#include <QTimeZone>

// The real window against the demo service while the service comes and goes: changes kept on
// the device, and each arriving once.
class TestOutboxWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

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
        QTRY_VERIFY_WITH_TIMEOUT(outbox->count() >= left, 30000);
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

QTEST_MAIN(TestOutboxWindow)
#include "tst_outboxwindow.moc"
