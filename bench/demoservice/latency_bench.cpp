// Page latency of the demo service with the large book (2,000 clients,
// 3,000 contracts, 5,000 tasks): p50 and p95 of GET /v1/<kind>?paged=1 over a
// few hundred sequential requests on one keep-alive connection, as the
// desktop client makes them.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A p95 equal to this still meets the goal, because the check in main uses <=.
constexpr double kGoalP95Ms = 20.0;
// Goes into the limit of each series' query and into the page count derived from the total, so
// both have to use the same value.
constexpr int kPageSize = 50;
constexpr int kWarmUpRequests = 20;
const QString kBasePath = QStringLiteral("/netcat/modules/api/public");

// Status stays 0 when no HTTP status came back, for example after a refused connection or a
// timeout, so a test for 200 covers those cases too.
struct Answer {
    int status = 0;
    QByteArray body;
    qint64 nanoseconds = 0;
};

// Sends one request at a time and blocks until it ends. The single network manager lives as long
// as the client, which lets Qt reuse the open connection; a manager per request would add
// connection set-up to each measured time.
class Client
{
public:
    explicit Client(quint16 port)
        : m_port(port)
    { }

    void setToken(const QByteArray &token) { m_token = token; }

    Answer request(
        const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body = QByteArray())
    {
        // The two-argument arg() fills both places in one pass, so percent escapes inside the
        // query are not taken for place markers.
        QNetworkRequest request(QUrl(
            QStringLiteral("http://127.0.0.1:%1%2%3").arg(m_port).arg(kBasePath, pathAndQuery)));
        request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
        if (!body.isEmpty()) {
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                QByteArrayLiteral("application/json; charset=utf-8"));
        }
        // Sign-in goes out before there is a token, so the header is left out until setToken has
        // been called.
        if (!m_token.isEmpty())
            request.setRawHeader(
                QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + m_token);

        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = m_network.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Ends the wait after 20 seconds if the reply has not finished. The loop is the timer's
        // context, so a timer left over from a quick request does nothing once this function has
        // returned.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        // A reply that had already finished would not signal again, and the loop would then run
        // until the timeout.
        if (!reply->isFinished()) loop.exec();
        Answer answer;
        // Taken before the body is read and before any JSON parsing, so the time covers sending,
        // waiting and receiving, but not the caller's work on the answer.
        answer.nanoseconds = timer.nsecsElapsed();
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        reply->deleteLater();
        return answer;
    }

private:
    QNetworkAccessManager m_network;
    quint16 m_port;
    QByteArray m_token;
};

// The path already carries a query string, which is why main appends the page with an ampersand.
struct Series {
    QString label;
    QString path; // without page
    int total = 0; // records matching, from the first answer
};

// Interpolates between the two nearest ranks and needs its input in ascending order. With 300
// values and 0.95 the rank is 0.95 * 299 = 284.05, so the result lies 5% of the way from element
// 284 to element 285. An empty list gives 0.
double percentile(QList<double> sorted, double fraction)
{
    if (sorted.isEmpty()) return 0;
    const double rank = fraction * (sorted.size() - 1);
    const auto lower = static_cast<qsizetype>(std::floor(rank));
    const auto upper = static_cast<qsizetype>(std::ceil(rank));
    return sorted.at(lower) + (sorted.at(upper) - sorted.at(lower)) * (rank - lower);
}

} // namespace

