/*
 * Holds a list page's rows for QML and keeps them in step with changes stored on the device.
 * m_records is derived: the kept new records first, then m_service with the kept values laid over
 * it, in that order. reset() and setKept() change the sources, and the rows are then rebuilt or
 * patched to match; appendNew() adds to both m_service and m_records. data() reads a row through
 * recordAt(), which caches a few converted maps by row number, so code that moves or replaces rows
 * must call forgetMaps(). m_ids mirrors the id texts of the rows and must follow each insertion
 * and removal.
 */
#include "recordlistmodel.h"

#include "crmformatters.h"
#include "isodatetime.h"
#include "json.h"

#include <QJsonObject>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// Ids are compared as text throughout the model, because a service id and the reference of a kept
// new record have to share one set and one lookup.
QString idText(const QJsonValue &record)
{
    return Json::textForm(record.toObject().value(QStringLiteral("id")).toVariant());
}

} // namespace

RecordListModel::RecordListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

QVariantMap RecordListModel::record(int row) const
{
    return row >= 0 && row < m_records.size() ? recordAt(row) : QVariantMap();
}

void RecordListModel::advanceNow(QDateTime now)
{
    // The new moment is stored before the signal, since views read the roles again in response.
    // Only roles that depend on overdue() are named; the other roles do not change with time.
    m_now = std::move(now);
    if (m_records.isEmpty()) return;
    Q_EMIT dataChanged(index(0), index(int(m_records.size()) - 1),
        {OverdueRole, StatusCodeRole, StatusTextRole, AccentRole});
}

QVariantMap RecordListModel::recordWithId(const QVariant &id) const
{
    const QString text = Json::textForm(id);
    // The set answers for an absent id without walking the rows.
    if (!m_ids.contains(text)) return {};
    for (int row = 0; row < m_records.size(); ++row) {
        if (idText(m_records.at(row)) == text) return recordAt(row);
    }
    return {};
}

QVariantMap RecordListModel::recordAt(int row) const
{
    for (const RowMap &cached : m_maps) {
        if (cached.row == row) return cached.map;
    }
    // Slots are filled in turn, whatever was read last: with eight slots, the ninth different row
    // overwrites the first one stored. A hit above does not move m_nextMap.
    RowMap &cached = m_maps.at(m_nextMap);
    m_nextMap = (m_nextMap + 1) % m_maps.size();
    cached.row = row;
    cached.map = m_records.at(row).toObject().toVariantMap();
    return cached.map;
}

void RecordListModel::forgetMaps()
{
    // Entries are keyed by row number, so they go stale as soon as a row moves or its record
    // changes. A default entry has row -1, which matches no real row.
    m_maps.fill({});
}

bool RecordListModel::anyOffline() const
{
    return std::any_of(m_records.begin(), m_records.end(), [](const QJsonValue &record) {
        return record.toObject().value(QStringLiteral("_offline")).toBool();
    });
}

void RecordListModel::setKept(const QList<KeptChange> &changes)
{
    QJsonArray creates;
    QHash<QString, QJsonObject> updates;
    for (const KeptChange &change : changes) {
        if (change.resource != m_definition.path()) continue;
        if (change.action == KeptChange::Action::Create) {
            QJsonObject record = change.fields;
            // The reference replaces any id among the kept fields, so the row can be traced back
            // to its change.
            record.insert(QStringLiteral("id"), keptReference(change.id));
            record.insert(QStringLiteral("_kept"), true);
            creates.append(record);
        } else {
            // Several changes to one record merge into one object, and a later change wins field
            // by field: status 3 followed by status 2 leaves status 2.
            QJsonObject &fields = updates[change.recordId];
            for (auto it = change.fields.constBegin(); it != change.fields.constEnd(); ++it)
                fields.insert(it.key(), it.value());
        }
    }
    // Setting the same changes again ends here, so views get no signals and keep their place.
    if (creates == m_keptCreates && updates == m_keptUpdates) return;
    // The members take the new values before the rows are touched, because updateKeptRows() and
    // rebuild() both read them; the old values are passed along for comparison.
    const QJsonArray createsBefore = std::exchange(m_keptCreates, creates);
    const QHash<QString, QJsonObject> updatesBefore = std::exchange(m_keptUpdates, updates);
    if (!updateKeptRows(createsBefore, updatesBefore)) rebuild();
}

