#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>

// The pure rules of the statistics chart: its label texts, how a point's value and date are
// read, and where every part of the picture stands. Nothing here paints.

// The value-axis label: millions as "1.5 млн", thousands as "2.5 тыс" below 10,000 and "25 тыс"
// from there, whole numbers from 10 up, one decimal below 10. Always a decimal point, rounded
// to the nearest as the fixed-point text of the number (an exact half rounds up in magnitude).
[[nodiscard]] QString statisticsCompact(double value);

// The date under a point: "2024-05-01" reads "01.05" (day and month), or "05.24" (month and
// two-digit year) when the service grouped by "month". A text that does not split into exactly
// three parts at "-" comes back unchanged.
[[nodiscard]] QString statisticsDateLabel(const QString &date, const QString &group);

// A point's value under the figure key. Numbers are taken as they are; a text is read as a
// decimal number with a point, since the service sends some figures as numeric texts. Anything
// else (missing, null, unreadable, infinite) counts as 0. The point is a QVariantMap or a
// QJsonObject.
[[nodiscard]] double statisticsPointValue(const QVariant &point, const QString &valueKey);

// A point's "date" as text: its text form when it is not a text, empty when missing or null.
[[nodiscard]] QString statisticsPointDate(const QVariant &point);

// Where the chart's parts stand on a canvas of a given size, for one list of point values.
// Logical pixels, y growing downwards.
struct StatisticsChartGeometry {
    static constexpr qreal Left = 58;
    static constexpr qreal Top = 12;
    static constexpr qreal RightMargin = 12;
    static constexpr qreal BottomMargin = 42;
    // Value labels end this far from the left edge; date labels start this far below the
    // baseline.
    static constexpr qreal ValueLabelRight = 50;
    static constexpr qreal DateLabelGap = 12;
    static constexpr int GridLines = 5;
    static constexpr int MaxDateLabels = 7;

    int count = 0;
    qreal right = 0;
    qreal baseline = 0;
    // The value drawn at the top line: the largest value, never below 1.
    double scaleTop = 1;
    qreal slot = 0;
    qreal barWidth = 0;
    // Every labelStep-th point, starting with the first, has a date label.
    int labelStep = 1;

    [[nodiscard]] qreal plotHeight() const { return baseline - Top; }
    // The centre of point i.
    [[nodiscard]] qreal x(int index) const { return Left + (index + 0.5) * slot; }
    // The height of a value; negative values lie below the baseline.
    [[nodiscard]] qreal y(double value) const { return baseline - value * plotHeight() / scaleTop; }
    // Grid line 0 is the baseline, line GridLines - 1 the top of the plot.
    [[nodiscard]] qreal gridY(int line) const
    {
        return baseline - plotHeight() * line / (GridLines - 1);
    }
    [[nodiscard]] double gridValue(int line) const { return line * scaleTop / (GridLines - 1); }
    // The point whose slot is nearest to x (points beyond either end count as the end ones);
    // -1 without points.
    [[nodiscard]] int indexAt(qreal x) const;
};

[[nodiscard]] StatisticsChartGeometry statisticsChartGeometry(
    QSizeF size, const QList<double> &values);
