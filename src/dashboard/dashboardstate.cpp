/*
 * Turns one answer of the service into the figures, blocks and flat list lines of the overview
 * page. refresh() starts load(), which awaits the answer, drops it when stale and otherwise passes
 * it to setData() before ending the load. The two tables below fix the order of figures and
 * blocks, and openFigure() and openRow() use positions in that order to find the section to open.
 * linesOf() flattens the blocks for the list model; each line keeps its block and row numbers, the
 * pair openRow() takes.
 */
#include "dashboardstate.h"

#include "crmformatters.h"
#include "detached.h"
#include "failuremessage.h"
#include "json.h"
#include "settled.h"
#include "tezoapi.h"

#include <QColor>
#include <QPointer>

#include <array>

namespace {

struct FigureSpec {
    const char16_t *label;
    const char16_t *key;
    const char16_t *glyph;
    int section; // -1: not tappable
};

constexpr std::array<FigureSpec, 5> FigureSpecs{{
    {u"Клиенты", u"clients", u"people_outline", CrmSection::Clients},
    {u"Активные договоры", u"contracts", u"description", CrmSection::Contracts},
    {u"Задачи на сегодня", u"planner_today", u"event_available", CrmSection::Planner},
    {u"Просроченные задачи", u"planner_overdue", u"warning_amber", CrmSection::Planner},
    {u"Платежи за месяц", u"payments_month", u"payments", -1},
}};

// The key names a list at the top level of the answer, while a figure's key is looked up inside
// its summary. The section decides both how row() lays a record out and where a tap leads.
struct BlockSpec {
    const char16_t *key;
    const char16_t *title;
    const char16_t *emptyText;
    const char16_t *glyph;
    const char16_t *color;
    CrmSection::Section section;
};

// openRow() checks its block number against m_blocks and then indexes this table, so setData() has
// to make exactly one block per entry, in this order.
constexpr std::array<BlockSpec, 3> BlockSpecs{{
    {u"overdue_tasks", u"Просрочено", u"Просроченных задач нет", u"warning_amber", u"#F44336",
        CrmSection::Planner},
    {u"today_tasks", u"Задачи на сегодня", u"На сегодня задач нет", u"event_available", u"#0E3C7B",
        CrmSection::Planner},
    {u"expiring_contracts", u"Договоры заканчиваются в течение 30 дней",
        u"Ближайших окончаний договоров нет", u"description", u"#2563EB", CrmSection::Contracts},
}};

QString text(const char16_t *literal)
{
    return QString::fromUtf16(literal);
}

// A figure as it arrives: a text as it is, anything else in its plain text form, 0 for none.
QString figureValue(const QVariant &value)
{
    // A key missing from the summary arrives here as an invalid value.
    if (!value.isValid() || value.isNull()) return QStringLiteral("0");
    if (value.typeId() == QMetaType::QString) return value.toString();
    return Json::textForm(value);
}

// The block's colour at 10 % opacity, behind its icon.
QColor tint(QColor color)
{
    color.setAlphaF(0.10F);
    return color;
}

QVariantMap chip(const QVariant &value, const QString &label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

// Contracts have their own layout; a record of any other section is laid out as a task. The chip
// is added even when the record lacks the date, with an invalid value in it.
QVariantMap row(const QVariantMap &record, CrmSection::Section section)
{
    QString title;
    QString subtitle;
    QVariantList chips;
    if (section == CrmSection::Contracts) {
        title = joinRecordValuesWithDates(
            record, {QStringLiteral("insurance"), QStringLiteral("numb")});
        subtitle = joinRecordValuesWithDates(
            record, {QStringLiteral("num_auto"), QStringLiteral("save_name")});
        chips.append(chip(record.value(QStringLiteral("end")), QStringLiteral("До")));
    } else {
        const QVariant name = record.value(QStringLiteral("name"));
        // A task with no name is titled «Задача»; «Без названия» below is for a title that comes
        // out empty.
        title
            = !name.isValid() || name.isNull() ? QStringLiteral("Задача") : Json::displayText(name);
        subtitle = joinRecordValuesWithDates(record, {QStringLiteral("comment")});
        chips.append(chip(record.value(QStringLiteral("date")), QString()));
    }
    return {
        {QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Без названия") : title},
        {QStringLiteral("subtitle"), subtitle},
        {QStringLiteral("id"), Json::recordId(record)},
        {QStringLiteral("chips"), chips},
    };
}

// One line per card of the blocks, in order, for the page's list.
QList<QVariantMap> linesOf(const QVariantList &blocks)
{
    QList<QVariantMap> lines;
    for (qsizetype block = 0; block < blocks.size(); ++block) {
        const QVariantMap entry = blocks.at(block).toMap();
        const QVariantList rows = entry.value(QStringLiteral("rows")).toList();
        // Starts as the empty card, which is both first and last of its block. For a block with
        // rows the same map is reused: the loop overwrites what differs by row, and each append
        // stores a copy.
        QVariantMap line{
            {QStringLiteral("kind"), QStringLiteral("empty")},
            {QStringLiteral("block"), int(block)},
            {QStringLiteral("row"), -1},
            {QStringLiteral("first"), true},
            {QStringLiteral("last"), true},
            {QStringLiteral("blockTitle"), entry.value(QStringLiteral("title"))},
            {QStringLiteral("title"), entry.value(QStringLiteral("emptyText"))},
            {QStringLiteral("subtitle"), QString()},
            {QStringLiteral("chips"), QVariantList()},
            {QStringLiteral("glyph"), entry.value(QStringLiteral("glyph"))},
            {QStringLiteral("color"), entry.value(QStringLiteral("color"))},
            {QStringLiteral("tint"), entry.value(QStringLiteral("tint"))},
        };
        if (rows.isEmpty()) {
            lines.append(line);
            continue;
        }
        line.insert(QStringLiteral("kind"), QStringLiteral("row"));
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QVariantMap record = rows.at(row).toMap();
            line.insert(QStringLiteral("row"), int(row));
            line.insert(QStringLiteral("first"), row == 0);
            line.insert(QStringLiteral("last"), row == rows.size() - 1);
            line.insert(QStringLiteral("title"), record.value(QStringLiteral("title")));
            line.insert(QStringLiteral("subtitle"), record.value(QStringLiteral("subtitle")));
            line.insert(QStringLiteral("chips"), record.value(QStringLiteral("chips")));
            lines.append(line);
        }
    }
    return lines;
}

} // namespace

// The role names must match the keys linesOf() writes, since a role without a key reads as an
// empty value. The api pointer is only borrowed and has to outlive the loads.
DashboardState::DashboardState(TezoApi *api, QObject *parent)
    : PageState(parent)
    , m_api(api)
    , m_lines({"kind", "block", "row", "first", "last", "blockTitle", "title", "subtitle", "chips",
          "glyph", "color", "tint"})
{ }

int DashboardState::figureColumns(qreal width)
{
    if (width >= 1280) return 5;
    if (width >= 860) return 3;
    if (width >= 520) return 2;
    return 1;
}

bool DashboardState::panelBeside(qreal width)
{
    return width >= 1120;
}

QCoro::Task<> DashboardState::load()
{
    // The object may be destroyed while the coroutine waits; this local pointer lives in the
    // coroutine and then reads as null.
    QPointer self(this);
    const quint64 load = beginLoad();
    const auto answer = co_await settle([this] { return m_api->today(); });
    // The order matters: isCurrent() reads a member, so it may run only once self is known to be
    // alive.
    if (answer.cancelled || !self || !isCurrent(load)) co_return;
    if (answer.failure) {
        // Figures and blocks from an earlier answer stay in place; only the error and the loading
        // flag change.
        endLoad(load, failureMessage(answer.failure));
        co_return;
    }
    // The data goes in while loading is still on. If a handler of dataChanged starts a newer load,
    // endLoad() finds this one stale and leaves the newer one running.
    setData(answer.value);
    endLoad(load);
}

void DashboardState::refresh()
{
    // The task runs at once up to its first wait, so loading is on when this returns. A second
    // call does not stop the first request, it only makes its answer stale.
    startDetached(load(), "Loading the overview");
}

void DashboardState::openFigure(int index)
{
    if (index < 0 || index >= int(FigureSpecs.size())) return;
    const int section = FigureSpecs.at(std::size_t(index)).section;
    if (section < 0) return;
    // The id 0 stands for no record.
    Q_EMIT openRequested(CrmSection::Section(section), 0);
}

void DashboardState::openRow(int block, int row)
{
    // m_blocks is empty until the first answer, so a call before then does nothing.
    if (block < 0 || block >= m_blocks.size()) return;
    const QVariantList rows = m_blocks.at(block).toMap().value(QStringLiteral("rows")).toList();
    if (row < 0 || row >= rows.size()) return;
    Q_EMIT openRequested(BlockSpecs.at(std::size_t(block)).section,
        rows.at(row).toMap().value(QStringLiteral("id")).toLongLong());
}

int DashboardState::rowLineFrom(int line, int step) const
{
    // A step of 0 would loop forever on an empty card, and a larger step could jump over rows.
    if (step != 1 && step != -1) return -1;
    // With lines row, row, empty, row, going down from 1 gives 3 and going up from 0 gives -1.
    // Line -1 with step 1 finds the first row.
    for (int next = line + step; next >= 0 && next < m_lines.count(); next += step) {
        if (m_lines.at(next).value(QStringLiteral("kind")).toString() == QLatin1String("row"))
            return next;
    }
    return -1;
}

// Builds everything in locals first, then replaces the members together, so that a handler of
// dataChanged sees figures, blocks, lines and the offline mark of one answer.
void DashboardState::setData(const QVariantMap &data)
{
    const QVariantMap summary = Json::asMap(data.value(QStringLiteral("summary")));
    QVariantList figures;
    for (const FigureSpec &spec : FigureSpecs) {
        figures.append(QVariantMap{
            {QStringLiteral("label"), text(spec.label)},
            {QStringLiteral("value"), figureValue(summary.value(text(spec.key)))},
            {QStringLiteral("glyph"), text(spec.glyph)},
            {QStringLiteral("section"), spec.section},
        });
    }
    QVariantList blocks;
    for (const BlockSpec &spec : BlockSpecs) {
        QVariantList rows;
        const QVariantList records = Json::asMapList(data.value(text(spec.key)));
        for (const QVariant &record : records) {
            rows.append(row(record.toMap(), spec.section));
        }
        blocks.append(QVariantMap{
            {QStringLiteral("title"), text(spec.title)},
            {QStringLiteral("emptyText"), text(spec.emptyText)},
            {QStringLiteral("glyph"), text(spec.glyph)},
            {QStringLiteral("color"), QColor(text(spec.color))},
            {QStringLiteral("tint"), tint(QColor(text(spec.color)))},
            {QStringLiteral("section"), int(spec.section)},
            {QStringLiteral("rows"), rows},
        });
    }
    const QVariant offline = data.value(QStringLiteral("_offline"));
    m_figures = std::move(figures);
    m_blocks = std::move(blocks);
    // Only a true boolean counts: a text or a number under this key leaves the mark off.
    m_offline = offline.typeId() == QMetaType::Bool && offline.toBool();
    // Comes after m_blocks is replaced, because the lines are made from it and openRow() looks
    // their numbers up in it.
    m_lines.reset(linesOf(m_blocks));
    Q_EMIT dataChanged();
}
