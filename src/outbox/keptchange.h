#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// A change the agent made while the service could not be reached, kept on the device until it
// has been sent: a new record, or an edit of one (a mark such as "paid" is an edit of its few
// fields).
struct KeptChange {
    enum class Action : quint8 { Create, Update };
    // Waiting to be sent; stopped because the record changed on the service meanwhile; refused
    // by the service, with its message.
    enum class State : quint8 { Waiting, Conflict, NeedsAttention };

    QString id; // this device's own, never sent
    QString resource; // "clients", "vehicles", "contracts" or "planner"
    Action action = Action::Create;
    // The record edited; for a create, empty until the service has given it one.
    QString recordId;
    QString title; // what the list of kept changes shows
    QDateTime madeAt; // UTC
    // The values to send, as the editor sends them; for an edit, only the fields edited.
    QJsonObject fields;
    // An edit: the values of the edited fields as the agent saw them before editing.
    QJsonObject seen;
    // A conflict: the service's values of the edited fields it changed meanwhile.
    QJsonObject service;
    State state = State::Waiting;
    QString message; // why it needs attention
    // A create sent once whose answer never came: the service may hold it already.
    bool sentWithoutAnswer = false;

    friend bool operator==(const KeptChange &, const KeptChange &) = default;
};

// The kept changes of one user, as stored, and what could not be read of them.
struct KeptChangesReading {
    QList<KeptChange> changes;
    // Empty when all was read; else, in Russian, what was lost.
    QString error;
};

// "kept:<id>": how a new record kept on the device is named until the service gives it an id
// (the id of its row in a list, a vehicle's or contract's client field naming a kept new client).
[[nodiscard]] QString keptReference(const QString &id);
// The kept change's id in such a name; empty for any other text.
[[nodiscard]] QString keptIdIn(const QString &text);

// The key the kept changes of the user are stored under.
[[nodiscard]] QString keptChangesKey(qint64 userId);

// The stored text of the changes, in the order made.
[[nodiscard]] QString keptChangesText(const QList<KeptChange> &changes);

// The changes from stored text: text that is not what keptChangesText writes gives no changes
// and a message; a change that cannot be read is left out with a message, the others kept.
// Empty text is no changes.
[[nodiscard]] KeptChangesReading readKeptChanges(const QString &text);

// What the agent is told once a change is kept on the device.
[[nodiscard]] QString keptOnDeviceMessage();
// What the agent is told when the store refused to keep it (why, as the store says).
[[nodiscard]] QString notKeptMessage(const QString &why);
