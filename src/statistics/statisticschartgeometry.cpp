/*
 * Turns raw series points into numbers, dates, short labels and the measurements the chart is
 * drawn with. Points may be JSON objects or variant maps, and unusable figures become 0, so the
 * layout works on finite numbers. The layout is computed from size and values alone and holds no
 * link to the chart, so it must be computed again when either changes.
 */
#include "statisticschartgeometry.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// The entry under key, with JSON values turned into plain variants; invalid when missing.
QVariant entry(const QVariant &point, const QString &key)
{
    if (point.typeId() == QMetaType::QJsonObject) {
        const QJsonValue value = point.toJsonObject().value(key);
        return value.isUndefined() ? QVariant() : value.toVariant();
    }
    return point.toMap().value(key);
}

} // namespace

QString statisticsCompact(double value)
{
    // Tested from the largest unit down: 2500000 gives "2.5 млн", 12600 "13 тыс", 1500 "1.5 тыс",
    // 42 "42" and 0.2 "0.2".
    if (value >= 1'000'000) {
        return QString::number(value / 1'000'000, 'f', 1) + QStringLiteral(" млн");
    }
    if (value >= 10'000) {
        return QString::number(value / 1000, 'f', 0) + QStringLiteral(" тыс");
    }
    if (value >= 1000) {
        return QString::number(value / 1000, 'f', 1) + QStringLiteral(" тыс");
    }
    if (value >= 10) {
        return QString::number(value, 'f', 0);
    }
    return QString::number(value, 'f', 1);
}

QString statisticsDateLabel(const QString &date, const QString &group)
{
    // "2024-05-01" becomes "01.05", or "05.24" when grouped by month. Text without exactly three
    // parts is returned unchanged.
    const QStringList parts = date.split(u'-');
    if (parts.size() != 3) {
        return date;
    }
    if (group == u"month") {
        return parts.at(1) + u'.' + parts.at(0).mid(2);
    }
    return parts.at(2) + u'.' + parts.at(1);
}

double statisticsPointValue(const QVariant &point, const QString &valueKey)
{
    const QVariant value = entry(point, valueKey);
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        // Parsed with a decimal point whatever the user's locale: " 12.5 " is read as 12.5, while
        // "12,5" fails and counts as 0.
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok) {
            number = 0;
        }
        break;
    }
    default:
        break;
    }
    // Text such as "inf" or "nan" parses successfully, and one such value would spoil the scale
    // for the whole chart.
    return std::isfinite(number) ? number : 0;
}

QString statisticsPointDate(const QVariant &point)
{
    const QVariant date = entry(point, QStringLiteral("date"));
    return date.isNull() ? QString() : date.toString();
}

int StatisticsChartGeometry::indexAt(qreal x) const
{
    if (count == 0) {
        return -1;
    }
    // A chart no wider than its margins has no usable slot to divide by.
    if (slot <= 0) {
        return 0;
    }
    const qreal index = std::floor((x - Left) / slot);
    // Positions outside the slots go to the nearest end point. Clamping before the cast keeps the
    // number within int range.
    return int(std::clamp<qreal>(index, 0, count - 1));
}

StatisticsChartGeometry statisticsChartGeometry(QSizeF size, const QList<double> &values)
{
    StatisticsChartGeometry geometry;
    geometry.count = int(values.size());
    geometry.right = size.width() - StatisticsChartGeometry::RightMargin;
    geometry.baseline = size.height() - StatisticsChartGeometry::BottomMargin;
    // Starting at 1 keeps the scale positive when the values are all zero, negative or absent.
    geometry.scaleTop = 1;
    for (const double value : values) {
        geometry.scaleTop = std::max(geometry.scaleTop, value);
    }
    const qreal width = geometry.right - StatisticsChartGeometry::Left;
    geometry.slot = geometry.count <= 1 ? width : width / geometry.count;
    // A slot of 30 gives a bar of 17.4; a slot of 5 is raised to 4, and one of 60 is held at 28.
    geometry.barWidth = std::clamp<qreal>(0.58 * geometry.slot, 4, 28);
    const int perLabel = StatisticsChartGeometry::MaxDateLabels;
    // Division rounded up, so the labels stay within the maximum: if that were 10, 25 points would
    // give step 3 and 9 labels.
    geometry.labelStep = std::max(1, (geometry.count + perLabel - 1) / perLabel);
    return geometry;
}
