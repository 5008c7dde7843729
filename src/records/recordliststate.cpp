/*
 * Runs a list page: it loads pages from the service into the model, tracks filters, applies quick
 * marks and exports the whole list. A change of filter or a search starts load() from page 1, and
 * scrolling leads to loadMore() for the next page. Each load has a number, and a coroutine that
 * wakes up with an outdated number leaves without touching the page; exports use m_exportRun in
 * the same way. The request methods called from the view swap its record for the model's own copy
 * and start coroutines detached. A successful mark or deletion ends in a fresh load().
 */
#include "recordliststate.h"

#include "crmformatters.h"
#include "detached.h"
#include "failuremessage.h"
#include "json.h"
#include "notificationservice.h"
#include "plannerstatus.h"
#include "recordcsv.h"
#include "settled.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

const QString Planner = QStringLiteral("planner");

// Plain character pointers let the tables below be constexpr. The value goes into the query and is
// compared with the current filter; the label is what the user reads.
struct Option {
    const char *value;
    const char16_t *label;
};

// The planner's filter choices with their labels, in display order; the first is the default.
constexpr Option PeriodOptions[] = {{"all", u"Все"}, {"today", u"Сегодня"}, {"tomorrow", u"Завтра"},
    {"week", u"Неделя"}, {"month", u"Месяц"}};
// The empty value means no filter by priority, and filterSummary() and activeFilterCount() treat
// it so.
constexpr Option PriorityOptions[]
    = {{"", u"Любая"}, {"important", u"Важные"}, {"regular", u"Обычные"}};
constexpr Option SortOptions[] = {{"date", u"По дате"}, {"created", u"По добавлению"},
    {"status", u"По статусу"}, {"priority", u"По важности"}, {"title", u"По названию"}};

// The array is taken by reference so that its length N is deduced and a table can grow without a
// separate count.
template<std::size_t N> QVariantList optionList(const Option (&options)[N])
{
    QVariantList list;
    for (const Option &option : options) {
        list.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(option.value)},
            {QStringLiteral("text"), QString::fromUtf16(option.label)}});
    }
    return list;
}

// The option's label; fallback for a value that is not among them.
template<std::size_t N>
QString labelOf(const Option (&options)[N], const QString &value, const QString &fallback)
{
    for (const Option &option : options) {
        if (value == QLatin1String(option.value)) return QString::fromUtf16(option.label);
    }
    return fallback;
}

} // namespace

RecordListState::RecordListState(TezoApi *api, ResourceDefinition definition, qint64 focusId,
    NotificationService *notifications, Clock clock, QObject *parent)
    : PageState(parent)
    , m_api(api)
    , m_definition(std::move(definition))
    , m_focusId(focusId)
    , m_notifications(notifications)
    , m_clock(clock ? std::move(clock) : systemClock())
{
    // The definition has to be in place before rows arrive, because titles, chips and the matching
    // of kept changes depend on it.
    m_model.setDefinition(m_definition);
    m_model.setFocusId(m_focusId);
    connect(&m_model, &RecordListModel::countChanged, this, &RecordListState::pageChanged);
    connect(&m_model, &RecordListModel::countChanged, this, &RecordListState::onlyKeptChanged);
    connect(this, &PageState::errorChanged, this, &RecordListState::onlyKeptChanged);
    // Only planner tasks turn overdue as time passes, so other lists run no timer.
    if (m_definition.path() == QLatin1String("planner")) {
        m_minute.setInterval(std::chrono::minutes(1));
        connect(&m_minute, &QTimer::timeout, this, &RecordListState::advanceNow);
        m_minute.start();
    }
}

void RecordListState::advanceNow()
{
    m_model.advanceNow(toDateTime(m_clock()));
}

PageQuery RecordListState::pageQuery() const
{
    // load(), loadMore() and exportRecords() all build their query here, so an export covers what
    // the filters on screen select.
    PageQuery query;
    query.query = m_query;
    query.periodFilter = m_periodFilter;
    query.status = m_status;
    query.priority = m_priority;
    query.sort = m_sort;
    query.direction = m_direction;
    return query;
}

