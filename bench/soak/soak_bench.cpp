// The service client over a long run: TezoApi on a memory store performs mixed requests against
// the demo service (lists of each kind with paging, search and the planner's filters, single
// records, dictionaries, the profile, and clients created, changed and deleted). On the way the
// service answers every request with 401, then with 500, then with an HTML page, and later it is
// stopped and started again. Every 1,000 requests the run prints this process's resident memory
// and the size of the request log. Goals: resident memory grows by at most 2 MB after the first
// 1,000 requests (the warm-up), and the request log stays bounded.
//
//   bench_soak [--requests N] [--strict]
//
// While the service answers 401 the client signs itself out at once; to keep those requests
// going to the service, the run puts the token back into the store before each of them, as a
// client restarted with a stored session would have it. After that phase it signs in again.
#include "benchmeasures.h"
#include "demoserviceprocess.h"
#include "diagnosticlog.h"
#include "memorysecurestore.h"
#include "tezoapi.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMap>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr double kGrowthGoalMb = 2.0;
constexpr int kCheckpoint = 1000;
const QString kEmail = QStringLiteral("demo@tezo.local");
const QString kPassword = QStringLiteral("demo12345");
const QStringList kKinds = {QStringLiteral("clients"), QStringLiteral("vehicles"),
    QStringLiteral("contracts"), QStringLiteral("planner")};

enum class Phase { Normal, Unauthorized, ServerError, Html, Stopped };

QString nameOf(Phase phase)
{
    switch (phase) {
    case Phase::Normal:
        return QStringLiteral("normal");
    case Phase::Unauthorized:
        return QStringLiteral("401");
    case Phase::ServerError:
        return QStringLiteral("500");
    case Phase::Html:
        return QStringLiteral("html");
    case Phase::Stopped:
        return QStringLiteral("stopped");
    }
    return {};
}

// Where each fault phase lies, as thousandths of the run: 300 requests each in a run of 10,000.
struct PhaseSpan {
    Phase phase;
    int from;
    int to;
};
constexpr PhaseSpan kFaults[] = {
    {Phase::Unauthorized, 250, 280},
    {Phase::ServerError, 400, 430},
    {Phase::Html, 550, 580},
    {Phase::Stopped, 700, 730},
};

Phase phaseAt(int request, int total)
{
    for (const PhaseSpan &span : kFaults) {
        if (request >= qint64(total) * span.from / 1000 && request < qint64(total) * span.to / 1000)
            return span.phase;
    }
    return Phase::Normal;
}

double megabytes(qint64 kilobytes)
{
    return double(kilobytes) / 1024.0;
}

class Soak
{
public:
    Soak(DemoServiceProcess &service, int requests)
        : m_service(service)
        , m_requests(requests)
        , m_api(service.baseUrl(), &m_store)
    {
        m_api.setRequestTimeout(5s);
    }

    QCoro::Task<bool> run();
    [[nodiscard]] bool goalsMet() const { return m_goalsMet; }

private:
    QCoro::Task<> signIn();
    // Moves the service into the phase the request number falls in.
    bool enter(Phase phase);
    // One request of the mix, chosen by its number.
    QCoro::Task<> request(int number);
    void checkpoint(int done);

    DemoServiceProcess &m_service;
    int m_requests;
    MemorySecureStore m_store;
    TezoApi m_api;
    QString m_token;
    Phase m_phase = Phase::Normal;
    QList<qint64> m_ids[4]; // record ids seen in the last page of each kind
    std::optional<qint64> m_created;
    QMap<QString, int> m_outcomes; // since the last checkpoint: "ok", "failed with 401" ...
    qint64 m_warmKilobytes = -1;
    qint64 m_peakKilobytes = -1;
    qint64 m_lastKilobytes = -1;
    qsizetype m_mostEvents = 0;
    bool m_goalsMet = false;
    QTextStream m_out{stdout};
};

QCoro::Task<> Soak::signIn()
{
    co_await m_api.login(kEmail, kPassword);
    const QString key = TezoApi::TokenKey;
    const std::optional<QString> token = co_await m_store.read(key);
    m_token = token.value_or(QString());
}

