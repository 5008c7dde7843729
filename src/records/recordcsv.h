#pragma once

#include "resourcedefinition.h"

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
