// Planning the notifications of a synchronisation: 1,000 planner reminders and 1,000 contract
// renewals, as the service lists them, turned into the 60 earliest candidates. No platform calls.
// Goal: at most 10 ms per planning.
#include "notificationplanning.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

const QTimeZone Zone(QByteArrayLiteral("Asia/Yekaterinburg"));
const QDateTime Now(QDate(2025, 3, 1), QTime(12, 0), Zone);

QString text(const QDateTime &moment, bool withT)
{
    return moment.toString(
        withT ? QStringLiteral("yyyy-MM-dd'T'HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Tasks spread over the next 60 days: a third with their own reminder, a third of those also
// repeated, one in ten done or cancelled, a few without a usable date.
QVariantList plannerReminders(int count)
{
    QVariantList records;
    records.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const QDateTime date = Now.addSecs(qint64(i) * 5189 - 3 * 86400);
        QVariantMap record{{QStringLiteral("id"), i},
            {QStringLiteral("status"), i % 10 == 0 ? 3 : 1},
            {QStringLiteral("date"), i % 97 == 0 ? QStringLiteral("скоро") : text(date, i % 2)},
            {QStringLiteral("name"), QStringLiteral("Позвонить клиенту %1").arg(i)},
            {QStringLiteral("comment"),
                i % 4 == 0 ? QString() : QStringLiteral(" Уточнить условия ")}};
        if (i % 3 == 0) {
            record.insert(QStringLiteral("reminder_at"), text(date.addSecs(-3600), true));
            if (i % 9 == 0) {
                record.insert(
                    QStringLiteral("repeat_reminder_at"), text(date.addSecs(-600), false));
            }
        }
        records.append(record);
    }
    return records;
}

// Contracts ending over the next year, most with every field that goes into the text.
QVariantList contractRenewals(int count)
{
    QVariantList records;
    records.reserve(count);
    for (int i = 1; i <= count; ++i) {
        QVariantMap record{{QStringLiteral("id"), i},
            {QStringLiteral("end"), Now.date().addDays(i % 365).toString(Qt::ISODate)},
            {QStringLiteral("client_name"), QStringLiteral("Клиент %1").arg(i)},
            {QStringLiteral("insurance_name"),
                i % 2 ? QStringLiteral("ОСАГО") : QStringLiteral("КАСКО")},
            {QStringLiteral("numb"), QStringLiteral("ААА %1").arg(100000 + i)}};
        if (i % 5 != 0) {
            record.insert(QStringLiteral("car"), QStringLiteral("Kia Rio"));
            record.insert(QStringLiteral("num_auto"),
                QStringLiteral("А%1АА96").arg(i % 1000, 3, 10, QLatin1Char('0')));
        }
        records.append(record);
    }
    return records;
}

void planThousandEach(benchmark::State &state)
{
    const QVariantList planner = plannerReminders(1000);
    const QVariantList renewals = contractRenewals(1000);
    const NotificationPreferences preferences
        = NotificationPreferences().copyWith({.quietHoursEnabled = true});
    qsizetype planned = 0;
    for (auto _ : state) {
        const auto candidates
            = NotificationPlanning::plan(planner, renewals, preferences, Now, Zone);
        planned = candidates.size();
        benchmark::DoNotOptimize(candidates.constData());
    }
    state.counters["candidates"] = double(planned);
}
BENCHMARK(planThousandEach)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
