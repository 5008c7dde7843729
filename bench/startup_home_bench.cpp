// Time from process start to the home screen drawn with its first list page's data, with a
// stored session, against the demo service; beside it a bare Material window's first frame.
// The programs start in turn, so all see the same machine state. The session is stored once,
// the way the program stores it at sign-in, in the keyring of the run (scripts/with-keyring).
// The home screen opens on the dashboard, which has no data of its own yet: the program is
// told to open the contracts list as it appears (the first list page is what is waited for),
// and the home screen as it opens is shown for comparison.
#include "benchmeasures.h"
#include "demoserviceprocess.h"
#include "keychainsecurestore.h"
#include "tezoapi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTextStream>

#include <exception>

namespace {

constexpr double kGoalRatio = 2.0;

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
    QProcessEnvironment listEnvironment = environment;
    listEnvironment.insert(
        QStringLiteral("TEZO_CRM_EXIT_AFTER_HOME_READY"), QStringLiteral("contracts"));
    QProcessEnvironment homeEnvironment = environment;
    homeEnvironment.insert(QStringLiteral("TEZO_CRM_EXIT_AFTER_HOME_READY"), QStringLiteral("1"));

    const auto bare = [&environment] {
        return BenchMeasures::millisecondsUntilOutput(
            QStringLiteral(BARE_BINARY), {}, environment, "first-frame");
    };
    const auto list = [&listEnvironment] {
        return BenchMeasures::millisecondsUntilOutput(
            QStringLiteral(APP_BINARY), {}, listEnvironment, "home-ready");
    };
    const auto home = [&homeEnvironment] {
        return BenchMeasures::millisecondsUntilOutput(
            QStringLiteral(APP_BINARY), {}, homeEnvironment, "home-ready");
    };

    // One warm-up of each so all start from a warm file cache.
    if (bare() < 0 || list() < 0 || home() < 0) {
        out << "a program did not show what was waited for" << Qt::endl;
        return 1;
    }
    QList<double> bareTimes;
    QList<double> listTimes;
    QList<double> homeTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.append(bare());
        listTimes.append(list());
        homeTimes.append(home());
        if (bareTimes.last() < 0 || listTimes.last() < 0 || homeTimes.last() < 0) {
            out << "a program did not show what was waited for" << Qt::endl;
            return 1;
        }
    }
    const double ratio = BenchMeasures::median(listTimes) / BenchMeasures::median(bareTimes);
    out << QStringLiteral("start-up with a stored session, median of %1 runs: bare window %2 ms, "
                          "home with the contracts' first page %3 ms, ratio %4 (goal <= %5: %6)")
               .arg(runs)
               .arg(BenchMeasures::median(bareTimes), 0, 'f', 1)
               .arg(BenchMeasures::median(listTimes), 0, 'f', 1)
               .arg(ratio, 0, 'f', 2)
               .arg(kGoalRatio, 0, 'f', 2)
               .arg(ratio <= kGoalRatio ? QStringLiteral("met") : QStringLiteral("MISSED"))
        << Qt::endl
        << QStringLiteral("for comparison: the home screen as it opens (the dashboard, no data "
                          "yet) %1 ms, ratio %2")
               .arg(BenchMeasures::median(homeTimes), 0, 'f', 1)
               .arg(BenchMeasures::median(homeTimes) / BenchMeasures::median(bareTimes), 0, 'f', 2)
        << Qt::endl
        << QStringLiteral("machine load before the run (1-minute average): %1").arg(loadBefore)
        << Qt::endl;
    return 0;
}
