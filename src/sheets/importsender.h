#pragma once

#include "importplan.h"
#include "keptchange.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>

class TezoApi;

// What an import has created so far: the new clients by their key and the rows by their
// fingerprint, each with the id the service gave. Kept in the secure store under the user until
// the import of that file ends, so that an import stopped, signed out of or closed mid-way goes
// on where it was and creates nothing twice.
struct ImportJournal {
    QString source; // the file's content and the kind: another file starts afresh
    QHash<QString, QString> clients;
    QHash<QString, QString> rows;

    [[nodiscard]] QJsonObject toJson() const;
    // Damaged text gives an empty journal.
    [[nodiscard]] static ImportJournal fromJson(const QJsonObject &object);
};

// How each row ended.
struct ImportOutcome {
    // Kept: not sent, kept on the device to be sent when the service answers again.
    enum class Status : quint8 { Created, Skipped, Failed, NotSent, Kept };

    qsizetype index = 0; // in the table's rows
    int line = 0;
    Status status = Status::NotSent;
    QString message; // why it was skipped or failed
    QString id; // of the record created

    friend bool operator==(const ImportOutcome &, const ImportOutcome &) = default;
};

struct ImportReport {
    QList<ImportOutcome> outcomes; // one per row of the plan sent, in its order
    // Empty when every row was tried; else why the import stopped (stopped by the agent, the
    // connection lost, the session ended) and it can go on later.
    QString stopReason;
    // It stopped because the service could not be reached.
    bool unreachable = false;
    QList<QString> createdContractIds;
    // New clients created for the contracts, by this sending and by any stopped one before it:
    // the id of each by its key.
    QHash<QString, QString> createdClients;
    // The rows (by fingerprint) and new clients (by key) whose create went out and whose answer
    // never came: the service may hold them.
    QSet<QString> unanswered;

    [[nodiscard]] qsizetype count(ImportOutcome::Status status) const;
};

// Sends the rows of a plan through the ordinary create operations, a few at a time: the new
// clients first, each once, then the records, a contract with its client's id. A 429 is waited
// out as long as the service asks; a refused row is reported and the rest go on; a lost
// connection or an ended session stops the import, which send() then goes on with later.
class ImportSender : public QObject
{
    Q_OBJECT

public:
    // source: what tells this file and kind from others (the plan's table content hash).
    ImportSender(TezoApi *api, RecordKind::Kind kind, QString source, QObject *parent = nullptr);
    // Gone mid-sending (signed out, the wizard closed), it still writes what it has created.
    ~ImportSender() override;

    // Sends what the journal does not hold yet. Rows with problems or left out are reported as
    // skipped. When every row was tried, the journal is removed.
    QCoro::Task<ImportReport> send(ImportPlan plan);

    // Stops starting requests; those on their way finish and are remembered.
    void stop();
    // The import of this file is over though rows were left unsent (kept on the device to be sent
    // later): its journal goes, and "Продолжить" has nothing to go on with.
    QCoro::Task<> forget();

    [[nodiscard]] qsizetype done() const { return m_done; }
    [[nodiscard]] qsizetype total() const { return m_total; }
    // Seconds left at the pace so far; negative until there is a pace.
    [[nodiscard]] int secondsLeft() const;

    static constexpr int Parallel = 4;

Q_SIGNALS:
    void progressChanged();

private:
    struct Run;
    // A create's ending: the new id, or the service's refusal; neither when the import stopped.
    struct Created {
        QString id;
        QString failure;
        bool unanswered = false; // the request went out and the connection was lost
    };

    QCoro::Task<> work(Run &run);
    QCoro::Task<Created> create(Run &run, QString resource, QVariantMap values);
    QCoro::Task<> saveJournal(Run &run);

    QPointer<TezoApi> m_api;
    RecordKind::Kind m_kind;
    QString m_source;
    // The sending on its way, if any, and the key of its journal (the user's, taken at the
    // start: a sign-out forgets who the user was).
    Run *m_run = nullptr;
    QString m_journalKey;
    bool m_stopping = false;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    QElapsedTimer m_clock;
};

// The rows a stopped import did not send, as changes to keep on the device, in the order they are
// to be sent: each new client the rows need and the import has not created (once), then the rows,
// a contract naming its kept client as "kept:<id>". A create whose answer never came is kept as
// possibly sent, to be looked for on the service first.
[[nodiscard]] QList<KeptChange> keptImportChanges(
    RecordKind::Kind kind, const ImportPlan &plan, const ImportReport &report);
