// From choosing "Договоры" in the navigation to the first frame that shows the list's first rows,
// in the real window against the demo service with its large book, beside the lean list of the
// same cards (bench_lean_list --make) made in its shown window and timed to its first frame with
// 50 cards. The agent is on the overview; the section is chosen as the navigation chooses it,
// then the overview again, several times: the first switch builds the page's types, the later
// ones are those of a working day.
//
//   bench_section_switch [--times N]
//
// It needs a display (xvfb-run) and a session bus with a keyring (scripts/with-keyring).
#include "applicationsetup.h"
#include "benchmeasures.h"
#include "benchwindow.h"
#include "crmsection.h"
#include "demoserviceprocess.h"
#include "homescreenstate.h"
#include "keychainsecurestore.h"
#include "recordlistmodel.h"
#include "resourcepagestate.h"
#include "tezocrmapp.h"

#include <QAtomicInteger>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTextStream>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using BenchWindow::settle;
using BenchWindow::waitUntil;

namespace {

constexpr double kGoalRatio = 1.5;
constexpr int kWidth = 1400;
constexpr int kHeight = 900;

// The lean list's first and median time from being made to its first frame, or empty.
QList<double> leanListMade(int times)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(LEAN_BINARY),
        {QStringLiteral("--make"), QStringLiteral("--cards"), QStringLiteral("50"),
            QStringLiteral("--times"), QString::number(times)});
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) == "make-ms" && words.size() == 3)
            return {words.at(1).toDouble(), words.at(2).toDouble()};
    }
    return {};
}

// Whether the contracts list holds rows: then the frame being made shows them (the list view
// makes its cards when it is polished, before the frame is drawn).
bool contractsShown(HomeScreenState *home)
{
    ResourcePageState *page = home->resourcePage();
    return page && page->definition().path() == QLatin1String("contracts")
        && page->model()->count() > 0;
}

// Milliseconds from choosing the contracts section to the swap of the first frame made while its
// list held rows; -1 when that did not come within the limit.
double switchToContracts(QQuickWindow *window, HomeScreenState *home)
{
    QAtomicInteger<bool> rowsInFrame(false);
    QAtomicInteger<qint64> shownAt(-1);
    QElapsedTimer clock;
    // Checked on the GUI thread as each frame begins; the swap is seen on the render thread.
    const auto animating = QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
        if (!rowsInFrame && contractsShown(home)) rowsInFrame = true;
    });
    const auto swapped = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (rowsInFrame && shownAt < 0) shownAt = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    clock.start();
    home->select(CrmSection::Contracts);
    window->update();
    const bool shown = waitUntil([&] { return shownAt >= 0; }, 30s);
    QObject::disconnect(animating);
    QObject::disconnect(swapped);
    return shown ? double(shownAt) / 1e6 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    setUpApplication(); // as the program does

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("From choosing the contracts section to its first rows on screen"));
    parser.addHelpOption();
    const QCommandLineOption timesOption(QStringLiteral("times"),
        QStringLiteral("How many times the section is chosen (default 5)."),
        QStringLiteral("count"), QStringLiteral("5"));
    parser.addOption(timesOption);
    parser.process(application);
    const int times = std::max(1, parser.value(timesOption).toInt());
    QTextStream out(stdout);

    const QString loadBefore = BenchMeasures::loadAverage();
    const QList<double> lean = leanListMade(times);
    if (lean.size() != 2 || lean.at(1) <= 0)
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the lean list did not report its time"));

    DemoServiceProcess service(QStringLiteral(TEZO_DEMO_SERVICE_BINARY));
    if (!service.start(QStringLiteral("large")))
        return BenchMeasures::cannotMeasure(out, service.error());
    QString problem;
    BenchWindow::Program program = BenchWindow::openProgram(
        service.baseUrl(), std::make_unique<KeychainSecureStore>(), kWidth, kHeight, &problem);
    if (!problem.isEmpty()) return BenchMeasures::cannotMeasure(out, problem);
    problem = BenchWindow::signInAsDemo(*program.root);
    if (!problem.isEmpty()) return BenchMeasures::cannotMeasure(out, problem);
    HomeScreenState *home = program.root->home();
    settle(3s); // the overview with its figures, the start-up's background work

    QList<double> switches;
    for (int i = 0; i < times; ++i) {
        const double ms = switchToContracts(program.window, home);
        if (ms < 0)
            return BenchMeasures::cannotMeasure(
                out, QStringLiteral("the contracts list did not show its rows"));
        switches.append(ms);
        settle(1s);
        home->select(CrmSection::Dashboard);
        settle(1s);
    }

    const double median = BenchMeasures::median(switches);
    const double ratio = median / lean.at(1);
    out << QStringLiteral("Choosing the contracts section on the overview, in a %1x%2 window, "
                          "demo service with the large book, %3 times")
               .arg(kWidth)
               .arg(kHeight)
               .arg(times)
        << Qt::endl
        << QStringLiteral("to the first frame with its rows: first %1 ms, median %2 ms, slowest "
                          "%3 ms")
               .arg(switches.first(), 0, 'f', 1)
               .arg(median, 0, 'f', 1)
               .arg(*std::max_element(switches.begin(), switches.end()), 0, 'f', 1)
        << Qt::endl
        << QStringLiteral("lean list of 50 cards made in its shown window, to its first frame: "
                          "first %1 ms, median %2 ms")
               .arg(lean.at(0), 0, 'f', 1)
               .arg(lean.at(1), 0, 'f', 1)
        << Qt::endl
        << QStringLiteral("section switch against the lean list (medians): %1x (goal <= %2x: %3)")
               .arg(ratio, 0, 'f', 2)
               .arg(kGoalRatio)
               .arg(BenchMeasures::verdict(ratio <= kGoalRatio))
        << Qt::endl
        << QStringLiteral("machine load before the run (1-minute average): %1").arg(loadBefore)
        << Qt::endl;
    return 0;
}