bool RecordListModel::updateKeptRows(
    const QJsonArray &createsBefore, const QHash<QString, QJsonObject> &updatesBefore)
{
    QStringList before;
    for (const auto &record : createsBefore)
        before.append(idText(record));
    QStringList after;
    for (const auto &record : std::as_const(m_keptCreates))
        after.append(idText(record));
    const QSet<QString> beforeSet(before.cbegin(), before.cend());
    const QSet<QString> afterSet(after.cbegin(), after.cend());
    // The ids present on both sides must come in the same order. From [a, b, c] to [b, c, d] both
    // lists are [b, c], so one row is removed and one inserted; from [a, b] to [b, a] they differ
    // and the caller rebuilds.
    QStringList staying;
    std::copy_if(before.cbegin(), before.cend(), std::back_inserter(staying),
        [&afterSet](const QString &id) { return afterSet.contains(id); });
    QStringList stayingAfter;
    std::copy_if(after.cbegin(), after.cend(), std::back_inserter(stayingAfter),
        [&beforeSet](const QString &id) { return beforeSet.contains(id); });
    // Kept changes keep their order; rows that moved are left to a reset.
    if (staying != stayingAfter || beforeSet.size() != before.size()
        || afterSet.size() != after.size()) {
        // Nothing has been changed at this point, so a refusal leaves the model whole for
        // rebuild(). Repeated ids are refused as well, since an id could then not name a single
        // row.
        return false;
    }

    // A sent or cancelled new record leaves its row; the other rows stay as they are drawn.
    for (int row = int(before.size()) - 1; row >= 0; --row) {
        // Rows go from the last to the first, so the positions in before still match the rows that
        // have yet to be checked. Kept new records fill the rows from 0, which is why the index
        // serves for both.
        if (afterSet.contains(before.at(row))) continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_records.removeAt(row);
        forgetMaps();
        m_ids.remove(before.at(row));
        endRemoveRows();
    }
    // After the removals the remaining kept rows are already in their new relative order, so going
    // upwards puts each insertion straight at its final row.
    for (int row = 0; row < after.size(); ++row) {
        const QJsonValue record = m_keptCreates.at(row);
        if (!beforeSet.contains(after.at(row))) {
            beginInsertRows(QModelIndex(), row, row);
            m_records.insert(row, record);
            forgetMaps();
            m_ids.insert(after.at(row));
            endInsertRows();
        } else if (m_records.at(row) != record) {
            replaceRow(row, record);
        }
    }
    for (int i = 0; i < m_service.size(); ++i) {
        // Service rows start right after the kept new records: with 2 of those, m_service element
        // 3 is row 5. This relies on m_service and m_records staying aligned.
        const QString id = idText(m_service.at(i));
        // A record without kept values gives an empty object on both sides and is skipped. The row
        // is built from m_service again, so a dropped change brings the service's own value back.
        if (updatesBefore.value(id) != m_keptUpdates.value(id))
            replaceRow(int(after.size()) + i, withKept(m_service.at(i)));
    }
    // One signal is sent after all rows are in place; when one record leaves and another comes,
    // the count is the same and none is sent.
    if (before.size() != after.size()) Q_EMIT countChanged();
    return true;
}

void RecordListModel::replaceRow(int row, const QJsonValue &record)
{
    m_records.replace(row, record);
    // The cached map has to go before the signal, or a view answering it would read the old
    // record.
    forgetMaps();
    Q_EMIT dataChanged(index(row), index(row));
}

QJsonValue RecordListModel::withKept(const QJsonValue &record) const
{
    if (m_keptUpdates.isEmpty()) return record;
    const auto kept = m_keptUpdates.constFind(idText(record));
    if (kept == m_keptUpdates.constEnd()) return record;
    // The values are laid over a copy, so m_service keeps what the service sent and the change can
    // be undone later.
    QJsonObject object = record.toObject();
    for (auto it = kept->constBegin(); it != kept->constEnd(); ++it)
        object.insert(it.key(), it.value());
    object.insert(QStringLiteral("_kept"), true);
    return object;
}

void RecordListModel::reset(QJsonArray records)
{
    m_service = std::move(records);
    rebuild();
}