// Starts a private service, signs in, then measures the series one after another and stops the
// service. The exit code is 2 when the measurement could not be made, 1 when a goal was missed
// under --strict, and 0 otherwise.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Page latency of the demo service, large book"));
    parser.addHelpOption();
    const QCommandLineOption requestsOption(QStringLiteral("requests"),
        QStringLiteral("Timed requests per series (default 300)."), QStringLiteral("count"),
        QStringLiteral("300"));
    const QCommandLineOption strictOption(
        QStringLiteral("strict"), QStringLiteral("Exit with 1 when a p95 misses the goal."));
    parser.addOption(requestsOption);
    parser.addOption(strictOption);
    parser.process(app);
    // Text that is not a number converts to 0 and so becomes 10; the list of times is therefore
    // never empty when its last element is read.
    const int requests = std::max(10, parser.value(requestsOption).toInt());

    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "cannot create a temporary directory" << Qt::endl;
        return 2;
    }

    // Inherited settings of the service are dropped first, so that the caller's shell cannot
    // change what is measured; only the three values inserted below remain under that prefix.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList inherited = environment.keys();
    for (const QString &key : inherited) {
        if (key.startsWith(QLatin1String("TEZO_DEMO_"))) environment.remove(key);
    }
    // Port 0 leaves the choice of a free port to the system; the real number is read from the
    // service's output further down.
    environment.insert(QStringLiteral("TEZO_DEMO_PORT"), QStringLiteral("0"));
    environment.insert(
        QStringLiteral("TEZO_DEMO_DB"), dir.filePath(QStringLiteral("bench.sqlite")));
    environment.insert(QStringLiteral("TEZO_DEMO_BOOK"), QStringLiteral("large"));

    QProcess service;
    service.setProcessEnvironment(environment);
    service.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer startup;
    startup.start();
    service.start(QStringLiteral(TEZO_DEMO_SERVICE_BINARY), QStringList());
    if (!service.waitForStarted(10000)) {
        out << "cannot start " << TEZO_DEMO_SERVICE_BINARY << Qt::endl;
        return 2;
    }
    // A started process is not yet a listening one, so output is collected until the account line
    // appears. The 30 seconds apply to each wait for more output, not to the whole start; the loop
    // also ends when the process exits.
    QString banner;
    while (!banner.contains(QStringLiteral("Демо-аккаунт:")) && service.waitForReadyRead(30000))
        banner += QString::fromUtf8(service.readAllStandardOutput());
    const qint64 startupMs = startup.elapsed();
    static const QRegularExpression listening(
        QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    const QRegularExpressionMatch match = listening.match(banner);
    if (!match.hasMatch()) {
        out << "the service did not start; it printed: " << banner << Qt::endl;
        return 2;
    }
    // Asks the service to end and kills it if it is still running after 5 seconds. Waiting for the
    // exit matters because the database lies in the temporary directory, which is removed when
    // main returns.
    const auto stopService = [&service] {
        service.terminate();
        if (!service.waitForFinished(5000)) service.kill();
        service.waitForFinished(5000);
    };

    Client client(match.captured(1).toUShort());
    const Answer signedIn
        = client.request(QByteArrayLiteral("POST"), QStringLiteral("/v1/auth/login"),
            QByteArrayLiteral(R"({"email":"demo@tezo.local","password":"demo12345"})"));
    // A body that is not the expected JSON passes through this chain as empty values and ends as
    // an empty token, which the check below reports.
    const QByteArray token = QJsonDocument::fromJson(signedIn.body)
                                 .object()
                                 .value(QStringLiteral("token"))
                                 .toString()
                                 .toLatin1();
    if (signedIn.status != 200 || token.isEmpty()) {
        out << "sign-in failed with status " << signedIn.status << Qt::endl;
        stopService();
        return 2;
    }
    client.setToken(token);

    // Order matters: the first three entries count towards the goal by their position, so a new
    // series placed among them changes the verdict.
    QList<Series> series = {
        {QStringLiteral("clients"), QStringLiteral("/v1/clients?paged=1&limit=%1").arg(kPageSize)},
        {QStringLiteral("contracts"),
            QStringLiteral("/v1/contracts?paged=1&limit=%1").arg(kPageSize)},
        {QStringLiteral("planner"),
            QStringLiteral(
                "/v1/planner?paged=1&limit=%1&period_filter=all&sort=date&direction=desc")
                .arg(kPageSize)},
        // Not part of the goal, shown for comparison: a text search and a
        // planner filter, both scanning the account's rows.
        {QStringLiteral("clients, q=иванов"),
            QStringLiteral("/v1/clients?paged=1&limit=%1&q=%D0%B8%D0%B2%D0%B0%D0%BD%D0%BE%D0%B2")
                .arg(kPageSize)},
        {QStringLiteral("planner, week, new"),
            QStringLiteral(
                "/v1/"
                "planner?paged=1&limit=%1&period_filter=week&status=1&sort=title&direction=asc")
                .arg(kPageSize)},
    };

    out << QStringLiteral("Service started with the large book in %1 ms (seeding included)")
               .arg(startupMs)
        << Qt::endl
        << QStringLiteral("%1 timed requests per series, page size %2, goal p95 <= %3 ms")
               .arg(requests)
               .arg(kPageSize)
               .arg(kGoalP95Ms)
        << Qt::endl
        << Qt::endl
        << QStringLiteral("%1 %2 %3 %4 %5 %6")
               .arg(QStringLiteral("series"), -22)
               .arg(QStringLiteral("total"), 6)
               .arg(QStringLiteral("p50 ms"), 8)
               .arg(QStringLiteral("p95 ms"), 8)
               .arg(QStringLiteral("max ms"), 8)
               .arg(QStringLiteral("goal"), 6)
        << Qt::endl;

    bool goalMet = true;
    for (qsizetype index = 0; index < series.size(); ++index) {
        Series &entry = series[index];
        // This untimed request supplies the total from which the page numbers are derived. A
        // missing total reads as 0 and stops the run.
        const Answer first
            = client.request(QByteArrayLiteral("GET"), entry.path + QStringLiteral("&page=1"));
        entry.total = static_cast<int>(QJsonDocument::fromJson(first.body)
                                           .object()
                                           .value(QStringLiteral("data"))
                                           .toObject()
                                           .value(QStringLiteral("total"))
                                           .toInteger());
        if (first.status != 200 || entry.total <= 0) {
            out << entry.label << ": unexpected answer " << first.status << Qt::endl;
            stopService();
            return 2;
        }
        // Rounds up, so a partly filled last page counts: 2,000 records make 40 pages, 2,001 make
        // 41. The total is above 0 here, so the remainders below never divide by zero.
        const int pages = (entry.total + kPageSize - 1) / kPageSize;
        // Answers are dropped and not checked; these requests only keep first-use costs out of the
        // timed ones.
        for (int i = 0; i < kWarmUpRequests; ++i)
            client.request(QByteArrayLiteral("GET"),
                entry.path + QStringLiteral("&page=%1").arg(1 + i % pages));

        // Pages spread over the whole list, the last one included.
        QList<double> milliseconds;
        milliseconds.reserve(requests);
        for (int i = 0; i < requests; ++i) {
            // Steps of 7 avoid reading neighbouring pages in a row: with 40 pages the order is 1,
            // 8, 15, 22, 29, 36, 3 and so on. Every page is reached if 7 does not divide the page
            // count and there are at least as many requests as pages.
            const int page = 1 + (i * 7) % pages;
            const Answer answer = client.request(
                QByteArrayLiteral("GET"), entry.path + QStringLiteral("&page=%1").arg(page));
            if (answer.status != 200) {
                out << entry.label << ": page " << page << " answered " << answer.status
                    << Qt::endl;
                stopService();
                return 2;
            }
            milliseconds << answer.nanoseconds / 1e6;
        }
        // Both percentile calls and the maximum, read as the last element, depend on this order.
        std::sort(milliseconds.begin(), milliseconds.end());
        const double p50 = percentile(milliseconds, 0.50);
        const double p95 = percentile(milliseconds, 0.95);
        const bool counted = index < 3;
        const bool met = p95 <= kGoalP95Ms;
        // One miss keeps the overall result false, whatever the later series do; comparison series
        // leave it untouched.
        if (counted) goalMet = goalMet && met;
        // Negative widths align left and positive ones right; they match the widths of the header
        // row printed above.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(entry.label, -22)
                   .arg(entry.total, 6)
                   .arg(p50, 8, 'f', 2)
                   .arg(p95, 8, 'f', 2)
                   .arg(milliseconds.last(), 8, 'f', 2)
                   .arg(counted ? (met ? QStringLiteral("met") : QStringLiteral("MISSED"))
                                : QStringLiteral("-"),
                       6)
            << Qt::endl;
    }

    stopService();
    out << Qt::endl << (goalMet ? "p95 goal met" : "p95 goal missed") << Qt::endl;
    // Without --strict a missed goal is only printed, and the exit code stays 0.
    return parser.isSet(strictOption) && !goalMet ? 1 : 0;
}
