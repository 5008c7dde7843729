#pragma once

#include <QJsonValue>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// How record values read on screen and on the clipboard: one date format (5 мар 2024 09:05),
// one money format (1 234 567,89 ₽), one phone check. Every function is pure and never fails:
// input it cannot read gives an empty text or comes back as it is, as each one says.
// A value is read through its display text (Json::displayText): absent, null and "null" are
// empty, anything else is its text form trimmed.

// A date or date-time value as "5 мар 2024", followed by " 09:05" when includeTime is set and
// the time is not exactly midnight. Reads ISO 8601 dates and date-times as IsoDateTime::parse
// does (extended or basic, a date and a time may be separated by one space instead of "T"; with
// "Z" or an offset the clock time in UTC is shown), with numbers past their range carried over
// (2024-02-30 is 1 March), and day-month-year texts such as "05.03.2024 9:05". Empty for an
// empty value; any other text that is no date comes back as its display text.
[[nodiscard]] QString formatCrmDate(const QVariant &value, bool includeTime = true);

// A sum as "1 234,5 ₽": at most two decimals, no ".00", digits grouped by plain spaces, a
// decimal comma. The value is a number or a text with "." or "," as the decimal point; empty
// when it is absent or does not read as a finite number.
[[nodiscard]] QString formatCrmMoney(const QVariant &value);

// Whether values under this record key are dates for display (case matters).
[[nodiscard]] bool isCrmDateField(QStringView key);

// What a phone field lets be typed, matched against the whole text: digits, "+", spaces,
// parentheses and hyphens, at most 24 characters. The number itself is checked by
// validateCrmPhone when the form is saved.
[[nodiscard]] const QRegularExpression &phoneInputPattern();

// Checks a typed phone number. std::nullopt when it is acceptable (an empty text included:
// whether the field may be empty is the field's own rule); otherwise the message to show.
[[nodiscard]] std::optional<QString> validateCrmPhone(const QString &text);

// A number as agents type it, with "," or "." as the decimal point and spaces around it;
// std::nullopt when the text is not a finite number ("12 000" is not one).
[[nodiscard]] std::optional<double> readCrmDecimal(QString text);

// A typed number as the service takes it: a whole number as an integer, any other number that
// readCrmDecimal reads as a double, and a text that is no number as that text.
[[nodiscard]] QJsonValue crmNumberValue(const QString &text);

// A planner task's details for the clipboard, one fact per line, no trailing newline.
[[nodiscard]] QString plannerClipboardText(const QVariantMap &record);

// A contract's details for the clipboard, one fact per line, no trailing newline.
[[nodiscard]] QString contractClipboardText(const QVariantMap &record);

// The record's values under the keys, in order, as display texts joined with " · "; empty
// values are left out. Values are taken as they are (the list page's row title and subtitle).
[[nodiscard]] QString joinRecordValues(const QVariantMap &record, const QStringList &keys);

// Like joinRecordValues, except that the values of date-field keys are passed through
// formatCrmDate with the time (client details, dashboard).
[[nodiscard]] QString joinRecordValuesWithDates(const QVariantMap &record, const QStringList &keys);

// The text of a date chip: "{label}: {date}", or the date alone when the label is empty;
// empty when the value does not format, and then the chip shows nothing.
[[nodiscard]] QString crmDateChipText(
    const QVariant &value, const QString &label, bool includeTime = true);
