#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

// The editor's date arithmetic for contracts: the term between a beginning and an end, the end
// that a term gives, and the agent's income from the sum and the commission. Dates in the
// editor are local wall-clock texts; none of this converts between zones, so a term that spans
// a change of clocks keeps its time of day.

// A date and a time of day as the editor keeps them.
struct EditorDateTime {
    QDate date;
    QTime time;
    friend bool operator==(const EditorDateTime &, const EditorDateTime &) = default;
};

// Reads an ISO 8601 date or date-time ("2025-03-14", "2025-03-14 09:05", "…T09:05:00"); a
// date alone is midnight, a zone is ignored (the clock time as written). Nothing for any other
// text, or for a day or time that does not exist (30 February, 24:00).
[[nodiscard]] std::optional<EditorDateTime> parseEditorDateTime(QStringView text);

// "2025-03-14 09:05:00": the form the editor writes, always with seconds ":00".
[[nodiscard]] QString editorDateTimeText(const EditorDateTime &moment);

// The terms the editor offers for a contract, in months, with their labels.
struct ContractTerm {
    int months;
    const char16_t *label;
};
inline constexpr ContractTerm ContractTerms[] = {{3, u"3 мес."}, {6, u"6 мес."}, {12, u"1 год"}};

// The term of a contract from the texts of its beginning and end: 3 when the months between
// them (days ignored) are at most 4, 6 when at most 8, otherwise 12; 12 when either text is no
// date.
[[nodiscard]] int inferContractDuration(const QString &begin, const QString &end);

// The same day and clock time months later; a day the target month lacks becomes its last
// (31 January + 1 month is 28 or 29 February). Seconds are zero.
[[nodiscard]] EditorDateTime addMonths(const EditorDateTime &moment, int months);

// The end of a contract that begins at begin and runs months: the day before the same day
// months later, at the beginning's time of day. Nothing when begin is no date.
[[nodiscard]] std::optional<QString> contractEndText(const QString &begin, int months);

// The income of a sum at a commission percent ("," or "." as the decimal point), as fixed-point
// text: whole numbers without decimals, anything else rounded to two ("1500", "1530.78",
// "30.00"). Nothing when either does not read as a finite number.
[[nodiscard]] std::optional<QString> contractIncomeText(
    const QString &amount, const QString &percent);
