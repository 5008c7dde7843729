/*
 * Runs the statistics state and its page against a fake service and checks the requests sent, the
 * values read from the answers and the items on screen. A test first registers the service's
 * answer, then triggers a request and waits for it with runTask or by polling loading(), since the
 * answers arrive asynchronously. The page fixture is started before each test and reset after it,
 * so answers and recorded requests do not pass from one test to the next. The formatting tests
 * call static functions and need none of this.
 */
#include "fakeservice.h"
#include "quickitems.h"
#include "signedinpage.h"
#include "statisticsformat.h"
#include "statisticsstate.h"
#include "taskrunner.h"

#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QUrlQuery>

#include <limits>
#include <memory>

// These macros pull in the statically linked QML modules; without them the linker could drop the
// plugins and the page's imports would fail.
Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_StatisticsPlugin)

namespace {

const QString Get = QStringLiteral("GET");
const QString Path = QStringLiteral("/v1/statistics");

// Mixed on purpose: a sum given as text, a fractional count, a null average, and three entries
// that are not objects among the two real points. The group "week" is one that the tests using
// this answer do not ask for, which shows whose grouping wins.
const QByteArray Answer = R"({"data":{
    "payments":"1000.5","profit":250,"contracts":7.6,"average":null,"group":"week",
    "series":[{"date":"2024-05-01","payments":100,"profit":10,"contracts":1,"average":100},
              5,"x",null,
              {"date":"2024-05-08","payments":300,"profit":30,"contracts":2,"average":150}]}})";

// Each summary card's value by key.
QHash<QString, QString> cardValues(const StatisticsState &state)
{
    // Looking values up by key keeps the tests independent of the order of the cards.
    QHash<QString, QString> values;
    for (const QVariant &card : state.cards()) {
        const QVariantMap entry = card.toMap();
        values.insert(entry.value(QStringLiteral("key")).toString(),
            entry.value(QStringLiteral("value")).toString());
    }
    return values;
}

} // namespace

