/*
 * Keeps a list of records of one kind: fetches it page by page under the current search text,
 * filters and sort, and writes changes back to the service. The setters store a value and reload
 * from page 1, and a deletion or change reloads after it succeeds, so the rows come from the
 * service rather than from local edits. Each load has a number from beginLoad(), and after a wait
 * the loaders check that the page still exists and that their number is current before touching
 * state. The request methods start the coroutines detached for callers that cannot await.
 */
#include "resourcepagestate.h"

#include "crmformatters.h"
#include "detached.h"
#include "failuremessage.h"
#include "json.h"
#include "notificationservice.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// load() compares the definition's path with this to decide whether notifications are synchronised
// too.
const QString Planner = QStringLiteral("planner");

QString periodLabel(const QString &value)
{
    if (value == QLatin1String("today")) return QStringLiteral("Сегодня");
    if (value == QLatin1String("tomorrow")) return QStringLiteral("Завтра");
    if (value == QLatin1String("week")) return QStringLiteral("Неделя");
    if (value == QLatin1String("month")) return QStringLiteral("Месяц");
    return QStringLiteral("Период");
}

// Codes count from 1 and the list from 0: "2" gives labels.at(1), "В работе". Text that is no
// number, or a code such as 0 or 6, gives the general "Статус".
QString statusLabel(const QString &value)
{
    static const QStringList labels{QStringLiteral("Новая"), QStringLiteral("В работе"),
        QStringLiteral("Выполнена"), QStringLiteral("Отменена"), QStringLiteral("Просрочена")};
    bool ok = false;
    const int code = value.toInt(&ok);
    return ok && code >= 1 && code <= 5 ? labels.at(code - 1) : QStringLiteral("Статус");
}

// "date" has no branch of its own: it shares the last line with unknown values.
QString sortLabel(const QString &value)
{
    if (value == QLatin1String("created")) return QStringLiteral("По добавлению");
    if (value == QLatin1String("status")) return QStringLiteral("По статусу");
    if (value == QLatin1String("priority")) return QStringLiteral("По важности");
    if (value == QLatin1String("title")) return QStringLiteral("По названию");
    return QStringLiteral("По дате");
}

} // namespace

ResourcePageState::ResourcePageState(TezoApi *api, ResourceDefinition definition, qint64 focusId,
    NotificationService *notifications, Clock clock, QObject *parent)
    : PageState(parent)
    , m_api(api)
    , m_definition(std::move(definition))
    , m_focusId(focusId)
    , m_notifications(notifications)
    , m_clock(clock ? std::move(clock) : systemClock())
{
    // Reads the member, because the definition parameter was moved from in the initialiser list.
    m_model.setDefinition(m_definition);
    m_model.setFocusId(m_focusId);
    // countText() is built from the model's row count, so a change of that count has to be
    // announced as a page change as well.
    connect(&m_model, &RecordListModel::countChanged, this, &ResourcePageState::pageChanged);
}

PageQuery ResourcePageState::pageQuery() const
{
    PageQuery query;
    query.query = m_query;
    query.periodFilter = m_periodFilter;
    query.status = m_status;
    query.priority = m_priority;
    query.sort = m_sort;
    query.direction = m_direction;
    return query;
}

