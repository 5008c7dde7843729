/*
 * Checks the text a diagnostic log produces, first for single events and then for a whole export.
 * The expected event lines and the empty export are written out in full, so a change in field
 * order, spacing or padding fails a test. makeEvent() keeps time, method and duration fixed while
 * the tests vary the rest.
 */
#include "diagnosticlog.h"

#include <QTest>

namespace {

// The time has single-digit parts and 42 milliseconds, so the expected 09:05:03.042 also checks
// zero padding. A status of std::nullopt is printed as "-".
DiagnosticEvent makeEvent(const QString &path, std::optional<int> status = 200,
    const QString &result = QStringLiteral("ok"))
{
    return DiagnosticEvent{
        .time = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3, 42)),
        .method = QStringLiteral("GET"),
        .path = path,
        .durationMs = 118,
        .statusCode = status,
        .result = result,
    };
}

} // namespace

class TestDiagnostics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatsOneLine_data()
    {
        QTest::addColumn<DiagnosticEvent>("event");
        QTest::addColumn<QString>("line");

        QTest::newRow("ok") << makeEvent(QStringLiteral("/v1/clients"))
                            << QStringLiteral(
                                   "2026-03-07T09:05:03.042 GET /v1/clients 200 118ms ok");
        QTest::newRow("no status")
            << makeEvent(QStringLiteral("/v1/today"), std::nullopt, QStringLiteral("network-error"))
            << QStringLiteral("2026-03-07T09:05:03.042 GET /v1/today - 118ms network-error");
        // A time given without seconds or milliseconds still prints both, as 00:00:00.000.
        QTest::newRow("midnight, whole second")
            << DiagnosticEvent{.time = QDateTime(QDate(2027, 12, 31), QTime(0, 0)),
                   .method = QStringLiteral("PATCH"),
                   .path = QStringLiteral("/v1/planner/7"),
                   .durationMs = 0,
                   .statusCode = 422,
                   .result = QStringLiteral("http-error")}
            << QStringLiteral("2027-12-31T00:00:00.000 PATCH /v1/planner/7 422 0ms http-error");
    }

    void formatsOneLine()
    {
        QFETCH(DiagnosticEvent, event);
        QFETCH(QString, line);
        QCOMPARE(event.format(), line);
    }

    void exportsEmptyLog()
    {
        DiagnosticLog log;
        // A fixed time makes the Generated line predictable; keepsTheLastHundred() omits it and
        // does not check that line.
        const QString text
            = log.exportText(QStringLiteral("https://crm.example/netcat/modules/api/public"),
                QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)));
        QCOMPARE(text.split(QLatin1Char('\n')),
            QStringList({QStringLiteral("TEZO CRM diagnostics"),
                QStringLiteral("Version: 1.3.1+12"), QStringLiteral("Platform: linux"),
                QStringLiteral("API: https://crm.example/netcat/modules/api/public"),
                QStringLiteral("Generated: 2026-01-02T03:04:05.006"),
                QStringLiteral("SMS: disabled"), QString(),
                QStringLiteral("Recent requests (parameters and payloads are never recorded):"),
                QStringLiteral("No requests recorded")}));
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
    }

    void keepsTheLastHundred()
    {
        DiagnosticLog log;
        for (int i = 1; i <= 101; ++i) {
            log.add(makeEvent(QStringLiteral("/v1/n%1").arg(i)));
        }
        const QStringList lines = log.exportText(QStringLiteral("api")).split(QLatin1Char('\n'));
        // Eight header lines, counting the blank one, come before the entries, so index 8 holds
        // the oldest kept request. After 101 adds that is n2, since n1 has been dropped.
        QCOMPARE(lines.size(), 8 + 100);
        // The spaces around the path keep /v1/n2 from also matching /v1/n20.
        QVERIFY(lines.at(8).contains(QStringLiteral(" /v1/n2 ")));
        QVERIFY(lines.last().contains(QStringLiteral(" /v1/n101 ")));
        QVERIFY(!lines.contains(QStringLiteral("No requests recorded")));
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
