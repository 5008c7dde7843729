#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

// The four record kinds kept per account (clients, vehicles, contracts,
// planner tasks): their JSON keys, the SQL columns behind them and the rules
// for values sent by the client.
//
// Table and column names used in SQL come only from these tables, never from
// a request.
namespace demo::RecordSchema {

enum class FieldType {
    Text, // one line of text
    Multiline, // longer text
    Phone, // text with 10 to 15 digits
    Email, // text with one '@' and something on both sides
    Birthday, // "yyyy-MM-dd" (also accepted as "dd.MM.yyyy"), stored as "yyyy-MM-dd"
    Select, // option id from a dictionary
    ClientRef, // id of a client of the same account
    Integer, // whole number, optionally limited to a set of values
    Decimal, // number, "," accepted as the decimal separator in text
    DateTime, // date with optional time, stored as "yyyy-MM-dd HH:mm:ss"
    Flag, // 0 or 1; accepts booleans
};

struct Field {
    QString key; // JSON key
    QString column; // SQL column
    QString label; // Russian name for messages
    FieldType type = FieldType::Text;
    bool required = false;
    QString dictionary; // Select only
    double minimum = 0; // Integer and Decimal
    double maximum = 0; // Integer and Decimal
    QList<int> allowed; // Integer: when not empty, the only accepted values
    QVariant defaultValue; // value of a new record when the body leaves it out
    bool searchable = false; // part of the text that "q" searches
};

struct Kind {
    QString path; // "clients", "vehicles", "contracts", "planner"
    QString table; // SQL table
    QList<Field> fields;
    bool hasClient = false; // has client_id and shows client_name

    const Field *field(const QString &key) const;
};

// Record values keyed by JSON key; a null QVariant is an empty value.
using Values = QHash<QString, QVariant>;

const Kind &clients();
const Kind &vehicles();
const Kind &contracts();
const Kind &planner();
// nullptr for an unknown path.
const Kind *kindByPath(const QString &path);
const QList<const Kind *> &allKinds();

// Values of a record that the body does not mention.
Values defaults(const Kind &kind);

// Applies the body's known keys to |values|. Unknown keys (id, client_name
// and the like) are ignored. On a wrong value returns false with a message.
bool applyBody(const Kind &kind, const QJsonObject &body, Values *values, QString *error);

// Checks a complete record: required fields and rules across fields.
bool validate(const Kind &kind, const Values &values, QString *error);

// Value as bound to its SQL column: text fields never bind as NULL.
QVariant storable(const Field &field, const QVariant &value);

// Value as the API shows it: text as strings, ids and codes as integers,
// dates as "yyyy-MM-dd HH:mm:ss", empty optional values as null.
QJsonValue toJson(const Field &field, const QVariant &value);

// Lower-case text with "ё" folded into "е": the form in which search text is
// stored and compared.
QString fold(const QString &text);

// Search text of a record: the searchable fields and the names of its
// dictionary entries, folded.
QString searchText(const Kind &kind, const Values &values);

// Parses a date or date-time as sent by the client ("2025-03-14",
// "2025-03-14 09:05", "2025-03-14T09:05:00"); invalid when it does not parse.
QDateTime parseDateTime(const QString &text);

} // namespace demo::RecordSchema
