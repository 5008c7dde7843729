/*
 * Checks the statistics chart in layers, from plain functions up to a chart in a live window. The
 * first tests feed rows of values to the functions that shorten numbers, format dates, read points
 * and compute the geometry. The numbers worked out there for a 400 x 300 canvas then serve as
 * pixel positions for charts painted into images or saved to a file. The keyboard and mouse tests
 * get a chart from showView(), which builds it through a QML engine inside a window, and cleanup()
 * takes both down after each test. A change of margins therefore touches the geometry, pixel,
 * position and hover expectations together.
 */
#include "statisticschart.h"
#include "statisticschartgeometry.h"

#include <QAccessible>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_StatisticsPlugin)

namespace {

using Geometry = StatisticsChartGeometry;

// Opaque, so a pixel inside a bar or on the line must match it exactly, with no blending against
// the white background.
const QColor Green(0x16, 0xA3, 0x4A);

// Builds a point whose value sits under "payments". A chart reading another key finds no value in
// it and shows 0, which hoverPicksTheNearestSlot() uses for its first point.
QVariantMap point(const QString &date, const QVariant &payments)
{
    return {{QStringLiteral("date"), date}, {QStringLiteral("payments"), payments}};
}

// Whether any pixel of the rectangle differs from white.
bool hasInk(const QImage &image, const QRect &area)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive loops. The area must lie within the image, since pixel() is not defined for
    // positions outside it.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
        }
    }
    return false;
}

// Calls paint() directly on an image, so no window or scene graph is needed; the chart must
// already have its size, as the image takes its dimensions from it.
QImage painted(StatisticsChart &chart)
{
    QImage image(chart.size().toSize(), QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so without this fill the checks for white would
    // depend on chance.
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.paint(&painter);
    return image;
}

} // namespace

