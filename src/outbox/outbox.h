#pragma once

#include "clock.h"
#include "keptchange.h"
#include "keptchangesstore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <chrono>
#include <optional>

class TezoApi;

// The signed-in user's changes kept on the device while the service could not be reached, and
// their sending once it answers again.
//
// The list lives in the secure store under the user's id and is written whole after every change
// the agent makes to it (changes sent are taken off with the next write). Sending goes through
// the ordinary create and update operations, in the order the changes were made, one at a time;
// it starts with a change kept, after any request the service answers (at start-up too), with
// "Отправить сейчас", and while the service cannot be reached, with a light request every 30
// seconds. A 5xx is retried after 30 seconds,
// doubling up to 10 minutes; a 401 stops sending for this session; another refusal puts the
// change aside as needing attention with the service's message.
//
// Nothing is sent twice: a create whose answer never came is first looked for on the service.
// Nothing is overwritten unseen: before an edit is sent its record is read, and a field the
// service changed since the agent saw it (to something else than the agent's value) stops the
// edit as a conflict until the agent chooses. A new client's vehicles and contracts, kept with
// "kept:<id>" for the client, are sent with the client's real id once it is created; a change
// that waits on one that cannot be sent (or on an earlier change of the same record) waits too.
class Outbox : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for the signed-in user by the application root")

    Q_PROPERTY(int count READ count NOTIFY changesChanged)
    // "Не отправлено: N"; empty when nothing is kept.
    Q_PROPERTY(QString countText READ countText NOTIFY changesChanged)
    // What signing out asks first while changes are kept; empty when nothing is (no question).
    Q_PROPERTY(QString signOutQuestion READ signOutQuestion NOTIFY changesChanged)
    // The changes as the panel lists them, each {id, resource, kind, title, when, state,
    // stateText, message, conflicts: [{key, label, mine, theirs}]}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changesChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    // What went wrong with the stored list (unreadable, not writable); empty when nothing did.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    static constexpr std::chrono::seconds ProbeInterval{30};
    static constexpr std::chrono::seconds FirstRetry{30};
    static constexpr std::chrono::seconds LongestRetry{600};
    static constexpr std::chrono::seconds StartProbeDelay{3};
    // Creates marked as possibly sent in one write before the first of them goes out.
    static constexpr int ArmedAtOnce = 25;

    // Neither api nor store is owned; both must outlive the outbox.
    Outbox(TezoApi *api, SecureStore *store, qint64 userId, Clock clock = systemClock(),
        QObject *parent = nullptr);

    [[nodiscard]] qint64 userId() const { return m_userId; }
    [[nodiscard]] const QList<KeptChange> &changes() const { return m_changes; }
    [[nodiscard]] int count() const { return static_cast<int>(m_changes.size()); }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString signOutQuestion() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] QString problem() const { return m_problem; }

    // Reads the user's list; sending starts with the first answer the service gives, or a probe
    // three seconds later. A store that cannot be read leaves the list empty, says so in
    // problem() and keeps nothing until it can be read.
    QCoro::Task<> load();

    // Keeps a change at the end of the list, with an id and the moment it was made; returns the
    // id. A store that refuses the write throws SecureStoreError and nothing is kept.
    QCoro::Task<QString> keep(KeptChange change);
    // The same for several changes in one write, in their order; a change that comes with an id
    // keeps it (so that a later one can name it as "kept:<id>"). A create given as possibly sent
    // already stays so, and is looked for on the service before it is sent.
    QCoro::Task<QList<QString>> keepAll(QList<KeptChange> changes);
    // Replaces the fields and title of a change not yet sent (its "Изменить"); an edit's values
    // seen stay. A refused write throws SecureStoreError and the change stays as it was.
    QCoro::Task<> amend(QString id, QJsonObject fields, QString title);
    // Drops a change not yet sent.
    QCoro::Task<> cancel(QString id);
    // A conflict's field: the agent's value is sent over the service's (keepMine), or the field
    // is left as the service has it. With no conflicting field left the change waits again (or,
    // with no field left at all, is dropped).
    QCoro::Task<> resolve(QString id, QString key, bool keepMine);

    // One pass over the list: sends what can be sent, in order, until the list ends or the
    // service stops answering. Does nothing while a pass runs or after a 401.
    QCoro::Task<> sendAll();

    // The same for the views, without waiting; sendNow also retries at once what waits out a
    // failure, and a change needing attention is tried again.
    Q_INVOKABLE void sendNow();
    Q_INVOKABLE void cancelChange(const QString &id);
    Q_INVOKABLE void resolveField(const QString &id, const QString &key, bool keepMine);

Q_SIGNALS:
    void changesChanged();
    void sendingChanged();
    void problemChanged();
    // A change reached the service: the lists of that kind show the service's records again.
    void sent(const QString &resource);

private:
    enum class Outcome : quint8 { Next, Stop };

    // Writes the list as it is now, after any write already on its way; a refused write throws
    // SecureStoreError (the list in memory is the caller's to mend).
    QCoro::Task<> write();
    [[nodiscard]] qsizetype indexOf(const QString &id) const;
    [[nodiscard]] KeptChange *find(const QString &id);
    // The first waiting change nothing earlier holds back; -1 when there is none.
    [[nodiscard]] qsizetype nextToSend() const;
    QCoro::Task<Outcome> sendOne(KeptChange change);
    // The record the service already holds for a create sent without an answer, if any.
    QCoro::Task<QString> lookFor(KeptChange change);
    // The change is done: gone from the list (stored with the next write), its new record's id
    // passed on; changed while its fields were being sent, it stays as an edit of what changed.
    QCoro::Task<> finish(QString id, QString recordId, QJsonObject sentFields);
    // Marks the create and the next waiting ones as possibly sent, and writes the list.
    QCoro::Task<> arm(QString id);
    QCoro::Task<Outcome> failed(QString id, std::exception_ptr failure);
    void setSending(bool sending);
    void setProblem(const QString &problem);
    void waitToRetry(std::chrono::seconds delay);
    void changed();

    QPointer<TezoApi> m_api;
    KeptChangesStore m_store;
    qint64 m_userId;
    Clock m_clock;
    QList<KeptChange> m_changes;
    bool m_loaded = false;
    bool m_sending = false;
    bool m_paused = false; // a 401: not before the next sign-in
    bool m_unreachable = false;
    std::chrono::seconds m_nextRetry = FirstRetry;
    QTimer m_retry;
    QTimer m_probe;
    QString m_problem;
    // Creates marked as possibly sent by this process and not tried yet: no look-up for them.
    QSet<QString> m_armed;
    bool m_unwritten = false; // changes sent since the last write
};
