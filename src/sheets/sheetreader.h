#pragma once

#include "sheettable.h"

#include <QByteArray>
#include <QString>

// Reading the spreadsheets agents keep their book in. Every reader takes the file's bytes as
// outside input: whatever they hold gives a table or a Russian message that says what is wrong
// with the file, never a crash, and a file past the limits is refused whole. A table without
// one filled cell is refused too.

// A workbook (.xlsx): the sheet at sheetIndex (the first one by default; sheetNames lists them
// all). Text, shared and inline strings, numbers as stored, dates formatted as dates in the
// workbook as Date cells (also in a workbook counting from 1904), booleans as "ИСТИНА"/"ЛОЖЬ",
// formulas as their last computed value. Empty cells are skipped by their reference.
[[nodiscard]] SheetReading readXlsx(
    const QByteArray &bytes, qsizetype sheetIndex = 0, const SheetLimits &limits = {});

// Text with one record per line (.csv, .txt): UTF-8 with or without a byte order mark, UTF-16
// with one, otherwise Windows-1251; the separator (";", "," or a tab) is the one that splits the
// first lines into the same number of cells. Quoted cells may hold separators, doubled quotes and
// line breaks. Cells are trimmed; each record is a row, numbered from 1. Every cell is text.
[[nodiscard]] SheetReading readCsv(const QByteArray &bytes, const SheetLimits &limits = {});

// Either of the two, told apart by the bytes themselves (not by the file's name).
[[nodiscard]] SheetReading readSheet(
    const QByteArray &bytes, qsizetype sheetIndex = 0, const SheetLimits &limits = {});

// The file at path, read whole (refused above limits.fileBytes) and given to readSheet.
[[nodiscard]] SheetReading readSheetFile(
    const QString &path, qsizetype sheetIndex = 0, const SheetLimits &limits = {});
