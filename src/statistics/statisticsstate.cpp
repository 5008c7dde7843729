/*
 * Holds the page's choices, asks the service for figures and reshapes its answer for the view.
 * Each request runs through reload(), which stores a new period or grouping, awaits the service
 * and passes the answer on to setData(). Only setData() replaces m_data and m_series, so cards,
 * series and applied grouping come from the same answer. Choosing a metric or a chart form just
 * stores it and signals. One table of figures feeds both the cards and the chart's title and
 * colour.
 */
#include "statisticsstate.h"

#include "detached.h"
#include "failuremessage.h"
#include "json.h"
#include "settled.h"
#include "statisticsformat.h"
#include "tezoapi.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QStandardPaths>

#include <array>

namespace {

// The key serves twice: as the field read from the answer and as the metric name the view chooses.
// With money set, the card shows two decimals and a rouble sign, otherwise a whole number.
struct Figure {
    const char16_t *key;
    const char16_t *cardLabel;
    const char16_t *glyph;
    const char16_t *chartTitle;
    QRgb color;
    bool money;
};

// The summary figures in card order.
constexpr std::array<Figure, 4> Figures{{
    {u"payments", u"Сумма платежей", u"account_balance_wallet", u"Сумма платежей", 0x0E3C7B, true},
    {u"profit", u"Доход", u"trending_up", u"Доход", 0x16A34A, true},
    {u"contracts", u"Договоры", u"description", u"Количество договоров", 0x7C3AED, false},
    {u"average", u"Средний платёж", u"payments", u"Средний платёж", 0x0E3C7B, true},
}};

// The pointer leads into the constant table, so it stays valid; an unknown key gives nullptr,
// which callers must handle.
const Figure *figure(const QString &key)
{
    for (const Figure &entry : Figures) {
        if (key == QStringView(entry.key)) return &entry;
    }
    return nullptr;
}

QVariantMap option(const QString &value, const QString &text)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

// The series as the chart reads it: elements that are not objects are left out.
QVariantList seriesOf(const QVariant &value)
{
    QVariantList points;
    // JSON wrappers are unwrapped by calling again until a plain list is left, so the filtering
    // below is written once.
    if (value.typeId() == QMetaType::QJsonArray) {
        return seriesOf(value.toJsonArray().toVariantList());
    }
    if (value.typeId() == QMetaType::QJsonValue) {
        return seriesOf(value.toJsonValue().toVariant());
    }
    if (value.typeId() != QMetaType::QVariantList) return points;
    const QVariantList elements = value.toList();
    for (const QVariant &element : elements) {
        // Skipped elements close up: an object, a null and another object give two points, so a
        // point's index can differ from its place in the answer.
        if (element.typeId() == QMetaType::QVariantMap
            || element.typeId() == QMetaType::QVariantHash) {
            points.append(Json::asMap(element));
        }
    }
    return points;
}

} // namespace

StatisticsState::StatisticsState(TezoApi *api, QObject *parent)
    : PageState(parent)
    , m_api(api)
{ }

QVariantList StatisticsState::cards() const
{
    QVariantList cards;
    for (const Figure &entry : Figures) {
        const QString key = QString::fromUtf16(entry.key);
        // A missing key gives an invalid variant, which the formatters show as zero: after a
        // failed load the cards read "0,00 ₽" and "0".
        const QVariant value = m_data.value(key);
        cards.append(QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("label"), QString::fromUtf16(entry.cardLabel)},
            {QStringLiteral("glyph"), QString::fromUtf16(entry.glyph)},
            {QStringLiteral("value"),
                entry.money ? StatisticsFormat::money(value) + QStringLiteral(" ₽")
                            : StatisticsFormat::integer(value)},
        });
    }
    return cards;
}

QString StatisticsState::seriesGroup() const
{
    const QVariant applied = m_data.value(QStringLiteral("group"));
    // Without an applied grouping in the answer, as before the first load or after a failure, the
    // requested one stands in.
    if (!applied.isValid() || applied.isNull()) return m_group;
    return Json::textForm(applied);
}

QVariantList StatisticsState::periodOptions()
{
    return {option(QStringLiteral("week"), QStringLiteral("Неделя")),
        option(QStringLiteral("month"), QStringLiteral("Месяц")),
        option(QStringLiteral("quarter"), QStringLiteral("Квартал")),
        option(QStringLiteral("year"), QStringLiteral("12 месяцев"))};
}

