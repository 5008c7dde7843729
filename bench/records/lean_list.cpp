// The lean list of contract cards (LeanContractList.qml) the contracts list is measured against,
// in a 1400x900 Material window with nothing of the program. Two measures, each printed as
// lines the list benchmarks read:
//
//   bench_lean_list --scroll [--cards 1000] [--step 40]
//     the list made with its cards; two seconds later "top-kb <kilobytes>"; then it scrolls by
//     the step at every frame until the last card is in view, as the program's list is
//     scrolled, and prints "frame-ms <median> <p95> <worst>" and, two seconds later,
//     "scrolled-kb <kilobytes> <anonymous> <files> <shared>" and the allocator's blocks in use
//     then, "heap-kb <main thread> <other threads> <large blocks>".
//   bench_lean_list --make [--cards 50] [--times 5]
//     in the window already shown, the list made from nothing, timed to the first frame
//     swapped after it, then taken away again, that many times: "make-ms <first> <median>".
#include "benchmeasures.h"
#include "scrollrun.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;
using BenchMeasures::settle;
using BenchMeasures::waitUntil;

namespace {

QQuickItem *shownList(QQuickWindow *window, int cards)
{
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("leanList"));
    return list && list->property("count").toInt() == cards ? list : nullptr;
}

int scroll(QQuickWindow *window, int cards, qreal step)
{
    window->setProperty("cards", cards);
    window->setProperty("shown", true);
    QQuickItem *list = nullptr;
    if (!waitUntil([&] { return (list = shownList(window, cards)); }, 30s)) return 1;
    settle(2s);
    std::printf("top-kb %lld\n", static_cast<long long>(BenchMeasures::residentKilobytes()));
    ScrollRun run(window, list, step, cards - 1);
    if (!run.run(10min)) return 1;
    const QList<double> frames = run.frameMilliseconds();
    std::printf("frame-ms %.2f %.2f %.2f\n", BenchMeasures::median(frames),
        BenchMeasures::percentile(frames, 0.95), BenchMeasures::percentile(frames, 1.0));
    settle(2s);
    const BenchMeasures::Resident resident = BenchMeasures::residentSplit();
    std::printf("scrolled-kb %lld %lld %lld %lld\n", static_cast<long long>(resident.total),
        static_cast<long long>(resident.anonymous), static_cast<long long>(resident.files),
        static_cast<long long>(resident.shared));
    const BenchMeasures::HeapInUse heap = BenchMeasures::heapInUse();
    std::printf("heap-kb %lld %lld %lld\n", static_cast<long long>(heap.mainThread),
        static_cast<long long>(heap.otherThreads), static_cast<long long>(heap.largeBlocks));
    return 0;
}

int make(QQuickWindow *window, int cards, int times)
{
    window->setProperty("cards", cards);
    QList<double> made;
    for (int i = 0; i < times; ++i) {
        settle(500ms);
        bool swapped = false;
        const QMetaObject::Connection watch = QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; },
            Qt::DirectConnection);
        QElapsedTimer clock;
        clock.start();
        window->setProperty("shown", true);
        const bool shown = waitUntil([&] { return swapped; }, 10s);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(watch);
        if (!shown || !shownList(window, cards)) return 1;
        made.append(ms);
        window->setProperty("shown", false);
    }
    std::printf("make-ms %.2f %.2f\n", made.value(0), BenchMeasures::median(made));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The lean list of contract cards"));
    parser.addHelpOption();
    const QCommandLineOption scrollOption(QStringLiteral("scroll"),
        QStringLiteral("Memory at the top and after scrolling, frames while scrolling."));
    const QCommandLineOption makeOption(
        QStringLiteral("make"), QStringLiteral("Time from making the list to its first frame."));
    const QCommandLineOption cardsOption(QStringLiteral("cards"),
        QStringLiteral("Cards in the list (1000 to scroll, 50 to make)."), QStringLiteral("count"));
    const QCommandLineOption stepOption(QStringLiteral("step"),
        QStringLiteral("Pixels scrolled at each frame (default 40)."), QStringLiteral("pixels"),
        QStringLiteral("40"));
    const QCommandLineOption timesOption(QStringLiteral("times"),
        QStringLiteral("How many times the list is made (default 5)."), QStringLiteral("count"),
        QStringLiteral("5"));
    parser.addOptions({scrollOption, makeOption, cardsOption, stepOption, timesOption});
    parser.process(application);

    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/lean/LeanContractList.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) return 1;
    if (!waitUntil([window] { return window->isExposed(); }, 10s)) return 1;
    settle(1s);

    const auto cards = [&](int fallback) {
        return parser.isSet(cardsOption) ? std::max(1, parser.value(cardsOption).toInt())
                                         : fallback;
    };
    const int status = parser.isSet(makeOption)
        ? make(window, cards(50), std::max(1, parser.value(timesOption).toInt()))
        : scroll(window, cards(1000), std::max(1, parser.value(stepOption).toInt()));
    std::fflush(stdout);
    return status;
}
