/*
 * Runs the global search and keeps its hits, the submitted flag and the marked row in step.
 * search() takes a load number, waits for the service and fills the hits if that number is still
 * current; editing the query or resetting makes it stale. Loading, error and hit count changes all
 * feed viewChanged, from which the status text is read again.
 */
#include "globalsearchstate.h"

#include "apiexception.h"
#include "detached.h"
#include "failuremessage.h"
#include "globalsearchtarget.h"
#include "json.h"
#include "settled.h"
#include "tezoapi.h"

#include <QPointer>

#include <algorithm>

namespace {

constexpr qsizetype MinimumLength = 2;

QVariantMap hitRow(const GlobalSearchTarget &target)
{
    return {
        {QStringLiteral("type"), target.type},
        {QStringLiteral("id"), target.id},
        {QStringLiteral("title"), target.displayTitle()},
        {QStringLiteral("subtitle"), target.subtitle},
        {QStringLiteral("kindLabel"), target.kindLabel()},
        {QStringLiteral("glyph"), target.glyph()},
        {QStringLiteral("group"), target.groupTitle()},
    };
}

} // namespace

GlobalSearchState::GlobalSearchState(TezoApi *api, QObject *parent)
    : PageState(parent)
    , m_api(api)
    , m_hits({"type", "id", "title", "subtitle", "kindLabel", "glyph", "group"})
{
    connect(this, &PageState::loadingChanged, this, &GlobalSearchState::viewChanged);
    connect(this, &PageState::errorChanged, this, &GlobalSearchState::viewChanged);
    connect(&m_hits, &MapListModel::countChanged, this, &GlobalSearchState::viewChanged);
    // A mark is a row number, so it would point at another hit once the rows change. moveMark()
    // does not emit viewChanged, which lets its mark last.
    connect(this, &GlobalSearchState::viewChanged, this, [this] {
        if (m_markedRow < 0) return;
        m_markedRow = -1;
        Q_EMIT markedRowChanged();
    });
}

void GlobalSearchState::setQuery(const QString &query)
{
    if (m_query == query) return;
    m_query = query;
    Q_EMIT queryChanged();
    if (m_submitted) {
        dropRunningSearch();
        m_hits.clear();
        setSubmitted(false);
    }
}

bool GlobalSearchState::searchable() const
{
    // Characters, not UTF-16 units: one emoji is one character.
    return m_query.trimmed().toUcs4().size() >= MinimumLength;
}

QString GlobalSearchState::statusText() const
{
    if (hintShown()) return Hint;
    if (loading()) return {};
    if (!error().isEmpty()) return error();
    return m_hits.count() == 0 ? NothingFound : QString();
}

bool GlobalSearchState::hintShown() const
{
    return !m_submitted || !searchable();
}

void GlobalSearchState::setSubmitted(bool submitted)
{
    if (m_submitted == submitted) return;
    m_submitted = submitted;
    Q_EMIT viewChanged();
}

// The new load number makes the running search fail its isCurrent() check, and ending that load at
// once turns loading off.
void GlobalSearchState::dropRunningSearch()
{
    if (loading()) endLoad(beginLoad());
}

QCoro::Task<> GlobalSearchState::search()
{
    QPointer self(this);
    if (!searchable()) {
        dropRunningSearch();
        setError(QString());
        m_hits.clear();
        setSubmitted(true);
        co_return;
    }
    // Loading starts before the hits are cleared and the view is switched; otherwise statusText()
    // would briefly say that nothing was found.
    const quint64 load = beginLoad();
    m_hits.clear();
    setSubmitted(true);
    QString query = m_query.trimmed();
    // settle() returns failure and cancellation as values, so one check below covers a stale,
    // cancelled or orphaned search before the failure is read.
    const auto answer = co_await settle([&] {
        if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
        return m_api->globalSearch(std::move(query));
    });
    if (answer.cancelled || !self || !isCurrent(load)) co_return;
    if (answer.failure) {
        endLoad(load, failureMessage(answer.failure));
        co_return;
    }
    QList<QVariantMap> rows;
    for (const QVariant &element : answer.value) {
        const GlobalSearchTarget target = GlobalSearchTarget::fromJson(Json::asMap(element));
        if (target.id > 0) rows.append(hitRow(target));
    }
    // Filled before loading ends, for the same reason: an empty list that is not loading reads as
    // nothing found.
    m_hits.reset(std::move(rows));
    endLoad(load);
}

void GlobalSearchState::reset()
{
    dropRunningSearch();
    setError(QString());
    m_hits.clear();
    setQuery(QString());
    // Still needed after setQuery(), which returns early when the query was already empty, as
    // after submitting an empty field.
    setSubmitted(false);
}

void GlobalSearchState::submit()
{
    startDetached(search(), "Global search");
}

// From no mark (-1), Down gives row 0, and Up gives -2, clamped to 0. On the last of 3 hits, Down
// stays at row 2.
void GlobalSearchState::moveMark(int step)
{
    if (hintShown() || loading() || m_hits.count() == 0) return;
    const int row = std::clamp(m_markedRow + step, 0, m_hits.count() - 1);
    if (row == m_markedRow) return;
    m_markedRow = row;
    Q_EMIT markedRowChanged();
}

void GlobalSearchState::accept()
{
    if (m_markedRow >= 0) {
        choose(m_markedRow);
    } else {
        submit();
    }
}

bool GlobalSearchState::choose(int row)
{
    if (row < 0 || row >= m_hits.count()) return false;
    const QVariantMap &hit = m_hits.at(row);
    // Rebuilt from the row with just the type and id, which is what the signal needs.
    GlobalSearchTarget target;
    target.type = hit.value(QStringLiteral("type")).toString();
    target.id = hit.value(QStringLiteral("id")).toLongLong();
    Q_EMIT chosen(target.section(), target.id);
    return true;
}
