#pragma once

#include "sheettable.h"

#include <QList>
#include <QString>

// A column of a workbook to write: its title in the header row and whether its numbers are sums
// in roubles.
struct SheetColumn {
    QString title;
    bool roubles = false;
};

// Writes a workbook (.xlsx) of one sheet to path: the titles as a bold header row that stays in
// view while scrolling, with an autofilter; then one row per entry of rows, a cell per column.
// Text cells are written as text (a text that starts with "=" stays text, never a formula), up to
// the 32 767 characters a cell holds; numbers as numbers, sums with two decimals and "₽"; dates
// as dates (ДД.ММ.ГГГГ, with ЧЧ:ММ when the time is not midnight). Columns are as wide as their
// longest text, up to a limit. The file is replaced only when the whole workbook is written.
// Returns an empty text, or the Russian message saying why the file was not written.
[[nodiscard]] QString writeXlsx(const QString &path, const QString &sheetName,
    const QList<SheetColumn> &columns, const QList<QList<SheetCell>> &rows);
