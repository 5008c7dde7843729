// Dictionaries, the "today" view, statistics, global search, communications,
// planner pop-ups and reminders, notification preferences.

#include "tst_demoservice.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <cmath>

namespace {

// The expected figures below are computed from this moment, so it has to be the time the service
// itself is started with. Some expectations, such as the "2025-03-" prefix, also have its month
// written out.
const QDateTime kNow(QDate(2025, 3, 14), QTime(12, 0));

// All parts have a fixed width and run from year to second, so comparing two stamps as text also
// compares them in time.
QString stamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A missing or wrongly typed "data" becomes an empty object, so callers that expect content notice
// it when they compare.
QJsonObject dataObject(const HttpResult &result)
{
    return result.json.value(QStringLiteral("data")).toObject();
}

// A missing "data" looks like an empty list here. Where an empty list is the expected answer, the
// test has to check isArray() separately.
QJsonArray dataArray(const HttpResult &result)
{
    return result.json.value(QStringLiteral("data")).toArray();
}

// Order and repetition are lost in the set, so callers check the number of rows and their sorting
// on their own.
QSet<qint64> idSet(const QJsonArray &records)
{
    QSet<qint64> ids;
    for (const QJsonValue &record : records)
        ids.insert(record.toObject().value(QStringLiteral("id")).toInteger());
    return ids;
}

// The tolerance is a little over 0.01. Sums that differ by one hundredth through rounding pass
// even with binary floating-point error, a difference of 0.02 does not.
bool sameMoney(double a, double b)
{
    return std::fabs(a - b) < 0.011;
}

} // namespace

void DemoServiceTest::dictionariesShape()
{
    // The planner account is used here and its own records play no part: the lists are checked
    // only for their shape and fixed entries.
    const HttpResult result
        = call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("dictionaries")), m_plannerToken);
    QCOMPARE(result.status, 200);
    const QJsonObject lists = dataObject(result);
    const QStringList listNames = lists.keys();
    // Comparing the whole set catches an extra list as well as a missing one.
    QCOMPARE(QSet<QString>(listNames.cbegin(), listNames.cend()),
        (QSet<QString>{QStringLiteral("type"), QStringLiteral("appeal"), QStringLiteral("purpose"),
            QStringLiteral("contract"), QStringLiteral("insurance"), QStringLiteral("company"),
            QStringLiteral("status")}));

    // Maps list name to option id to option name. It is filled during the shape checks and then
    // used to look up particular entries.
    QHash<QString, QHash<qint64, QString>> byId;
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        QVERIFY2(it.value().isArray() && !it.value().toArray().isEmpty(), qPrintable(it.key()));
        for (const QJsonValue &entry : it.value().toArray()) {
            const QJsonObject option = entry.toObject();
            // Two members mean exactly "id" and "name", because both are read and checked below.
            QCOMPARE(option.size(), 2);
            QVERIFY(option.value(QStringLiteral("id")).isDouble());
            const qint64 id = option.value(QStringLiteral("id")).toInteger();
            QVERIFY(id > 0);
            // Ids must be unique within a list only, so the same id may appear in two different
            // lists. The [] operator creates the inner map when a list is first met.
            QVERIFY2(!byId[it.key()].contains(id), qPrintable(it.key()));
            QVERIFY(!option.value(QStringLiteral("name")).toString().trimmed().isEmpty());
            byId[it.key()].insert(id, option.value(QStringLiteral("name")).toString());
        }
    }
    // Only the names are checked here, and other insurance kinds may stand beside them.
    const QStringList insurance = byId.value(QStringLiteral("insurance")).values();
    QVERIFY(insurance.contains(QStringLiteral("ОСАГО")));
    QVERIFY(insurance.contains(QStringLiteral("КАСКО")));
    // Planner statuses carry the codes the client sends.
    const QHash<qint64, QString> statuses = byId.value(QStringLiteral("status"));
    // The full comparison fixes both the codes and their number. todayMatchesBook() relies on the
    // same codes when it treats 1 and 2 as open and 5 as overdue.
    QCOMPARE(statuses,
        (QHash<qint64, QString>{{1, QStringLiteral("Новая")}, {2, QStringLiteral("В работе")},
            {3, QStringLiteral("Выполнена")}, {4, QStringLiteral("Отменена")},
            {5, QStringLiteral("Просрочена")}}));
    // Contract type 1 is a new contract (its name begins with "Нов").
    QVERIFY(byId.value(QStringLiteral("contract")).value(1).startsWith(QStringLiteral("Нов")));
}