// The chart's label texts, its geometry, the picture itself, its image file, and what it offers
// to the keyboard, the mouse and assistive technology.
class TestStatisticsChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, so it is
    // set once here, ahead of every showView().
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void compact_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("exact half rounds up") << 0.25 << QStringLiteral("0.3");
        // 0.35 has no exact binary form and is stored slightly below itself, so one decimal gives
        // 0.3, while 0.25 is exact and goes up to 0.3.
        QTest::newRow("0.35 lies below the half") << 0.35 << QStringLiteral("0.3");
        // The number of decimals is chosen from the value before rounding: 9.99 is below 10 and
        // keeps one decimal, giving "10.0", while 10 itself gets none.
        QTest::newRow("9.99") << 9.99 << QStringLiteral("10.0");
        QTest::newRow("10") << 10.0 << QStringLiteral("10");
        QTest::newRow("250") << 250.0 << QStringLiteral("250");
        QTest::newRow("999.5") << 999.5 << QStringLiteral("1000");
        QTest::newRow("1000") << 1000.0 << QStringLiteral("1.0 тыс");
        QTest::newRow("2500") << 2500.0 << QStringLiteral("2.5 тыс");
        QTest::newRow("9999") << 9999.0 << QStringLiteral("10.0 тыс");
        QTest::newRow("10000") << 10000.0 << QStringLiteral("10 тыс");
        QTest::newRow("25000") << 25000.0 << QStringLiteral("25 тыс");
        // The unit is also chosen before rounding: 999999 is below a million, so it is divided by
        // 1000 to 999.999 and rounds to 1000 thousands instead of moving to 1.0 million.
        QTest::newRow("999999") << 999999.0 << QStringLiteral("1000 тыс");
        QTest::newRow("1000000") << 1000000.0 << QStringLiteral("1.0 млн");
        QTest::newRow("1500000") << 1500000.0 << QStringLiteral("1.5 млн");
        // The thresholds compare the signed value, so any negative number is below 10: it gets one
        // decimal and no thousands suffix.
        QTest::newRow("negative stays in units") << -2500.0 << QStringLiteral("-2500.0");
    }
    void compact()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(statisticsCompact(value), text);
    }

    void dateLabel_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("label");
        QTest::newRow("week") << "2024-11-30"
                              << "week"
                              << "30.11";
        QTest::newRow("automatic") << "2024-05-01"
                                   << ""
                                   << "01.05";
        // By month the label is the month and the last two digits of the year, and the day is
        // dropped: 2024-11-30 becomes 11.24.
        QTest::newRow("month") << "2024-11-30"
                               << "month"
                               << "11.24";
        // Only a date of exactly three parts is rearranged; a text with one part or four comes
        // back unchanged, whatever the group.
        QTest::newRow("bare year") << "2024"
                                   << "month"
                                   << "2024";
        QTest::newRow("empty") << ""
                               << "day"
                               << "";
        QTest::newRow("four parts") << "2024-05-01-x"
                                    << "day"
                                    << "2024-05-01-x";
    }
    void dateLabel()
    {
        QFETCH(QString, date);
        QFETCH(QString, group);
        QFETCH(QString, label);
        QCOMPARE(statisticsDateLabel(date, group), label);
    }

    void pointReading_data()
    {
        QTest::addColumn<QVariant>("point");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("date");
        const QString key = QStringLiteral("payments");
        QTest::newRow("number") << QVariant(point(QStringLiteral("2024-05-01"), 1250.5)) << 1250.5
                                << "2024-05-01";
        QTest::newRow("integer") << QVariant(point(QStringLiteral("d"), 7)) << 7.0 << "d";
        // A value may arrive as text: one that parses as a number counts as that number, and
        // anything else, like null or a missing key, reads as 0 instead of failing.
        QTest::newRow("numeric text")
            << QVariant(point(QStringLiteral("d"), QStringLiteral("1000.5"))) << 1000.5 << "d";
        QTest::newRow("other text")
            << QVariant(point(QStringLiteral("d"), QStringLiteral("много"))) << 0.0 << "d";
        QTest::newRow("null") << QVariant(point(QStringLiteral("d"), QVariant::fromValue(nullptr)))
                              << 0.0 << "d";
        QTest::newRow("missing, date a number")
            << QVariant(QVariantMap{{QStringLiteral("date"), 2024}}) << 0.0 << "2024";
        // Points are accepted as a QJsonObject as well as a QVariantMap, and both forms must read
        // alike.
        QTest::newRow("json object") << QVariant(
            QJsonObject{{QStringLiteral("date"), QStringLiteral("2024-05-02")}, {key, -40}})
                                     << -40.0 << "2024-05-02";
        QTest::newRow("json without date") << QVariant(QJsonObject{{key, 3}}) << 3.0 << "";
    }
    void pointReading()
    {
        // This declares a local variable named point, which hides the helper function point() for
        // the rest of the body.
        QFETCH(QVariant, point);
        QFETCH(double, value);
        QFETCH(QString, date);
        QCOMPARE(statisticsPointValue(point, QStringLiteral("payments")), value);
        QCOMPARE(statisticsPointDate(point), date);
    }

    // A 400 x 300 canvas: the plot runs from x 58 to 388 (330 wide) and from y 12 down to the
    // baseline at 258 (246 high).
    void geometry_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("scaleTop");
        QTest::addColumn<double>("slot");
        QTest::addColumn<double>("barWidth");
        QTest::addColumn<QList<int>>("labelled");
        QTest::addColumn<double>("lastY");

        // One slot takes the whole width of 330, and 0.58 of it would be 191.4, so the bar is held
        // at its upper limit of 28.
        QTest::newRow("one point, centred")
            << QList<double>{5} << 5.0 << 330.0 << 28.0 << QList<int>{0} << 12.0;
        QTest::newRow("two points")
            << QList<double>{3, 6} << 6.0 << 165.0 << 28.0 << QList<int>{0, 1} << 12.0;
        QList<double> fifteen(15, 100.0);
        fifteen[4] = 400;
        // The slot is 330 / 15 = 22 and the bar 0.58 * 22 = 12.76, between the limits. The last
        // value is 100 of a top of 400, a quarter of the height: 258 - 246 / 4 = 196.5.
        QTest::newRow("15 points, every third labelled")
            << fifteen << 400.0 << 22.0 << 0.58 * 22 << QList<int>{0, 3, 6, 9, 12} << 196.5;
        QList<double> sixty(60, 1.0);
        // The slot is 330 / 60 = 5.5, and 0.58 of it is 3.19, raised to the lower limit of 4. A
        // label step of 9 leaves seven labels, the last at index 54.
        QTest::newRow("60 points, bars no narrower than 4")
            << sixty << 1.0 << 5.5 << 4.0 << QList<int>{0, 9, 18, 27, 36, 45, 54} << 12.0;
        // With no positive value the top falls back to 1, which keeps the division by it valid and
        // puts the zeros on the baseline at 258.
        QTest::newRow("all zero: the scale top is 1")
            << QList<double>{0, 0, 0} << 1.0 << 110.0 << 28.0 << QList<int>{0, 1, 2} << 258.0;
        // Negative values do not widen the scale: -50 of 100 is half the height below the
        // baseline, 258 + 123 = 381, which is past the canvas bottom at 300.
        QTest::newRow("negative below the baseline")
            << QList<double>{100, -50} << 100.0 << 165.0 << 28.0 << QList<int>{0, 1} << 381.0;
    }
    void geometry()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, scaleTop);
        QFETCH(double, slot);
        QFETCH(double, barWidth);
        QFETCH(QList<int>, labelled);
        QFETCH(double, lastY);

        const Geometry g = statisticsChartGeometry(QSizeF(400, 300), values);
        QCOMPARE(g.baseline, 258.0);
        QCOMPARE(g.right, 388.0);
        QCOMPARE(g.scaleTop, scaleTop);
        QCOMPARE(g.slot, slot);
        QCOMPARE(g.barWidth, barWidth);
        // Points sit in the middle of their slots, so the first centre is half a slot in from the
        // plot's left edge at 58.
        QCOMPARE(g.x(0), 58 + slot / 2);
        QCOMPARE(g.y(values.last()), lastY);
        // A value equal to the scale top touches the top grid line; zero lies on the baseline.
        QCOMPARE(g.y(g.scaleTop), 12.0);
        QCOMPARE(g.gridY(Geometry::GridLines - 1), 12.0);
        QCOMPARE(g.y(0), g.gridY(0));
        QList<int> labels;
        // Collects the indexes that carry a date label, starting from the first point and going on
        // by labelStep, which must be at least 1 for the loop to end.
        for (int i = 0; i < g.count; i += g.labelStep) {
            labels.append(i);
        }
        QCOMPARE(labels, labelled);
    }

    void gridLabelsOfAnEmptyScale()
    {
        // The scale top is 1 here, so the five grid lines stand for 0, 0.25, 0.5, 0.75 and 1. The
        // quarters are exact halves at one decimal and round up to 0.3 and 0.8.
        const Geometry g = statisticsChartGeometry(QSizeF(400, 300), {0, 0});
        QStringList labels;
        for (int line = 0; line < Geometry::GridLines; ++line) {
            labels.append(statisticsCompact(g.gridValue(line)));
        }
        QCOMPARE(labels,
            QStringList({QStringLiteral("0.0"), QStringLiteral("0.3"), QStringLiteral("0.5"),
                QStringLiteral("0.8"), QStringLiteral("1.0")}));
        QCOMPARE(g.gridY(2), 135.0);
    }

    void nearestSlot_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("index");
        // With no points there is no slot to choose, and -1 says so; the chart uses the same -1
        // for no current or hovered point.
        QTest::newRow("none") << 0 << 200.0 << -1;
        QTest::newRow("one, anywhere") << 1 << 387.0 << 0;
        QTest::newRow("left of the plot") << 15 << 10.0 << 0;
        QTest::newRow("end of the first slot") << 15 << 79.9 << 0;
        // Slots are 22 wide and the first covers 58 up to but not including 80, so x 80 already
        // belongs to the second.
        QTest::newRow("start of the second slot") << 15 << 80.0 << 1;
        QTest::newRow("last slot") << 15 << 387.0 << 14;
        // (399 - 58) / 22 is 15.5, past the last index, so the result is held at 14; positions
        // left of the plot are held at 0 in the same way.
        QTest::newRow("right of the plot") << 15 << 399.0 << 14;
    }
    void nearestSlot()
    {
        QFETCH(int, count);
        QFETCH(double, x);
        QFETCH(int, index);
        // The slots depend on the number of values and not on their size, so equal values will do.
        const Geometry g = statisticsChartGeometry(QSizeF(400, 300), QList<double>(count, 1.0));
        QCOMPARE(g.indexAt(x), index);
    }

    void valueText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("payments") << 12500.0 << "payments"
                                  << "12 500 ₽";
        // At most two decimals are kept and trailing zeros are dropped: 1234567.891 ends in 67,89,
        // while 300.5 stays 300,5.
        QTest::newRow("profit with kopecks") << 1234567.891 << "profit"
                                             << "1 234 567,89 ₽";
        QTest::newRow("average") << 300.5 << "average"
                                 << "300,5 ₽";
        // Contracts are shown as whole numbers without a currency sign. 2.5 tells the rounding
        // rules apart: half away from zero gives 3, half to even would give 2.
        QTest::newRow("contracts round half away") << 2.5 << "contracts"
                                                   << "3";
        QTest::newRow("contracts negative") << -1500.4 << "contracts"
                                            << "-1 500";
        QTest::newRow("other key has no sign") << 1234.5 << "bonus"
                                               << "1 234,5";
    }
    void valueText()
    {
        QFETCH(double, value);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(StatisticsChart::valueText(value, key), text);
    }

    // Bars from their value down to the baseline, negatives below it, nothing between them;
    // the line form strokes through the dots instead; labels on both axes.
    void paintsBarsAndLine()
    {
        StatisticsChart chart;
        chart.setSize(QSizeF(400, 300));
        chart.setColor(Green);
        chart.setValueKey(QStringLiteral("payments"));
        chart.setSeries({point(QStringLiteral("2024-05-01"), 100),
            point(QStringLiteral("2024-05-02"), 50), point(QString(), -50)});
        // Slot 110: centres at 113, 223, 333; 100 is at y 12, 50 at 135, -50 at 381. Grid
        // lines cross rows 12, 73, 135, 196 and 258, so white is looked for off them.
        QImage bars = painted(chart);
        // Row 135 is also a grid line, so this pixel shows that the bar covers the grid.
        QCOMPARE(bars.pixelColor(113, 135), Green);
        QCOMPARE(bars.pixelColor(223, 196), Green);
        // This bar runs from 258 down to 381, and row 290 lies in the part still on the canvas.
        QCOMPARE(bars.pixelColor(333, 290), Green);
        QCOMPARE(bars.pixelColor(223, 100), QColor(Qt::white)); // above the second bar
        QCOMPARE(bars.pixelColor(168, 220), QColor(Qt::white)); // between the bars
        QCOMPARE(bars.pixelColor(113 + 15, 160), QColor(Qt::white)); // bars are 28 wide
        // Half of 28 is 14, so the first bar spans x 99 to 127: 126 is inside and 128 is outside.
        QCOMPARE(bars.pixelColor(113 + 13, 160), Green);
        QVERIFY(hasInk(bars, QRect(0, 0, 50, 24))); // "100" beside the top line
        // "01.05" centred under the first point, its top 12 below the baseline.
        QVERIFY(hasInk(bars, QRect(95, 270, 10, 16)));
        QVERIFY(hasInk(bars, QRect(121, 270, 10, 16)));
        QVERIFY(!hasInk(bars, QRect(95, 259, 36, 10)));

        chart.setLine(true);
        QImage line = painted(chart);
        QCOMPARE(line.pixelColor(113, 12), Green); // the first dot
        // The midpoint of (113, 12) and (223, 135) is (168, 73.5). It lies on a grid row as well,
        // so the line must be drawn over the grid.
        QCOMPARE(line.pixelColor(168, 73), Green); // halfway to the second point
        QCOMPARE(line.pixelColor(113, 160), QColor(Qt::white)); // where a bar stood
        QCOMPARE(line.pixelColor(223, 220), QColor(Qt::white));
    }

    void savesTwiceTheSizeAsPng()
    {
        StatisticsChart chart;
        chart.setSize(QSizeF(400, 300));
        chart.setColor(Green);
        chart.setValueKey(QStringLiteral("payments"));
        chart.setSeries({point(QStringLiteral("2024-05-01"), 100)});
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("chart.png"));

        QVERIFY(chart.saveImage(QUrl::fromLocalFile(path)));
        QImage image;
        QVERIFY(image.load(path, "PNG"));
        // The file is drawn at twice the item's size, so every position from the geometry doubles,
        // as in the pixel checks below.
        QCOMPARE(image.size(), QSize(800, 600));
        QCOMPARE(image.pixelColor(446, 270), Green); // the bar's centre at (223, 135)
        QCOMPARE(image.pixelColor(446, 10), QColor(Qt::white)); // above the plot

        const QString missing = dir.filePath(QStringLiteral("no/such/folder/chart.png"));
        // Saving reports failure through its result and creates no missing folders.
        QVERIFY(!chart.saveImage(QUrl::fromLocalFile(missing)));
        QVERIFY(!QFile::exists(missing));
        // Only a local file can be written, so a web address is refused.
        QVERIFY(!chart.saveImage(QUrl(QStringLiteral("https://example.org/chart.png"))));
        // This chart has been given neither a size nor points; saving must fail without leaving a
        // file behind.
        StatisticsChart empty;
        QVERIFY(!empty.saveImage(QUrl::fromLocalFile(dir.filePath(QStringLiteral("e.png")))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("e.png"))));
    }

    // The arrow keys, Home and End walk the points; every step names the point to assistive
    // technology, and the summary names the figure, the period and the extremes.
    void keyboardAndAccessibleTexts()
    {
        StatisticsChart *chart = showView();
        QVERIFY(chart);
        chart->setTitle(QStringLiteral("Сумма платежей"));
        chart->setValueKey(QStringLiteral("payments"));
        const QVariantList series{point(QStringLiteral("2024-05-01"), 300.5),
            point(QStringLiteral("2024-05-02"), 12500), point(QStringLiteral("2024-05-03"), 0)};
        chart->setSeries(series);
        // Qt keeps this interface in its own cache, so the test must not delete it. It is asked
        // again after each change and must reflect the chart's state at that moment.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(chart);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Chart);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("График: Сумма платежей"));
        QCOMPARE(accessible->text(QAccessible::Description),
            QStringLiteral("Сумма платежей. Период: 01.05–03.05. Наибольшее значение: 12 500 "
                           "₽ "
                           "(02.05). Наименьшее значение: 0 ₽ (03.05)."));

        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QVERIFY(chart->hasActiveFocus());
        // Taking focus does not choose a point; the first Right key moves from -1 to 0.
        QCOMPARE(chart->currentIndex(), -1);
        QSignalSpy current(chart, &StatisticsChart::currentChanged);
        struct Step {
            Qt::Key key;
            int index;
            // UTF-8 bytes, since the texts contain the rouble sign; they go through fromUtf8()
            // before being compared.
            const char *text;
        };
        const Step steps[] = {{Qt::Key_Right, 0, "01.05: 300,5 ₽"},
            {Qt::Key_Right, 1, "02.05: 12 500 ₽"}, {Qt::Key_End, 2, "03.05: 0 ₽"},
            {Qt::Key_Right, 2, "03.05: 0 ₽"}, {Qt::Key_Left, 1, "02.05: 12 500 ₽"},
            {Qt::Key_Home, 0, "01.05: 300,5 ₽"}, {Qt::Key_Left, 0, "01.05: 300,5 ₽"}};
        for (const Step &step : steps) {
            QTest::keyClick(m_window.get(), step.key);
            QCOMPARE(chart->currentIndex(), step.index);
            QCOMPARE(chart->currentText(), QString::fromUtf8(step.text));
            QCOMPARE(accessible->text(QAccessible::Name),
                QStringLiteral("График: Сумма платежей, ") + QString::fromUtf8(step.text));
        }
        // Five of the seven keys change the index: 0, 1, 2, 1, 0. The count has to be read before
        // the next setSeries() calls, because dropping the choice changes the index again.
        QCOMPARE(current.size(), 5); // staying at an end announces nothing new
        QCOMPARE(chart->currentPosition(), QPointF(113, 12 + 246 - 300.5 * 246 / 12500));

        // The same points again keep the choice; other points drop it.
        chart->setSeries(QVariantList(series));
        QCOMPARE(chart->currentIndex(), 0);
        chart->setSeries({point(QStringLiteral("2024-06-01"), 1)});
        QCOMPARE(chart->currentIndex(), -1);
        // Once the choice is dropped, the name loses its point text. With a single point the
        // description gives one date and one value instead of a range and extremes.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("График: Сумма платежей"));
        QCOMPARE(accessible->text(QAccessible::Description),
            QStringLiteral(
                "Сумма платежей. Период: 01.06. Значение: 1 ₽."));
    }

    // The mouse picks the nearest slot and offers its exact value and where to show it.
    void hoverPicksTheNearestSlot()
    {
        StatisticsChart *chart = showView();
        QVERIFY(chart);
        chart->setValueKey(QStringLiteral("contracts"));
        chart->setGroup(QStringLiteral("month"));
        chart->setSeries({point(QStringLiteral("2024-05-01"), QVariant()),
            QVariantMap{{QStringLiteral("date"), QStringLiteral("2024-06-01")},
                {QStringLiteral("contracts"), 7}}});
        QTest::mouseMove(m_window.get(), QPoint(300, 150));
        // Mouse events arrive through the event loop, so the index is polled. Two points make
        // slots of 165, and (300 - 58) / 165 = 1.47 selects index 1.
        QTRY_COMPARE(chart->hoverIndex(), 1);
        QCOMPARE(chart->hoverText(), QStringLiteral("06.24: 7"));
        // The position is the point itself, not the mouse: x is 58 + 1.5 * 165 = 305.5, and 7 is
        // the scale top, so y is 12.
        QCOMPARE(chart->hoverPosition(), QPointF(305.5, 12));
        QTest::mouseMove(m_window.get(), QPoint(60, 250));
        QTRY_COMPARE(chart->hoverIndex(), 0);
        QCOMPARE(chart->hoverText(), QStringLiteral("05.24: 0"));
        // The window is 500 wide and the chart 400, which leaves room to move off the chart while
        // staying in the window.
        QTest::mouseMove(m_window.get(), QPoint(450, 150)); // off the chart
        QTRY_COMPARE(chart->hoverIndex(), -1);
        QVERIFY(chart->hoverText().isEmpty());
    }

    // Runs after every test function, also when a check has ended it early. The window goes first
    // because it owns the chart, which must be destroyed while its engine still exists. Tests that
    // never called showView() have null pointers here, and resetting them does nothing.
    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
    }

