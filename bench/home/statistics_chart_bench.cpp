// Painting the statistics chart of a year by days: 366 points on a 1400 x 330 canvas, the size
// the statistics page gives it in a wide window, as bars and as a line, through the item's own
// paint() into an image like the one its texture is made from; also at twice the pixels, as on a
// high-density screen. Goal: under 4 ms per paint.
#include "statisticschart.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// Daily payments with a weekly rhythm, a slow rise and some empty days.
QVariantList yearByDays()
{
    QVariantList series;
    const QDate first(2024, 1, 1);
    for (int day = 0; day < 366; ++day) {
        const double weekly = (day % 7 == 5 || day % 7 == 6) ? 0.3 : 1.0;
        const double payments
            = day % 23 == 0 ? 0 : (40'000 + day * 150.0 + (day * 7919) % 25'000) * weekly;
        series.append(QVariantMap{
            {QStringLiteral("date"), first.addDays(day).toString(Qt::ISODate)},
            {QStringLiteral("payments"), payments}, {QStringLiteral("contracts"), (day * 31) % 9}});
    }
    return series;
}

void paintYear(benchmark::State &state)
{
    const bool line = state.range(0) != 0;
    const int scale = int(state.range(1));
    StatisticsChart chart;
    chart.setSize(QSizeF(1400, 330));
    chart.setValueKey(QStringLiteral("payments"));
    chart.setColor(QColor(0x0E, 0x3C, 0x7B));
    chart.setLine(line);
    chart.setSeries(yearByDays());
    QImage image(QSize(1400, 330) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        chart.paint(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(
        QStringLiteral("%1, %2x").arg(line ? u"line" : u"bars").arg(scale).toStdString());
}
BENCHMARK(paintYear)
    ->ArgNames({"line", "scale"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