QCoro::Task<> RecordListState::load()
{
    // The page may be destroyed while the coroutine waits. The pointer turns null in that case and
    // is checked after each wait before any member is used.
    QPointer self(this);
    const quint64 load = beginLoad();
    // A further page still on its way becomes outdated with this load and returns without clearing
    // its flag, so the flag is cleared here. Otherwise loadMore() would refuse to run from then
    // on.
    setLoadingMore(false);
    m_page = 1;
    // With this false, scrolling during the load asks for nothing.
    m_hasMore = false;
    Q_EMIT pageChanged();

    const QString resource = m_definition.path();
    PageQuery query = pageQuery();
    auto answer = co_await settle([&] {
        // Throwing inside the settled call sends a missing connection down the same failure branch
        // as a failed request.
        if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
        return m_api->resourcePage(resource, 1, std::move(query));
    });
    // The order matters: isCurrent() is a member call and may run only once self is known to be
    // alive.
    if (answer.cancelled || !self || !isCurrent(load)) co_return;
    if (answer.failure) {
        // The model has not been touched, so the rows shown earlier stay on screen beside the
        // error.
        endLoad(load, failureMessage(answer.failure));
        co_return;
    }
    TezoPage &first = answer.value;

    if (resource == Planner) {
        if (m_notifications && m_api) {
            // Started detached, so the list does not wait for the notifications.
            startDetached(m_notifications->synchronizeFromService(m_api),
                "Notification synchronisation after the planner");
        }
    }

    // The focus record comes first: moved there from page 1, or fetched when page 1 lacks it.
    QJsonArray records = std::move(first.items);
    if (m_focusId > 0) {
        qsizetype found = -1;
        // The condition on found stops the search at the first match.
        for (qsizetype i = 0; i < records.size() && found < 0; ++i) {
            const QJsonValue id = records.at(i).toObject().value(QStringLiteral("id"));
            if (Json::wholeNumber(id.toVariant()).value_or(0) == m_focusId) found = i;
        }
        if (found >= 0) {
            // Taking the record out before putting it first keeps it from being listed twice.
            const QJsonValue record = records.takeAt(found);
            records.prepend(record);
        } else {
            try {
                if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
                QVariantMap record = co_await m_api->resource(resource, m_focusId);
                if (!self || !isCurrent(load)) co_return;
                // If a later page brings this record again, appendNew() drops it by its id.
                records.prepend(QJsonObject::fromVariantMap(record));
            } catch (const ApiException &) {
                // the list shows without it
            }
            // This check also covers the failed request: it waited too, and the page may have gone
            // or reloaded meanwhile.
            if (!self || !isCurrent(load)) co_return;
        }
    }

    // The moment is set before the rows, so that they are judged against it when the views first
    // read them.
    m_model.setNow(toDateTime(m_clock()));
    m_model.reset(std::move(records));
    m_total = first.total;
    m_hasMore = first.hasMore;
    // The reset has already sent pageChanged through the model's countChanged, but with the old
    // total; this one announces the final values.
    Q_EMIT pageChanged();
    endLoad(load);
}

QCoro::Task<> RecordListState::loadMore()
{
    // One further page is fetched at a time, and none while the first page is loading.
    if (!m_hasMore || m_loadingMore || loading() || !m_api) co_return;
    QPointer self(this);
    // The number is read, not advanced: a further page belongs to the current load and is dropped
    // once a new one begins.
    const quint64 load = currentLoad();
    setLoadingMore(true);
    const int next = m_page + 1;
    PageQuery query = pageQuery();
    const auto answer = co_await settle(
        [&] { return m_api->resourcePage(m_definition.path(), next, std::move(query)); });
    if (answer.cancelled || !self || !isCurrent(load)) co_return; // a newer load replaced the list
    setLoadingMore(false);
    if (answer.failure) {
        // m_page and m_hasMore are unchanged, so the next attempt asks for the same page again.
        setError(failureMessage(answer.failure));
        co_return;
    }
    const TezoPage &more = answer.value;
    // Records can shift between pages while the user scrolls; those already listed are skipped.
    m_model.appendNew(more.items);
    m_page = next;
    m_total = more.total;
    m_hasMore = more.hasMore;
    Q_EMIT pageChanged();
}

QVariantList RecordListState::periodOptions()
{
    return optionList(PeriodOptions);
}

