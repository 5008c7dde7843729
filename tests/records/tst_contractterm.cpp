/*
 * Checks the arithmetic of a contract's term and income: the end from a beginning and a number of
 * months, the months inferred back from two dates, plain month shifts, and the income from an
 * amount and a percentage. Each check is a table: the _data slot declares columns and rows, and
 * the slot of the same name fetches them by column name and makes its comparisons. Where a
 * function returns an optional, an empty expected text stands for no result. The time zone set in
 * initTestCase() holds for all of them.
 */
#include "contractterm.h"

#include <QTest>

#include <ctime>

class TestContractTerm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Wall-clock arithmetic must not depend on the zone; run it in one that changes its clocks.
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read the new TZ; a zone it had read earlier could otherwise stay in
        // use.
        tzset();
    }

    void end_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<int>("months");
        QTest::addColumn<QString>("end"); // empty: no end can be computed
        auto row = [](const char *name, const char *begin, int months, const char *end) {
            QTest::newRow(name) << QString::fromLatin1(begin) << months << QString::fromLatin1(end);
        };
        // The end is the last day covered: 15 January 2024 plus 12 months is 15 January 2025, less
        // one calendar day is the 14th, at the same clock time.
        row("a year", "2024-01-15 09:30", 12, "2025-01-14 09:30:00");
        // 30 November plus 3 months would be 30 February; it is clamped to 28 February 2025 first,
        // and the day is taken off after that.
        row("clamped to February", "2024-11-30 10:00", 3, "2025-02-27 10:00:00");
        row("midnight", "2024-03-01 00:00", 6, "2024-08-31 00:00:00");
        row("31 August minus a day", "2024-05-31 14:00", 3, "2024-08-30 14:00:00");
        // 31 November is clamped to the 30th, then less a day gives the 29th.
        row("30 November minus a day", "2024-05-31 14:00", 6, "2024-11-29 14:00:00");
        row("date alone", "2024-01-15", 12, "2025-01-14 00:00:00");
        // The 45 seconds of the beginning are dropped, not carried into the end.
        row("ISO with T and seconds", "2024-01-15T09:30:45", 12, "2025-01-14 09:30:00");
        // The clocks go forward on 29 March 2026; 24 hours before 30 March 00:30 would be
        // 28 March 23:30.
        row("across the spring change", "2025-03-30 00:30", 12, "2026-03-29 00:30:00");
        // And back on 25 October 2026; 24 hours before 26 October 00:30 would be 25 October
        // 01:30.
        row("across the autumn change", "2026-07-26 00:30", 3, "2026-10-25 00:30:00");
        row("not a date", "завтра", 12, "");
        // An impossible day gives no end; it is not moved on into March.
        row("no such day", "2024-02-30 10:00", 12, "");
        row("empty", "", 3, "");
    }

    void end()
    {
        QFETCH(QString, begin);
        QFETCH(int, months);
        QFETCH(QString, end);
        QCOMPARE(contractEndText(begin, months).value_or(QString()), end);
    }

    void duration_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("months");
        auto row = [](const char *name, const char *begin, const char *end, int months) {
            QTest::newRow(name) << QString::fromLatin1(begin) << QString::fromLatin1(end) << months;
        };
        row("six months", "2024-01-10", "2024-07-09", 6);
        row("three months", "2024-01-10", "2024-04-30", 3);
        row("a year", "2024-01-10 10:00:00", "2025-01-09 10:00:00", 12);
        // The two fallbacks differ: an end before the beginning gives 3, a missing end gives 12.
        row("end before begin", "2024-06-10", "2024-01-10", 3);
        row("missing end", "2024-01-10", "", 12);
        // The row names count by month number, 9 - 1 = 8 and 10 - 1 = 9, whatever the days;
        // between these two the answer steps from 6 to 12.
        row("eight months is six", "2024-01-10", "2024-09-01", 6);
        row("nine months is a year", "2024-01-10", "2024-10-01", 12);
    }

    void duration()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(int, months);
        QCOMPARE(inferContractDuration(begin, end), months);
    }

    void months_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("to");
        QTest::newRow("leap February") << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
        QTest::newRow("common February") << QDate(2023, 1, 31) << 1 << QDate(2023, 2, 28);
        QTest::newRow("into the next year") << QDate(2024, 12, 15) << 1 << QDate(2025, 1, 15);
        QTest::newRow("back a year") << QDate(2024, 1, 15) << -1 << QDate(2023, 12, 15);
        // Goes back over two year boundaries: one month to December 2023, twelve more to December
        // 2022.
        QTest::newRow("back thirteen") << QDate(2024, 1, 15) << -13 << QDate(2022, 12, 15);
    }

    void months()
    {
        QFETCH(QDate, from);
        QFETCH(int, months);
        QFETCH(QDate, to);
        const EditorDateTime moment = addMonths({from, QTime(9, 5, 33)}, months);
        QCOMPARE(moment.date, to);
        QCOMPARE(moment.time, QTime(9, 5)); // seconds dropped
    }

    void income_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("income"); // empty: the income stays as it is
        auto row
            = [](const char *name, const char *amount, const char *percent, const char *income) {
                  QTest::newRow(name) << QString::fromUtf8(amount) << QString::fromUtf8(percent)
                                      << QString::fromUtf8(income);
              };
        row("whole", "15000", "10", "1500");
        row("rounded to two", "12345", "12,4", "1530.78");
        // 999.99 * 3 / 100 = 29.9997 rounds to 30.00 and keeps its decimals, as the exact result
        // is not whole; 1500 above is whole and has none.
        row("nearly whole keeps decimals", "999.99", "3", "30.00");
        row("decimal comma", "20000", "7,5", "1500");
        row("spaces around", " 100 ", " 5 ", "5");
        row("percent emptied", "20000", "", "");
        // Spaces around a number are accepted, spaces inside it are not.
        row("grouped digits", "12 000", "10", "");
        row("not a number", "сумма", "10", "");
    }

    void income()
    {
        QFETCH(QString, amount);
        QFETCH(QString, percent);
        QFETCH(QString, income);
        QCOMPARE(contractIncomeText(amount, percent).value_or(QString()), income);
    }
};

QTEST_GUILESS_MAIN(TestContractTerm)
#include "tst_contractterm.moc"
