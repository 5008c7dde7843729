#pragma once

#include "resourcedefinition.h"
#include "sheettable.h"
#include "sheetwriter.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Records as a table a spreadsheet in a Russian locale opens directly: UTF-8 with a byte order
// mark, ";" between cells, CRLF between rows, the kind's fields as columns in editor order with
// their labels as the header row.

// One cell's text for a field of the record:
//   - a choice shows the service's name for it ("company" → "company_name", "client_id" →
//     "client_name"), or the stored value when there is no name; a planner status shows its text;
//   - a date or date-time reads as 05.03.2024 or 05.03.2024 09:05 (a time with a zone in UTC,
//     as on screen); text that is no ISO date stays as it is;
//   - a switch reads "Да" or "Нет";
//   - a number is written with a decimal comma;
//   - any other value is its display text.
[[nodiscard]] QString csvCellText(const ResourceField &field, const QVariantMap &record);

// The cell as written into the file: quoted when it holds ";", a quote or a line break, quotes
// doubled. Text a spreadsheet would take for a formula (starting with "=" or "@", or with "+"
// or "-" followed by anything other than a phone number or a sum) gets a leading apostrophe, so
// that opening an exported file never runs what somebody typed into a record.
[[nodiscard]] QString csvCell(const QString &text);

// The whole file: BOM, header row, one row per record.
[[nodiscard]] QByteArray recordsCsv(
    const ResourceDefinition &definition, const QVariantList &records);

// The same table for a workbook: the same columns, with typed cells. A date or date-time is a date
// (the clock time shown on screen), a number that reads as one is a number (sums in roubles are
// the number fields labelled in roubles), every other value the text csvCellText gives; an
// empty text is an empty cell. A workbook's text cells never hold formulas, so no apostrophe
// is added.
[[nodiscard]] QList<SheetColumn> recordSheetColumns(const ResourceDefinition &definition);
[[nodiscard]] SheetCell recordSheetCell(const ResourceField &field, const QVariantMap &record);
[[nodiscard]] QList<QList<SheetCell>> recordSheetRows(
    const ResourceDefinition &definition, const QVariantList &records);