private:
    // The chart as the page shows it, 400 x 300 at the top left of a 500 x 300 window.
    StatisticsChart *showView()
    {
        // Expects both pointers to be empty, so call it once per test: replacing the engine while
        // an older window still held a chart would destroy them in the wrong order.
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(500, 300);
        QQmlComponent component(m_engine.get());
        component.setData(
            "import TezoCrm.Statistics\nStatisticsChartView { width: 400; height: 300 }",
            QUrl(QStringLiteral("qrc:/chart-test.qml")));
        // Null if the QML fails to load or its root is not a StatisticsChart; the component's
        // error text is then the best clue to the cause.
        auto *chart = qobject_cast<StatisticsChart *>(component.create());
        if (!chart) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        // The two parents do different jobs: the QObject parent owns and deletes the chart, and
        // the parent item places it in the window's scene, where it is drawn and receives input.
        chart->setParent(m_window.get());
        chart->setParentItem(m_window->contentItem());
        m_window->show();
        m_window->requestActivate();
        // Activation is granted by the windowing system some time after the request, and the
        // keyboard test needs it for focus. On a timeout the caller gets null and fails its check,
        // and cleanup() removes the window.
        if (!QTest::qWaitForWindowActive(m_window.get())) return nullptr;
        return chart;
    }

    // Declared before the window so that, with members destroyed in reverse order, the window and
    // its chart still go first.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

// Supplies main() with the application object that the window tests need. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestStatisticsChart)
#include "tst_statisticschart.moc"