// Replaces the list with page 1. Starting another load makes this one stale, and its answer is
// then dropped, so quick filter changes cannot show an older result over a newer one.
QCoro::Task<> ResourcePageState::load()
{
    QPointer self(this);
    const quint64 load = beginLoad();
    // A loadMore() overtaken by this load returns before it clears its own flag. Without this
    // reset the flag would stay true and block further pages.
    setLoadingMore(false);
    m_page = 1;
    m_hasMore = false;
    Q_EMIT pageChanged();

    const QString resource = m_definition.path();
    PageQuery query = pageQuery();
    std::exception_ptr failure;
    TezoPage first;
    try {
        // Thrown inside the try, so a missing API ends as a page error in the same way as a failed
        // request.
        if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
        first = co_await m_api->resourcePage(resource, 1, std::move(query));
    } catch (const OperationCancelled &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the failure is looked at, so the error of a superseded load does not appear
    // over the newer one.
    if (!self || !isCurrent(load)) co_return;
    if (failure) {
        endLoad(load, failureMessage(failure));
        co_return;
    }

    // Detached, so the list does not wait for the two further requests this makes.
    if (resource == Planner) {
        startDetached(synchronizeNotifications(), "Notification synchronisation after the planner");
    }

    // The focus record comes first: moved there from page 1, or fetched when page 1 lacks it.
    QVariantList records = std::move(first.items);
    // With focus 7, a page of 5, 7, 9 becomes 7, 5, 9. A page without 7 gets the fetched record in
    // front and is one row longer. A focus id of 0 or less means there is no focus record.
    if (m_focusId > 0) {
        const auto found = std::find_if(records.begin(), records.end(),
            [this](const QVariant &record) { return Json::recordId(record.toMap()) == m_focusId; });
        if (found != records.end()) {
            // Copied before the erase, which invalidates the iterator.
            const QVariant record = *found;
            records.erase(found);
            records.prepend(record);
        } else {
            try {
                if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
                QVariantMap record = co_await m_api->resource(resource, m_focusId);
                if (!self || !isCurrent(load)) co_return;
                records.prepend(record);
            } catch (const ApiException &) {
                // the list shows without it
            }
            // Also reached after a caught failure, which skips the check inside the try; the page
            // may have gone or reloaded during that wait too.
            if (!self || !isCurrent(load)) co_return;
        }
    }

    // The clock is read on each load, so the model's idea of now moves forward whenever the list
    // is refreshed.
    m_model.setNow(toDateTime(m_clock()));
    m_model.reset(std::move(records));
    m_total = first.total;
    m_hasMore = first.hasMore;
    // Announced even if the row count stayed the same, since the total and hasMore may differ.
    Q_EMIT pageChanged();
    endLoad(load);
}

// Appends the page after the last one loaded. It does nothing while another load runs or when no
// page is left, so repeated calls from a scrolling view do not request the same page twice.
QCoro::Task<> ResourcePageState::loadMore()
{
    if (!m_hasMore || m_loadingMore || loading() || !m_api) co_return;
    QPointer self(this);
    // Borrows the current load's number instead of beginning a new load: a reload then invalidates
    // this request, while this request does not invalidate the list it extends.
    const quint64 load = currentLoad();
    setLoadingMore(true);
    const int next = m_page + 1;
    PageQuery query = pageQuery();
    std::exception_ptr failure;
    TezoPage more;
    try {
        more = co_await m_api->resourcePage(m_definition.path(), next, std::move(query));
    } catch (const OperationCancelled &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrent(load)) co_return; // a newer load replaced the list meanwhile
    setLoadingMore(false);
    if (failure) {
        // The rows already shown stay, and m_page has not moved, so the next call asks for the
        // same page again.
        setError(failureMessage(failure));
        co_return;
    }
    m_model.appendNew(more.items);
    m_page = next;
    m_total = more.total;
    m_hasMore = more.hasMore;
    Q_EMIT pageChanged();
}

// Passes planner reminders and contract renewals on together. If either request fails with an
// ApiException, synchronize() is not called, so it never works from half of the data.
QCoro::Task<> ResourcePageState::synchronizeNotifications()
{
    if (!m_notifications || !m_api) co_return;
    QPointer self(this);
    QPointer<NotificationService> notifications = m_notifications;
    // Both calls are made before the first await, so the second request need not wait for the
    // first one's answer.
    auto reminders = m_api->plannerReminders();
    auto renewals = m_api->contractRenewals();
    try {
        QVariantList plannerReminders = co_await reminders;
        QVariantList contractRenewals = co_await renewals;
        if (!self || !notifications) co_return;
        co_await notifications->synchronize(plannerReminders, contractRenewals);
    } catch (const ApiException &) {
        // the scheduled notifications stay as they are
    }
}

// With 30 rows of 75 the text is "Показано 30 из 75". A fetched focus record may lie outside the
// filter: 3 matches plus that record are 4 rows against a total of 3, and the text is then
// "Записей: 4".
QString ResourcePageState::countText() const
{
    const int shown = m_model.count();
    if (shown < m_total) {
        return QStringLiteral("Показано %1 из %2").arg(shown).arg(m_total);
    }
    return QStringLiteral("Записей: %1").arg(shown);
}

// The defaults give "Все задачи · сначала новые". Period "week", status "3", sort "priority" and
// direction "asc" give "Неделя · Выполнена · По важности · сначала старые". The default sort by
// date is left out, while the direction is always named.
QString ResourcePageState::filterSummary() const
{
    QStringList parts;
    if (m_periodFilter != QLatin1String("all")) parts.append(periodLabel(m_periodFilter));
    if (!m_status.isEmpty()) parts.append(statusLabel(m_status));
    if (m_priority == QLatin1String("important")) parts.append(QStringLiteral("Важные"));
    if (m_priority == QLatin1String("regular")) parts.append(QStringLiteral("Обычные"));
    if (parts.isEmpty()) parts.append(QStringLiteral("Все задачи"));
    if (m_sort != QLatin1String("date")) parts.append(sortLabel(m_sort));
    parts.append(m_direction == QLatin1String("desc") ? QStringLiteral("сначала новые")
                                                      : QStringLiteral("сначала старые"));
    return parts.join(QStringLiteral(" · "));
}

// Counts period, status and priority, from 0 to 3. Sort and direction are not counted, as they
// reorder the records without narrowing them.
int ResourcePageState::activeFilterCount() const
{
    return int(m_periodFilter != QLatin1String("all")) + int(!m_status.isEmpty())
        + int(!m_priority.isEmpty());
}

void ResourcePageState::reload()
{
    startDetached(load(), "Loading a list page");
}

void ResourcePageState::requestMore()
{
    startDetached(loadMore(), "Loading a further list page");
}

// Reloads for unchanged text too, so submitting the same search again refreshes the list.
void ResourcePageState::search(const QString &text)
{
    if (m_query != text) {
        m_query = text;
        Q_EMIT queryChanged();
    }
    reload();
}

// The setters do not compare old and new values, so choosing the same filter again also reloads.
void ResourcePageState::filtersChangedReload()
{
    Q_EMIT filtersChanged();
    reload();
}

void ResourcePageState::setPeriodFilter(const QString &value)
{
    m_periodFilter = value;
    filtersChangedReload();
}

void ResourcePageState::setStatus(const QString &value)
{
    m_status = value;
    filtersChangedReload();
}

void ResourcePageState::setPriority(const QString &value)
{
    m_priority = value;
    filtersChangedReload();
}

void ResourcePageState::setSort(const QString &value)
{
    m_sort = value.isEmpty() ? QStringLiteral("date") : value;
    filtersChangedReload();
}

void ResourcePageState::toggleDirection()
{
    m_direction
        = m_direction == QLatin1String("desc") ? QStringLiteral("asc") : QStringLiteral("desc");
    filtersChangedReload();
}

// Assigns the fields directly rather than through the setters, which would start a reload for each
// one. The search text is kept.
void ResourcePageState::resetFilters()
{
    m_periodFilter = QStringLiteral("all");
    m_status.clear();
    m_priority.clear();
    m_sort = QStringLiteral("date");
    m_direction = QStringLiteral("desc");
    filtersChangedReload();
}

// Takes the record by value, so the coroutine owns its copy even when the caller's reference ends
// while it is suspended. On failure the list is not reloaded and the service's message is shown.
QCoro::Task<> ResourcePageState::remove(QVariantMap record)
{
    const qint64 id = Json::recordId(record);
    if (id <= 0 || !m_api) co_return;
    QPointer self(this);
    try {
        co_await m_api->remove(m_definition.path(), id);
    } catch (const ApiException &error) {
        if (self) showMessage(error.message());
        co_return;
    }
    if (!self) co_return;
    co_await load();
}

// The common path of the record toggles. The success message follows the reload, and an empty one
// means that nothing is said.
QCoro::Task<> ResourcePageState::change(
    QString resource, qint64 id, QVariantMap changes, QString success)
{
    if (id <= 0 || !m_api) co_return;
    QPointer self(this);
    try {
        co_await m_api->update(resource, id, changes);
    } catch (const ApiException &error) {
        if (self) showMessage(error.message());
        co_return;
    }
    if (!self) co_return;
    co_await load();
    if (self && !success.isEmpty()) showMessage(success);
}

// Status 3 is "Выполнена" and 2 is "В работе" in statusLabel(): a done task goes back to 2, and a
// task in any other state goes to 3.
QCoro::Task<> ResourcePageState::togglePlannerDone(QVariantMap record)
{
    const bool done
        = Json::displayText(record.value(QStringLiteral("status"))) == QLatin1String("3");
    QVariantMap changes{{QStringLiteral("status"), done ? 2 : 3}};
    co_await change(QStringLiteral("planner"), Json::recordId(record), changes, QString());
}

QCoro::Task<> ResourcePageState::toggleContractPaid(QVariantMap record)
{
    const bool paid
        = Json::displayText(record.value(QStringLiteral("insurance_pay"))) == QLatin1String("1");
    QVariantMap changes{{QStringLiteral("insurance_pay"), paid ? 0 : 1}};
    const QString message = paid ? QStringLiteral("Оплата отмечена как не полученная")
                                 : QStringLiteral("Оплата от страховой отмечена полученной");
    co_await change(QStringLiteral("contracts"), Json::recordId(record), changes, message);
}

// Works as a toggle per code. With 3 stored, choosing 3 again writes 0 and clears the mark, while
// choosing 1 replaces it with 1. A missing or unreadable value counts as 0.
QCoro::Task<> ResourcePageState::setContractProlongation(QVariantMap record, int code)
{
    const int current
        = int(Json::wholeNumber(record.value(QStringLiteral("prolongation"))).value_or(0));
    const int value = current == code ? 0 : code;
    QVariantMap changes{{QStringLiteral("prolongation"), value}};
    const QString message = value == 1 ? QStringLiteral("Договор отмечен пролонгированным")
        : value == 3 ? QStringLiteral("Отмечен переход в другую компанию")
                     : QStringLiteral("Отметка договора снята");
    co_await change(QStringLiteral("contracts"), Json::recordId(record), changes, message);
}

// Kinds other than contracts get the planner's text layout.
void ResourcePageState::copyItemDetails(const QVariantMap &record)
{
    const QString text = m_definition.path() == QLatin1String("contracts")
        ? contractClipboardText(record)
        : plannerClipboardText(record);
    // The clipboard belongs to QGuiApplication, so the copy is skipped when the process runs under
    // a plain QCoreApplication.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::clipboard()->setText(text);
    }
    showMessage(QStringLiteral("Информация скопирована"));
}

void ResourcePageState::requestRemove(const QVariantMap &record)
{
    startDetached(remove(record), "Deleting a record");
}

void ResourcePageState::requestTogglePlannerDone(const QVariantMap &record)
{
    startDetached(togglePlannerDone(record), "Marking a task");
}

void ResourcePageState::requestToggleContractPaid(const QVariantMap &record)
{
    startDetached(toggleContractPaid(record), "Marking a contract's payment");
}

void ResourcePageState::requestContractProlongation(const QVariantMap &record, int code)
{
    startDetached(setContractProlongation(record, code), "Marking a contract's renewal");
}

// Emits on a real change only, so load() can clear the flag each time without waking bindings for
// nothing.
void ResourcePageState::setLoadingMore(bool loadingMore)
{
    if (m_loadingMore == loadingMore) return;
    m_loadingMore = loadingMore;
    Q_EMIT loadingMoreChanged();
}