void RecordListModel::rebuild()
{
    beginResetModel();
    m_records = m_keptCreates;
    for (const auto &record : std::as_const(m_service))
        m_records.append(withKept(record));
    forgetMaps();
    m_ids.clear();
    for (const auto &record : std::as_const(m_records)) {
        // Built from the finished rows, the set covers kept new records as well as the service's.
        m_ids.insert(idText(record));
    }
    endResetModel();
    Q_EMIT countChanged();
}

void RecordListModel::appendNew(const QJsonArray &records)
{
    QJsonArray fresh;
    for (const auto &record : records) {
        const QString id = idText(record);
        if (!m_ids.contains(id)) {
            // Adding the id during the filtering also catches a record that is repeated within the
            // same batch.
            m_ids.insert(id);
            fresh.append(record);
        }
    }
    // An empty batch must stop here, because the insertion range below would end before it begins.
    if (fresh.isEmpty()) {
        return;
    }
    // Both ends are inclusive: 5 fresh records after 20 rows announce rows 20 to 24.
    beginInsertRows(QModelIndex(), int(m_records.size()), int(m_records.size() + fresh.size() - 1));
    for (const auto &record : std::as_const(fresh)) {
        // Both lists grow together, which keeps them aligned for updateKeptRows(). Existing rows
        // keep their numbers, so the cached maps stay valid.
        m_service.append(record);
        m_records.append(withKept(record));
    }
    endInsertRows();
    Q_EMIT countChanged();
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    // In a flat list no row has children, so a valid parent has to give 0.
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const QVariantMap record = recordAt(index.row());
    switch (role) {
    case RecordRole:
        return record;
    case RecordIdRole:
        return Json::recordId(record);
    case TitleRole: {
        const QString title = joinRecordValues(record, m_definition.titleFields());
        return title.isEmpty() ? QStringLiteral("Без названия") : title;
    }
    case SubtitleRole: {
        QStringList keys;
        for (const QString &key : m_definition.subtitleFields()) {
            // Date fields are left out of the line because dateChips() shows them.
            if (!isCrmDateField(key)) keys.append(key);
        }
        return joinRecordValues(record, keys);
    }
    case DateChipsRole:
        return dateChips(record);
    case FocusedRole:
        // A focus id of 0 means no focused record.
        return m_focusId > 0 && Json::recordId(record) == m_focusId;
    case OfflineRole:
        return record.value(QStringLiteral("_offline")).toBool();
    case DoneRole:
        // An unreadable status is an empty optional, which equals no status, so the row counts as
        // not done.
        return PlannerStatus::fromValue(record.value(QStringLiteral("status")))
            == PlannerStatus::Done;
    case CancelledRole:
        return PlannerStatus::fromValue(record.value(QStringLiteral("status")))
            == PlannerStatus::Cancelled;
    case OverdueRole:
        return overdue(record);
    case StatusCodeRole:
        return int(shownStatus(record));
    case StatusTextRole:
        return PlannerStatus::name(shownStatus(record));
    case AccentRole:
        return PlannerStatus::accent(shownStatus(record));
    case HeadingRole:
        return contractHeading(record);
    case ShowsContractTypeRole:
        return showsContractType(record);
    case PaidRole:
        return Json::displayText(record.value(QStringLiteral("insurance_pay")))
            == QLatin1String("1");
    case RenewalMarkRole: {
        const QString mark = Json::displayText(record.value(QStringLiteral("prolongation")));
        // Codes other than 1 and 3 show no mark.
        return mark == QLatin1String("1") ? 1 : mark == QLatin1String("3") ? 3 : 0;
    }
    case CompanyIdRole:
        return companyId(record);
    case CreatedRole: {
        const QString created = Json::displayText(record.value(QStringLiteral("Created")));
        return created.isEmpty() ? Json::displayText(record.value(QStringLiteral("created")))
                                 : created;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    // These names are what QML delegates bind to, so a rename here must be made there as well.
    return {
        {RecordRole, "record"},
        {RecordIdRole, "recordId"},
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {DateChipsRole, "dateChips"},
        {FocusedRole, "focused"},
        {OfflineRole, "offline"},
        {DoneRole, "done"},
        {CancelledRole, "cancelled"},
        {OverdueRole, "overdue"},
        {StatusCodeRole, "statusCode"},
        {StatusTextRole, "statusText"},
        {AccentRole, "accent"},
        {HeadingRole, "heading"},
        {ShowsContractTypeRole, "showsContractType"},
        {PaidRole, "paid"},
        {RenewalMarkRole, "renewalMark"},
        {CompanyIdRole, "companyId"},
        {CreatedRole, "created"},
    };
}

QString RecordListModel::dateFieldLabel(const QString &key, bool plannerPage)
{
    if (key == QLatin1String("begin")) return QStringLiteral("Начало");
    if (key == QLatin1String("end")) return QStringLiteral("До");
    if (key == QLatin1String("date")) return plannerPage ? QString() : QStringLiteral("Оплата");
    if (key == QLatin1String("reminder_at")) return QStringLiteral("Напомнить");
    if (key == QLatin1String("repeat_reminder_at")) return QStringLiteral("Повторить");
    if (key == QLatin1String("birthday")) return QStringLiteral("День рождения");
    return {};
}

PlannerStatus::Status RecordListModel::shownStatus(const QVariantMap &record) const
{
    return PlannerStatus::shown(record.value(QStringLiteral("status")), overdue(record));
}

QString RecordListModel::contractHeading(const QVariantMap &record)
{
    QString heading = Json::displayText(record.value(QStringLiteral("insurance_name")));
    if (heading.isEmpty()) heading = QStringLiteral("Договор");
    const QString number = Json::displayText(record.value(QStringLiteral("numb")));
    return number.isEmpty() ? heading : heading + QStringLiteral(" №") + number;
}

bool RecordListModel::showsContractType(const QVariantMap &record)
{
    const QString name = Json::displayText(record.value(QStringLiteral("contract_name")));
    // A missing or unreadable code counts as 0 and shows no line. Code 2 named "Пролонгация" shows
    // it; code 2 named "Новый" does not, since the name is compared in lower case.
    return Json::wholeNumber(Json::displayText(record.value(QStringLiteral("contract"))))
               .value_or(0)
        > 1
        && !name.isEmpty() && !name.toLower().startsWith(QStringLiteral("нов"));
}

qint64 RecordListModel::companyId(const QVariantMap &record)
{
    // The presence of the key decides, not its value: a "company" that holds no whole number gives
    // 0 without trying "company_id".
    const QVariant value = record.contains(QStringLiteral("company"))
        ? record.value(QStringLiteral("company"))
        : record.value(QStringLiteral("company_id"));
    return Json::wholeNumber(Json::displayText(value)).value_or(0);
}

QVariantList RecordListModel::dateChips(const QVariantMap &record) const
{
    const bool planner = m_definition.path() == QLatin1String("planner");
    // Planner rows show their three moments; other rows the date fields among their subtitle.
    const QStringList keys = planner
        ? QStringList{QStringLiteral("date"), QStringLiteral("reminder_at"),
            QStringLiteral("repeat_reminder_at")}
        : m_definition.subtitleFields();
    QVariantList chips;
    for (const QString &key : keys) {
        // This matters for kinds whose subtitle mixes date fields with other text.
        if (!isCrmDateField(key)) continue;
        const QString text = formatCrmDate(record.value(key), true);
        if (text.isEmpty()) continue;
        chips.append(QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("label"), dateFieldLabel(key, planner)},
            {QStringLiteral("text"), text},
        });
    }
    return chips;
}