void DemoServiceTest::todayMatchesBook()
{
    const HttpResult result
        = call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("today")), m_demoToken);
    QCOMPARE(result.status, 200);
    const QJsonObject today = dataObject(result);
    const QJsonObject summary = today.value(QStringLiteral("summary")).toObject();
    for (const char *key :
        {"clients", "contracts", "planner_today", "planner_overdue", "payments_month"})
        QVERIFY2(summary.value(QLatin1String(key)).isDouble(), key);
    for (const char *key : {"overdue_tasks", "today_tasks", "expiring_contracts"})
        QVERIFY2(today.value(QLatin1String(key)).isArray(), key);

    QJsonArray clients, contracts, tasks;
    demoList(QStringLiteral("clients"), &clients);
    demoList(QStringLiteral("contracts"), &contracts);
    demoList(QStringLiteral("planner"), &tasks);
    // demoList() reports a failure without leaving this test, and figures computed from
    // half-loaded lists would only add misleading errors.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(summary.value(QStringLiteral("clients")).toInteger(), clients.size());

    // Figures recomputed from the whole book.
    const QString now = stamp(kNow);
    // The bounds are written like the dates in the records, so plain text comparison is enough.
    // The upper bounds are exclusive: |in31Days| is 2025-04-14 00:00:00, so a contract ending on
    // 13 April is still inside.
    const QString dayStart = stamp(QDateTime(kNow.date(), QTime(0, 0)));
    const QString tomorrow = stamp(QDateTime(kNow.date().addDays(1), QTime(0, 0)));
    const QString in31Days = stamp(QDateTime(kNow.date().addDays(31), QTime(0, 0)));
    int active = 0;
    double payments = 0;
    QSet<qint64> expiring;
    for (const QJsonValue &value : std::as_const(contracts)) {
        const QJsonObject contract = value.toObject();
        const QString begin = contract.value(QStringLiteral("begin")).toString();
        const QString end = contract.value(QStringLiteral("end")).toString();
        // A contract counts as active through its whole last day: the end is compared with the
        // start of today, not with noon.
        if (begin <= now && end >= dayStart) ++active;
        if (contract.value(QStringLiteral("date"))
                .toString()
                .startsWith(QStringLiteral("2025-03-")))
            payments += contract.value(QStringLiteral("amount")).toDouble();
        // Only contracts without a renewal mark count as expiring. toInt() also gives 0 for a null
        // or missing mark, so such contracts are included.
        if (end >= dayStart && end < in31Days
            && contract.value(QStringLiteral("prolongation")).toInt() == 0)
            expiring.insert(contract.value(QStringLiteral("id")).toInteger());
    }
    QCOMPARE(summary.value(QStringLiteral("contracts")).toInteger(), active);
    QVERIFY2(sameMoney(summary.value(QStringLiteral("payments_month")).toDouble(), payments),
        qPrintable(QString::number(payments)));

    // The two sets cannot overlap, because a task is tried for |dueToday| only when it is not
    // overdue.
    QSet<qint64> overdue;
    QSet<qint64> dueToday;
    for (const QJsonValue &value : std::as_const(tasks)) {
        const QJsonObject task = value.toObject();
        const int status = task.value(QStringLiteral("status")).toInt();
        const QString date = task.value(QStringLiteral("date")).toString();
        const qint64 id = task.value(QStringLiteral("id")).toInteger();
        // Status 5 is overdue whatever its date. Open tasks, with status 1 or 2, are split at the
        // current moment: one set for 11:59 today is overdue, one for 12:00 is due today. Finished
        // and cancelled tasks fall into neither set.
        if (status == 5 || ((status == 1 || status == 2) && date < now))
            overdue.insert(id);
        else if ((status == 1 || status == 2) && date >= now && date < tomorrow)
            dueToday.insert(id);
    }
    // With empty sets the comparisons below would hold without proving anything, so the standard
    // book must contain both kinds.
    QVERIFY(!overdue.isEmpty());
    QVERIFY(!dueToday.isEmpty());
    // The summary counts every task, including those that do not fit into the 50 rows of the list.
    QCOMPARE(summary.value(QStringLiteral("planner_overdue")).toInteger(), overdue.size());
    QCOMPARE(summary.value(QStringLiteral("planner_today")).toInteger(), dueToday.size());

    // The lists show at most 50 rows each, in a useful order.
    const QJsonArray overdueRows = today.value(QStringLiteral("overdue_tasks")).toArray();
    const QJsonArray todayRows = today.value(QStringLiteral("today_tasks")).toArray();
    const QJsonArray contractRows = today.value(QStringLiteral("expiring_contracts")).toArray();
    QCOMPARE(overdueRows.size(), std::min<qsizetype>(overdue.size(), 50));
    QCOMPARE(todayRows.size(), std::min<qsizetype>(dueToday.size(), 50));
    QCOMPARE(contractRows.size(), std::min<qsizetype>(expiring.size(), 50));
    // The overdue list may be cut at 50, so its rows only have to be a subset of the computed set.
    // Together with the size check this also rules out repeated rows.
    QVERIFY(overdue.contains(idSet(overdueRows)));
    // Full equality works as long as the standard book has no more than 50 tasks due today.
    QCOMPARE(idSet(todayRows), dueToday);
    QVERIFY(expiring.contains(idSet(contractRows)));
    // Overdue tasks come latest first, so the most recently missed ones survive the cut at 50.
    // Equal dates are allowed in either order.
    for (qsizetype i = 1; i < overdueRows.size(); ++i) {
        QVERIFY(overdueRows.at(i - 1).toObject().value(QStringLiteral("date")).toString()
            >= overdueRows.at(i).toObject().value(QStringLiteral("date")).toString());
    }
    // Today's tasks run the other way, with the nearest one first.
    for (qsizetype i = 1; i < todayRows.size(); ++i) {
        QVERIFY(todayRows.at(i - 1).toObject().value(QStringLiteral("date")).toString()
            <= todayRows.at(i).toObject().value(QStringLiteral("date")).toString());
    }
    for (qsizetype i = 0; i < contractRows.size(); ++i) {
        const QJsonObject row = contractRows.at(i).toObject();
        // The first row has no predecessor to compare with, but its fields are still checked.
        if (i > 0) {
            QVERIFY(contractRows.at(i - 1).toObject().value(QStringLiteral("end")).toString()
                <= row.value(QStringLiteral("end")).toString());
        }
        // Rows name the insurance kind and the insured person.
        QCOMPARE(row.value(QStringLiteral("insurance")).toString(),
            row.value(QStringLiteral("insurance_name")).toString());
        // In these rows "insurance" holds the name of the kind, so the numeric id has to come
        // separately in "insurance_id".
        QVERIFY(row.value(QStringLiteral("insurance_id")).toInteger() > 0);
        QCOMPARE(row.value(QStringLiteral("save_name")).toString(),
            row.value(QStringLiteral("client_name")).toString());
        QVERIFY(!row.value(QStringLiteral("save_name")).toString().isEmpty());
    }
    // The expiring contracts are within the renewal reminders.
    const HttpResult renewals = call(QByteArrayLiteral("GET"),
        endpoint(QStringLiteral("contracts/renewal-reminders")), m_demoToken);
    // The inclusion goes one way only: reminders reach about five weeks ahead and this view 31
    // days, so the reminder list may hold more contracts.
    QVERIFY(idSet(dataArray(renewals)).contains(expiring));
}

