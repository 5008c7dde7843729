// Time from process start to the home screen drawn with its first page's data, with a stored
// session, against the demo service; beside it a bare Material window's first frame. The
// programs start in turn, so all see the same machine state. The session is stored once, the
// way the program stores it at sign-in, in the keyring of the run (scripts/with-keyring).
// The home screen opens on the overview, whose data is what is waited for. For comparison: the
// contracts list chosen as the home screen appears (its first page goes out after the
// overview's request and the background work's), and the home screen's first frame.
#include "benchmeasures.h"
#include "demoserviceprocess.h"
#include "keychainsecurestore.h"
#include "tezoapi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTextStream>

#include <exception>
#include <functional>
#include <iterator>

namespace {

constexpr double kGoalRatio = 1.5;

// Signs the demo account in through the service client on the platform's secure store, which
// keeps the token and the user's id for the next start of the program. Returns what failed.
QString storeSession(const QUrl &baseUrl)
{
    KeychainSecureStore store;
    TezoApi api(baseUrl, &store);
    bool done = false;
    QString failure;
    [](TezoApi *client, bool *finished, QString *error) -> QCoro::Task<> {
        try {
            co_await client->login(QStringLiteral("demo@tezo.local"), QStringLiteral("demo12345"));
        } catch (const ApiException &exception) {
            *error = exception.message();
        } catch (const std::exception &exception) {
            *error = QString::fromUtf8(exception.what());
        }
        *finished = true;
    }(&api, &done, &failure);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return failure;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The program's names, under which the secure store keeps its entries.
    QCoreApplication::setApplicationName(QStringLiteral("TEZO CRM"));
    QCoreApplication::setOrganizationName(QStringLiteral("TEZO"));
    const int runs = qEnvironmentVariableIntValue("TEZO_BENCH_RUNS") > 0
        ? qEnvironmentVariableIntValue("TEZO_BENCH_RUNS")
        : 15;
    QTextStream out(stdout);
    const QString loadBefore = BenchMeasures::loadAverage();

    DemoServiceProcess service(QStringLiteral(TEZO_DEMO_SERVICE_BINARY));
    if (!service.start(QStringLiteral("large"))) {
        out << service.error() << Qt::endl;
        return 2;
    }
    const QString failure = storeSession(service.baseUrl());
    if (!failure.isEmpty()) {
        out << "cannot store the session: " << failure << Qt::endl;
        return 2;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TEZO_CRM_EXIT_AFTER_FIRST_FRAME"));
    environment.remove(QStringLiteral("TEZO_CRM_REPORT_FIRST_FRAME"));
    environment.remove(QStringLiteral("TEZO_CRM_REPORT_HOME_READY"));
    environment.insert(QStringLiteral("TEZO_CRM_SERVICE_URL"), service.origin().toString());
    const auto asking = [&environment](const QString &mode) {
        QProcessEnvironment asked = environment;
        asked.insert(QStringLiteral("TEZO_CRM_EXIT_AFTER_HOME_READY"), mode);
        return asked;
    };
    const QProcessEnvironment firstEnvironment = asking(QStringLiteral("first"));
    const QProcessEnvironment listEnvironment = asking(QStringLiteral("contracts"));
    const QProcessEnvironment frameEnvironment = asking(QStringLiteral("frame"));

    const auto bare = [&environment] {
        return BenchMeasures::millisecondsUntilOutput(
            QStringLiteral(BARE_BINARY), {}, environment, "first-frame");
    };
    const auto app = [](const QProcessEnvironment &asked) {
        return [&asked] {
            return BenchMeasures::millisecondsUntilOutput(
                QStringLiteral(APP_BINARY), {}, asked, "home-ready");
        };
    };
    const std::function<double()> programs[]
        = {bare, app(firstEnvironment), app(listEnvironment), app(frameEnvironment)};
    QList<double> times[std::size(programs)];

    // One warm-up of each so all start from a warm file cache; then each in turn.
    for (int i = -1; i < runs; ++i) {
        for (std::size_t program = 0; program < std::size(programs); ++program) {
            const double time = programs[program]();
            if (time < 0) {
                out << "a program did not show what was waited for" << Qt::endl;
                return 1;
            }
            if (i >= 0) times[program].append(time);
        }
    }
    const double bareTime = BenchMeasures::median(times[0]);
    const auto ratioOf = [&bareTime](const QList<double> &measured) {
        return BenchMeasures::median(measured) / bareTime;
    };
    const double ratio = ratioOf(times[1]);
    out << QStringLiteral("start-up with a stored session, median of %1 runs: bare window %2 ms, "
                          "home with the overview's data %3 ms, ratio %4 (goal <= %5: %6)")
               .arg(runs)
               .arg(bareTime, 0, 'f', 1)
               .arg(BenchMeasures::median(times[1]), 0, 'f', 1)
               .arg(ratio, 0, 'f', 2)
               .arg(kGoalRatio, 0, 'f', 2)
               .arg(BenchMeasures::verdict(ratio <= kGoalRatio))
        << Qt::endl
        << QStringLiteral("for comparison: the contracts list chosen as the home screen appears, "
                          "with its first page, %1 ms, ratio %2; the home screen's first frame, "
                          "no data yet, %3 ms, ratio %4")
               .arg(BenchMeasures::median(times[2]), 0, 'f', 1)
               .arg(ratioOf(times[2]), 0, 'f', 2)
               .arg(BenchMeasures::median(times[3]), 0, 'f', 1)
               .arg(ratioOf(times[3]), 0, 'f', 2)
        << Qt::endl
        << QStringLiteral("machine load before the run (1-minute average): %1").arg(loadBefore)
        << Qt::endl;
    return 0;
}