QVariantList RecordListState::statusOptions()
{
    // The first entry has an empty value, which setStatus() stores as no filter. The others carry
    // the status code as text.
    QVariantList list{QVariantMap{{QStringLiteral("value"), QString()},
        {QStringLiteral("text"), QStringLiteral("Все статусы")}}};
    for (const PlannerStatus::Status status : PlannerStatus::all()) {
        list.append(QVariantMap{{QStringLiteral("value"), QString::number(status)},
            {QStringLiteral("text"), PlannerStatus::name(status)}});
    }
    return list;
}

QVariantList RecordListState::priorityOptions()
{
    return optionList(PriorityOptions);
}

QVariantList RecordListState::sortOptions()
{
    return optionList(SortOptions);
}

void RecordListState::scrolled(qreal remaining)
{
    // Within 500 pixels of the end the next page comes; loadMore() itself skips when there is
    // none or one is on its way.
    if (remaining < 500 && m_hasMore && !m_loadingMore) {
        requestMore();
    }
}

QString RecordListState::countText() const
{
    // Kept new records are left out, because the service's total does not count them. With 50
    // loaded of 120 the text is "Показано 50 из 120".
    const int shown = m_model.serviceCount();
    if (shown < m_total) {
        return QStringLiteral("Показано %1 из %2").arg(shown).arg(m_total);
    }
    return QStringLiteral("Записей: %1").arg(shown);
}

// Joins the active choices in a fixed order: the period "today" with the priority "important",
// sorted by date downwards, gives "Сегодня · Важные · сначала новые".
QString RecordListState::filterSummary() const
{
    QStringList parts;
    if (m_periodFilter != QLatin1String("all")) {
        parts.append(labelOf(PeriodOptions, m_periodFilter, QStringLiteral("Период")));
    }
    if (!m_status.isEmpty()) {
        const std::optional<PlannerStatus::Status> status = PlannerStatus::fromValue(m_status);
        // A status that cannot be read still shows a general word, so the summary does not hide
        // that a filter is set.
        parts.append(status ? PlannerStatus::name(*status) : QStringLiteral("Статус"));
    }
    if (!m_priority.isEmpty()) {
        const QString priority = labelOf(PriorityOptions, m_priority, QString());
        if (!priority.isEmpty()) parts.append(priority);
    }
    // Checked before the sort is added, so an unfiltered list says "Все задачи" even when it is
    // sorted another way.
    if (parts.isEmpty()) parts.append(QStringLiteral("Все задачи"));
    if (m_sort != QLatin1String("date")) {
        parts.append(labelOf(SortOptions, m_sort, QStringLiteral("По дате")));
    }
    parts.append(m_direction == QLatin1String("desc") ? QStringLiteral("сначала новые")
                                                      : QStringLiteral("сначала старые"));
    return parts.join(QStringLiteral(" · "));
}

int RecordListState::activeFilterCount() const
{
    // Sorting and direction are not counted, since they hide no records.
    return int(m_periodFilter != QLatin1String("all")) + int(!m_status.isEmpty())
        + int(!m_priority.isEmpty());
}

void RecordListState::reload()
{
    startDetached(load(), "Loading a list page");
}

void RecordListState::requestMore()
{
    startDetached(loadMore(), "Loading a further list page");
}

void RecordListState::search(const QString &text)
{
    if (m_query != text) {
        m_query = text;
        Q_EMIT queryChanged();
    }
    // The list is loaded even when the text is the same, so repeating a search refreshes it.
    reload();
}

void RecordListState::filtersChangedReload()
{
    // The signal goes out first, so the controls show the new choice while the list is still
    // loading.
    Q_EMIT filtersChanged();
    reload();
}

void RecordListState::setPeriodFilter(const QString &value)
{
    m_periodFilter = value;
    filtersChangedReload();
}

void RecordListState::setStatus(const QString &value)
{
    m_status = value;
    filtersChangedReload();
}

void RecordListState::setPriority(const QString &value)
{
    m_priority = value;
    filtersChangedReload();
}

void RecordListState::setSort(const QString &value)
{
    // An empty value means the default order, so m_sort is not left empty here.
    m_sort = value.isEmpty() ? QStringLiteral("date") : value;
    filtersChangedReload();
}

void RecordListState::toggleDirection()
{
    m_direction
        = m_direction == QLatin1String("desc") ? QStringLiteral("asc") : QStringLiteral("desc");
    filtersChangedReload();
}