bool Soak::enter(Phase phase)
{
    if (phase == m_phase) return true;
    bool ok = true;
    if (m_phase == Phase::Stopped)
        ok = m_service.restart();
    else if (m_phase != Phase::Normal)
        ok = m_service.setFault(QStringLiteral("none"));
    if (ok) {
        switch (phase) {
        case Phase::Unauthorized:
            ok = m_service.setFault(QStringLiteral("unauthorized"));
            break;
        case Phase::ServerError:
            ok = m_service.setFault(QStringLiteral("server-error"));
            break;
        case Phase::Html:
            ok = m_service.setFault(QStringLiteral("html"));
            break;
        case Phase::Stopped:
            m_service.stop();
            break;
        case Phase::Normal:
            break;
        }
    }
    m_phase = phase;
    if (!ok)
        m_out << "cannot enter the phase " << nameOf(phase) << ": " << m_service.error()
              << Qt::endl;
    return ok;
}

QCoro::Task<> Soak::request(int number)
{
    const int kindIndex = (number / 9) % kKinds.size();
    const QString kind = kKinds.at(kindIndex);
    QList<qint64> &ids = m_ids[kindIndex];
    switch (number % 9) {
    case 0:
    case 1: {
        // The first look, then a later page, each with the planner's own filters for the
        // planner.
        PageQuery query;
        if (kind == QStringLiteral("planner") && number % 2) {
            query.periodFilter = QStringLiteral("week");
            query.sort = QStringLiteral("priority");
        }
        const TezoPage page
            = co_await m_api.resourcePage(kind, number % 9 == 0 ? 1 : 2 + number % 3, query);
        ids.clear();
        for (const QJsonValue &item : page.items)
            ids.append(item.toObject().value(QStringLiteral("id")).toInteger());
        break;
    }
    case 2: {
        PageQuery query;
        static const QStringList words = {QStringLiteral("ив"), QStringLiteral("ова"),
            QStringLiteral("осаго"), QStringLiteral("212"), QStringLiteral("звонок")};
        query.query = words.at(number % words.size());
        co_await m_api.resourcePage(kind, 1, query);
        break;
    }
    case 3:
        if (ids.isEmpty()) {
            co_await m_api.profile();
        } else {
            co_await m_api.resource(kind, ids.at(number % ids.size()));
        }
        break;
    case 4:
        co_await m_api.dictionaries();
        break;
    case 5:
        co_await m_api.profile();
        break;
    case 6: {
        const QVariantMap client{
            {QStringLiteral("name"), QStringLiteral("Проверка Нагрузки %1").arg(number)},
            {QStringLiteral("phone"),
                QStringLiteral("+7 900 000-%1").arg(number % 10000, 4, 10, QLatin1Char('0'))}};
        const QVariantMap created = co_await m_api.create(QStringLiteral("clients"), client);
        m_created = created.value(QStringLiteral("id")).toLongLong();
        break;
    }
    case 7:
        if (m_created) {
            const QVariantMap changes{
                {QStringLiteral("comment"), QStringLiteral("изменено %1").arg(number)}};
            co_await m_api.update(QStringLiteral("clients"), *m_created, changes);
        } else {
            co_await m_api.dictionaries();
        }
        break;
    case 8:
        if (m_created) {
            const qint64 id = *m_created;
            m_created.reset();
            co_await m_api.remove(QStringLiteral("clients"), id);
        } else {
            co_await m_api.profile();
        }
        break;
    }
}

void Soak::checkpoint(int done)
{
    const qint64 kilobytes = BenchMeasures::residentKilobytes();
    const qsizetype events = DiagnosticLog::instance().events().size();
    const qsizetype text
        = DiagnosticLog::instance().exportText(m_service.baseUrl().toString()).size();
    m_mostEvents = std::max(m_mostEvents, events);
    if (done == kCheckpoint) m_warmKilobytes = kilobytes;
    if (done > kCheckpoint) m_peakKilobytes = std::max(m_peakKilobytes, kilobytes);
    m_lastKilobytes = kilobytes;

    QStringList outcomes;
    for (auto it = m_outcomes.cbegin(); it != m_outcomes.cend(); ++it)
        outcomes << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    m_outcomes.clear();
    m_out << QStringLiteral("requests %1: resident %2 MB, request log %3 events (%4 characters as "
                            "text); answers since the last line: %5")
                 .arg(done, 5)
                 .arg(megabytes(kilobytes), 0, 'f', 2)
                 .arg(events)
                 .arg(text)
                 .arg(outcomes.join(QStringLiteral(", ")))
          << Qt::endl;
}

