#pragma once

#include "keptchange.h"
#include "plannerstatus.h"
#include "resourcedefinition.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <array>

// The records of one list page, in order. A new first page replaces the rows; a further page
// is appended with beginInsertRows, so rows already shown are never rebuilt. Each row gives
// QML what it draws: the title and subtitle lines, the date chips and, for planner tasks, the
// derived flags. Records are kept as the service's JSON objects; a row's record is turned into
// a QVariantMap the first time the view asks for it, so rows never shown cost nothing more.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a list page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RecordRole = Qt::UserRole + 1,
        RecordIdRole,
        TitleRole,
        SubtitleRole,
        DateChipsRole,
        FocusedRole,
        OfflineRole,
        DoneRole,
        CancelledRole,
        OverdueRole,
        StatusCodeRole,
        StatusTextRole,
        AccentRole,
        HeadingRole,
        ShowsContractTypeRole,
        PaidRole,
        RenewalMarkRole,
        CompanyIdRole,
        CreatedRole,
    };

    explicit RecordListModel(QObject *parent = nullptr);

    // The kind decides the title, subtitle and chips; planner pages label the due date
    // without a word.
    void setDefinition(const ResourceDefinition &definition) { m_definition = definition; }
    // The moment "overdue" is measured against.
    void setNow(QDateTime now) { m_now = std::move(now); }
    // A later moment for rows already shown: a task whose time has passed turns overdue.
    void advanceNow(QDateTime now);
    void setFocusId(qint64 id) { m_focusId = id; }

    [[nodiscard]] int count() const { return int(m_records.size()); }
    // The rows that are the service's records (not new records kept on the device).
    [[nodiscard]] int serviceCount() const { return int(m_service.size()); }
    [[nodiscard]] const QJsonArray &records() const { return m_records; }
    [[nodiscard]] QVariantMap record(int row) const;
    // The record of the list whose id has the same text form as this one; empty when none.
    // A record that went through QML has its numbers as doubles: actions read the list's own.
    [[nodiscard]] QVariantMap recordWithId(const QVariant &id) const;
    [[nodiscard]] bool anyOffline() const;

    // The changes kept on the device for this kind: the new records first (their id
    // "kept:<id>"), then the service's with the kept values over them; each such record is
    // marked "_kept". Rows a change does not touch are left as they are.
    void setKept(const QList<KeptChange> &changes);

    // Replaces every row; each element is a record object.
    void reset(QJsonArray records);
    // Appends the records whose id text is not in the list yet (a record repeated within
    // them is taken once).
    void appendNew(const QJsonArray &records);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The label of a date chip for the key; planner pages show the due date unlabelled.
    [[nodiscard]] static QString dateFieldLabel(const QString &key, bool plannerPage);
    // A contract's heading: the insurance's name (or "Договор") and " №" with its number.
    [[nodiscard]] static QString contractHeading(const QVariantMap &record);
    // The type line shows for a type code above 1 whose name does not begin with "нов".
    [[nodiscard]] static bool showsContractType(const QVariantMap &record);
    // The insurer: "company", or "company_id" when that is absent, as a whole number; else 0.
    [[nodiscard]] static qint64 companyId(const QVariantMap &record);

Q_SIGNALS:
    void countChanged();

private:
    // What a planner task's chip shows: its status as sent, or overdue.
    [[nodiscard]] PlannerStatus::Status shownStatus(const QVariantMap &record) const;
    [[nodiscard]] QVariantList dateChips(const QVariantMap &record) const;
    [[nodiscard]] bool overdue(const QVariantMap &record) const;

    ResourceDefinition m_definition;
    QDateTime m_now;
    qint64 m_focusId = 0;
    [[nodiscard]] QVariantMap recordAt(int row) const;
    void forgetMaps();

    // A service record with the kept values over it, when there are any.
    [[nodiscard]] QJsonValue withKept(const QJsonValue &record) const;
    void rebuild();
    // Moves the rows from the kept changes before to the ones now set, row by row; false
    // when they cannot be matched so (the rows are then rebuilt).
    bool updateKeptRows(
        const QJsonArray &createsBefore, const QHash<QString, QJsonObject> &updatesBefore);
    void replaceRow(int row, const QJsonValue &record);

    QJsonArray m_service; // as the service sent them
    QJsonArray m_keptCreates;
    QHash<QString, QJsonObject> m_keptUpdates; // kept values by record id text
    QJsonArray m_records; // the rows: m_keptCreates, then m_service with the kept values
    // The records of the rows read last, as the views read them. A view reads a row's roles
    // one after another, so a few maps spare most conversions; a map kept for every row ever
    // shown held a scrolled list's records a second time, in the costlier form.
    struct RowMap {
        int row = -1;
        QVariantMap map;
    };
    mutable std::array<RowMap, 8> m_maps;
    mutable std::size_t m_nextMap = 0;
    QSet<QString> m_ids; // id texts of the records in the list
};