void RecordListState::resetFilters()
{
    // The search text is not a filter in this sense and stays as it is.
    m_periodFilter = QStringLiteral("all");
    m_status.clear();
    m_priority.clear();
    m_sort = QStringLiteral("date");
    m_direction = QStringLiteral("desc");
    filtersChangedReload();
}

void RecordListState::setKeptChanges(const QList<KeptChange> &changes)
{
    m_model.setKept(changes);
}

// The record is taken by value because the coroutine outlives the caller's arguments once it
// waits.
QCoro::Task<> RecordListState::remove(QVariantMap record)
{
    // A new record kept on the device: deleting it is dropping the change.
    if (QString keptId = keptIdIn(Json::textForm(record.value(QStringLiteral("id"))));
        !keptId.isEmpty()) {
        co_await cancelKept(std::move(keptId));
        co_return;
    }
    const qint64 id = Json::recordId(record);
    // A record without a positive id cannot be addressed on the service.
    if (id <= 0 || !m_api) co_return;
    QPointer self(this);
    try {
        co_await m_api->remove(m_definition.path(), id);
    } catch (const ApiException &error) {
        if (self) showMessage(error.message());
        co_return;
    }
    if (!self) co_return;
    // Pages are numbered from the start of the list, so a removal shifts what follows; loading
    // from page 1 puts rows and total in step again.
    co_await load();
}

// Sends a few fields of one record to the service. On success the list reloads and the message is
// shown; a failure is either reported or, when the service gave no answer, offered for keeping on
// the device.
QCoro::Task<> RecordListState::change(QVariantMap record, QVariantMap changes, QString success)
{
    // A new record kept on the device: the mark goes into what is kept.
    if (QString keptId = keptIdIn(Json::textForm(record.value(QStringLiteral("id"))));
        !keptId.isEmpty()) {
        co_await amendKept(std::move(keptId), std::move(changes));
        co_return;
    }
    const qint64 id = Json::recordId(record);
    if (id <= 0 || !m_api) co_return;
    QPointer self(this);
    try {
        co_await m_api->update(m_definition.path(), id, changes);
    } catch (const ApiException &error) {
        if (!self) co_return;
        // A status code means the service did answer, and keeping a refused change would not help.
        // The offer is made for errors without a code, when changes can be kept.
        if (error.statusCode() || !canKeepChanges()) {
            showMessage(error.message());
            co_return;
        }
        KeptChange kept;
        kept.resource = m_definition.path();
        kept.action = KeptChange::Action::Update;
        kept.recordId = QString::number(id);
        kept.title = m_definition.nameOf(record);
        // Next to each new value goes the one the record showed before, so a kept change also
        // tells what the user was changing from.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            kept.fields.insert(it.key(), QJsonValue::fromVariant(it.value()));
            kept.seen.insert(it.key(), QJsonValue::fromVariant(record.value(it.key())));
        }
        // One offer is held at a time; a newer one replaces an offer that was not taken.
        m_offered = std::move(kept);
        Q_EMIT actionOffered(error.message(), QStringLiteral("Сохранить на устройстве"));
        co_return;
    }
    if (!self) co_return;
    co_await load();
    // The page may have gone during the reload, hence the second check. Callers pass an empty text
    // when the list itself shows the result.
    if (self && !success.isEmpty()) showMessage(success);
}

void RecordListState::takeOfferedAction()
{
    if (!m_offered) return;
    KeptChange change = std::move(*m_offered);
    // Moving the value out leaves the optional filled, so it is reset; a second call then finds no
    // offer and does nothing.
    m_offered.reset();
    startDetached(keepChange(std::move(change)), "Keeping a mark on the device");
}

QCoro::Task<> RecordListState::keepChange(KeptChange)
{
    co_return;
}

QCoro::Task<> RecordListState::cancelKept(QString)
{
    co_return;
}

QCoro::Task<> RecordListState::amendKept(QString, QVariantMap)
{
    co_return;
}

QCoro::Task<> RecordListState::togglePlannerDone(QVariantMap record)
{
    const bool done
        = Json::displayText(record.value(QStringLiteral("status"))) == QLatin1String("3");
    // Code 3 turns into 2, and anything else into 3. A task with code 1 marked twice therefore
    // ends at 2, not back at 1.
    QVariantMap changes{{QStringLiteral("status"), done ? 2 : 3}};
    co_await change(std::move(record), changes, QString());
}