// A newly registered account must get a complete answer made of zeros and empty lists, without
// missing keys or nulls.
void DemoServiceTest::todayOfEmptyAccount()
{
    QString token;
    registerAccount(&token);
    if (QTest::currentTestFailed()) return;
    // The account is first shown to start without any records, so the zeros below describe an
    // empty book.
    for (const QString &kind : {QStringLiteral("clients"), QStringLiteral("vehicles"),
             QStringLiteral("contracts"), QStringLiteral("planner")}) {
        QJsonArray records;
        fetchList(token, kind, {}, &records);
        QVERIFY2(records.isEmpty(), qPrintable(kind));
    }
    const HttpResult result
        = call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("today")), token);
    QCOMPARE(result.status, 200);
    // Comparing the whole object also rejects additional keys and null in place of an empty array.
    QCOMPARE(dataObject(result),
        (QJsonObject{
            {QStringLiteral("summary"),
                QJsonObject{{QStringLiteral("clients"), 0}, {QStringLiteral("contracts"), 0},
                    {QStringLiteral("planner_today"), 0}, {QStringLiteral("planner_overdue"), 0},
                    {QStringLiteral("payments_month"), 0}}},
            {QStringLiteral("overdue_tasks"), QJsonArray()},
            {QStringLiteral("today_tasks"), QJsonArray()},
            {QStringLiteral("expiring_contracts"), QJsonArray()}}));
}

// The start is the day after the same date one period back. For a month, 2025-02-14 plus one day
// gives 2025-02-15, and the range up to 2025-03-14 has 28 days. |applied| is the grouping the
// service must report, chosen by itself when |group| is empty.
void DemoServiceTest::statistics_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<QDate>("from");

    // Periods end today (2025-03-14) and reach back a week, a month, three
    // months or twelve months.
    QTest::newRow("week") << QStringLiteral("week") << QString() << QStringLiteral("day")
                          << QDate(2025, 3, 8);
    // Without a grouping the step depends on the period: days for a week or a month, weeks for a
    // quarter and months for a year.
    QTest::newRow("month") << QStringLiteral("month") << QString() << QStringLiteral("day")
                           << QDate(2025, 2, 15);
    QTest::newRow("quarter") << QStringLiteral("quarter") << QString() << QStringLiteral("week")
                             << QDate(2024, 12, 15);
    QTest::newRow("year") << QStringLiteral("year") << QString() << QStringLiteral("month")
                          << QDate(2024, 3, 15);
    // Without a period the service must behave as for a month.
    QTest::newRow("no period") << QString() << QString() << QStringLiteral("day")
                               << QDate(2025, 2, 15);
    // From here on the grouping is given and must win over the period's own choice, while the
    // start date stays the same.
    QTest::newRow("month by weeks") << QStringLiteral("month") << QStringLiteral("week")
                                    << QStringLiteral("week") << QDate(2025, 2, 15);
    QTest::newRow("year by days") << QStringLiteral("year") << QStringLiteral("day")
                                  << QStringLiteral("day") << QDate(2024, 3, 15);
    QTest::newRow("quarter by months") << QStringLiteral("quarter") << QStringLiteral("month")
                                       << QStringLiteral("month") << QDate(2024, 12, 15);
}

