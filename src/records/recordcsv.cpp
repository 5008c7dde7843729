/*
 * Turns records into spreadsheet tables in two forms that share their text rules. The CSV form
 * passes each value through csvCellText for its readable text, then through csvCell for quoting,
 * and joins the cells into one UTF-8 byte array. The workbook form builds column descriptions and
 * typed cells, and falls back on csvCellText where a value gets no number or date cell. Both walk
 * definition.fields() in the same order for headers and rows, so a cell belongs to its column by
 * position alone.
 */
#include "recordcsv.h"

#include "crmformatters.h"
#include "isodatetime.h"
#include "json.h"
#include "plannerstatus.h"

#include <QRegularExpression>

namespace {

// The service sends a choice's name next to its value: "company" → "company_name",
// "client_id" → "client_name".
QString nameKey(const QString &key)
{
    QString base = key;
    if (base.endsWith(QLatin1String("_id"))) base.chop(3);
    return base + QStringLiteral("_name");
}

// The date and clock time a date value shows, to the minute; nothing for a text that is no date.
std::optional<std::pair<QDate, QTime>> shownDateTime(const QString &text)
{
    std::optional<IsoDateTime> parsed = IsoDateTime::parse(text);
    if (!parsed) return std::nullopt;
    // A moment with a zone shows its clock time in UTC, as the lists do; numbers past their
    // range carry over.
    parsed = IsoDateTime::fromMSecsSinceEpoch(parsed->toMSecsSinceEpoch());
    const QDate date = parsed->date();
    if (!date.isValid()) return std::nullopt;
    // An invalid time counts as midnight, and seconds are dropped below rather than rounded:
    // 09:05:59 gives 09:05.
    const QTime time = parsed->time().isValid() ? parsed->time() : QTime(0, 0);
    return std::pair{date, QTime(time.hour(), time.minute())};
}

QString dateText(const QString &text)
{
    const auto shown = shownDateTime(text);
    if (!shown) return text;
    const auto &[date, time] = *shown;
    QString result = date.toString(QStringLiteral("dd.MM.yyyy"));
    // Midnight is taken as a date without a time, so 2024-03-05T00:00 reads 05.03.2024 while
    // 2024-03-05T09:05 reads 05.03.2024 09:05.
    if (time != QTime(0, 0)) result += time.toString(QStringLiteral(" HH:mm"));
    return result;
}

bool isDateColumn(const ResourceField &field)
{
    // A date can sit in a field of another kind, so the key is asked as well as the kind.
    return field.kind() == FieldKind::DateTime || isCrmDateField(field.key());
}

QString numberText(const QString &text)
{
    // Swapping the point in the stored text, instead of printing the parsed number, keeps the
    // digits as they came: 1250.50 becomes 1250,50 with its last zero.
    if (!readCrmDecimal(text)) return text;
    QString written = text;
    return written.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString csvCellText(const ResourceField &field, const QVariantMap &record)
{
    const QString &key = field.key();
    const QString value = Json::displayText(record.value(key));
    switch (field.kind()) {
    case FieldKind::Select: {
        if (key == QLatin1String("status") && field.dictionary() == QStringLiteral("status")) {
            if (value.isEmpty()) return {};
            // A filled status that fromValue cannot read is shown as New; an empty one has already
            // left as an empty cell.
            return PlannerStatus::name(
                PlannerStatus::fromValue(value).value_or(PlannerStatus::New));
        }
        const QString name = Json::displayText(record.value(nameKey(key)));
        return name.isEmpty() ? value : name;
    }
    case FieldKind::DateTime:
        return dateText(value);
    case FieldKind::Toggle:
        return value == QLatin1String("1") || value == QLatin1String("true")
            ? QStringLiteral("Да")
            : QStringLiteral("Нет");
    case FieldKind::Number:
        return numberText(value);
    case FieldKind::Text:
    case FieldKind::Multiline:
        break;
    }
    return isCrmDateField(key) ? dateText(value) : value;
}

QString csvCell(const QString &text)
{
    QString cell = text;
    if (!cell.isEmpty()) {
        const QChar first = cell.front();
        // A phone number or a signed sum is data; anything else after a sign may be a formula.
        static const QRegularExpression plainNumber(QStringLiteral("^[+-][0-9 ()\\-.,]*$"));
        // For example, -1 250,50 matches the pattern and stays as it is, while -A1 does not and
        // gets the apostrophe.
        const bool formula = first == QLatin1Char('=') || first == QLatin1Char('@')
            || ((first == QLatin1Char('+') || first == QLatin1Char('-'))
                && !plainNumber.match(cell).hasMatch());
        // The apostrophe goes in before the quoting below, so it ends up inside the quotes: =A1;B1
        // is written as "'=A1;B1".
        if (formula) cell.prepend(QLatin1Char('\''));
    }
    if (cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"'))
        || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added; the other way round the outer
        // pair would be doubled too.
        cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QByteArray recordsCsv(const ResourceDefinition &definition, const QVariantList &records)
{
    const QString separator = QStringLiteral(";");
    QString text;
    QStringList cells;
    for (const ResourceField &field : definition.fields()) {
        // Labels go through the same quoting as values, so a label holding a semicolon cannot
        // shift the columns.
        cells.append(csvCell(field.label()));
    }
    text += cells.join(separator) + QStringLiteral("\r\n");
    for (const QVariant &item : records) {
        const QVariantMap record = item.toMap();
        cells.clear();
        for (const ResourceField &field : definition.fields()) {
            cells.append(csvCell(csvCellText(field, record)));
        }
        text += cells.join(separator) + QStringLiteral("\r\n");
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QList<SheetColumn> recordSheetColumns(const ResourceDefinition &definition)
{
    QList<SheetColumn> columns;
    for (const ResourceField &field : definition.fields()) {
        // The schema labels sums in roubles with the sign: "Сумма платежа, ₽".
        const bool roubles
            = field.kind() == FieldKind::Number && field.label().endsWith(QStringLiteral("₽"));
        columns.append({field.label(), roubles});
    }
    return columns;
}

SheetCell recordSheetCell(const ResourceField &field, const QVariantMap &record)
{
    if (field.kind() == FieldKind::Number) {
        const QString value = Json::displayText(record.value(field.key()));
        if (const std::optional<double> number = readCrmDecimal(value)) {
            return SheetCell::fromNumber(*number, value);
        }
    } else if (isDateColumn(field)) {
        const QString value = Json::displayText(record.value(field.key()));
        // A date before 1900 gets no date cell and falls through to the text below, as does a
        // value that is no date.
        if (const auto shown = shownDateTime(value); shown && shown->first.year() >= 1900) {
            return SheetCell::fromDate(excelSerial(shown->first, shown->second));
        }
    }
    QString text = csvCellText(field, record);
    return text.isEmpty() ? SheetCell() : SheetCell::fromText(std::move(text));
}

QList<QList<SheetCell>> recordSheetRows(
    const ResourceDefinition &definition, const QVariantList &records)
{
    QList<QList<SheetCell>> rows;
    rows.reserve(records.size());
    for (const QVariant &item : records) {
        const QVariantMap record = item.toMap();
        QList<SheetCell> cells;
        cells.reserve(definition.fields().size());
        for (const ResourceField &field : definition.fields()) {
            cells.append(recordSheetCell(field, record));
        }
        rows.append(std::move(cells));
    }
    return rows;
}
