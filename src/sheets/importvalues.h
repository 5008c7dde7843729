#pragma once

#include "contractterm.h"
#include "sheettable.h"

#include <QString>
#include <QStringList>

#include <optional>

// How the values of an agent's own spreadsheet read: the spellings of dates, sums, terms and
// names that such tables hold. Each reader gives nothing for a value it cannot read, never a
// guess.

// A date, with or without a time: a date cell, an Excel serial day number (a number cell, or a
// text of five digits), "05.03.2024", "5.3.24" (20xx), "2024-03-05", each with " 09:05" or
// " 09:05:00" after it (or "T" between, in the ISO form). A day or time that does not exist
// (30.02.2024, 25:00) is not read.
[[nodiscard]] std::optional<EditorDateTime> readImportDate(const SheetCell &cell);

// A sum or a percent: a number cell, or a text such as "12 500,50", "12500.5", "12 500 ₽",
// "12 500 руб.", "1,234.50", "1.234,50", "10,5 %". Spaces of any width group the digits. The
// result is the number's text as the service takes it: a point before the decimals, no
// grouping, no exponent, no trailing zeros ("12500.5").
[[nodiscard]] std::optional<QString> readImportNumber(const SheetCell &cell);

// A contract's term in months: "12 мес.", "12 месяцев", "6 мес", "1 год", "2 года", "12"; from 1
// to 120 months.
[[nodiscard]] std::optional<int> readImportTerm(const QString &text);

// A name as entries of a list are compared: case, spacing, "ё" and quotation marks ignored.
[[nodiscard]] QString importNameKey(const QString &name);

// The entries of names closest to name (those containing it or contained in it first, then by
// the fewest edits), at most count of them, each no further than half its length away.
[[nodiscard]] QStringList closestImportNames(
    const QString &name, const QStringList &names, qsizetype count = 3);

// A cell's text as a record field takes it: a number keeps the digits the file stores, a date
// cell reads as "05.03.2024"; trimmed.
[[nodiscard]] QString importCellText(const SheetCell &cell);
