// Frames and memory of the contracts list holding 1,000 contracts, in the real window: the
// application root and Main.qml as the program builds them, at 1400x900, against the demo
// service with its large book. The run signs in on the sign-in screen's controller, opens the
// contracts section, asks for further pages until 1,000 contracts are in the list and reads its
// resident memory; then it scrolls the list by a fixed step at every frame until the last of
// those contracts is in view, keeping the time between swapped frames. Two programs started in
// the same run give the baselines: a bare Material window moving its label at every frame, and
// the lean list of the same cards (bench_lean_list) scrolled the same way, whose memory after
// its scroll and p95 between frames are the goals' measures. Each further page is measured against
// its bare round trip: the same request made with a plain QNetworkAccessManager and its answer
// parsed, in the same process.
//
//   bench_contract_list [--step PIXELS] [--contracts N]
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
#include "scrollrun.h"
#include "securestore.h"
#include "tezoapi.h"
#include "tezocrmapp.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using BenchWindow::settle;
using BenchWindow::waitUntil;

namespace {

constexpr double kFrameGoalRatio = 1.1; // p95 between frames against the lean list's
constexpr double kMemoryGoalMb = 20; // above the lean list after the same scroll
constexpr double kPageGoalRatio = 5; // a further page against its bare round trip
constexpr int kWidth = 1400;
constexpr int kHeight = 900;
constexpr int kBareFrames = 600; // as many as bench_bare_window --measure moves its label

double megabytes(qint64 kilobytes)
{
    return double(kilobytes) / 1024.0;
}

// What a baseline program printed: each line's first word and the numbers after it.
QHash<QByteArray, QList<double>> baselineReport(
    const QString &program, const QStringList &arguments)
{
    QHash<QByteArray, QList<double>> report;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(10 * 60 * 1000)) {
        process.kill();
        process.waitForFinished();
        return report;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        QList<double> &numbers = report[words.first()];
        for (qsizetype i = 1; i < words.size(); ++i)
            numbers.append(words.at(i).toDouble());
    }
    return report;
}

// What the bare window and the lean list report of themselves: the time between frames while
// they move (median, p95, worst) and their resident memory.
struct Baseline {
    QList<double> frameMs;
    double topKb = -1; // the lean list before its scroll
    double kilobytes = -1; // the bare window; the lean list after its scroll
    QList<double> splitKb; // the lean list after its scroll: anonymous, files, shared
    QList<double> heapKb; // and its allocator's blocks in use: main thread, other threads, large

    [[nodiscard]] bool complete() const { return frameMs.size() == 3 && kilobytes > 0; }
    [[nodiscard]] double medianMs() const { return frameMs.value(0); }
    [[nodiscard]] double p95Ms() const { return frameMs.value(1); }
    [[nodiscard]] double worstMs() const { return frameMs.value(2); }
};

Baseline measureBareWindow()
{
    const auto report = baselineReport(QStringLiteral(BARE_BINARY), {QStringLiteral("--measure")});
    return {report.value("frame-ms"), -1, report.value("rss-kb").value(0, -1), {}, {}};
}

Baseline measureLeanList(int cards, qreal step)
{
    const auto report = baselineReport(QStringLiteral(LEAN_BINARY),
        {QStringLiteral("--scroll"), QStringLiteral("--cards"), QString::number(cards),
            QStringLiteral("--step"), QString::number(step)});
    const QList<double> scrolled = report.value("scrolled-kb");
    return {report.value("frame-ms"), report.value("top-kb").value(0, -1), scrolled.value(0, -1),
        scrolled.mid(1), report.value("heap-kb")};
}

QCoro::Task<> readToken(SecureStore *store, std::optional<QString> *token, bool *done)
{
    *token = co_await store->read(TezoApi::TokenKey);
    *done = true;
}