void DemoServiceTest::statistics()
{
    QFETCH(QString, period);
    QFETCH(QString, group);
    QFETCH(QString, applied);
    QFETCH(QDate, from);

    QueryItems query;
    // An empty value leaves the parameter out of the request altogether, which is how the rows
    // reach the service's defaults.
    if (!period.isEmpty()) query << qMakePair(QStringLiteral("period"), period);
    if (!group.isEmpty()) query << qMakePair(QStringLiteral("group"), group);
    const HttpResult result = call(
        QByteArrayLiteral("GET"), endpoint(QStringLiteral("statistics"), query), m_demoToken);
    QCOMPARE(result.status, 200);
    const QJsonObject data = dataObject(result);
    QCOMPARE(data.value(QStringLiteral("group")).toString(), applied);
    QCOMPARE(data.value(QStringLiteral("from")).toString(), from.toString(Qt::ISODate));

    // Totals: contracts whose payment came in during the period.
    QJsonArray contracts;
    // The totals are recomputed from the full contract list, so the statistics are checked against
    // another endpoint's data.
    demoList(QStringLiteral("contracts"), &contracts);
    double payments = 0;
    double profit = 0;
    qint64 count = 0;
    for (const QJsonValue &value : std::as_const(contracts)) {
        const QJsonObject contract = value.toObject();
        // Only the first ten characters, the calendar date, are parsed. A payment late on the last
        // day therefore still falls within the period.
        const QDate paid = QDate::fromString(
            contract.value(QStringLiteral("date")).toString().left(10), Qt::ISODate);
        // Both ends of the period are included.
        if (paid >= from && paid <= kNow.date()) {
            payments += contract.value(QStringLiteral("amount")).toDouble();
            profit += contract.value(QStringLiteral("amount_percent")).toDouble();
            ++count;
        }
    }
    // This keeps the row from passing on an empty period and also guards the division by |count|
    // below.
    QVERIFY(count > 0);
    QCOMPARE(data.value(QStringLiteral("contracts")).toInteger(), count);
    QVERIFY(sameMoney(data.value(QStringLiteral("payments")).toDouble(), payments));
    QVERIFY(sameMoney(data.value(QStringLiteral("profit")).toDouble(), profit));
    QVERIFY(sameMoney(data.value(QStringLiteral("average")).toDouble(), payments / count));

    // The series: one point per day, week (from Monday) or month (from the
    // 1st), without gaps, from the one holding "from" to the one holding
    // today; its points add up to the totals.
    const auto bucket = [&applied](const QDate &day) {
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday. Friday 2025-03-14 moves by 1 - 5 =
        // -4 days to Monday 10 March, and a Monday stays where it is.
        if (applied == QLatin1String("week")) return day.addDays(1 - day.dayOfWeek());
        if (applied == QLatin1String("month")) return QDate(day.year(), day.month(), 1);
        return day;
    };
    // Steps from the start of one point to the start of the next. Months are always stepped from
    // the 1st, so addMonths() never has to shorten a date such as the 31st.
    const auto next = [&applied](const QDate &start) {
        if (applied == QLatin1String("week")) return start.addDays(7);
        if (applied == QLatin1String("month")) return start.addMonths(1);
        return start.addDays(1);
    };
    const QJsonArray series = data.value(QStringLiteral("series")).toArray();
    // The first point may lie before |from|. For the quarter by weeks, Sunday 2024-12-15 belongs
    // to the week of Monday 9 December.
    QDate expected = bucket(from);
    double seriesPayments = 0;
    qint64 seriesContracts = 0;
    for (const QJsonValue &value : series) {
        const QJsonObject point = value.toObject();
        // |expected| moves on by one step per point, so a gap, a repeated point or a wrong order
        // shows up at the first date that differs.
        QCOMPARE(point.value(QStringLiteral("date")).toString(), expected.toString(Qt::ISODate));
        for (const char *key : {"payments", "profit", "contracts", "average"})
            QVERIFY2(point.value(QLatin1String(key)).isDouble(), key);
        seriesPayments += point.value(QStringLiteral("payments")).toDouble();
        seriesContracts += point.value(QStringLiteral("contracts")).toInteger();
        const qint64 pointContracts = point.value(QStringLiteral("contracts")).toInteger();
        // A point without contracts must have an average of 0, and the condition also avoids
        // dividing by zero here.
        QVERIFY(sameMoney(point.value(QStringLiteral("average")).toDouble(),
            pointContracts ? point.value(QStringLiteral("payments")).toDouble() / pointContracts
                           : 0));
        expected = next(expected);
    }
    // After the loop |expected| is one step past the last point. Daily grouping has to end on 15
    // March, the day after today. A series that stops early or is empty fails here, although every
    // date inside the loop was right.
    QCOMPARE(expected, next(bucket(kNow.date())));
    QCOMPARE(seriesContracts, count);
    // Every point may carry its own rounding error, so the tolerance grows with their number: 28
    // daily points allow 0.308.
    QVERIFY(std::fabs(seriesPayments - payments) < 0.011 * series.size());
}

// Both values are plausible words outside the accepted set. They must be refused and not silently
// replaced by the default.
void DemoServiceTest::statisticsRejectBadParameters_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("value");

    QTest::newRow("period") << QStringLiteral("period") << QStringLiteral("decade");
    QTest::newRow("group") << QStringLiteral("group") << QStringLiteral("hour");
}

void DemoServiceTest::statisticsRejectBadParameters()
{
    QFETCH(QString, parameter);
    QFETCH(QString, value);

    // The message has to name the parameter at fault, so the two rows expect different texts.
    verifyError(call(QByteArrayLiteral("GET"),
                    endpoint(QStringLiteral("statistics"), {{parameter, value}}), m_demoToken),
        422, QStringLiteral("Некорректное значение параметра «%1»").arg(parameter));
}

void DemoServiceTest::statisticsOfEmptyAccount()
{
    // The search book has contracts paid on 2025-02-01 and 2025-03-01, the
    // planner book none.
    const HttpResult empty = call(QByteArrayLiteral("GET"),
        endpoint(
            QStringLiteral("statistics"), {{QStringLiteral("period"), QStringLiteral("year")}}),
        m_plannerToken);
    QCOMPARE(empty.status, 200);
    const QJsonObject nothing = dataObject(empty);
    QVERIFY(nothing.value(QStringLiteral("series")).isArray());
    // With nothing paid in the period the series is an empty array, not a row of points with
    // zeros.
    QVERIFY(nothing.value(QStringLiteral("series")).toArray().isEmpty());
    for (const char *key : {"payments", "profit", "contracts", "average"})
        QVERIFY2(nothing.value(QLatin1String(key)) == QJsonValue(0), key);

    const HttpResult week = call(QByteArrayLiteral("GET"),
        endpoint(
            QStringLiteral("statistics"), {{QStringLiteral("period"), QStringLiteral("week")}}),
        m_searchToken);
    // This account does have contracts, but the later payment, on 1 March, lies before the week
    // that starts on 8 March. The series is empty because of the period, not because of the
    // account.
    QVERIFY(dataObject(week).value(QStringLiteral("series")).toArray().isEmpty());
    const HttpResult month = call(QByteArrayLiteral("GET"),
        endpoint(
            QStringLiteral("statistics"), {{QStringLiteral("period"), QStringLiteral("month")}}),
        m_searchToken);
    // The month starts on 2025-02-15, so the payment of 1 March is in and that of 1 February is
    // out. One sale is enough for the full series of 28 daily points, 14 in February and 14 in
    // March.
    const QJsonObject sold = dataObject(month);
    QCOMPARE(sold.value(QStringLiteral("contracts")).toInteger(), 1);
    QCOMPARE(sold.value(QStringLiteral("payments")).toDouble(), 60000.0);
    QCOMPARE(sold.value(QStringLiteral("series")).toArray().size(), 28);
}

