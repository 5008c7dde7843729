#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <chrono>

class TezoApi;

// The service's queue of due planner tasks, shown as a stack of pop-up cards over the main
// screen: polled every five minutes while the screen is shown; the first entry is the card on
// display. Hiding or deleting a reminder acts on the service and drops every entry of that task.
class SchedulerPopupsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the main screen")

    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    // The stack folded to its chip; it unfolds by itself when a new reminder arrives.
    Q_PROPERTY(bool folded READ folded WRITE setFolded NOTIFY foldedChanged)

public:
    static constexpr std::chrono::seconds Interval{300};

    // The service client is not owned and must outlive this object.
    explicit SchedulerPopupsState(TezoApi *api, QObject *parent = nullptr);

    [[nodiscard]] const QVariantList &entries() const { return m_entries; }
    [[nodiscard]] bool folded() const { return m_folded; }
    void setFolded(bool folded);

    // The task id of a pop-up: "id", else "Message_ID", as a whole number; 0 when neither is.
    [[nodiscard]] static qint64 taskId(const QVariantMap &popup);
    // Whether the pop-up names its task, so that its buttons can act on it.
    Q_INVOKABLE static bool usable(const QVariantMap &popup);

    // Loads the queue now and then every Interval.
    void start();
    // Replaces the queue by the service's; a failure keeps it.
    QCoro::Task<> load();
    // Hides or deletes the reminder on the service and drops every entry of that task; a
    // failure keeps the queue and is reported through message(). The view has asked before a
    // delete.
    QCoro::Task<> hide(QVariantMap popup);
    QCoro::Task<> remove(QVariantMap popup);
    // The front pop-up goes to the end of the queue.
    Q_INVOKABLE void showNext();
    // The card's "Открыть в планировщике".
    Q_INVOKABLE void open(const QVariantMap &popup);
    Q_INVOKABLE void requestHide(const QVariantMap &popup);
    Q_INVOKABLE void requestRemove(const QVariantMap &popup);

Q_SIGNALS:
    void entriesChanged();
    void foldedChanged();
    // The planner task of a pop-up is to be shown.
    void openRequested(qint64 taskId);
    // A task was deleted through its pop-up.
    void taskRemoved(qint64 taskId);
    // One line for the snack bar.
    void message(const QString &text);

private:
    void setEntries(QVariantList entries);
    QCoro::Task<> drop(QVariantMap popup, bool remove);

    TezoApi *m_api;
    QVariantList m_entries;
    bool m_folded = false;
    QTimer m_timer;
};
