#pragma once

#include "resourcedefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a column of an imported table can hold, for the two kinds of record a table can bring:
// clients, and contracts with their clients.

struct ImportField {
    enum class Reading : quint8 {
        Text, // taken as it is
        Phone, // checked as the editor checks a phone
        Email, // checked as the editor checks an e-mail address
        Date, // a date, with or without a time
        Number, // a sum or a percent
        Choice, // an entry of the service's list named by dictionary
        Term, // a contract's term ("12 мес."), for the end it gives
        YesNo, // a switch: "да"/"нет", "1"/"0"
    };

    QString key; // the record's key; the client's keys of a contract row start with "client_"
    QString label; // as the column matching shows it
    Reading reading = Reading::Text;
    bool required = false;
    QString dictionary; // for choices
    QStringList synonyms; // header texts that name it besides its label

    friend bool operator==(const ImportField &, const ImportField &) = default;
};

// The fields of a kind that a table may fill, in the order the matching shows them; empty for a
// kind that is not imported.
[[nodiscard]] const QList<ImportField> &importFields(RecordKind::Kind kind);

// The field with the key, or null.
[[nodiscard]] const ImportField *importField(RecordKind::Kind kind, const QString &key);

// A header as headers are compared: case, "ё", punctuation and spacing ignored ("КВ, %" and
// "кв %" are the same header; "№" and "%" count).
[[nodiscard]] QString importHeaderKey(const QString &header);

// The field each column holds, guessed from its header: the key of the field whose label or
// synonym the header is, else of the one whose longest synonym the header holds as whole words;
// empty when none. A field is given to one column at most, the first that names it.
[[nodiscard]] QStringList guessImportColumns(const QStringList &headers, RecordKind::Kind kind);