void DemoServiceTest::globalSearch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // "type:symbolic name"

    // One surname has to find the person and also the vehicle, contract and task connected with
    // her.
    QTest::newRow("person in every kind")
        << QStringLiteral("ёлкина")
        << QStringList{QStringLiteral("clients:client:A"), QStringLiteral("vehicles:vehicle:A"),
               QStringLiteral("contracts:contract:A"), QStringLiteral("planner:task:A")};
    // Blanks around the word and its capitals must not matter, and the contract is found together
    // with the vehicle.
    QTest::newRow("trimmed, any case") << QStringLiteral("  RIO ")
                                       << QStringList{QStringLiteral("vehicles:vehicle:A"),
                                              QStringLiteral("contracts:contract:A")};
    QTest::newRow("task") << QStringLiteral("Сверка")
                          << QStringList{QStringLiteral("planner:task:office")};
    // This letter begins the surname that finds four records in the first row, so the empty result
    // comes from the query being too short. It is still answered with 200 and an empty list.
    QTest::newRow("one letter") << QStringLiteral("ё") << QStringList();
    QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList();
}

void DemoServiceTest::globalSearch()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);

    const HttpResult result = call(QByteArrayLiteral("GET"),
        endpoint(QStringLiteral("search"), {{QStringLiteral("q"), query}}), m_searchToken);
    QCOMPARE(result.status, 200);
    QStringList received;
    for (const QJsonValue &value : dataArray(result)) {
        const QJsonObject hit = value.toObject();
        const QStringList keys = hit.keys();
        // A hit has exactly these four fields, whatever kind of record it stands for.
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()),
            (QSet<QString>{QStringLiteral("type"), QStringLiteral("id"), QStringLiteral("title"),
                QStringLiteral("subtitle")}));
        QVERIFY(!hit.value(QStringLiteral("title")).toString().isEmpty());
        const QString type = hit.value(QStringLiteral("type")).toString();
        // Ids are given out by the service, so each one is translated back to the name the test
        // data uses for that record.
        received << type + QLatin1Char(':')
                + searchName(type, hit.value(QStringLiteral("id")).toInteger());
    }
    // Both lists are sorted, so the order of hits is left open. They stay lists and do not become
    // sets, so a record reported twice still fails.
    received.sort();
    expected.sort();
    QCOMPARE(received, expected);
}

void DemoServiceTest::communications()
{
    QJsonArray contracts;
    demoList(QStringLiteral("contracts"), &contracts);
    // Maps contract id to contract number, against which the names in the messages are checked.
    QHash<qint64, QString> numbers;
    for (const QJsonValue &value : std::as_const(contracts))
        numbers.insert(value.toObject().value(QStringLiteral("id")).toInteger(),
            value.toObject().value(QStringLiteral("numb")).toString());

    const HttpResult result
        = call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("communications")), m_demoToken);
    QCOMPARE(result.status, 200);
    const QJsonArray all = dataArray(result);
    QCOMPARE(all.size(), 200); // the standard book's whole history
    int aboutContracts = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QJsonObject message = all.at(i).toObject();
        QVERIFY(!message.value(QStringLiteral("user_name")).toString().isEmpty());
        QVERIFY(!message.value(QStringLiteral("text")).toString().isEmpty());
        // The name must be a string even for a message that is about no contract and has a null
        // "contract_id".
        QVERIFY(message.value(QStringLiteral("contract_name")).isString());
        // The history must not contain messages later than the service's clock.
        QVERIFY(message.value(QStringLiteral("created")).toString() <= stamp(kNow));
        // Messages come newest first, and equal times are allowed.
        if (i > 0)
            QVERIFY(all.at(i - 1).toObject().value(QStringLiteral("created")).toString()
                >= message.value(QStringLiteral("created")).toString());
        if (!message.value(QStringLiteral("contract_id")).isNull()) {
            ++aboutContracts;
            QCOMPARE(message.value(QStringLiteral("contract_name")).toString(),
                numbers.value(message.value(QStringLiteral("contract_id")).toInteger()));
        }
    }
    // Without at least one such message the name comparison inside the loop would never have run.
    QVERIFY(aboutContracts > 0);

    // Search by a surname written in capitals: exactly the messages that
    // mention it.
    const QString surname = all.first()
                                .toObject()
                                .value(QStringLiteral("user_name"))
                                .toString()
                                .section(QLatin1Char(' '), 0, 0);
    // Replaces the letter U+0451 with U+0435, so that both spellings of a name are treated as
    // equal. Lowering the case first means the capital form is covered too.
    const QString word = surname.toLower().replace(QChar(0x0451), QChar(0x0435));
    QSet<qint64> expected;
    for (const QJsonValue &value : std::as_const(all)) {
        const QJsonObject message = value.toObject();
        // The three searched fields are folded the same way as the word. The line break between
        // them keeps the word from matching across the end of one field and the start of the next.
        const QString text = (message.value(QStringLiteral("user_name")).toString()
            + QLatin1Char('\n') + message.value(QStringLiteral("contract_name")).toString()
            + QLatin1Char('\n') + message.value(QStringLiteral("text")).toString())
                                 .toLower()
                                 .replace(QChar(0x0451), QChar(0x0435));
        if (text.contains(word)) expected.insert(message.value(QStringLiteral("id")).toInteger());
    }
    // The query is sent in capitals and with a blank on each side, so the service has to trim and
    // fold it itself.
    const HttpResult found = call(QByteArrayLiteral("GET"),
        endpoint(QStringLiteral("communications"),
            {{QStringLiteral("q"), QLatin1Char(' ') + surname.toUpper() + QLatin1Char(' ')}}),
        m_demoToken);
    QCOMPARE(found.status, 200);
    QVERIFY(!expected.isEmpty());
    // Equality of the sets shows both that no matching message is missing and that no other one
    // was returned.
    QCOMPARE(idSet(dataArray(found)), expected);

    const HttpResult none = call(
        QByteArrayLiteral("GET"), endpoint(QStringLiteral("communications")), m_plannerToken);
    QCOMPARE(none.status, 200);
    // dataArray() would turn a missing "data" into an empty list, so the type is checked before
    // the emptiness.
    QVERIFY(none.json.value(QStringLiteral("data")).isArray());
    QVERIFY(dataArray(none).isEmpty());
}

