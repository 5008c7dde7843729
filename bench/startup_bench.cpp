// Time from process start to the first frame on screen: the app's sign-in screen against a
// bare Material window, started alternately so both see the same machine state.
#include "benchmeasures.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTextStream>

namespace {

// Milliseconds until the program printed "first-frame", or -1.
double timeToFirstFrame(const QString &program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEZO_CRM_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    return BenchMeasures::millisecondsUntilOutput(program, {}, environment, "first-frame");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = qEnvironmentVariableIntValue("TEZO_BENCH_RUNS") > 0
        ? qEnvironmentVariableIntValue("TEZO_BENCH_RUNS")
        : 15;
    QTextStream out(stdout);

    // One warm-up of each so both start from a warm file cache.
    timeToFirstFrame(QStringLiteral(BARE_BINARY));
    timeToFirstFrame(QStringLiteral(APP_BINARY));

    QList<double> bare;
    QList<double> app;
    for (int i = 0; i < runs; ++i) {
        const double b = timeToFirstFrame(QStringLiteral(BARE_BINARY));
        const double a = timeToFirstFrame(QStringLiteral(APP_BINARY));
        if (a < 0 || b < 0) {
            out << "a program did not show its first frame" << Qt::endl;
            return 1;
        }
        bare.append(b);
        app.append(a);
    }
    const double ratio = BenchMeasures::median(app) / BenchMeasures::median(bare);
    out << QStringLiteral("startup, median of %1 runs: bare window %2 ms, sign-in screen %3 ms, "
                          "ratio %4 (goal <= 1.30)")
               .arg(runs)
               .arg(BenchMeasures::median(bare), 0, 'f', 1)
               .arg(BenchMeasures::median(app), 0, 'f', 1)
               .arg(ratio, 0, 'f', 2)
        << Qt::endl;
    return 0;
}
