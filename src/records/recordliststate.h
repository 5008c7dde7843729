#pragma once

#include "clock.h"
#include "keptchange.h"
#include "pagestate.h"
#include "recordlistmodel.h"
#include "resourcedefinition.h"
#include "tezoapi.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <optional>

class NotificationService;

// The list of one record kind: the records loaded page by page (50 at a time), the search text,
// the planner's filters and order, the focus record, the counts, the rows' actions and the
// export (CSV or workbook). Editing a record and opening a client's card are asked for by signal:
// the list page (ResourcePageState) answers them with the editor and the card. Each load() replaces
// the list with page 1; a load overtaken by a newer one (a new search or filter) leaves the newer
// one's result alone, and a further page asked for by an older load is dropped too. Failures show
// as the page's error; row actions report through message().
class RecordListState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The list of a record kind's page")

    Q_PROPERTY(ResourceDefinition definition READ definition CONSTANT)
    Q_PROPERTY(RecordListModel *model READ model CONSTANT)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pageChanged)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY pageChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY pageChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY pageChanged)
    // The service's records could not be read and none were saved before, yet new records kept
    // on the device are there: the list shows them, with the failure above them.
    Q_PROPERTY(bool onlyKept READ onlyKept NOTIFY onlyKeptChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(QString periodFilter READ periodFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString status READ status NOTIFY filtersChanged)
    Q_PROPERTY(QString priority READ priority NOTIFY filtersChanged)
    Q_PROPERTY(QString sort READ sort NOTIFY filtersChanged)
    Q_PROPERTY(QString direction READ direction NOTIFY filtersChanged)
    Q_PROPERTY(QString filterSummary READ filterSummary NOTIFY filtersChanged)
    Q_PROPERTY(int activeFilterCount READ activeFilterCount NOTIFY filtersChanged)
    // The planner filters' choices, each {value, text}, in display order.
    Q_PROPERTY(QVariantList periodOptions READ periodOptions CONSTANT)
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(QVariantList priorityOptions READ priorityOptions CONSTANT)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions CONSTANT)
    // The export running, and how far it has come: records fetched of the total.
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportChanged)
    Q_PROPERTY(int exportedCount READ exportedCount NOTIFY exportChanged)
    Q_PROPERTY(double exportTotal READ exportTotalForView NOTIFY exportChanged)
    // Where the save dialog starts, and the file name it offers, without its suffix.
    Q_PROPERTY(QUrl exportFolder READ exportFolder CONSTANT)
    Q_PROPERTY(QString exportName READ exportName CONSTANT)