// Follows pop-ups through hiding, rescheduling and deleting. The steps build on each other, as
// each one starts from the list the previous one left. A new account keeps other tasks out of that
// list.
void DemoServiceTest::popupsHideAndDelete()
{
    QString token;
    registerAccount(&token);
    if (QTest::currentTestFailed()) return;
    // Now is 2025-03-14 12:00.
    struct Task {
        // |id| stays 0 until the task has been created, the other members are what is sent to the
        // service.
        const char *name;
        const char *date;
        const char *reminder;
        int status;
        qint64 id = 0;
    };
    QList<Task> tasks = {
        {"reminded", "2025-03-14 13:00", "2025-03-14 11:30", 1}, // reminder has come
        {"due", "2025-03-13 10:00", "", 2}, // time has come
        {"reminder ahead", "2025-03-15 10:00", "2025-03-15 09:00", 1}, // not yet
        {"done", "2025-03-14 10:00", "2025-03-14 09:45", 3}, // finished
        {"long ago", "2025-03-01 10:00", "", 1}, // older than a week
    };
    // The loop takes references because the id given by the service is written back into the list.
    // An empty |reminder| is sent as an empty string and stands for no reminder.
    for (Task &task : tasks) {
        QJsonObject record;
        createRecord(token, QStringLiteral("planner"),
            QJsonObject{{QStringLiteral("name"), QString::fromLatin1(task.name)},
                {QStringLiteral("date"), QString::fromLatin1(task.date)},
                {QStringLiteral("reminder_at"), QString::fromLatin1(task.reminder)},
                {QStringLiteral("status"), task.status}},
            &record);
        if (QTest::currentTestFailed()) return;
        task.id = record.value(QStringLiteral("id")).toInteger();
    }
    // Only these two of the five tasks are expected to pop up, the other three each miss one
    // condition.
    const qint64 reminded = tasks.at(0).id;
    const qint64 due = tasks.at(1).id;
    // Asks the service anew on every call and keeps the order of the answer, so it can be repeated
    // after each change. A task without a reminder is placed by its own date: "due" at 13 March
    // 10:00 comes before "reminded" at 14 March 11:30.
    const auto popupIds = [&]() {
        QList<qint64> ids;
        const HttpResult result
            = call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("planner/popups")), token);
        for (const QJsonValue &value : dataArray(result))
            ids << value.toObject().value(QStringLiteral("id")).toInteger();
        return ids;
    };
    // Earliest reminder first.
    QCOMPARE(popupIds(), (QList<qint64>{due, reminded}));
    const HttpResult popups
        = call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("planner/popups")), token);
    // The pop-up must carry the task's name and not just its id.
    QCOMPARE(dataArray(popups).first().toObject().value(QStringLiteral("name")).toString(),
        QStringLiteral("due"));

    // Hiding keeps the task and drops the pop-up; repeating it is harmless.
    const QString hide = endpoint(QStringLiteral("planner/%1/hide-popup").arg(reminded));
    // The first call has an empty JSON object as its body and the second has none. Both forms must
    // be accepted, and the second also repeats the hiding.
    QCOMPARE(call(QByteArrayLiteral("POST"), hide, token, QByteArrayLiteral("{}")).status, 200);
    QCOMPARE(call(QByteArrayLiteral("POST"), hide, token).status, 200);
    QCOMPARE(popupIds(), (QList<qint64>{due}));
    // The task itself can still be read, so hiding touched only its pop-up.
    QCOMPARE(
        call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("planner/%1").arg(reminded)), token)
            .status,
        200);

    // A task moved to a new time reminds again.
    QCOMPARE(call(QByteArrayLiteral("PATCH"), endpoint(QStringLiteral("planner/%1").arg(reminded)),
                 token, QByteArrayLiteral("{\"reminder_at\":\"2025-03-14 11:50\"}"))
                 .status,
        200);
    // The new reminder at 11:50 is already past at 12:00, so the hidden task is back at once. It
    // still follows "due", whose time lies a day earlier.
    QCOMPARE(popupIds(), (QList<qint64>{due, reminded}));

    // Deleting the pop-up deletes its task.
    const HttpResult removed = call(
        QByteArrayLiteral("DELETE"), endpoint(QStringLiteral("planner/%1/popup").arg(due)), token);
    QCOMPARE(removed.status, 200);
    // The rescheduled task is untouched by the deletion of the other one.
    QCOMPARE(popupIds(), (QList<qint64>{reminded}));
    verifyError(
        call(QByteArrayLiteral("GET"), endpoint(QStringLiteral("planner/%1").arg(due)), token), 404,
        QStringLiteral("Не найдено"));
    // Unlike hiding, deleting cannot be repeated: the second call finds no task and gets 404.
    verifyError(call(QByteArrayLiteral("DELETE"),
                    endpoint(QStringLiteral("planner/%1/popup").arg(due)), token),
        404, QStringLiteral("Не найдено"));
}