// The statistics page: its number formats, its requests and what it reads from the answers,
// and its view at a wide and a narrow width.
class TestStatistics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The style has to be chosen before the first Qt Quick Controls item is loaded, and this
    // function runs once ahead of all the tests.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void init()
    {
        // Qt Test runs init() before each test function and each of its data rows. If the start
        // fails here, that test is skipped.
        QVERIFY(m_page.start());
        // Both pointers lead into objects held by m_page and are good until cleanup() resets it;
        // init() sets them again before the next test.
        m_service = &m_page.service();
        m_state = m_page.state.get();
    }

    void cleanup() { m_page.reset(); }

    void money_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // Sums get two decimals after a comma and groups of three digits: 1234567.891 rounds to 1
        // 234 567,89.
        QTest::newRow("grouped, rounded")
            << QVariant(1234567.891) << QStringLiteral("1 234 567,89");
        QTest::newRow("zero") << QVariant(0) << QStringLiteral("0,00");
        QTest::newRow("negative") << QVariant(-1500.0) << QStringLiteral("-1 500,00");
        QTest::newRow("whole number") << QVariant(qlonglong(999)) << QStringLiteral("999,00");
        QTest::newRow("text with a point")
            << QVariant(QStringLiteral("1000.5")) << QStringLiteral("1 000,50");
        QTest::newRow("text with blanks")
            << QVariant(QStringLiteral(" 42 ")) << QStringLiteral("42,00");
        // Text is read with a point as the decimal sign, so a comma makes it unreadable, and what
        // cannot be read counts as zero.
        QTest::newRow("text with a comma")
            << QVariant(QStringLiteral("1000,5")) << QStringLiteral("0,00");
        QTest::newRow("word") << QVariant(QStringLiteral("много")) << QStringLiteral("0,00");
        // QVariant would readily convert true to 1; a flag is not a sum, so it has to give zero.
        QTest::newRow("flag") << QVariant(true) << QStringLiteral("0,00");
        QTest::newRow("missing") << QVariant() << QStringLiteral("0,00");
        // Unlike the empty variant above, this one is valid and holds a null pointer, the form a
        // JSON null can take.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << QStringLiteral("0,00");
        // Rounds to zero, and the minus sign must go with it: "-0,00" would be wrong.
        QTest::newRow("tiny negative") << QVariant(-0.001) << QStringLiteral("0,00");
        QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity())
                                  << QStringLiteral("0,00");
        QTest::newRow("not a number")
            << QVariant(std::numeric_limits<double>::quiet_NaN()) << QStringLiteral("0,00");
        // 1e21 does not fit a 64-bit integer, whose limit is about 9.2e18, so the digits have to
        // be produced from the double itself and without an exponent.
        QTest::newRow("beyond exponent notation")
            << QVariant(1e21) << QStringLiteral("1 000 000 000 000 000 000 000,00");
    }

    void money()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(StatisticsFormat::money(value), text);
    }

    void integer_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << QVariant(12345) << QStringLiteral("12 345");
        QTest::newRow("fraction rounds") << QVariant(7.6) << QStringLiteral("8");
        // Rounding to the nearest even number would give 2 here and -2 in the next row.
        QTest::newRow("half away from zero") << QVariant(2.5) << QStringLiteral("3");
        QTest::newRow("negative half") << QVariant(-2.5) << QStringLiteral("-3");
        QTest::newRow("negative grouped")
            << QVariant(qlonglong(-1234567)) << QStringLiteral("-1 234 567");
        QTest::newRow("digit text") << QVariant(QStringLiteral("7")) << QStringLiteral("7");
        // Text has to be a whole number: "7.6" gives 0, although the number 7.6 rounds to 8.
        QTest::newRow("fraction text") << QVariant(QStringLiteral("7.6")) << QStringLiteral("0");
        QTest::newRow("word") << QVariant(QStringLiteral("семь")) << QStringLiteral("0");
        QTest::newRow("missing") << QVariant() << QStringLiteral("0");
        // Rounds to zero without leaving a minus sign behind.
        QTest::newRow("small negative") << QVariant(-0.4) << QStringLiteral("0");
        QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity())
                                  << QStringLiteral("0");
    }

    void integer()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(StatisticsFormat::integer(value), text);
    }

    void groupDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("three") << QStringLiteral("123") << QStringLiteral("123");
        QTest::newRow("four") << QStringLiteral("1234") << QStringLiteral("1 234");
        QTest::newRow("six") << QStringLiteral("123456") << QStringLiteral("123 456");
        QTest::newRow("seven") << QStringLiteral("1234567") << QStringLiteral("1 234 567");
        // The sign is not counted as a digit. Grouping the four characters blindly would give "-
        // 123".
        QTest::newRow("sign kept apart") << QStringLiteral("-123") << QStringLiteral("-123");
        QTest::newRow("negative") << QStringLiteral("-1234") << QStringLiteral("-1 234");
    }

    void groupDigits()
    {
        QFETCH(QString, text);
        QFETCH(QString, grouped);
        QCOMPARE(StatisticsFormat::groupDigits(text), grouped);
    }

    void cardColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        // The rows come in pairs at the two edges, 1050 and 560, and the edge itself belongs to
        // the wider layout. Four columns fall straight to two, so that no card is left alone on a
        // second row.
        QTest::newRow("1050") << 1050.0 << 4;
        QTest::newRow("1049") << 1049.0 << 2;
        QTest::newRow("560") << 560.0 << 2;
        QTest::newRow("559") << 559.0 << 1;
    }

    void cardColumns()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(StatisticsState::cardColumns(width), columns);
    }

    // The first request asks for the month alone; a grouping is sent only while one is chosen;
    // a refresh repeats the query; a new period keeps the grouping.
    void queries()
    {
        m_service->onJson(Get, Path, 200, Answer);
        QVERIFY(runTask(m_state->reload()).finished);
        // Choosing a group sends a request by itself. Each step waits for the one before to
        // finish, so that no request overtakes another and the order of the queries is fixed.
        m_state->chooseGroup(QStringLiteral("day"));
        QTRY_VERIFY(!m_state->loading());
        // An empty string withdraws the grouping, and the parameter then disappears from the query
        // instead of being sent empty.
        m_state->chooseGroup(QString());
        QTRY_VERIFY(!m_state->loading());
        m_state->refresh();
        QTRY_VERIFY(!m_state->loading());
        m_state->chooseGroup(QStringLiteral("month"));
        QTRY_VERIFY(!m_state->loading());
        m_state->choosePeriod(QStringLiteral("year"));
        QTRY_VERIFY(!m_state->loading());

        QStringList queries;
        for (const FakeService::Received &request : m_service->requests()) {
            // Requests to other paths are passed over, so the list holds just the statistics
            // queries.
            if (request.path == Path) queries.append(request.query);
        }
        // One query per step above, in order: first load, day, grouping withdrawn, refresh, month,
        // year.
        QCOMPARE(queries,
            (QStringList{QStringLiteral("period=month"), QStringLiteral("period=month&group=day"),
                QStringLiteral("period=month"), QStringLiteral("period=month"),
                QStringLiteral("period=month&group=month"),
                QStringLiteral("period=year&group=month")}));
        QCOMPARE(m_state->period(), QStringLiteral("year"));
        QCOMPARE(m_state->group(), QStringLiteral("month"));
    }

    // Money as money with the sign, the count whole; the series keeps only objects; the
    // grouping the service applied wins over the one asked for.
    void answerRead()
    {
        m_service->onJson(Get, Path, 200, Answer);
        // Asks for days, while the answer says it was grouped by weeks.
        m_state->chooseGroup(QStringLiteral("day"));
        QTRY_VERIFY(!m_state->loading());
        QCOMPARE(m_state->error(), QString());
        const QHash<QString, QString> values = cardValues(*m_state);
        // The service sent this sum as the text "1000.5", and it still has to be read as a number.
        QCOMPARE(values.value(QStringLiteral("payments")), QStringLiteral("1 000,50 ₽"));
        QCOMPARE(values.value(QStringLiteral("profit")), QStringLiteral("250,00 ₽"));
        QCOMPARE(values.value(QStringLiteral("contracts")), QStringLiteral("8"));
        // A null average shows as zero money and not as an empty card.
        QCOMPARE(values.value(QStringLiteral("average")), QStringLiteral("0,00 ₽"));
        // Five entries came and two are objects. The date checked next belongs to the second
        // object, so the order is kept as well.
        QCOMPARE(m_state->series().size(), 2);
        QCOMPARE(m_state->series().at(1).toMap().value(QStringLiteral("date")).toString(),
            QStringLiteral("2024-05-08"));
        QCOMPARE(m_state->seriesGroup(), QStringLiteral("week"));
    }

    // Odd answers: no series, a series that is no list, no grouping applied.
    void oddAnswers_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("group");
        // With no group in the answer, the one asked for stays; oddAnswers() asks for "day".
        QTest::newRow("empty object") << QByteArray("{}") << 0 << QStringLiteral("day");
        QTest::newRow("series is an object")
            << QByteArray(R"({"series":{"date":"2024-05-01"},"group":"month"})") << 0
            << QStringLiteral("month");
        // A list where an object is expected is treated like an empty object and is not an error.
        QTest::newRow("data is a list") << QByteArray("[1,2]") << 0 << QStringLiteral("day");
        // A number is taken as its text, "7". The empty object in the series still counts as a
        // point, since its fields are not checked at this stage.
        QTest::newRow("numeric group")
            << QByteArray(R"({"series":[{}],"group":7})") << 1 << QStringLiteral("7");
    }

    void oddAnswers()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, points);
        QFETCH(QString, group);
        m_service->onJson(Get, Path, 200, "{\"data\":" + data + "}");
        // The first argument of reload is the grouping; the second, used in other tests, is the
        // period.
        QVERIFY(runTask(m_state->reload(QStringLiteral("day"))).finished);
        QCOMPARE(m_state->error(), QString());
        QCOMPARE(m_state->series().size(), points);
        QCOMPARE(m_state->seriesGroup(), group);
        // Missing figures still give cards with a zero in the right form: "0" for the count and
        // "0,00 ₽" for the sums.
        for (const QString &value : cardValues(*m_state)) {
            QVERIFY2(value == QLatin1String("0") || value == QStringLiteral("0,00 ₽"),
                qPrintable(value));
        }
    }

    // A failure shows its message until a later request succeeds; without the service there
    // is no saved copy to fall back on.
    void failures_data()
    {
        // The mode travels through the table as an int and is cast back to the enum in failures().
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        QTest::newRow("service error")
            << int(FakeService::Reply::Mode::Answer) << QStringLiteral("Сбой статистики");
        // The reply carries the same status and body as in the row above, but the connection
        // breaks, so the message has to speak of the connection and not quote the body.
        QTest::newRow("connection cut")
            << int(FakeService::Reply::Mode::Cut) << QStringLiteral("Нет соединения с TEZO CRM");
    }

    void failures()
    {
        QFETCH(int, mode);
        QFETCH(QString, error);
        m_service->onJson(Get, Path, 200, Answer);
        // A successful load comes first, so that the empty series checked after the failure proves
        // the old points were removed.
        QVERIFY(runTask(m_state->reload()).finished);
        m_service->on(Get, Path,
            FakeService::Reply{.status = 500,
                .body = R"({"message":"Сбой статистики"})",
                .mode = FakeService::Reply::Mode(mode)});
        // Created after the first load, so it counts the failing request alone: one change when
        // loading starts and one when it ends.
        QSignalSpy loading(m_state, &StatisticsState::loadingChanged);
        QVERIFY(runTask(m_state->reload(std::nullopt, QStringLiteral("week"))).finished);
        QCOMPARE(m_state->error(), error);
        QVERIFY(!m_state->loading());
        QCOMPARE(loading.count(), 2);
        // Old points must not stay on view next to an error about a different period.
        QVERIFY(m_state->series().isEmpty());

        m_service->onJson(Get, Path, 200, Answer);
        QVERIFY(runTask(m_state->reload()).finished);
        QCOMPARE(m_state->error(), QString());
        QCOMPARE(m_state->series().size(), 2);
    }

    // An answer overtaken by a newer request changes nothing, even when it arrives last.
    void overtakenAnswerDropped()
    {
        // The request is accepted but left waiting until answerHeld() is called further down.
        m_service->neverAnswer(Get, Path);
        m_state->choosePeriod(QStringLiteral("week"));
        // The first request must reach the service before the answer is changed below; otherwise
        // it would get the new answer and nothing would be overtaken.
        QTRY_COMPARE(m_service->requests().size(), 1);
        m_service->onJson(Get, Path, 200, R"({"data":{"payments":5,"series":[]}})");
        QVERIFY(runTask(m_state->reload(std::nullopt, QStringLiteral("year"))).finished);
        QCOMPARE(
            cardValues(*m_state).value(QStringLiteral("payments")), QStringLiteral("5,00 ₽"));

        // The older request is answered last, with 1 where the newer answer gave 5, so a card
        // showing 1 would reveal that the late answer was used.
        QVERIFY(m_service->answerHeld(200, R"({"data":{"payments":1,"series":[]}})"));
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives the
        // late answer time to arrive and do harm.
        QTest::qWait(100);
        QCOMPARE(
            cardValues(*m_state).value(QStringLiteral("payments")), QStringLiteral("5,00 ₽"));
        // The dropped answer must not leave the state loading, nor bring back the period "week".
        QVERIFY(!m_state->loading());
        QCOMPARE(m_state->period(), QStringLiteral("year"));
    }

    // Figure and form only redraw: no request. Titles and colours by figure.
    void metricAndFormSendNothing_data()
    {
        QTest::addColumn<QString>("metric");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("color");
        QTest::newRow("payments") << QStringLiteral("payments") << QStringLiteral("Сумма платежей")
                                  << QColor(0x0E3C7B);
        QTest::newRow("profit") << QStringLiteral("profit") << QStringLiteral("Доход")
                                << QColor(0x16A34A);
        QTest::newRow("contracts") << QStringLiteral("contracts")
                                   << QStringLiteral("Количество договоров") << QColor(0x7C3AED);
        QTest::newRow("average") << QStringLiteral("average") << QStringLiteral("Средний платёж")
                                 << QColor(0x0E3C7B);
        // An unknown key serves as its own title and takes the default colour.
        QTest::newRow("other key")
            << QStringLiteral("margin") << QStringLiteral("margin") << QColor(0x0E3C7B);
    }

    void metricAndFormSendNothing()
    {
        QFETCH(QString, metric);
        QFETCH(QString, title);
        QFETCH(QColor, color);
        m_service->onJson(Get, Path, 200, Answer);
        QVERIFY(runTask(m_state->reload()).finished);
        const qsizetype sent = m_service->requests().size();
        // Going through "average" first makes the row for "payments", the figure shown at the
        // start, a real change too.
        m_state->chooseMetric(QStringLiteral("average"));
        m_state->chooseMetric(metric);
        m_state->chooseChartMode(QStringLiteral("line"));
        QCOMPARE(m_state->chartTitle(), title);
        QCOMPARE(m_state->chartColor(), color);
        QCOMPARE(m_state->chartMode(), QStringLiteral("line"));
        // The suggested file name starts with the chart's title and a space; the rest is left open
        // here.
        QVERIFY(m_state->imageFileName().startsWith(title + u' '));
        // A request sent by mistake would need a moment to reach the service, so the count is
        // taken after a short pause.
        QTest::qWait(50);
        QCOMPARE(m_service->requests().size(), sent);
    }

    // Wide: four cards in a row; narrow: two by two. The chart fills the card, 330 px high;
    // every card has its figure.
    void viewByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1400") << 1400 << 4;
        QTest::newRow("800") << 800 << 2;
    }

    void viewByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        // A QML warning from the module's own files, such as a failed binding, fails the test even
        // when the checks below pass.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/TezoCrm/")));
        // The answer has to be in place before show(), which sends the request itself.
        m_service->onJson(Get, Path, 200, Answer);
        QQuickItem *page = show(width);
        QVERIFY(page);
        // The card appears once the answer has been read. After this wait the page has settled,
        // and the checks below need no waiting.
        QTRY_VERIFY(requireItem(page, "chartCard")->isVisible());
        QVERIFY(!requireItem(page, "statisticsProgress")->isVisible());
        QVERIFY(!requireItem(page, "errorPanel")->isVisible());

        QQuickItem *grid = requireItem(page, "metricCards");
        QCOMPARE(grid->property("columns").toInt(), columns);
        const qreal available = page->property("availableWidth").toReal();
        // Gaps of 14 stand between the cards and not outside them: with 800 available and two
        // columns, each card is (800 - 14) / 2 = 393 wide.
        const qreal cardWidth = (available - (columns - 1) * 14) / columns;
        // The underscore matters: without it the prefix would also match the grid, named
        // "metricCards".
        const QList<QQuickItem *> cards = children(page, QStringLiteral("metricCard_"));
        QCOMPARE(cards.size(), 4);
        for (QQuickItem *card : cards) {
            QCOMPARE(card->width(), cardWidth);
            // The search starts from the card because the value item has the same name in all
            // four.
            QQuickItem *value = findItem(card, "metricValue");
            QVERIFY(!value->property("text").toString().isEmpty());
            QVERIFY(card->height() > 0);
        }
        // Cards in reading order: the first row holds `columns` cards at one height.
        QCOMPARE(cards.at(columns - 1)->y(), cards.at(0)->y());
        // With four columns there is no second row, and the index would run past the end of the
        // list.
        if (columns < 4) QVERIFY(cards.at(columns)->y() > cards.at(0)->y());

        QQuickItem *chart = requireItem(page, "statisticsChart");
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->height(), 330.0);
        QCOMPARE(chart->width(), available - 40);
        QVERIFY(!requireItem(page, "emptySeries")->isVisible());
        QCOMPARE(
            chart->property("accessibleName").toString(), QStringLiteral("График: Сумма платежей"));

        // The "Доход" card charts income in green and takes the strong border.
        QVERIFY(QMetaObject::invokeMethod(requireItem(page, "metricCard_profit"), "clicked"));
        // The click above is sent as a signal by name, without a mouse, and the bindings follow at
        // once, so nothing has to be waited for.
        QCOMPARE(chart->property("color").value<QColor>(), QColor(0x16A34A));
        QCOMPARE(
            requireItem(page, "chartTitle")->property("text").toString(), QStringLiteral("Доход"));
        QVERIFY(requireItem(page, "metricCard_profit")->property("selected").toBool());
        QVERIFY(!requireItem(page, "metricCard_payments")->property("selected").toBool());
        QVERIFY(QMetaObject::invokeMethod(requireItem(page, "segment_line"), "clicked"));
        QVERIFY(chart->property("line").toBool());
    }

    // No points: the notice instead of the chart, and nothing to save. A failure: the error in
    // the result area, the controls still there.
    void emptyAndFailedViews()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/TezoCrm/")));
        m_service->onJson(Get, Path, 200, R"({"data":{"series":[]}})");
        QQuickItem *page = show(800);
        // The empty notice depends on the answer, so this is waited for; the two checks after it
        // then see the finished page.
        QTRY_VERIFY(requireItem(page, "emptySeries")->isVisible());
        QVERIFY(!requireItem(page, "statisticsChart")->isVisible());
        QVERIFY(!requireItem(page, "saveChartButton")->isEnabled());

        // Replaces the earlier answer, so the refresh that follows meets the failure.
        m_service->onJson(Get, Path, 503, R"({"message":"Сервис недоступен"})");
        QVERIFY(QMetaObject::invokeMethod(requireItem(page, "refreshButton"), "clicked"));
        QTRY_VERIFY(requireItem(page, "errorPanel")->isVisible());
        QCOMPARE(
            findItem(requireItem(page, "errorPanel"), "errorText")->property("text").toString(),
            QStringLiteral("Сервис недоступен"));
        QVERIFY(!requireItem(page, "chartCard")->isVisible());
        QVERIFY(requireItem(page, "periodChoice")->isVisible());
        QVERIFY(requireItem(page, "groupChoice")->isVisible());
    }

    // "Сохранить как PNG" writes the chart at twice its size and says so; a file that cannot be
    // written is reported too.
    void saveChart()
    {
        m_service->onJson(Get, Path, 200, Answer);
        QQuickItem *page = show(1400);
        QQuickItem *chart = nullptr;
        // The page may not have its chart yet, so the lookup is repeated as part of the condition,
        // and chart keeps the item found last.
        QTRY_VERIFY((chart = requireItem(page, "statisticsChart")) && chart->isVisible());
        QSignalSpy messages(m_state, &StatisticsState::message);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("график.png"));
        QVERIFY(
            QMetaObject::invokeMethod(page, "saveChart", Q_ARG(QUrl, QUrl::fromLocalFile(path))));
        // The image is read straight after the call, so saveChart has to be finished with the file
        // when it returns.
        const QImage image(path);
        // Double the size on screen: the chart's height of 330 gives 660 pixels.
        QCOMPARE(image.size(), (chart->size() * 2).toSize());
        QCOMPARE(messages.count(), 1);
        // The message names the local path and not the file URL that was passed in.
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("График сохранён: ") + path);

        // The subfolder does not exist, so the image cannot be written there.
        const QString missing = folder.filePath(QStringLiteral("нет/график.png"));
        QVERIFY(QMetaObject::invokeMethod(
            page, "saveChart", Q_ARG(QUrl, QUrl::fromLocalFile(missing))));
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.at(1).at(0).toString(),
            QStringLiteral("Не удалось сохранить график в ") + missing);
    }

private:
    QQuickItem *show(int width)
    {
        // The request goes out before the page is built, so the test has to register the service's
        // answer before calling show().
        m_state->refresh();
        return m_page.show("TezoCrm.Statistics", "StatisticsPage", width);
    }

    // Every item under root whose object name starts with the prefix, in tree order.
    static QList<QQuickItem *> children(QQuickItem *root, const QString &prefix)
    {
        QList<QQuickItem *> found;
        const QList<QQuickItem *> items = root->childItems();
        for (QQuickItem *item : items) {
            // A match is added before its own children are searched, so parents come ahead of
            // their descendants. The search goes on below a match, and root itself is not tested.
            if (item->objectName().startsWith(prefix)) found.append(item);
            found.append(children(item, prefix));
        }
        return found;
    }

    // Holds the service and the state; the two pointers below merely refer to them and must not be
    // deleted.
    SignedInPage<StatisticsState> m_page;
    FakeService *m_service = nullptr;
    StatisticsState *m_state = nullptr;
};

// Unlike a guiless main, this one starts a GUI application, which the Qt Quick items and the saved
// image need.
QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