// Milliseconds of a plain GET of a contracts page and the parse of its answer, or -1 when it
// failed.
double bareRoundTrip(
    QNetworkAccessManager &network, const QUrl &base, const QString &token, int page)
{
    QUrl url(base.toString() + QStringLiteral("/v1/contracts"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("paged"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
    query.addQueryItem(QStringLiteral("q"), QString());
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/json");
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    if (!waitUntil([&] { return reply->isFinished(); }, 30s)) return -1;
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return reply->error() == QNetworkReply::NoError && answer.isObject() ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    setUpApplication(); // as the program does

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Frames and memory of the contracts list with 1,000 contracts"));
    parser.addHelpOption();
    const QCommandLineOption stepOption(QStringLiteral("step"),
        QStringLiteral("Pixels scrolled at each frame (default 40)."), QStringLiteral("pixels"),
        QStringLiteral("40"));
    const QCommandLineOption contractsOption(QStringLiteral("contracts"),
        QStringLiteral("Contracts loaded and scrolled through (default 1000)."),
        QStringLiteral("count"), QStringLiteral("1000"));
    parser.addOption(stepOption);
    parser.addOption(contractsOption);
    parser.process(application);
    const qreal step = std::max(1, parser.value(stepOption).toInt());
    const int wanted = std::max(50, parser.value(contractsOption).toInt());
    QTextStream out(stdout);

    // The baselines first, before the service and the app compete with them.
    const QString loadBefore = BenchMeasures::loadAverage();
    const Baseline bare = measureBareWindow();
    if (!bare.complete())
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the bare window did not report its measures"));
    const Baseline lean = measureLeanList(wanted, step);
    if (!lean.complete() || lean.topKb <= 0)
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the lean list did not report its measures"));
    const auto bareKb = qint64(bare.kilobytes);

    DemoServiceProcess service(QStringLiteral(TEZO_DEMO_SERVICE_BINARY));
    if (!service.start(QStringLiteral("large")))
        return BenchMeasures::cannotMeasure(out, service.error());

    // The root and its window, as main() makes them, signed in with the demo account as the
    // sign-in screen does it.
    QString problem;
    BenchWindow::Program program = BenchWindow::openProgram(
        service.baseUrl(), std::make_unique<KeychainSecureStore>(), kWidth, kHeight, &problem);
    if (!problem.isEmpty()) return BenchMeasures::cannotMeasure(out, problem);
    problem = BenchWindow::signInAsDemo(*program.root);
    if (!problem.isEmpty()) return BenchMeasures::cannotMeasure(out, problem);
    TezoCrmApp *root = program.root.get();
    QQuickWindow *window = program.window;

    // The contracts section, chosen as in the navigation, then further pages.
    root->home()->select(CrmSection::Contracts);
    ResourcePageState *page = root->home()->resourcePage();
    if (!page)
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the contracts section has no list"));
    if (!waitUntil([&] { return !page->loading(); }, 30s) || !page->error().isEmpty())
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the first page did not load: %1").arg(page->error()));
    const qint64 total = page->total();
    settle(2s);
    const qint64 firstPageKb = BenchMeasures::residentKilobytes();
    // Each further page from the request to the rows in the model. An agent scrolls through
    // the fifty cards of a page before the next is asked for: the run lets the window settle
    // between pages as that time would (the copies of the last page are written meanwhile).
    QList<double> pageMs;
    int pages = 1;
    while (page->model()->count() < wanted && page->hasMore()) {
        settle(300ms);
        QElapsedTimer clock;
        clock.start();
        page->requestMore();
        if (!waitUntil([&] { return !page->loadingMore(); }, 30s) || !page->error().isEmpty()) {
            return BenchMeasures::cannotMeasure(
                out, QStringLiteral("page %1 did not load: %2").arg(pages + 1).arg(page->error()));
        }
        pageMs.append(double(clock.nsecsElapsed()) / 1e6);
        ++pages;
    }
    const int loaded = page->model()->count();

    // The same pages' bare round trips, in the same quiet.
    std::optional<QString> token;
    bool tokenRead = false;
    readToken(root->api()->storage(), &token, &tokenRead);
    if (!waitUntil([&] { return tokenRead; }, 10s) || !token)
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the session's token could not be read"));
    QNetworkAccessManager network;
    QList<double> bareMs;
    for (int n = 2; n <= pages; ++n) {
        settle(300ms);
        const double ms = bareRoundTrip(network, service.baseUrl(), *token, n);
        if (ms < 0)
            return BenchMeasures::cannotMeasure(
                out, QStringLiteral("the bare request of page %1 failed").arg(n));
        bareMs.append(ms);
    }
    const double pageRatio = BenchMeasures::median(bareMs) > 0
        ? BenchMeasures::median(pageMs) / BenchMeasures::median(bareMs)
        : 0;

    auto *list = window->findChild<QQuickItem *>(QStringLiteral("recordList"));
    if (!list
        || !waitUntil(
            [&] { return list->isVisible() && list->property("count").toInt() == loaded; }, 10s))
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the list did not show the contracts"));
    settle(2s);
    const qint64 loadedKb = BenchMeasures::residentKilobytes();

    ScrollRun scroll(window, list, step, wanted - 1);
    if (!scroll.run(30min))
        return BenchMeasures::cannotMeasure(out, QStringLiteral("the scroll did not end"));
    const QList<double> frames = scroll.frameMilliseconds();
    settle(2s);
    const BenchMeasures::Resident scrolledSplit = BenchMeasures::residentSplit();
    const BenchMeasures::HeapInUse scrolledHeap = BenchMeasures::heapInUse();
    const qint64 scrolledKb = scrolledSplit.total;
    const int loadedAfter = page->model()->count();

    const double p95 = BenchMeasures::percentile(frames, 0.95);
    const double worst = frames.isEmpty() ? 0 : *std::max_element(frames.begin(), frames.end());
    const double extraMb = megabytes(std::max(loadedKb, scrolledKb) - bareKb);
    const double aboveLeanMb = megabytes(scrolledKb) - megabytes(qint64(lean.kilobytes));
    const double frameRatio = lean.p95Ms() > 0 ? p95 / lean.p95Ms() : 0;
    out << QStringLiteral("Contracts list in a %1x%2 window, demo service with the large book "
                          "(%3 contracts; started in %4 ms)")
               .arg(kWidth)
               .arg(kHeight)
               .arg(total)
               .arg(service.startMilliseconds())
        << Qt::endl
        << QStringLiteral("loaded %1 contracts in %2 pages; a further page took %3 ms (median), "
                          "%4 ms (slowest)")
               .arg(loaded)
               .arg(pages)
               .arg(BenchMeasures::median(pageMs), 0, 'f', 1)
               .arg(pageMs.isEmpty() ? 0 : *std::max_element(pageMs.begin(), pageMs.end()), 0, 'f',
                   1)
        << Qt::endl
        << QStringLiteral("a further page against its bare round trip (%1 ms, median): %2x "
                          "(goal <= %3x: %4)")
               .arg(BenchMeasures::median(bareMs), 0, 'f', 1)
               .arg(pageRatio, 0, 'f', 1)
               .arg(kPageGoalRatio)
               .arg(BenchMeasures::verdict(pageRatio > 0 && pageRatio <= kPageGoalRatio))
        << Qt::endl
        << QStringLiteral("time between frames: bare window moving its label, %1 frames: "
                          "median %2 ms, p95 %3 ms, worst %4 ms")
               .arg(kBareFrames)
               .arg(bare.medianMs(), 0, 'f', 2)
               .arg(bare.p95Ms(), 0, 'f', 2)
               .arg(bare.worstMs(), 0, 'f', 2)
        << Qt::endl
        << QStringLiteral("time between frames: lean list of the same cards scrolled the same "
                          "way: median %1 ms, p95 %2 ms, worst %3 ms")
               .arg(lean.medianMs(), 0, 'f', 2)
               .arg(lean.p95Ms(), 0, 'f', 2)
               .arg(lean.worstMs(), 0, 'f', 2)
        << Qt::endl
        << QStringLiteral("time between frames: contracts list scrolled %1 px per frame, %2 "
                          "frames to the end of contract %3: median %4 ms, p95 %5 ms, worst %6 ms")
               .arg(step)
               .arg(frames.size())
               .arg(wanted)
               .arg(BenchMeasures::median(frames), 0, 'f', 2)
               .arg(p95, 0, 'f', 2)
               .arg(worst, 0, 'f', 2)
        << Qt::endl
        << QStringLiteral("frames while scrolling: p95 against the lean list's: %1x (goal <= "
                          "%2x: %3)")
               .arg(frameRatio, 0, 'f', 2)
               .arg(kFrameGoalRatio)
               .arg(BenchMeasures::verdict(frameRatio > 0 && frameRatio <= kFrameGoalRatio))
        << Qt::endl
        << QStringLiteral("resident memory: bare window %1 MB; lean list %2 MB at the top, %3 MB "
                          "after the scroll")
               .arg(megabytes(bareKb), 0, 'f', 1)
               .arg(lean.topKb / 1024, 0, 'f', 1)
               .arg(lean.kilobytes / 1024, 0, 'f', 1)
        << Qt::endl
        << QStringLiteral("resident memory: app with the first page %1 MB, with %2 contracts %3 "
                          "MB at the top, %4 MB after the scroll (%5 loaded then); %6 MB above "
                          "the bare window")
               .arg(megabytes(firstPageKb), 0, 'f', 1)
               .arg(loaded)
               .arg(megabytes(loadedKb), 0, 'f', 1)
               .arg(megabytes(scrolledKb), 0, 'f', 1)
               .arg(loadedAfter)
               .arg(extraMb, 0, 'f', 1)
        << Qt::endl
        << QStringLiteral("memory after the scroll, anonymous / mapped files / shared: app %1 / "
                          "%2 / %3 MB, lean list %4 / %5 / %6 MB")
               .arg(megabytes(scrolledSplit.anonymous), 0, 'f', 1)
               .arg(megabytes(scrolledSplit.files), 0, 'f', 1)
               .arg(megabytes(scrolledSplit.shared), 0, 'f', 1)
               .arg(lean.splitKb.value(0) / 1024, 0, 'f', 1)
               .arg(lean.splitKb.value(1) / 1024, 0, 'f', 1)
               .arg(lean.splitKb.value(2) / 1024, 0, 'f', 1)
        << Qt::endl
        << QStringLiteral("allocated and in use after the scroll, main thread / other threads "
                          "(the render thread) / large blocks: app %1 / %2 / %3 MB, lean list "
                          "%4 / %5 / %6 MB")
               .arg(megabytes(scrolledHeap.mainThread), 0, 'f', 1)
               .arg(megabytes(scrolledHeap.otherThreads), 0, 'f', 1)
               .arg(megabytes(scrolledHeap.largeBlocks), 0, 'f', 1)
               .arg(lean.heapKb.value(0, -1) / 1024, 0, 'f', 1)
               .arg(lean.heapKb.value(1, -1) / 1024, 0, 'f', 1)
               .arg(lean.heapKb.value(2, -1) / 1024, 0, 'f', 1)
        << Qt::endl
        << QStringLiteral("memory after the scroll: app above the lean list: %1 MB (goal <= %2 "
                          "MB: %3)")
               .arg(aboveLeanMb, 0, 'f', 1)
               .arg(kMemoryGoalMb)
               .arg(BenchMeasures::verdict(aboveLeanMb <= kMemoryGoalMb))
        << Qt::endl
        << QStringLiteral("machine load before the run (1-minute average): %1").arg(loadBefore)
        << Qt::endl;
    return 0;
}