void DemoServiceTest::reminderLists()
{
    // Planner reminders: open tasks whose time or reminders are still ahead.
    QHash<qint64, QString> letters;
    // The ids of the planner account are mapped to the one-letter names of its test tasks, so the
    // expected result can be written as a short word.
    for (const PlannerTask &task : std::as_const(m_plannerTasks))
        letters.insert(task.id, task.letter);
    const HttpResult reminders = call(
        QByteArrayLiteral("GET"), endpoint(QStringLiteral("planner/reminders")), m_plannerToken);
    QCOMPARE(reminders.status, 200);
    QStringList received;
    for (const QJsonValue &value : dataArray(reminders))
        received << letters.value(value.toObject().value(QStringLiteral("id")).toInteger());
    // Joining the letters checks the selection and the order in a single comparison.
    QCOMPARE(received.join(QString()), QStringLiteral("EGHI")); // by date, earliest first

    // Contract renewals: contracts ending within five weeks without a mark.
    QString token;
    registerAccount(&token);
    QJsonObject client;
    createRecord(token, QStringLiteral("clients"),
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Клиент")},
            {QStringLiteral("phone"), QStringLiteral("+7 912 000-00-00")}},
        &client);
    if (QTest::currentTestFailed()) return;
    // |name| is sent as the contract number, which is how the contracts are recognised in the
    // answer.
    struct Contract {
        const char *name;
        QDate end;
        int prolongation;
        bool listed;
        qint64 id = 0;
    };
    // Counted from 2025-03-14, the 34 days end on 17 April, inside the window, and the 40 days on
    // 23 April, outside it. A contract ending today is still listed, one that ended yesterday is
    // not. A mark of 1 or 3 takes a contract out even though its date would fit.
    QList<Contract> list = {
        {"in 10 days", kNow.date().addDays(10), 0, true},
        {"today", kNow.date(), 0, true},
        {"in 34 days", kNow.date().addDays(34), 0, true},
        {"in 40 days", kNow.date().addDays(40), 0, false},
        {"renewed", kNow.date().addDays(10), 1, false},
        {"left", kNow.date().addDays(5), 3, false},
        {"ended yesterday", kNow.date().addDays(-1), 0, false},
    };
    for (Contract &contract : list) {
        QJsonObject record;
        // Each contract runs exactly one year including its last day: an end on 2025-03-24 gives a
        // begin on 2024-03-25. Insurance kind 1 is sent as a number and must come back as the name
        // checked below.
        createRecord(token, QStringLiteral("contracts"),
            QJsonObject{{QStringLiteral("client_id"), client.value(QStringLiteral("id"))},
                {QStringLiteral("contract"), 2}, {QStringLiteral("insurance"), 1},
                {QStringLiteral("numb"), QString::fromLatin1(contract.name)},
                {QStringLiteral("begin"),
                    contract.end.addYears(-1).addDays(1).toString(Qt::ISODate)},
                {QStringLiteral("end"), contract.end.toString(Qt::ISODate)},
                {QStringLiteral("amount"), 9000},
                {QStringLiteral("date"),
                    contract.end.addYears(-1).addDays(1).toString(Qt::ISODate)},
                {QStringLiteral("prolongation"), contract.prolongation}},
            &record);
        if (QTest::currentTestFailed()) return;
        contract.id = record.value(QStringLiteral("id")).toInteger();
    }
    const HttpResult renewals = call(
        QByteArrayLiteral("GET"), endpoint(QStringLiteral("contracts/renewal-reminders")), token);
    QCOMPARE(renewals.status, 200);
    QStringList names;
    for (const QJsonValue &value : dataArray(renewals)) {
        const QJsonObject contract = value.toObject();
        names << contract.value(QStringLiteral("numb")).toString();
        QCOMPARE(
            contract.value(QStringLiteral("client_name")).toString(), QStringLiteral("Клиент"));
        QCOMPARE(
            contract.value(QStringLiteral("insurance_name")).toString(), QStringLiteral("ОСАГО"));
    }
    // The contract in 10 days was created before the one ending today, so this order shows sorting
    // by end date and not by creation.
    QCOMPARE(names,
        (QStringList{
            QStringLiteral("today"), QStringLiteral("in 10 days"), QStringLiteral("in 34 days")}));
}

