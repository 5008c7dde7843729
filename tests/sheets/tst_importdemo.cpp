// The import against the real demo service: the first policies of the demo book's sample go in
// through the wizard's state, are stopped half-way and sent again, and are read back.
#include "demoserviceprocess.h"
#include "importwizardstate.h"
#include "json.h"
#include "memorysecurestore.h"
#include "sheetreader.h"
#include "sheetwriter.h"
#include "taskrunner.h"
#include "tezoapi.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// How many of the sample's rows go in: the first client's three policies among them.
constexpr int Policies = 60;

qint64 total(TezoApi &api, const QString &resource, const QString &query = {})
{
    PageQuery page;
    page.limit = 1;
    page.query = query;
    const auto answer = runTask(api.resourcePage(resource, 1, page), 10000).value;
    return answer ? answer->total : -1;
}

} // namespace

class TestImportDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(QStringLiteral("standard")), qPrintable(m_service.error()));
        m_api = std::make_unique<TezoApi>(m_service.baseUrl(), &m_store);
        QVERIFY(
            runTask(m_api->login(QStringLiteral("demo@tezo.local"), QStringLiteral("demo12345")))
                .value);
        // The sample's header and first policies, as a workbook of their own.
        const SheetReading sample = readSheetFile(QStringLiteral(TEZO_DEMO_SAMPLE));
        QVERIFY2(sample.ok(), qPrintable(sample.error));
        QList<SheetColumn> columns;
        for (const SheetCell &cell : sample.table.rows.first().cells)
            columns.append({cell.text, false});
        QList<QList<SheetCell>> rows;
        for (int i = 1; i <= Policies; ++i)
            rows.append(sample.table.rows.at(i).cells);
        QCOMPARE(writeXlsx(m_folder.filePath(QStringLiteral("book.xlsx")), QStringLiteral("Полисы"),
                     columns, rows),
            QString());
    }

    void importsStopsAndGoesOnWithoutRepeats()
    {
        const qint64 contractsBefore = total(*m_api, QStringLiteral("contracts"));
        const qint64 clientsBefore = total(*m_api, QStringLiteral("clients"));
        QVERIFY(contractsBefore > 0);

        ImportWizardState wizard(m_api.get(), RecordKind::Contracts);
        QSignalSpy created(&wizard, &ImportWizardState::recordsCreated);
        QVERIFY(
            *runTask(wizard.openFile(m_folder.filePath(QStringLiteral("book.xlsx"))), 10000).value);
        wizard.check();
        QCOMPARE(wizard.step(), ImportWizardState::Check);
        const ImportPlan plan = wizard.plan();
        const qsizetype expected = plan.recordCount();
        const qsizetype newClients = plan.newClientCount();
        QVERIFY(expected > Policies / 2);

        // Stopped once two thirds are sent (the new clients come first): the records sent stay,
        // the rest go on the second time. Watched closely: the wizard passes the progress on
        // only a few times a second.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &wizard, [&wizard] {
            if (wizard.total() > 0 && wizard.done() * 3 >= wizard.total() * 2) wizard.stop();
        });
        watch.start(1);
        QVERIFY(*runTask(wizard.send(), 60000).value);
        watch.stop();
        QCOMPARE(wizard.step(), ImportWizardState::Report);
        QCOMPARE(wizard.stopReason(), QStringLiteral("Импорт остановлен"));
        const qsizetype firstRun = wizard.report().count(ImportOutcome::Status::Created);
        QVERIFY(firstRun > 0 && firstRun < expected);
        QCOMPARE(total(*m_api, QStringLiteral("contracts")), contractsBefore + firstRun);

        QVERIFY(*runTask(wizard.send(), 60000).value);
        QCOMPARE(wizard.stopReason(), QString());
        QCOMPARE(wizard.report().count(ImportOutcome::Status::Created), expected);
        QCOMPARE(wizard.report().count(ImportOutcome::Status::Failed), 0);
        QCOMPARE(total(*m_api, QStringLiteral("contracts")), contractsBefore + expected);
        QCOMPARE(total(*m_api, QStringLiteral("clients")), clientsBefore + newClients);
        QCOMPARE(created.size(), 2);

        // The first client's three policies: one client, created once, with all three.
        const ImportRow &first = plan.rows.first();
        QCOMPARE(first.clientKey, plan.rows.at(2).clientKey);
        const QString phone = first.client.value(QStringLiteral("phone")).toString();
        PageQuery byPhone;
        byPhone.query = phone;
        const auto clients
            = runTask(m_api->resourcePage(QStringLiteral("clients"), 1, byPhone), 10000).value;
        QVERIFY(clients);
        QCOMPARE(clients->items.size(), 1);
        const qint64 clientId = Json::recordId(clients->items.first().toObject().toVariantMap());
        const auto contracts
            = runTask(m_api->relatedToClient(QStringLiteral("contracts"), clientId), 10000).value;
        QVERIFY(contracts);
        QCOMPARE(contracts->size(), 3);

        // Sums and dates as the file gives them.
        PageQuery byNumber;
        byNumber.query = first.values.value(QStringLiteral("numb")).toString();
        const auto found
            = runTask(m_api->resourcePage(QStringLiteral("contracts"), 1, byNumber), 10000).value;
        QVERIFY(found);
        QCOMPARE(found->items.size(), 1);
        const QVariantMap contract = found->items.first().toObject().toVariantMap();
        QCOMPARE(contract.value(QStringLiteral("amount")).toDouble(),
            first.values.value(QStringLiteral("amount")).toDouble());
        QCOMPARE(contract.value(QStringLiteral("begin")).toString().left(10),
            first.values.value(QStringLiteral("begin")).toString().left(10));
        QCOMPARE(contract.value(QStringLiteral("end")).toString().left(10),
            first.values.value(QStringLiteral("end")).toString().left(10));
    }

private:
    DemoServiceProcess m_service{QStringLiteral(TEZO_DEMO_SERVICE_BINARY)};
    MemorySecureStore m_store;
    std::unique_ptr<TezoApi> m_api;
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestImportDemo)
#include "tst_importdemo.moc"
