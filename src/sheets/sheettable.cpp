#include "sheettable.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Serial 1 is 1 January 1900; from serial 61 on, day 0 is 30 December 1899.
const QDate serialEpoch(1899, 12, 30);
constexpr qint64 millisecondsPerDay = 24LL * 60 * 60 * 1000;

} // namespace

SheetCell SheetCell::fromText(QString text)
{
    SheetCell cell;
    cell.kind = Kind::Text;
    cell.text = std::move(text);
    return cell;
}

SheetCell SheetCell::fromNumber(double number, QString digits)
{
    SheetCell cell;
    cell.kind = Kind::Number;
    cell.number = number;
    cell.text = std::move(digits);
    return cell;
}

SheetCell SheetCell::fromDate(double serial)
{
    SheetCell cell;
    cell.kind = Kind::Date;
    cell.number = serial;
    cell.text = QString::number(serial, 'g', 17);
    return cell;
}

qsizetype SheetTable::columnCount() const
{
    qsizetype count = 0;
    for (const SheetRow &row : rows)
        count = std::max(count, row.cells.size());
    return count;
}

std::optional<QDateTime> excelSerialDateTime(double serial)
{
    // 2 958 465 is 31 December 9999.
    if (!std::isfinite(serial) || serial < 1 || serial >= 2'958'466) return std::nullopt;
    // To the second: a time typed as 09:05 is stored as a fraction a hair off it.
    const auto seconds = qint64(std::llround(serial * 86400.0));
    qint64 days = seconds / 86400;
    const qint64 secondOfDay = seconds % 86400;
    // Excel's 29 February 1900 and the days before it are one day off the calendar.
    if (days <= 60) ++days;
    const QDate date = serialEpoch.addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(secondOfDay));
    if (!date.isValid() || date.year() > 9999) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

double excelSerial(const QDate &date, const QTime &time)
{
    qint64 days = serialEpoch.daysTo(date);
    if (days <= 60) --days;
    const qint64 milliseconds = time.isValid() ? time.msecsSinceStartOfDay() : 0;
    return double(days) + double(milliseconds) / double(millisecondsPerDay);
}

QString groupedNumber(qint64 number)
{
    QString text = QLocale(QLocale::Russian).toString(number);
    return text.replace(QChar(0xA0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
}