void DemoServiceTest::notificationPreferences()
{
    QString token;
    // The second account is never changed. It is read at the end to show that the first one's
    // settings did not reach it.
    QString other;
    registerAccount(&token);
    registerAccount(&other);
    if (QTest::currentTestFailed()) return;
    // These are the values a new account must report before anything has been saved.
    const QJsonObject defaults{
        {QStringLiteral("enabled"), true},
        {QStringLiteral("planner_enabled"), true},
        {QStringLiteral("renewal_enabled"), true},
        {QStringLiteral("sound_enabled"), true},
        {QStringLiteral("quiet_hours_enabled"), false},
        {QStringLiteral("quiet_start_hour"), 22},
        {QStringLiteral("quiet_end_hour"), 8},
        {QStringLiteral("remind_minutes_before"), 15},
        {QStringLiteral("renewal_reminder_ids"), QJsonArray{2, 8, 9, 10}},
    };
    const QString path = endpoint(QStringLiteral("notification-preferences"));

    QJsonObject expected = defaults;
    // "_configured" tells defaults from saved settings. It is false until the first successful
    // PATCH, and reading does not change it.
    expected.insert(QStringLiteral("_configured"), false);
    QCOMPARE(dataObject(call(QByteArrayLiteral("GET"), path, token)), expected);

    // Saving the defaults unchanged still counts as a choice.
    const HttpResult first = call(QByteArrayLiteral("PATCH"), path, token, toJson(defaults));
    QCOMPARE(first.status, 200);
    // From here on |expected| is carried along and changed together with each request, so every
    // comparison covers all the settings.
    expected.insert(QStringLiteral("_configured"), true);
    QCOMPARE(dataObject(first), expected);

    // A partial change keeps the other values; ids are stored once, sorted.
    const HttpResult changed = call(QByteArrayLiteral("PATCH"), path, token,
        toJson(QJsonObject{{QStringLiteral("quiet_hours_enabled"), true},
            {QStringLiteral("quiet_start_hour"), 23},
            {QStringLiteral("remind_minutes_before"), 1440},
            {QStringLiteral("renewal_reminder_ids"), QJsonArray{10, 2, 10, 11}},
            {QStringLiteral("_configured"), false}}));
    QCOMPARE(changed.status, 200);
    // Only the values that were sent are replaced. The sent "_configured" of false has no effect,
    // and |expected| keeps it true.
    expected.insert(QStringLiteral("quiet_hours_enabled"), true);
    expected.insert(QStringLiteral("quiet_start_hour"), 23);
    expected.insert(QStringLiteral("remind_minutes_before"), 1440);
    // The sent list 10, 2, 10, 11 becomes 2, 10, 11. It replaces the old list and is not merged
    // with it, so 8 and 9 are gone.
    expected.insert(QStringLiteral("renewal_reminder_ids"), QJsonArray{2, 10, 11});
    QCOMPARE(dataObject(changed), expected);
    // Reading again shows that the values were stored and not merely echoed in the answer to the
    // PATCH.
    QCOMPARE(dataObject(call(QByteArrayLiteral("GET"), path, token)), expected);

    // Each account has its own.
    QCOMPARE(dataObject(call(QByteArrayLiteral("GET"), path, other))
                 .value(QStringLiteral("_configured")),
        QJsonValue(false));
}

// Each body has one bad value, and |key| is the setting the error message must name.
void DemoServiceTest::notificationPreferencesRejectBadValues_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("key");

    // Hours end at 23, which notificationPreferences() saves successfully, so 24 is the first
    // value too high.
    QTest::newRow("hour 24") << QByteArrayLiteral("{\"quiet_start_hour\":24}")
                             << QStringLiteral("quiet_start_hour");
    // Types are strict: a number written as text is refused although it could be converted.
    QTest::newRow("hour as text") << QByteArrayLiteral("{\"quiet_end_hour\":\"7\"}")
                                  << QStringLiteral("quiet_end_hour");
    QTest::newRow("fractional hour")
        << QByteArrayLiteral("{\"quiet_end_hour\":7.5}") << QStringLiteral("quiet_end_hour");
    // The text "false" is refused and not read as a switch, where a loose conversion could even
    // take it for true.
    QTest::newRow("switch as text")
        << QByteArrayLiteral("{\"enabled\":\"false\"}") << QStringLiteral("enabled");
    QTest::newRow("switch as number")
        << QByteArrayLiteral("{\"sound_enabled\":0}") << QStringLiteral("sound_enabled");
    QTest::newRow("negative lead time") << QByteArrayLiteral("{\"remind_minutes_before\":-1}")
                                        << QStringLiteral("remind_minutes_before");
    // Option 2 is valid and 3 is not. One unknown entry makes the whole list invalid, it is not
    // dropped from it.
    QTest::newRow("unknown renewal option") << QByteArrayLiteral("{\"renewal_reminder_ids\":[2,3]}")
                                            << QStringLiteral("renewal_reminder_ids");
    // The number 10 is a valid option, but it has to be sent inside a list.
    QTest::newRow("renewal options not a list") << QByteArrayLiteral(
        "{\"renewal_reminder_ids\":10}") << QStringLiteral("renewal_reminder_ids");
    // The valid switch comes first and must not be stored when the hour after it is refused: a
    // request is applied as a whole or not at all.
    QTest::newRow("valid next to invalid")
        << QByteArrayLiteral("{\"enabled\":false,\"quiet_start_hour\":-3}")
        << QStringLiteral("quiet_start_hour");
}

void DemoServiceTest::notificationPreferencesRejectBadValues()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, key);

    // A new account for each row guarantees that the settings start as unsaved defaults, which the
    // last check needs.
    QString token;
    registerAccount(&token);
    if (QTest::currentTestFailed()) return;
    const QString path = endpoint(QStringLiteral("notification-preferences"));
    // The state before the bad requests is kept, so the test needs no list of defaults of its own.
    const QJsonObject before = dataObject(call(QByteArrayLiteral("GET"), path, token));

    verifyError(call(QByteArrayLiteral("PATCH"), path, token, body), 422,
        QStringLiteral("Некорректное значение настройки «%1»").arg(key));
    // The body is valid JSON but not an object, and it gets a general message because no setting
    // can be named.
    verifyError(call(QByteArrayLiteral("PATCH"), path, token, QByteArrayLiteral("[]")), 422,
        QStringLiteral("Некорректный запрос: ожидается JSON-объект"));
    const QJsonObject after = dataObject(call(QByteArrayLiteral("GET"), path, token));
    // Covers both refused requests at once: neither may have changed any value.
    QCOMPARE(after, before);
    // A refused request must not count as a choice either, so the account still has its defaults
    // and is not marked as configured.
    QCOMPARE(after.value(QStringLiteral("_configured")), QJsonValue(false));
}
