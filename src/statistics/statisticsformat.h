#pragma once

#include <QString>
#include <QVariant>

// How the statistics page writes its summary figures: money always with two decimals after a
// comma ("1 234 567,89"), counts as whole numbers ("12 345"), digits grouped in threes by plain
// spaces. Unlike the record formatters, a value that does not read as a number is shown as zero
// rather than left out: a summary card always has a figure.
namespace StatisticsFormat {

// A number is taken as it is; anything else is read from its text form as a decimal number with
// a point. Unreadable, missing and non-finite values count as 0. Rounded to two decimals, the
// integer part grouped, joined with a comma: 1234567.891 gives "1 234 567,89", -1500 gives
// "-1 500,00". No currency sign: the cards add " ₽".
[[nodiscard]] QString money(const QVariant &value);

// A number is rounded to the nearest whole number, halves away from zero; anything else is read
// from its text form as a whole number, so "7.6" reads as nothing. Unreadable, missing and
// non-finite values count as 0. Then grouped: 12345 gives "12 345".
[[nodiscard]] QString integer(const QVariant &value);

// The characters cut into groups of three from the right end and joined by single spaces; a
// leading "-" stays in front of the first group: "-1234" gives "-1 234".
[[nodiscard]] QString groupDigits(const QString &text);

// Whether the value holds a number (rather than a text, a flag or a structure).
[[nodiscard]] bool isNumber(const QVariant &value);

} // namespace StatisticsFormat
