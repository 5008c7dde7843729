/*
 * Takes an ImportWizardState through an import as the wizard's pages would, against a fake service
 * and a CSV file written for each test. openFile() reads the file and fetches what the check
 * needs, check() sorts the rows into those to create and those to skip, and send() creates the
 * records and leads to the report. step() shows how far the wizard has come: an action that fails
 * leaves it where it was and puts the reason in error(). Rows stopped by a lost connection can
 * then be moved to an Outbox.
 */
#include "importwizardstate.h"
#include "outbox.h"
#include "sheetreader.h"
#include "signedinclient.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Get = QStringLiteral("GET");
const QString Post = QStringLiteral("POST");

} // namespace

class TestImportWizardState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_client = std::make_unique<SignedInClient>();
        QVERIFY(m_client->signIn());
        FakeService &service = *m_client->service;
        // The company is listed with its "СК" and quotes while the file names it without them,
        // which is the problem the tests go on to fix.
        service.onJson(Get, QStringLiteral("/v1/dictionaries"), 200,
            R"({"data":{"insurance":[{"id":1,"name":"ОСАГО"}],"contract":[{"id":2,"name":"Новый"}],
                "company":[{"id":7,"name":"СК «Малахитовый щит»"}]}})");
        service.onJson(Get, QStringLiteral("/v1/clients"), 200,
            R"({"data":{"items":[{"id":55,"name":"Петров","phone":"79990000000"}],"total":1}})");
        service.onJson(Post, QStringLiteral("/v1/clients"), 201, R"({"data":{"id":901}})");
        service.onJson(Post, QStringLiteral("/v1/contracts"), 201, R"({"data":{"id":500}})");
        // The file is closed, and its text written out, when this object goes at the end of
        // init(), before a test reads it. WriteOnly also empties the copy left by the test before.
        QFile file(m_folder.filePath(QStringLiteral("book.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The last row has no company at all. A blank there is accepted, so that row is ready
        // without a fix.
        file.write("ФИО;Телефон;Вид;Тип договора;Страховая;Начало;Премия\n"
                   "Иванов;+7 916 111-11-11;ОСАГО;Новый;Малахитовый щит;05.03.2024;100\n"
                   "Петров;+7 999 000-00-00;ОСАГО;Новый;Малахитовый щит;06.03.2024;200\n"
                   "Сидоров;+7 916 222-22-22;ОСАГО;Новый;;07.03.2024;300\n");
    }

    // From the file to the report: the columns guessed, a missing field refused, a name fixed
    // in every row, a row left out, the records sent and the report saved.
    void leadsThroughTheImport()
    {
        ImportWizardState wizard(m_client->api.get(), RecordKind::Contracts);
        QSignalSpy created(&wizard, &ImportWizardState::recordsCreated);
        // The star reads the bool that openFile() gave; without it the check would only ask
        // whether the task gave a value.
        QVERIFY(*runTask(wizard.openFile(m_folder.filePath(QStringLiteral("book.csv")))).value);
        QCOMPARE(wizard.step(), ImportWizardState::MatchColumns);
        QCOMPARE(wizard.fileName(), QStringLiteral("book.csv"));
        QCOMPARE(wizard.columnKeys(),
            (QStringList{QStringLiteral("client_name"), QStringLiteral("client_phone"),
                QStringLiteral("insurance"), QStringLiteral("contract"), QStringLiteral("company"),
                QStringLiteral("begin"), QStringLiteral("amount")}));
        QCOMPARE(wizard.columns().first().toMap().value(QStringLiteral("samples")).toString(),
            QStringLiteral("Иванов · Петров · Сидоров"));
        // The phone's entry among the choices: after "Не импортировать" and the name.
        QCOMPARE(wizard.columns().at(1).toMap().value(QStringLiteral("choice")).toInt(), 2);

        // A field goes to one column; without the phone the rows cannot be checked.
        wizard.setColumn(0, QStringLiteral("client_phone"));
        // Column 0 has taken the phone from column 1, which is left with no field. Since column 0
        // gave up the name for it, the name is what is missing now.
        QCOMPARE(wizard.columnKeys().at(1), QString());
        QCOMPARE(wizard.missingFields(), QStringLiteral("Клиент: ФИО / организация"));
        wizard.check();
        QCOMPARE(wizard.step(), ImportWizardState::MatchColumns);
        QCOMPARE(wizard.error(),
            QStringLiteral("Выберите столбцы для обязательных полей: Клиент: ФИО / организация"));
        wizard.setColumn(0, QStringLiteral("client_name"));
        wizard.setColumn(1, QStringLiteral("client_phone"));
        wizard.check();
        QCOMPARE(wizard.step(), ImportWizardState::Check);
        // The two rows with the unknown company are skipped. The last row is ready, and its client
        // is new, hence one contract and one client.
        QCOMPARE(
            wizard.summary(), QStringLiteral("Будет создано: 1 договор и 1 клиент; пропущено: 2"));

        const QVariantMap problem = wizard.problemRows().first().toMap();
        QCOMPARE(problem.value(QStringLiteral("line")).toInt(), 2);
        const QVariantMap company
            = problem.value(QStringLiteral("problems")).toList().first().toMap();
        QCOMPARE(
            company.value(QStringLiteral("text")).toString(), QStringLiteral("Малахитовый щит"));
        QCOMPARE(company.value(QStringLiteral("suggestions")).toStringList(),
            QStringList{QStringLiteral("СК «Малахитовый щит»")});
        // Chosen once, the name is fixed in both rows that spell it so.
        wizard.fixCell(problem.value(QStringLiteral("index")).toInt(), QStringLiteral("company"),
            QStringLiteral("СК «Малахитовый щит»"));
        // Three contracts but two clients, because the service already has Петров.
        QCOMPARE(wizard.summary(),
            QStringLiteral("Будет создано: 3 договора и 2 клиента; пропущено: 0"));
        // Index 3 is the last row. Its new client is needed by no other row, so it leaves the
        // count as well.
        wizard.setLeftOut(3, true);
        QCOMPARE(
            wizard.summary(), QStringLiteral("Будет создано: 2 договора и 1 клиент; пропущено: 1"));

        QVERIFY(*runTask(wizard.send()).value);
        QCOMPARE(wizard.step(), ImportWizardState::Report);
        QCOMPARE(wizard.reportSummary(),
            QStringLiteral("Создано: 2 договора и 1 клиент; пропущено: 1; с ошибкой: 0"));
        // Only the row that was left out is listed; created rows appear in the summary alone.
        QCOMPARE(wizard.reportRows().size(), 1);
        // The signal comes once for the whole import, with the ids of its contracts. They are
        // equal because the fake service answers each create with 500.
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().first().toStringList(),
            (QStringList{QStringLiteral("500"), QStringLiteral("500")}));

        const QString report = m_folder.filePath(QStringLiteral("report.xlsx"));
        // The result is the error text, so an empty one means that the report was saved.
        QCOMPARE(wizard.saveReport(report), QString());
        const SheetReading saved = readSheetFile(report);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        // The header and the file's three rows: a row left out still has its place, with its
        // status and the reason.
        QCOMPARE(saved.table.rows.size(), 4);
        QCOMPARE(saved.table.rows.at(3).cell(1).text, QStringLiteral("Пропущена"));
        QCOMPARE(
            saved.table.rows.at(3).cell(3).text, QStringLiteral("Строка исключена из импорта"));
    }

    void badFileChangesNothing()
    {
        QFile file(m_folder.filePath(QStringLiteral("empty.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(";;\n");
        // The wizard reads the file while this object still exists, so the buffered text has to be
        // written out first.
        file.close();
        ImportWizardState wizard(m_client->api.get(), RecordKind::Clients);
        QVERIFY(!*runTask(wizard.openFile(file.fileName())).value);
        QCOMPARE(wizard.step(), ImportWizardState::ChooseFile);
        QCOMPARE(wizard.error(), QStringLiteral("В таблице нет ни одной заполненной строки"));
        // The file is refused before anything is asked of the service.
        QVERIFY(m_client->service->requests().isEmpty());
    }

    void unreachableServiceIsSaid()
    {
        // The file itself is good, so the failure can come only from fetching the data for the
        // check.
        m_client->service->on(
            Get, QStringLiteral("/v1/dictionaries"), {.mode = FakeService::Reply::Mode::Cut});
        ImportWizardState wizard(m_client->api.get(), RecordKind::Contracts);
        QVERIFY(!*runTask(wizard.openFile(m_folder.filePath(QStringLiteral("book.csv")))).value);
        QCOMPARE(wizard.step(), ImportWizardState::ChooseFile);
        // Only the beginning is compared, since the connection's own error text follows it.
        QVERIFY2(wizard.error().startsWith(
                     QStringLiteral("Не удалось получить данные CRM для проверки: ")),
            qPrintable(wizard.error()));
        // The busy text has to be cleared on failure too, or the wizard would seem to be still at
        // work.
        QCOMPARE(wizard.busyText(), QString());
    }

    // The service gone mid-import, the rows not sent are kept on the device with the new clients
    // they need; the import is then over: nothing to go on with, its journal gone.
    void rowsAnUnreachableServiceStoppedAreKept()
    {
        m_client->service->on(
            Post, QStringLiteral("/v1/clients"), {.mode = FakeService::Reply::Mode::Cut});
        // Declared before the wizard, which is given a pointer to it, so it is destroyed after the
        // wizard.
        Outbox outbox(m_client->api.get(), m_client->store.get(), 7);
        ImportWizardState wizard(m_client->api.get(), RecordKind::Contracts);
        wizard.setOutbox(&outbox);
        QVERIFY(*runTask(wizard.openFile(m_folder.filePath(QStringLiteral("book.csv")))).value);
        wizard.check();
        wizard.fixCell(1, QStringLiteral("company"), QStringLiteral("СК «Малахитовый щит»"));
        QCOMPARE(wizard.summary(),
            QStringLiteral("Будет создано: 3 договора и 2 клиента; пропущено: 0"));
        // Nothing has been stopped yet, so there is nothing to keep until the sending has failed.
        QVERIFY(!wizard.canKeep());
        QVERIFY(*runTask(wizard.send()).value);
        QCOMPARE(wizard.step(), ImportWizardState::Report);
        QVERIFY(!wizard.stopReason().isEmpty());
        QVERIFY(wizard.canKeep());

        // Set up after the sending, so it counts only the messages of keepOnDevice().
        QSignalSpy said(&wizard, &ImportWizardState::message);
        QVERIFY(*runTask(wizard.keepOnDevice()).value);
        QStringList kept;
        // Each change becomes its resource and its client_id. A client has no client_id, so its
        // text ends with the space.
        for (const KeptChange &change : outbox.changes())
            kept.append(change.resource + u' ' + change.fields.value(u"client_id").toString());
        // Two new clients and three contracts.
        QCOMPARE(kept.size(), 5);
        QCOMPARE(
            kept.mid(0, 2), (QStringList{QStringLiteral("clients "), QStringLiteral("clients ")}));
        // The second contract belongs to Петров, whom the service has. The other two refer to
        // clients kept on the device, whose ids are not known beforehand.
        QCOMPARE(kept.at(3), QStringLiteral("contracts 55"));
        QCOMPARE(wizard.reportSummary(),
            QStringLiteral("Создано: 0 договоров; пропущено: 0; с ошибкой: 0; "
                           "сохранено на устройстве: 3"));
        // Kept rows are no longer a problem to show, so the list of rows and the stop reason are
        // both empty.
        QCOMPARE(wizard.reportRows(), QVariantList());
        QCOMPARE(wizard.stopReason(), QString());
        // Keeping the same rows a second time would put them in the outbox twice.
        QVERIFY(!wizard.canKeep());
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().first().toString(), keptOnDeviceMessage());
        // The outbox now holds these rows; a journal left behind would offer the same import to be
        // continued.
        QVERIFY(!m_client->store->values().contains(QStringLiteral("sheet_import_7")));
    }

private:
    std::unique_ptr<SignedInClient> m_client;
    // One folder serves all the tests and is deleted with the test object.
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestImportWizardState)
#include "tst_importwizardstate.moc"
