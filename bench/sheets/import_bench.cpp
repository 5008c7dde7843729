// The import of the demo book's sample spreadsheet in the real window: the application root and
// Main.qml as the program builds them, at 1400x900, against a demo service of its own with the
// standard book. The run signs in, opens the contracts' import, reads the sample and checks its
// rows as the wizard does, then sends every row ready and times it to the report. Meanwhile the
// frames the window draws (the progress moving) are counted and the longest wait of a 5 ms timer
// on the GUI thread is kept: a longer wait is a frame the window could not have drawn in time.
//
//   bench_import [--rows N]   (N: the sample's first N policies; all of them by default)
//
// It needs a display (xvfb-run) and a session bus with a keyring (scripts/with-keyring).
#include "applicationsetup.h"
#include "benchmeasures.h"
#include "benchwindow.h"
#include "crmsection.h"
#include "demoserviceprocess.h"
#include "homescreenstate.h"
#include "importwizardstate.h"
#include "keychainsecurestore.h"
#include "resourcepagestate.h"
#include "sheetreader.h"
#include "sheetwriter.h"
#include "tezocrmapp.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using BenchWindow::FrameWatch;
using BenchWindow::waitUntil;

namespace {

constexpr double kRateGoal = 50; // policies a second
constexpr double kFrameGoalMs = 50;

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    setUpApplication(); // as the program does

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The import of the sample spreadsheet in the real window"));
    parser.addHelpOption();
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
        QStringLiteral("The sample's first N policies only (default: all)."),
        QStringLiteral("count"), QStringLiteral("0"));
    parser.addOption(rowsOption);
    parser.process(application);
    QTextStream out(stdout);

    // The sample, or its first rows as a workbook of their own.
    QString book = QStringLiteral(TEZO_DEMO_SAMPLE);
    QTemporaryDir folder;
    if (const int rows = parser.value(rowsOption).toInt(); rows > 0) {
        const SheetReading sample = readSheetFile(book);
        if (!sample.ok()) return BenchMeasures::cannotMeasure(out, sample.error);
        QList<SheetColumn> columns;
        for (const SheetCell &cell : sample.table.rows.first().cells)
            columns.append({cell.text, false});
        const QList<SheetRow> &all = sample.table.rows;
        QList<QList<SheetCell>> cells;
        for (qsizetype i = 1; i <= rows && i < all.size(); ++i)
            cells.append(all.at(i).cells);
        book = folder.filePath(QStringLiteral("policies.xlsx"));
        const QString written = writeXlsx(book, QStringLiteral("Полисы"), columns, cells);
        if (!written.isEmpty()) return BenchMeasures::cannotMeasure(out, written);
    }

    DemoServiceProcess service(QStringLiteral(TEZO_DEMO_SERVICE_BINARY));
    if (!service.start(QStringLiteral("standard")))
        return BenchMeasures::cannotMeasure(out, service.error());

    // The root and its window, as main() makes them, signed in as the demo agent.
    QString problem;
    BenchWindow::Program program = BenchWindow::openProgram(
        service.baseUrl(), std::make_unique<KeychainSecureStore>(), 1400, 900, &problem);
    if (!problem.isEmpty()) return BenchMeasures::cannotMeasure(out, problem);
    problem = BenchWindow::signInAsDemo(*program.root);
    if (!problem.isEmpty()) return BenchMeasures::cannotMeasure(out, problem);
    TezoCrmApp *root = program.root.get();
    QQuickWindow *window = program.window;
    root->home()->select(CrmSection::Contracts);
    ResourcePageState *page = root->home()->resourcePage();
    if (!page || !waitUntil([&] { return !page->loading(); }, 30s))
        return BenchMeasures::cannotMeasure(out, QStringLiteral("the contracts list did not load"));

    // The wizard as the menu opens it; the file as the file dialog hands it over.
    page->openImport();
    ImportWizardState *wizard = page->importWizard();
    if (!wizard)
        return BenchMeasures::cannotMeasure(out, QStringLiteral("the import did not open"));
    QElapsedTimer reading;
    reading.start();
    wizard->requestOpenFile(QUrl::fromLocalFile(book));
    if (!waitUntil([&] { return wizard->step() == ImportWizardState::MatchColumns; }, 60s))
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the file was not read: %1").arg(wizard->error()));
    const double readMs = double(reading.nsecsElapsed()) / 1e6;
    wizard->check();
    if (wizard->step() != ImportWizardState::Check)
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the rows were not checked: %1").arg(wizard->error()));
    const int policies = wizard->readyCount();
    const qsizetype newClients = wizard->plan().newClientCount();
    waitUntil([] { return false; }, 1s); // the check step is laid out and shown

    // The floor: the same window asked for ten frames a second (as the progress moves) with
    // nothing sent.
    double idleWaitMs = 0;
    {
        FrameWatch idle(window);
        QTimer frames;
        QObject::connect(&frames, &QTimer::timeout, window, &QQuickWindow::update);
        frames.start(100);
        idle.start();
        waitUntil([] { return false; }, 5s);
        idle.finish();
        idleWaitMs = idle.longestTickMs();
    }

    FrameWatch watch(window);
    watch.start();
    QElapsedTimer sending;
    sending.start();
    wizard->requestSend();
    if (!waitUntil([&] { return wizard->step() == ImportWizardState::Report; }, 30min))
        return BenchMeasures::cannotMeasure(out, QStringLiteral("the import did not end"));
    const double seconds = double(sending.nsecsElapsed()) / 1e9;
    watch.finish();
    const ImportReport &report = wizard->report();
    if (!report.stopReason.isEmpty()) return BenchMeasures::cannotMeasure(out, report.stopReason);
    const qsizetype created = report.count(ImportOutcome::Status::Created);
    const qsizetype failed = report.count(ImportOutcome::Status::Failed);

    const QList<double> frames = watch.frameMilliseconds();
    const double worst = frames.isEmpty() ? -1 : *std::max_element(frames.begin(), frames.end());
    const double rate = double(created) / seconds;
    const bool rateMet = rate >= kRateGoal && created == policies && failed == 0;
    const bool framesMet = frames.size() > 1 && watch.longestTickMs() <= kFrameGoalMs;
    out << QStringLiteral("Import of %1 in a 1400x900 window, demo service with the standard book "
                          "(load %2)")
               .arg(QFileInfo(book).fileName(), BenchMeasures::loadAverage())
        << Qt::endl
        << QStringLiteral("read and matched in %1 ms; %2 policies ready, %3 new clients")
               .arg(readMs, 0, 'f', 0)
               .arg(policies)
               .arg(newClients)
        << Qt::endl
        << QStringLiteral("sent in %1 s: %2 created, %3 failed; %4 requests a second")
               .arg(seconds, 0, 'f', 1)
               .arg(created)
               .arg(failed)
               .arg(double(created + newClients) / seconds, 0, 'f', 0)
        << Qt::endl
        << QStringLiteral("frames while sending: %1 (%2 a second), longest between two %3 ms; "
                          "longest GUI-thread wait %4 ms, %5 ms after the start")
               .arg(frames.size())
               .arg(double(frames.size()) / seconds, 0, 'f', 0)
               .arg(worst, 0, 'f', 1)
               .arg(watch.longestTickMs(), 0, 'f', 1)
               .arg(watch.longestTickAtMs(), 0, 'f', 0)
        << Qt::endl
        << QStringLiteral("the same window drawing ten frames a second, nothing sent: longest "
                          "GUI-thread wait %1 ms")
               .arg(idleWaitMs, 0, 'f', 1)
        << Qt::endl
        << QStringLiteral("goal: at least %1 policies a second end to end: %2 a second, %3")
               .arg(kRateGoal, 0, 'f', 0)
               .arg(rate, 0, 'f', 1)
               .arg(BenchMeasures::verdict(rateMet))
        << Qt::endl
        << QStringLiteral("goal: the GUI thread never busy over %1 ms while sending: %2")
               .arg(kFrameGoalMs, 0, 'f', 0)
               .arg(BenchMeasures::verdict(framesMet))
        << Qt::endl;
    return 0;
}