QCoro::Task<> RecordListState::toggleContractPaid(QVariantMap record)
{
    const bool paid
        = Json::displayText(record.value(QStringLiteral("insurance_pay"))) == QLatin1String("1");
    QVariantMap changes{{QStringLiteral("insurance_pay"), paid ? 0 : 1}};
    const QString message = paid ? QStringLiteral("Оплата отмечена как не полученная")
                                 : QStringLiteral("Оплата от страховой отмечена полученной");
    co_await change(std::move(record), changes, message);
}

QCoro::Task<> RecordListState::setContractProlongation(QVariantMap record, int code)
{
    const int current
        = int(Json::wholeNumber(record.value(QStringLiteral("prolongation"))).value_or(0));
    // Choosing the mark that is already set clears it: 3 on 3 gives 0, while 3 on 1 gives 3.
    const int value = current == code ? 0 : code;
    QVariantMap changes{{QStringLiteral("prolongation"), value}};
    // The message follows the resulting value, not the button pressed, so clearing a mark is
    // reported as such.
    const QString message = value == 1 ? QStringLiteral("Договор отмечен пролонгированным")
        : value == 3 ? QStringLiteral("Отмечен переход в другую компанию")
                     : QStringLiteral("Отметка договора снята");
    co_await change(std::move(record), changes, message);
}

QVariantMap RecordListState::ownCopy(const QVariantMap &viewRecord) const
{
    // The list may have been reloaded without this record since the view drew it; the view's own
    // copy is then used.
    const QVariantMap own = m_model.recordWithId(viewRecord.value(QStringLiteral("id")));
    return own.isEmpty() ? viewRecord : own;
}

void RecordListState::copyItemDetails(const QVariantMap &viewRecord)
{
    const QVariantMap record = ownCopy(viewRecord);
    // Kinds other than contracts use the planner's text.
    const QString text = m_definition.path() == QLatin1String("contracts")
        ? contractClipboardText(record)
        : plannerClipboardText(record);
    // The clipboard belongs to a GUI application, so it is not touched when the process runs
    // without one.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::clipboard()->setText(text);
    }
    showMessage(QStringLiteral("Информация скопирована"));
}

void RecordListState::requestRemove(const QVariantMap &record)
{
    startDetached(remove(ownCopy(record)), "Deleting a record");
}

void RecordListState::requestTogglePlannerDone(const QVariantMap &record)
{
    startDetached(togglePlannerDone(ownCopy(record)), "Marking a task");
}

void RecordListState::requestToggleContractPaid(const QVariantMap &record)
{
    startDetached(toggleContractPaid(ownCopy(record)), "Marking a contract's payment");
}

void RecordListState::requestContractProlongation(const QVariantMap &record, int code)
{
    startDetached(setContractProlongation(ownCopy(record), code), "Marking a contract's renewal");
}

void RecordListState::setLoadingMore(bool loadingMore)
{
    if (m_loadingMore == loadingMore) return;
    m_loadingMore = loadingMore;
    Q_EMIT loadingMoreChanged();
}

QUrl RecordListState::exportFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder stands in when there is no documents folder or it does not exist on disk.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

NotificationService *RecordListState::notifications() const
{
    return m_notifications;
}

QString RecordListState::exportName() const
{
    const QString &path = m_definition.path();
    // Each name must stay a single word: exportRecords() cuts this text at the first space to name
    // the sheet. A result looks like "Клиенты 2024-03-05".
    const QString name = path == QLatin1String("clients") ? QStringLiteral("Клиенты")
        : path == QLatin1String("vehicles")               ? QStringLiteral("Автомобили")
        : path == QLatin1String("planner")                ? QStringLiteral("Задачи")
                                                          : QStringLiteral("Договоры");
    return name + QLatin1Char(' ') + toDateTime(m_clock()).date().toString(Qt::ISODate);
}

void RecordListState::setExportProgress(bool exporting, int count, qint64 total)
{
    // Views are told only when one of the three values differs.
    if (m_exporting == exporting && m_exportedCount == count && m_exportTotal == total) return;
    m_exporting = exporting;
    m_exportedCount = count;
    m_exportTotal = total;
    Q_EMIT exportChanged();
}

