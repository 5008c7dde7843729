// Frames and memory of the contracts list holding 1,000 contracts, in the real window: the
// application root and Main.qml as the program builds them, at 1400x900, against the demo
// service with its large book. The run signs in on the sign-in screen's controller, opens the
// contracts section, asks for further pages until 1,000 contracts are in the list and reads its
// resident memory; then it scrolls the list by a fixed step at every frame until the last of
// those contracts is in view, keeping the time between swapped frames. A bare Material window
// started in the same run, moving its label at every frame, gives the baselines of both. Each
// further page is measured against its bare round trip: the same request made with a plain
// QNetworkAccessManager and its answer parsed, in the same process.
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
#include "securestore.h"
#include "tezoapi.h"
#include "tezocrmapp.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using BenchWindow::settle;
using BenchWindow::waitUntil;

namespace {

constexpr double kFrameGoalMs = 16.7;
constexpr double kMemoryGoalMb = 40;
constexpr double kPageGoalRatio = 5; // a further page against its bare round trip
constexpr int kWidth = 1400;
constexpr int kHeight = 900;
constexpr int kBareFrames = 600; // as many as bench_bare_window --measure moves its label

double megabytes(qint64 kilobytes)
{
    return double(kilobytes) / 1024.0;
}

// What the bare window reports of itself: the time between frames while its label moves at
// every frame, and its resident memory.
struct BareWindow {
    double medianMs = -1;
    double p95Ms = -1;
    double worstMs = -1;
    qint64 kilobytes = -1;
};

BareWindow measureBareWindow()
{
    BareWindow bare;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(BARE_BINARY), {QStringLiteral("--measure")});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return bare;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) == "frame-ms" && words.size() == 4) {
            bare.medianMs = words.at(1).toDouble();
            bare.p95Ms = words.at(2).toDouble();
            bare.worstMs = words.at(3).toDouble();
        } else if (words.value(0) == "rss-kb" && words.size() == 2) {
            bare.kilobytes = words.at(1).toLongLong();
        }
    }
    return bare;
}

// Moves a list view down by a fixed step at every swapped frame until the item after
// lastIndex reaches the bottom edge (the item lastIndex is wholly in view) or the list ends,
// and keeps the time of every swap meanwhile. Swaps are seen on the render thread with the
// threaded render loop; the steps are taken on the GUI thread.
class ScrollRun : public QObject
{
public:
    ScrollRun(QQuickWindow *window, QQuickItem *list, qreal step, int lastIndex)
        : m_window(window)
        , m_list(list)
        , m_step(step)
        , m_lastIndex(lastIndex)
    {
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (!m_running) return;
                const QMutexLocker lock(&m_mutex);
                m_swaps.append(m_clock.nsecsElapsed());
            },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::frameSwapped, this, &ScrollRun::advance, Qt::QueuedConnection);
    }

    // Scrolls until the end in an event loop of its own (no polling timer of ours runs
    // meanwhile); false when the limit came first.
    bool run(std::chrono::milliseconds limit)
    {
        QEventLoop loop;
        m_loop = &loop;
        QTimer::singleShot(limit, &loop, [&loop] { loop.exit(1); });
        m_clock.start();
        m_running = true;
        advance();
        const bool finished = loop.exec() == 0;
        m_running = false;
        m_loop = nullptr;
        return finished;
    }

    // The time between each two swaps in a row, in milliseconds.
    [[nodiscard]] QList<double> frameMilliseconds()
    {
        const QMutexLocker lock(&m_mutex);
        QList<double> frames;
        for (qsizetype i = 1; i < m_swaps.size(); ++i)
            frames.append(double(m_swaps.at(i) - m_swaps.at(i - 1)) / 1e6);
        return frames;
    }

private:
    void advance()
    {
        if (!m_running) return;
        const qreal y = m_list->property("contentY").toReal();
        const qreal end = m_list->property("originY").toReal()
            + m_list->property("contentHeight").toReal() + m_list->property("bottomMargin").toReal()
            - m_list->height();
        int bottom = -1;
        QMetaObject::invokeMethod(m_list, "indexAt", Q_RETURN_ARG(int, bottom),
            Q_ARG(qreal, m_list->width() / 2), Q_ARG(qreal, y + m_list->height() - 1));
        if (bottom > m_lastIndex || y >= end - 0.5) {
            m_running = false;
            if (m_loop) m_loop->exit(0);
            return;
        }
        m_list->setProperty("contentY", std::min(y + m_step, end));
        m_window->update();
    }

    QQuickWindow *m_window;
    QQuickItem *m_list;
    qreal m_step;
    int m_lastIndex;
    QEventLoop *m_loop = nullptr;
    std::atomic<bool> m_running{false};
    QElapsedTimer m_clock;
    QMutex m_mutex;
    QList<qint64> m_swaps;
};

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

    // The baseline first, before the service and the app compete with it.
    const QString loadBefore = BenchMeasures::loadAverage();
    const BareWindow bare = measureBareWindow();
    if (bare.kilobytes <= 0 || bare.p95Ms < 0)
        return BenchMeasures::cannotMeasure(
            out, QStringLiteral("the bare window did not report its measures"));
    const qint64 bareKb = bare.kilobytes;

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
    const qint64 scrolledKb = BenchMeasures::residentKilobytes();
    const int loadedAfter = page->model()->count();

    const double p95 = BenchMeasures::percentile(frames, 0.95);
    const double worst = frames.isEmpty() ? 0 : *std::max_element(frames.begin(), frames.end());
    const double extraMb = megabytes(std::max(loadedKb, scrolledKb) - bareKb);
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
               .arg(bare.medianMs, 0, 'f', 2)
               .arg(bare.p95Ms, 0, 'f', 2)
               .arg(bare.worstMs, 0, 'f', 2)
        << Qt::endl
        << QStringLiteral("time between frames: contracts list scrolled %1 px per frame, %2 "
                          "frames to the end of contract %3: median %4 ms, p95 %5 ms, worst %6 ms "
                          "(goal p95 <= %7 ms: %8)")
               .arg(step)
               .arg(frames.size())
               .arg(wanted)
               .arg(BenchMeasures::median(frames), 0, 'f', 2)
               .arg(p95, 0, 'f', 2)
               .arg(worst, 0, 'f', 2)
               .arg(kFrameGoalMs)
               .arg(BenchMeasures::verdict(p95 <= kFrameGoalMs))
        << Qt::endl
        << QStringLiteral("resident memory: bare window %1 MB; app with the first page %2 MB, "
                          "with %3 contracts %4 MB at the top, %5 MB after the scroll (%6 loaded "
                          "then)")
               .arg(megabytes(bareKb), 0, 'f', 1)
               .arg(megabytes(firstPageKb), 0, 'f', 1)
               .arg(loaded)
               .arg(megabytes(loadedKb), 0, 'f', 1)
               .arg(megabytes(scrolledKb), 0, 'f', 1)
               .arg(loadedAfter)
        << Qt::endl
        << QStringLiteral("app above the bare window: %1 MB (goal <= %2 MB: %3)")
               .arg(extraMb, 0, 'f', 1)
               .arg(kMemoryGoalMb)
               .arg(BenchMeasures::verdict(extraMb <= kMemoryGoalMb))
        << Qt::endl
        << QStringLiteral("machine load before the run (1-minute average): %1").arg(loadBefore)
        << Qt::endl;
    return 0;
}