QCoro::Task<bool> Soak::run()
{
    try {
        co_await signIn();
    } catch (const ApiException &error) {
        m_out << "cannot sign in: " << error.message() << Qt::endl;
        co_return false;
    }

    for (int number = 0; number < m_requests; ++number) {
        const Phase phase = phaseAt(number, m_requests);
        const bool leftUnauthorized
            = m_phase == Phase::Unauthorized && phase != Phase::Unauthorized;
        if (!enter(phase)) co_return false;
        try {
            if (leftUnauthorized) {
                // Signed out by the 401s: signing in again is this step's request.
                co_await signIn();
            } else {
                if (phase == Phase::Unauthorized) {
                    const QString key = TezoApi::TokenKey;
                    const std::optional<QString> stored = co_await m_store.read(key);
                    if (!stored) co_await m_store.write(key, m_token);
                }
                co_await request(number);
            }
            ++m_outcomes[QStringLiteral("ok")];
        } catch (const ApiException &error) {
            ++m_outcomes[error.statusCode()
                    ? QStringLiteral("failed with %1").arg(*error.statusCode())
                    : QStringLiteral("unreachable")];
        } catch (const std::exception &) {
            ++m_outcomes[QStringLiteral("other failure")];
        }
        if ((number + 1) % kCheckpoint == 0) checkpoint(number + 1);
    }
    if (!enter(Phase::Normal)) co_return false;

    const double peakGrowth = megabytes(m_peakKilobytes - m_warmKilobytes);
    const double finalGrowth = megabytes(m_lastKilobytes - m_warmKilobytes);
    const bool memoryMet = m_warmKilobytes > 0 && peakGrowth <= kGrowthGoalMb;
    const bool logMet = m_mostEvents <= DiagnosticLog::MaxEvents;
    m_goalsMet = memoryMet && logMet;
    m_out << QStringLiteral("resident memory after the warm-up (%1 requests): %2 MB; growth to the "
                            "peak %3 MB, to the end %4 MB (goal <= %5 MB: %6)")
                 .arg(kCheckpoint)
                 .arg(megabytes(m_warmKilobytes), 0, 'f', 2)
                 .arg(peakGrowth, 0, 'f', 2)
                 .arg(finalGrowth, 0, 'f', 2)
                 .arg(kGrowthGoalMb, 0, 'f', 1)
                 .arg(BenchMeasures::verdict(memoryMet))
          << Qt::endl
          << QStringLiteral("request log: at most %1 events (bound %2: %3)")
                 .arg(m_mostEvents)
                 .arg(DiagnosticLog::MaxEvents)
                 .arg(BenchMeasures::verdict(logMet))
          << Qt::endl;
    co_return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption requestsOption(QStringLiteral("requests"),
        QStringLiteral("How many requests (10000)."), QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption strictOption(
        QStringLiteral("strict"), QStringLiteral("Fail when a goal is missed."));
    parser.addOptions({requestsOption, strictOption});
    parser.addHelpOption();
    parser.process(application);
    const int requests = parser.value(requestsOption).toInt();
    QTextStream out(stdout);
    if (requests < 2 * kCheckpoint) {
        out << "at least " << 2 * kCheckpoint << " requests, please" << Qt::endl;
        return 2;
    }

    DemoServiceProcess service(QStringLiteral(TEZO_DEMO_SERVICE_BINARY));
    service.enableFaultControl();
    if (!service.start(QStringLiteral("standard"))) {
        out << service.error() << Qt::endl;
        return 2;
    }
    out << QStringLiteral("%1 requests against the demo service; 401, 500, HTML and a stopped "
                          "service at %2, %3, %4 and %5 of the run, %6 requests each")
               .arg(requests)
               .arg(QStringLiteral("25%"), QStringLiteral("40%"), QStringLiteral("55%"),
                   QStringLiteral("70%"))
               .arg(requests * 3 / 100)
        << Qt::endl;

    Soak soak(service, requests);
    bool finished = false;
    bool ran = false;
    [](Soak *soakRun, bool *done, bool *result) -> QCoro::Task<> {
        *result = co_await soakRun->run();
        *done = true;
        QCoreApplication::quit();
    }(&soak, &finished, &ran);
    if (!finished) QCoreApplication::exec();
    const int status = ran ? 0 : 2;
    out << QStringLiteral("machine load (1-minute average): %1").arg(BenchMeasures::loadAverage())
        << Qt::endl;
    if (status == 0 && parser.isSet(strictOption) && !soak.goalsMet()) return 1;
    return status;
}
