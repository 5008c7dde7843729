#pragma once

#include "importfields.h"
#include "sheettable.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// What importing a table would do, row by row, before anything is sent: the record each row
// makes with the values as the service takes them, what is wrong with it, and for contracts,
// which client it belongs to (one already on the service, or one the import creates first,
// once, however many rows name it).

struct ImportProblem {
    QString key; // the field it concerns; empty for the row as a whole
    QString message; // in Russian, the field named
    QStringList suggestions; // for a name missing from a list: the entries closest to it

    friend bool operator==(const ImportProblem &, const ImportProblem &) = default;
};

struct ImportRow {
    qsizetype index = 0; // in the table's rows
    int line = 0; // in the file
    // The record as created: the kind's keys with the service's values (dates as the editor
    // writes them, choices as their ids, sums as plain decimals). A contract's client_id is set
    // only for a client already on the service.
    QVariantMap values;
    // Contracts: the client's name, phone and e-mail as the row gives them, and which client it
    // is: "id:<id>" for one on the service, "new:<phone digits or e-mail>" for one to create.
    QVariantMap client;
    QString clientKey;
    QList<ImportProblem> problems;
    bool leftOut = false; // by the agent
    // The row's file line and values: what an interrupted import remembers as created.
    QString fingerprint;

    [[nodiscard]] bool willBeCreated() const { return !leftOut && problems.isEmpty(); }
};

// The service's side of the check: its lists ({"insurance": [{id, name}], …}, as the
// dictionaries operation answers) and the clients it has.
struct ImportContext {
    RecordKind::Kind kind = RecordKind::Other;
    QVariantMap dictionaries;
    QVariantList clients;
    // What a contract without an end or a term runs for, in months (the editor's default term).
    int defaultTermMonths = 12;
};

struct ImportPlan {
    QList<ImportRow> rows;

    // Rows that create a record, the new clients they create first, and rows that do not.
    [[nodiscard]] qsizetype recordCount() const;
    [[nodiscard]] qsizetype newClientCount() const;
    [[nodiscard]] qsizetype skippedCount() const;
    // "Будет создано: 1 412 договоров и 903 клиента; пропущено: 7"
    [[nodiscard]] QString summary(RecordKind::Kind kind) const;
};

// The plan for the table's rows after headerIndex (the header row's index in table.rows), each
// column holding the field whose key columns gives (empty: left out). Rows in leftOut (indexes
// in table.rows) are kept in the plan, marked, and count as skipped; they are not compared with
// the other rows for duplicates.
[[nodiscard]] ImportPlan planImport(const SheetTable &table, qsizetype headerIndex,
    const QStringList &columns, const ImportContext &context, const QSet<qsizetype> &leftOut = {});

// Digits of a phone number as clients are compared: a Russian number written with 8 first is
// the same as with 7 ("8 916 …" is "+7 916 …").
[[nodiscard]] QString importPhoneKey(const QString &phone);

// What an import creates, as its counts say it: "1 412 договоров и 903 клиента" for contracts
// with new clients, "903 клиента" for clients.
[[nodiscard]] QString importedText(RecordKind::Kind kind, qsizetype records, qsizetype newClients);

// "1 412 договоров", "903 клиента", "1 клиент": the number, grouped, and the noun it takes.
[[nodiscard]] QString russianCount(
    qsizetype count, const QString &one, const QString &few, const QString &many);