bool RecordListModel::overdue(const QVariantMap &record) const
{
    const std::optional<PlannerStatus::Status> status
        = PlannerStatus::fromValue(record.value(QStringLiteral("status")));
    // The stored status is judged before the date: a task sent as overdue stays so without a date,
    // and a finished or cancelled one is not overdue however old it is.
    if (status == PlannerStatus::Overdue) return true;
    if (status == PlannerStatus::Done || status == PlannerStatus::Cancelled) return false;
    const std::optional<IsoDateTime> due
        = IsoDateTime::parse(Json::displayText(record.value(QStringLiteral("date"))));
    // Until a valid moment has been set, no date can make a task overdue.
    if (!due || !m_now.isValid()) return false;
    if (due->offsetSeconds) {
        // The comparison is strict, so a task due at this very moment is not yet overdue.
        return due->toMSecsSinceEpoch() < m_now.toMSecsSinceEpoch();
    }
    // A wall-clock time is one of this computer's zone.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(due->toMSecsSinceEpoch(), Qt::UTC);
    // The clock digits are read out in UTC and placed in the local zone unchanged: 09:05 stays
    // 09:05, which in a UTC+3 zone is the moment 06:05 UTC.
    return QDateTime(wall.date(), wall.time(), Qt::LocalTime) < m_now;
}