public:
    // notifications: re-synchronised after each first page of the planner; may be null.
    RecordListState(TezoApi *api, ResourceDefinition definition, qint64 focusId = 0,
        NotificationService *notifications = nullptr, Clock clock = systemClock(),
        QObject *parent = nullptr);

    [[nodiscard]] const ResourceDefinition &definition() const { return m_definition; }
    [[nodiscard]] RecordListModel *model() { return &m_model; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] qint64 total() const { return m_total; }
    [[nodiscard]] qint64 focusId() const { return m_focusId; }
    // "Показано {n} из {total}" while fewer are loaded than there are, else "Записей: {n}".
    [[nodiscard]] QString countText() const;
    // Some record came from the offline copy.
    [[nodiscard]] bool offline() const { return m_model.anyOffline(); }
    [[nodiscard]] bool onlyKept() const
    {
        return !error().isEmpty() && m_model.serviceCount() == 0 && m_model.count() > 0;
    }
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] QString periodFilter() const { return m_periodFilter; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QString priority() const { return m_priority; }
    [[nodiscard]] QString sort() const { return m_sort; }
    [[nodiscard]] QString direction() const { return m_direction; }
    // The planner filters in one line, and how many of period, status and importance are set.
    [[nodiscard]] QString filterSummary() const;
    [[nodiscard]] int activeFilterCount() const;
    [[nodiscard]] static QVariantList periodOptions();
    [[nodiscard]] static QVariantList statusOptions();
    [[nodiscard]] static QVariantList priorityOptions();
    [[nodiscard]] static QVariantList sortOptions();

    [[nodiscard]] bool exporting() const { return m_exporting; }
    [[nodiscard]] int exportedCount() const { return m_exportedCount; }
    [[nodiscard]] qint64 exportTotal() const { return m_exportTotal; }
    [[nodiscard]] double exportTotalForView() const { return double(m_exportTotal); }
    [[nodiscard]] static QUrl exportFolder();
    // "Клиенты 2026-12-15" and the like, dated today.
    [[nodiscard]] QString exportName() const;

    // Page 1 with the current search and filters, replacing the list.
    QCoro::Task<> load();
    // The next page, appended; nothing unless there is one and none is on its way.
    QCoro::Task<> loadMore();

    // For the views, which cannot await.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void requestMore();
    // The list scrolled: remaining is the distance from the visible end to the end of the
    // content. Near the end the next page is asked for.
    Q_INVOKABLE void scrolled(qreal remaining);
    // A submitted search: the text is kept and page 1 reloaded.
    Q_INVOKABLE void search(const QString &text);
    // Planner filters: each change reloads page 1.
    Q_INVOKABLE void setPeriodFilter(const QString &value);
    Q_INVOKABLE void setStatus(const QString &value);
    Q_INVOKABLE void setPriority(const QString &value);
    Q_INVOKABLE void setSort(const QString &value);
    Q_INVOKABLE void toggleDirection();
    Q_INVOKABLE void resetFilters();

    // Moves the moment the rows' overdue marks are measured against to now; every minute.
    void advanceNow();

    // Row actions. Each that changes a record reloads the list afterwards; a failure leaves the
    // list as it was and is reported through message().
    // Deletes the record (the view has asked for confirmation).
    QCoro::Task<> remove(QVariantMap record);
    QCoro::Task<> togglePlannerDone(QVariantMap record);
    QCoro::Task<> toggleContractPaid(QVariantMap record);
    // code 1: renewed; 3: left for another company. The same code again takes the mark off.
    QCoro::Task<> setContractProlongation(QVariantMap record, int code);
    // Puts the record's details on the clipboard.
    Q_INVOKABLE void copyItemDetails(const QVariantMap &viewRecord);
    Q_INVOKABLE void requestRemove(const QVariantMap &record);
    Q_INVOKABLE void requestTogglePlannerDone(const QVariantMap &record);
    Q_INVOKABLE void requestToggleContractPaid(const QVariantMap &record);
    Q_INVOKABLE void requestContractProlongation(const QVariantMap &record, int code);

    // Asks for the editor of the record (the list's own copy), or of a new one of the kind when
    // it is empty; after a save "Изменения сохранены".
    Q_INVOKABLE void edit(const QVariantMap &record = {});
    // Asks for the editor of a new contract filled from this one (its id left out); after a save
    // "Копия договора добавлена".
    Q_INVOKABLE void copyContract(const QVariantMap &record);
    // Asks for the client's card.
    Q_INVOKABLE void openClient(const QVariantMap &record);

    // Writes every record of the current search and filters to the file, fetching the pages the
    // list has not loaded: an Excel workbook when the file's name ends in ".xlsx", CSV otherwise,
    // with the same columns. Offline, what the offline copy holds is written, and the message
    // says so. The file is replaced only when everything was fetched; a failure or a cancel
    // leaves whatever was there. Returns whether the file was written.
    QCoro::Task<bool> exportRecords(QString path);
    // file: a local file URL from the save dialog; suffix ("xlsx" or "csv") is added when the
    // file's name has none.
    Q_INVOKABLE void requestExport(const QUrl &file, const QString &suffix);
    // Stops the running export at once; a page still on its way is dropped.
    Q_INVOKABLE void cancelExport();

    // Keeps the mark the service could not be reached for, offered with "Сохранить на
    // устройстве".
    void takeOfferedAction() override;
    // The changes kept on the device: this kind's show in the list (see RecordListModel).
    void setKeptChanges(const QList<KeptChange> &changes);

Q_SIGNALS:
    void loadingMoreChanged();
    void pageChanged();
    void onlyKeptChanged();
    void queryChanged();
    void filtersChanged();
    void exportChanged();
    // savedMessage: what to say once the editor has saved.
    void editRequested(const QVariantMap &record, const QString &savedMessage);
    void clientRequested(const QVariantMap &record);

protected:
    // Keeps a change on the device to be sent later, where canKeepChanges(); the outcome is
    // reported through message().
    virtual QCoro::Task<> keepChange(KeptChange change);
    // Drops a change kept on the device, by its id.
    virtual QCoro::Task<> cancelKept(QString id);
    // Puts a mark's fields into a new record kept on the device (by the change's id).
    virtual QCoro::Task<> amendKept(QString id, QVariantMap changes);
    [[nodiscard]] virtual bool canKeepChanges() const { return false; }

    [[nodiscard]] TezoApi *api() const { return m_api; }
    [[nodiscard]] const Clock &clock() const { return m_clock; }
    [[nodiscard]] NotificationService *notifications() const;

private:
    [[nodiscard]] PageQuery pageQuery() const;
    // The list's own copy of a record the view hands back (same id), else the view's copy.
    [[nodiscard]] QVariantMap ownCopy(const QVariantMap &viewRecord) const;
    // Sends the changes of one record, then reloads and reports success with the message.
    // When the service cannot be reached, keeping the change is offered.
    QCoro::Task<> change(QVariantMap record, QVariantMap changes, QString success);
    void setLoadingMore(bool loadingMore);
    void filtersChangedReload();
    void setExportProgress(bool exporting, int count, qint64 total);

    QPointer<TezoApi> m_api;
    ResourceDefinition m_definition;
    qint64 m_focusId;
    QPointer<NotificationService> m_notifications;
    Clock m_clock;
    RecordListModel m_model;
    bool m_loadingMore = false;
    bool m_hasMore = false;
    int m_page = 1;
    qint64 m_total = 0;
    QString m_query;
    QString m_periodFilter = QStringLiteral("all");
    QString m_status;
    QString m_priority;
    QString m_sort = QStringLiteral("date");
    QString m_direction = QStringLiteral("desc");
    bool m_exporting = false;
    int m_exportedCount = 0;
    qint64 m_exportTotal = 0;
    QTimer m_minute; // moves the list's "now" on, for the overdue marks
    quint64 m_exportRun = 0; // raised by each export and each cancel; older runs stop
    std::optional<KeptChange> m_offered; // a mark that could not be sent, until taken or replaced
};