QVariantList StatisticsState::groupOptions()
{
    return {option(QString(), QStringLiteral("Автоматически")),
        option(QStringLiteral("day"), QStringLiteral("По дням")),
        option(QStringLiteral("week"), QStringLiteral("По неделям")),
        option(QStringLiteral("month"), QStringLiteral("По месяцам"))};
}

QVariantList StatisticsState::chartModeOptions()
{
    QVariantMap bars = option(QStringLiteral("bars"), QStringLiteral("Столбцы"));
    bars.insert(QStringLiteral("glyph"), QStringLiteral("bar_chart"));
    QVariantMap line = option(QStringLiteral("line"), QStringLiteral("Линия"));
    line.insert(QStringLiteral("glyph"), QStringLiteral("show_chart"));
    return {bars, line};
}

QUrl StatisticsState::imageFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The empty path needs its own test, because QDir takes it for the current directory, which
    // would pass as existing.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QString StatisticsState::imageFileName() const
{
    return chartTitle() + u' ' + QDate::currentDate().toString(Qt::ISODate)
        + QStringLiteral(".png");
}

QString StatisticsState::label(const QString &key)
{
    const Figure *entry = figure(key);
    return entry ? QString::fromUtf16(entry->chartTitle) : key;
}

QColor StatisticsState::color(const QString &key)
{
    const Figure *entry = figure(key);
    // An unknown key takes the first entry's colour, so reordering the table changes this fallback
    // as well as the cards.
    return QColor(entry ? entry->color : Figures.front().color);
}

int StatisticsState::cardColumns(qreal width)
{
    // The widest limit is tested first: 800 fails 1050, passes 560 and gives 2.
    if (width >= 1050) return 4;
    if (width >= 560) return 2;
    return 1;
}

QCoro::Task<> StatisticsState::reload(
    std::optional<QString> nextGroup, std::optional<QString> nextPeriod)
{
    // An absent argument keeps the current choice. An unchanged one emits no signal, yet the
    // request below is still made, which is how refresh() works.
    if (nextPeriod && *nextPeriod != m_period) {
        m_period = *nextPeriod;
        Q_EMIT periodChanged();
    }
    if (nextGroup && *nextGroup != m_group) {
        m_group = *nextGroup;
        Q_EMIT groupChanged();
    }
    QPointer self(this);
    const quint64 load = beginLoad();
    // Copies in the coroutine's frame keep this request's values steady if a later choice changes
    // the members during the wait.
    const QString group = m_group;
    const QString period = m_period;
    const auto answer = co_await settle([&] { return m_api->statistics(group, period); });
    // The page may be destroyed during the wait, so self is tested before isCurrent() touches the
    // object. If "week" is followed by "year", a late answer for "week" stops here and changes
    // nothing.
    if (answer.cancelled || !self || !isCurrent(load)) co_return;
    if (answer.failure) {
        // Clearing first keeps figures of an earlier period from standing under the newly chosen
        // one beside the error.
        setData({});
        endLoad(load, failureMessage(answer.failure));
        co_return;
    }
    setData(answer.value);
    endLoad(load);
}

void StatisticsState::refresh()
{
    startDetached(reload(), "Loading the statistics");
}

void StatisticsState::choosePeriod(const QString &period)
{
    // The grouping is reload()'s first parameter, so nullopt must hold its place to leave it
    // unchanged.
    startDetached(reload(std::nullopt, period), "Loading the statistics");
}

void StatisticsState::chooseGroup(const QString &group)
{
    startDetached(reload(group), "Loading the statistics");
}

void StatisticsState::chooseMetric(const QString &metric)
{
    if (metric == m_metric) return;
    m_metric = metric;
    Q_EMIT metricChanged();
}

void StatisticsState::chooseChartMode(const QString &mode)
{
    if (mode == m_chartMode) return;
    m_chartMode = mode;
    Q_EMIT chartModeChanged();
}

void StatisticsState::imageSaved(bool saved, const QUrl &file)
{
    // A local file is shown as a path with the platform's own separators, anything else as a
    // readable URL.
    const QString name = file.isLocalFile() ? QDir::toNativeSeparators(file.toLocalFile())
                                            : file.toDisplayString(QUrl::PreferLocalFile);
    showMessage(saved ? QStringLiteral("График сохранён: ") + name
                      : QStringLiteral("Не удалось сохранить график в ") + name);
}

void StatisticsState::setData(const QVariantMap &data)
{
    // Both members are replaced before the signal, since dataChanged makes the view read cards,
    // series and grouping again together.
    m_data = data;
    m_series = seriesOf(data.value(QStringLiteral("series")));
    Q_EMIT dataChanged();
}
