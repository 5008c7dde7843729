// Changes kept on the device, in the real window: the application root and Main.qml as the
// program builds them, at 1400x900, against a demo service of its own with the standard book.
// The run signs in once (the session stays in the keyring), then starts the program on that
// session again and again: with no kept changes and with 500 new planner tasks kept, in turns,
// each time to the overview with its figures. The last start with 500 goes on until every one is
// sent, timed from the home screen on, while the frames the window draws are counted and the
// longest wait of a 5 ms timer on the GUI thread is kept.
//
//   bench_outbox [--changes N] [--starts N]
//
// It needs a display (xvfb-run) and a session bus with a keyring (scripts/with-keyring).
#include "applicationsetup.h"
#include "benchmeasures.h"
#include "benchwindow.h"
#include "dashboardstate.h"
#include "demoserviceprocess.h"
#include "homescreenstate.h"
#include "keptchangesstore.h"
#include "keychainsecurestore.h"
#include "outbox.h"
#include "tezocrmapp.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using BenchWindow::waitUntil;

namespace {

constexpr double kRateGoal = 50; // changes a second
constexpr double kStartGoal = 1.1; // start-up with the changes against start-up without
constexpr double kFrameGoalMs = 50;

// New planner tasks as the editor keeps them, a minute apart.
QList<KeptChange> keptTasks(int count)
{
    QList<KeptChange> changes;
    const QDateTime first(QDate(2027, 3, 1), QTime(9, 0));
    for (int i = 0; i < count; ++i) {
        KeptChange change;
        change.id = QStringLiteral("bench-%1").arg(i);
        change.resource = QStringLiteral("planner");
        change.title = QStringLiteral("Позвонить клиенту %1").arg(i + 1);
        change.madeAt = QDateTime::currentDateTimeUtc();
        const QDateTime due = first.addSecs(60LL * i);
        change.fields = {{QStringLiteral("name"), change.title},
            {QStringLiteral("date"), due.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {QStringLiteral("comment"), QStringLiteral("Уточнить срок продления полиса")},
            {QStringLiteral("prime"), 0}, {QStringLiteral("status"), QStringLiteral("1")}};
        changes.append(change);
    }
    return changes;
}

// Writes the user's kept list (none: removes it); false when the keyring refused.
bool storeKept(qint64 userId, QList<KeptChange> changes)
{
    KeychainSecureStore keyring;
    KeptChangesStore store(&keyring);
    bool done = false;
    bool ok = false;
    [](KeptChangesStore *into, qint64 user, QList<KeptChange> list, bool *finished,
        bool *written) -> QCoro::Task<> {
        try {
            co_await into->save(user, std::move(list));
            *written = true;
        } catch (const std::exception &error) {
            qWarning().noquote() << "Keeping:" << QString::fromUtf8(error.what());
        }
        *finished = true;
    }(&store, userId, std::move(changes), &done, &ok);
    return waitUntil([&] { return done; }, 30s) && ok;
}

struct Start {
    double ms = -1;
    BenchWindow::Program program;
};

// The program started on the stored session, to the overview with its figures.
Start startProgram(const QUrl &service, QString *problem)
{
    Start start;
    QElapsedTimer clock;
    clock.start();
    start.program = BenchWindow::openProgram(
        service, std::make_unique<KeychainSecureStore>(), 1400, 900, problem);
    if (!problem->isEmpty()) return start;
    TezoCrmApp *root = start.program.root.get();
    if (!waitUntil(
            [&] {
                return root->home() && root->home()->dashboardPage()
                    && !root->home()->dashboardPage()->loading();
            },
            60s)) {
        *problem = QStringLiteral("the overview did not come");
        return start;
    }
    start.ms = double(clock.nsecsElapsed()) / 1e6;
    return start;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    setUpApplication(); // as the program does

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Changes kept on the device"));
    parser.addHelpOption();
    const QCommandLineOption changesOption(QStringLiteral("changes"),
        QStringLiteral("How many changes to keep (default 500)."), QStringLiteral("count"),
        QStringLiteral("500"));
    const QCommandLineOption startsOption(QStringLiteral("starts"),
        QStringLiteral("Starts of each kind (default 3)."), QStringLiteral("count"),
        QStringLiteral("3"));
    parser.addOption(changesOption);
    parser.addOption(startsOption);
    parser.process(application);
    QTextStream out(stdout);
    const int count = std::max(1, parser.value(changesOption).toInt());
    const int starts = std::max(1, parser.value(startsOption).toInt());

    DemoServiceProcess service(QStringLiteral(TEZO_DEMO_SERVICE_BINARY));
    if (!service.start(QStringLiteral("standard")))
        return BenchMeasures::cannotMeasure(out, service.error());

    // Signed in once; every start after this restores that session.
    qint64 userId = 0;
    {
        QString problem;
        BenchWindow::Program first = BenchWindow::openProgram(
            service.baseUrl(), std::make_unique<KeychainSecureStore>(), 1400, 900, &problem);
        if (!problem.isEmpty()) return BenchMeasures::cannotMeasure(out, problem);
        problem = BenchWindow::signInAsDemo(*first.root);
        if (!problem.isEmpty()) return BenchMeasures::cannotMeasure(out, problem);
        userId = first.root->api()->userId().value_or(0);
        BenchWindow::settle(1s);
    }
    if (userId <= 0)
        return BenchMeasures::cannotMeasure(out, QStringLiteral("no user id after the sign-in"));

    QList<double> without;
    QList<double> with;
    Start last;
    for (int run = 0; run < starts; ++run) {
        for (const bool kept : {false, true}) {
            if (!storeKept(userId, kept ? keptTasks(count) : QList<KeptChange>()))
                return BenchMeasures::cannotMeasure(
                    out, QStringLiteral("the keyring did not take the kept changes"));
            QString problem;
            Start start = startProgram(service.baseUrl(), &problem);
            if (!problem.isEmpty()) return BenchMeasures::cannotMeasure(out, problem);
            (kept ? with : without).append(start.ms);
            if (kept && run == starts - 1) {
                last = std::move(start);
            } else {
                // Closed as the program is closed: what it sends meanwhile stops with it.
                start.program = {};
                BenchWindow::settle(500ms);
            }
        }
    }

    // The last start with the changes goes on until they are all sent.
    Outbox *outbox = last.program.root->home()->outbox();
    if (!outbox)
        return BenchMeasures::cannotMeasure(out, QStringLiteral("the home screen has no outbox"));
    BenchWindow::FrameWatch watch(last.program.window);
    watch.start();
    QElapsedTimer sending;
    sending.start();
    const int waiting = outbox->count();
    if (!waitUntil([&] { return outbox->count() == 0 || !outbox->problem().isEmpty(); }, 10min)
        || outbox->count() != 0) {
        return BenchMeasures::cannotMeasure(out,
            QStringLiteral("not all were sent: %1 left %2")
                .arg(outbox->count())
                .arg(outbox->problem()));
    }
    const double seconds = double(sending.nsecsElapsed()) / 1e9;
    watch.finish();
    const QList<double> frames = watch.frameMilliseconds();

    const double startWithout = median(without);
    const double startWith = median(with);
    const double ratio = startWith / startWithout;
    const double rate = double(waiting) / seconds;
    out << QStringLiteral("Kept changes in a 1400x900 window, demo service with the standard book "
                          "(load %1)")
               .arg(BenchMeasures::loadAverage())
        << Qt::endl
        << QStringLiteral("start-up to the overview with its figures, median of %1: without kept "
                          "changes %2 ms, with %3 kept %4 ms")
               .arg(starts)
               .arg(startWithout, 0, 'f', 0)
               .arg(count)
               .arg(startWith, 0, 'f', 0)
        << Qt::endl
        << QStringLiteral("sent %1 left at the overview in %2 s; frames meanwhile %3, longest "
                          "GUI-thread wait %4 ms")
               .arg(waiting)
               .arg(seconds, 0, 'f', 1)
               .arg(frames.size())
               .arg(watch.longestTickMs(), 0, 'f', 1)
        << Qt::endl
        << QStringLiteral("goal: at least %1 changes a second: %2 a second, %3")
               .arg(kRateGoal, 0, 'f', 0)
               .arg(rate, 0, 'f', 1)
               .arg(BenchMeasures::verdict(rate >= kRateGoal))
        << Qt::endl
        << QStringLiteral("goal: the window answering, GUI thread never busy over %1 ms while "
                          "sending: %2")
               .arg(kFrameGoalMs, 0, 'f', 0)
               .arg(BenchMeasures::verdict(watch.longestTickMs() <= kFrameGoalMs))
        << Qt::endl
        << QStringLiteral("goal: start-up with the changes at most %1x without: %2x, %3")
               .arg(kStartGoal, 0, 'f', 1)
               .arg(ratio, 0, 'f', 2)
               .arg(BenchMeasures::verdict(ratio <= kStartGoal))
        << Qt::endl;
    return 0;
}