// Fetches every page of the current selection from the service, not just the loaded rows, and
// writes them to one file. Gives true once the file is written, and false when the export is
// refused, cancelled or fails.
QCoro::Task<bool> RecordListState::exportRecords(QString path)
{
    if (m_exporting) co_return false;
    QPointer self(this);
    // cancelExport() advances the same counter, which is how a waiting export learns that it has
    // been called off.
    const quint64 run = ++m_exportRun;
    const QString resource = m_definition.path();
    // The query is fixed for the whole run, so changing a filter meanwhile cannot mix two
    // selections in one file.
    const PageQuery query = pageQuery();
    setExportProgress(true, 0, m_total);

    QVariantList records;
    QSet<QString> seen;
    bool offline = false;
    for (int page = 1;; ++page) {
        const auto settled = co_await settle([&] {
            if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
            return m_api->resourcePage(resource, page, query);
        });
        // After a cancellation the progress has already been cleared, and a newer export may be
        // using it, so nothing is changed here.
        if (settled.cancelled || !self || run != m_exportRun) co_return false;
        if (settled.failure) {
            // Offline the saved copy may hold fewer pages than the service; it ends here.
            if (offline) break;
            setExportProgress(false, 0, 0);
            showMessage(QStringLiteral("Экспорт не выполнен: ") + failureMessage(settled.failure));
            co_return false;
        }
        const TezoPage &answer = settled.value;
        for (const auto &item : answer.items) {
            const QVariantMap record = item.toObject().toVariantMap();
            if (record.value(QStringLiteral("_offline")).toBool()) offline = true;
            const QString id = Json::textForm(record.value(QStringLiteral("id")));
            // A record that moved to a later page between two requests is written once.
            if (seen.contains(id)) continue;
            seen.insert(id);
            records.append(record);
        }
        // The total is raised to the number collected when the service reports less: 45 records
        // against a total of 40 show 45 of 45.
        setExportProgress(
            true, int(records.size()), std::max<qint64>(answer.total, records.size()));
        // An empty page that claims more would never end.
        if (!answer.hasMore || answer.items.isEmpty()) break;
    }

    QString failure;
    // The extension decides the format in either letter case; any other extension gets CSV
    // content.
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) {
        // The sheet is named after the list: "Договоры".
        failure = writeXlsx(path, exportName().section(QLatin1Char(' '), 0, 0),
            recordSheetColumns(m_definition), recordSheetRows(m_definition, records));
    } else {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so an existing
        // file survives a failed export.
        QSaveFile file(path);
        const bool written = file.open(QIODevice::WriteOnly)
            && file.write(recordsCsv(m_definition, records)) >= 0 && file.commit();
        if (!written) failure = QStringLiteral("Не удалось записать файл: ") + file.errorString();
    }
    setExportProgress(false, 0, 0);
    if (!failure.isEmpty()) {
        showMessage(failure);
        co_return false;
    }
    showMessage(offline ? QStringLiteral("Нет соединения: в файл записаны сохранённые данные, "
                                         "записей: %1")
                              .arg(records.size())
                        : QStringLiteral("Экспортировано записей: %1").arg(records.size()));
    co_return true;
}

void RecordListState::requestExport(const QUrl &file, const QString &suffix)
{
    if (!file.isLocalFile()) {
        showMessage(QStringLiteral("Файл можно сохранить только на этом компьютере"));
        return;
    }
    QString path = file.toLocalFile();
    // An extension the user typed is kept; the suffix argument counts only when there is none, and
    // anything but "xlsx" then means CSV.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += suffix == QLatin1String("xlsx") ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    }
    startDetached(exportRecords(path), "Exporting a list");
}

void RecordListState::cancelExport()
{
    if (!m_exporting) return;
    // The request under way is not stopped; its answer is dropped when it arrives, because its run
    // number no longer matches.
    ++m_exportRun;
    setExportProgress(false, 0, 0);
    showMessage(QStringLiteral("Экспорт отменён"));
}

void RecordListState::edit(const QVariantMap &record)
{
    Q_EMIT editRequested(ownCopy(record), QStringLiteral("Изменения сохранены"));
}

void RecordListState::copyContract(const QVariantMap &record)
{
    QVariantMap copy = ownCopy(record);
    // Without its id the copy no longer points at the contract it was taken from.
    copy.remove(QStringLiteral("id"));
    Q_EMIT editRequested(copy, QStringLiteral("Копия договора добавлена"));
}

void RecordListState::openClient(const QVariantMap &record)
{
    Q_EMIT clientRequested(ownCopy(record));
}
