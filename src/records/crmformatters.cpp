#include "crmformatters.h"

#include "json.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString Separator = QStringLiteral(" · ");

QString display(const QVariantMap &record, const QString &key)
{
    return Json::displayText(record.value(key));
}

// ---- dates

// A wall-clock moment down to the minute, proleptic Gregorian calendar with a year 0.
struct Moment {
    qint64 year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
};

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

// Days from 1970-01-01 to the given date (month 1 to 12, day 1 to 31).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

Moment civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = floorDiv(days, 146097);
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    Moment moment;
    moment.day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    moment.month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    moment.year = yearOfEra + era * 400 + (moment.month <= 2 ? 1 : 0);
    return moment;
}

// The moment that the numbers name with calendar carry-over (day 31 of February is a day of
// March, minute 60 is the next hour), moved back by an offset east of UTC.
Moment normalized(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
    qint64 offsetSeconds = 0)
{
    const qint64 months = year * 12 + month - 1;
    const qint64 carriedYear = floorDiv(months, 12);
    const int carriedMonth = int(months - carriedYear * 12) + 1;
    const qint64 days = daysFromCivil(carriedYear, carriedMonth, 1) + day - 1;
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    const qint64 wholeDays = floorDiv(seconds, 86400);
    const qint64 secondOfDay = seconds - wholeDays * 86400;
    Moment moment = civilFromDays(wholeDays);
    moment.hour = int(secondOfDay / 3600);
    moment.minute = int(secondOfDay % 3600 / 60);
    return moment;
}

// ISO 8601: year of four to six digits with an optional sign, month and day with or without
// hyphens, then optionally "T" and hours, minutes and seconds with or without colons, a
// fraction of the second, and "Z" or an offset. A time without zone is local wall-clock time
// and is kept as written; with a zone the moment is shown in UTC clock time. Fractions of a
// second never show, so they are read and dropped.
std::optional<Moment> parseIso(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)" // year, month, day
        "(?:T(\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,]\\d+)?)?)?" // hours, minutes, seconds
        "(Z|([+-])(\\d\\d)(?::?(\\d\\d))?)?)?$")); // zone
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&match](int group) { return match.captured(group).toLongLong(); };
    qint64 offsetSeconds = 0;
    if (match.hasCaptured(8)) {
        offsetSeconds = (number(9) * 3600 + number(10) * 60) * (match.captured(8) == u"-" ? -1 : 1);
    }
    return normalized(
        number(1), number(2), number(3), number(4), number(5), number(6), offsetSeconds);
}

// Day, month and year with optional dots, then optionally hours and minutes; anything after
// that is ignored. A local wall-clock time with calendar carry-over.
std::optional<Moment> parseDotted(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,2})[.]?(\\d{1,2})[.]?(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2}))?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&match](int group) { return match.captured(group).toLongLong(); };
    return normalized(number(3), number(2), number(1), number(4), number(5), 0);
}

QString monthAbbreviation(int month)
{
    static const std::array<QString, 12> names{QStringLiteral("янв"), QStringLiteral("фев"),
        QStringLiteral("мар"), QStringLiteral("апр"), QStringLiteral("мая"), QStringLiteral("июн"),
        QStringLiteral("июл"), QStringLiteral("авг"), QStringLiteral("сен"), QStringLiteral("окт"),
        QStringLiteral("ноя"), QStringLiteral("дек")};
    return names.at(std::size_t(month - 1));
}

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// ---- money

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number written with exactly two decimals and "." as the point, if the text reads as a
// finite number (integer or decimal, surrounding white space allowed). Whole numbers are kept
// exact rather than going through a double.
std::optional<QString> withTwoDecimals(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    const QString trimmed = text.trimmed();
    if (integer.match(trimmed).hasMatch()) {
        bool ok = false;
        const qlonglong whole = trimmed.toLongLong(&ok);
        if (ok) {
            return QString::number(whole) + QStringLiteral(".00");
        }
    }
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    QString fixed = QString::number(number, 'f', 2);
    // A negative amount that rounds to zero is plain zero.
    if (fixed == QStringLiteral("-0.00")) {
        fixed.remove(0, 1);
    }
    return fixed;
}

// Digits grouped in threes from the right with plain spaces; a leading sign stays attached.
QString groupedThousands(const QString &integerPart)
{
    qsizetype firstDigit = 0;
    while (firstDigit < integerPart.size() && !isAsciiDigit(integerPart.at(firstDigit))) {
        ++firstDigit;
    }
    QString grouped = integerPart.left(firstDigit);
    const qsizetype digits = integerPart.size() - firstDigit;
    for (qsizetype i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0) {
            grouped += u' ';
        }
        grouped += integerPart.at(firstDigit + i);
    }
    return grouped;
}

// ---- clipboard

QString plannerStatusLabel(const QString &status)
{
    if (status == u"1") {
        return QStringLiteral("Новая");
    }
    if (status == u"2") {
        return QStringLiteral("В работе");
    }
    if (status == u"3") {
        return QStringLiteral("Выполнена");
    }
    if (status == u"4") {
        return QStringLiteral("Отменена");
    }
    if (status == u"5") {
        return QStringLiteral("Просрочена");
    }
    return QStringLiteral("Не указан");
}

void appendWhenNotEmpty(QStringList &lines, const QString &prefix, const QString &value)
{
    if (!value.isEmpty()) {
        lines.append(prefix + value);
    }
}

QString joinValues(const QVariantMap &record, const QStringList &keys, bool formatDates)
{
    QStringList parts;
    for (const QString &key : keys) {
        const QVariant value = record.value(key);
        const QString text
            = formatDates && isCrmDateField(key) ? formatCrmDate(value) : Json::displayText(value);
        if (!text.isEmpty()) {
            parts.append(text);
        }
    }
    return parts.join(Separator);
}

} // namespace

QString formatCrmDate(const QVariant &value, bool includeTime)
{
    const QString text = Json::displayText(value);
    if (text.isEmpty()) {
        return {};
    }
    QString isoText = text;
    if (const qsizetype space = isoText.indexOf(u' '); space >= 0) {
        isoText[space] = u'T';
    }
    std::optional<Moment> moment = parseIso(isoText);
    if (!moment) {
        moment = parseDotted(text);
    }
    if (!moment) {
        return text;
    }
    QString result = QString::number(moment->day) + u' ' + monthAbbreviation(moment->month) + u' '
        + QString::number(moment->year);
    if (includeTime && (moment->hour != 0 || moment->minute != 0)) {
        result += u' ' + twoDigits(moment->hour) + u':' + twoDigits(moment->minute);
    }
    return result;
}

QString formatCrmMoney(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    QString text = Json::textForm(value);
    text.replace(u',', u'.');
    const std::optional<QString> fixed = withTwoDecimals(text);
    if (!fixed) {
        return {};
    }
    QString number = *fixed;
    if (number.endsWith(QStringLiteral(".00"))) {
        number.chop(3);
    } else if (number.endsWith(u'0') && number.at(number.size() - 3) == u'.') {
        number.chop(1);
    }
    const qsizetype point = number.indexOf(u'.');
    QString result = groupedThousands(point < 0 ? number : number.left(point));
    if (point >= 0) {
        result += u',' + number.mid(point + 1);
    }
    return result + QStringLiteral(" ₽");
}

bool isCrmDateField(QStringView key)
{
    static const std::array<QStringView, 9> keys{u"date", u"begin", u"end", u"created", u"birthday",
        u"holiday", u"reminder_at", u"repeat_reminder_at", u"Created"};
    return std::find(keys.cbegin(), keys.cend(), key) != keys.cend();
}

std::optional<QString> validateCrmPhone(const QString &text)
{
    const QString phone = text.trimmed();
    if (phone.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : phone) {
        if (!isAsciiDigit(c) && c != u'+' && c != u' ' && c != u'(' && c != u')' && c != u'-') {
            return QStringLiteral("Используйте только цифры и знак +");
        }
    }
    const bool international = phone.startsWith(u'+');
    const qsizetype plusSigns = phone.count(u'+');
    if (plusSigns > 1 || (plusSigns == 1 && !international)) {
        return QStringLiteral("Знак + может быть только в начале номера");
    }
    QString digits;
    for (const QChar c : phone) {
        if (isAsciiDigit(c)) {
            digits += c;
        }
    }
    if (international) {
        if (digits.startsWith(u'7') && digits.size() != 11) {
            return QStringLiteral("Российский номер должен содержать 11 цифр");
        }
        if (digits.size() < 10 || digits.size() > 15) {
            return QStringLiteral("Введите полный международный номер");
        }
        return std::nullopt;
    }
    if (digits.size() != 11 || !(digits.startsWith(u'7') || digits.startsWith(u'8'))) {
        return QStringLiteral("Введите 11 цифр, начиная с 7 или 8");
    }
    return std::nullopt;
}

QString plannerClipboardText(const QVariantMap &record)
{
    QStringList lines;
    const QString name = display(record, QStringLiteral("name"));
    lines.append(name.isEmpty() ? QStringLiteral("Задача") : name);
    appendWhenNotEmpty(
        lines, QStringLiteral("Дата: "), formatCrmDate(record.value(QStringLiteral("date"))));
    lines.append(
        QStringLiteral("Статус: ") + plannerStatusLabel(display(record, QStringLiteral("status"))));
    lines.append(QStringLiteral("Важность: ")
        + (display(record, QStringLiteral("prime")) == u"1" ? QStringLiteral("важная")
                                                            : QStringLiteral("обычная")));
    appendWhenNotEmpty(lines, QStringLiteral("Напомнить: "),
        formatCrmDate(record.value(QStringLiteral("reminder_at"))));
    appendWhenNotEmpty(lines, QStringLiteral("Повторить: "),
        formatCrmDate(record.value(QStringLiteral("repeat_reminder_at"))));
    appendWhenNotEmpty(
        lines, QStringLiteral("Комментарий: "), display(record, QStringLiteral("comment")));
    return lines.join(u'\n');
}

QString contractClipboardText(const QVariantMap &record)
{
    QStringList lines;
    const QString insurance = display(record, QStringLiteral("insurance_name"));
    QString title = insurance.isEmpty() ? QStringLiteral("Договор") : insurance;
    if (const QString number = display(record, QStringLiteral("numb")); !number.isEmpty()) {
        title += QStringLiteral(" №") + number;
    }
    lines.append(title);
    appendWhenNotEmpty(
        lines, QStringLiteral("Клиент: "), display(record, QStringLiteral("client_name")));
    appendWhenNotEmpty(
        lines, QStringLiteral("Страховая: "), display(record, QStringLiteral("company_name")));
    appendWhenNotEmpty(lines, QStringLiteral("Автомобиль: "),
        joinRecordValues(record, {QStringLiteral("car"), QStringLiteral("num_auto")}));
    appendWhenNotEmpty(lines, QStringLiteral("Начало: "),
        formatCrmDate(record.value(QStringLiteral("begin")), false));
    appendWhenNotEmpty(lines, QStringLiteral("Окончание: "),
        formatCrmDate(record.value(QStringLiteral("end")), false));
    appendWhenNotEmpty(
        lines, QStringLiteral("Сумма: "), formatCrmMoney(record.value(QStringLiteral("amount"))));
    appendWhenNotEmpty(lines, QStringLiteral("Доход: "),
        formatCrmMoney(record.value(QStringLiteral("amount_percent"))));
    if (const QString percent = display(record, QStringLiteral("percent")); !percent.isEmpty()) {
        lines.append(QStringLiteral("КВ: ") + percent + u'%');
    }
    lines.append(QStringLiteral("Оплата от страховой: ")
        + (display(record, QStringLiteral("insurance_pay")) == u"1"
                ? QStringLiteral("получена")
                : QStringLiteral("не получена")));
    appendWhenNotEmpty(
        lines, QStringLiteral("Комментарий: "), display(record, QStringLiteral("comment")));
    return lines.join(u'\n');
}

QString joinRecordValues(const QVariantMap &record, const QStringList &keys)
{
    return joinValues(record, keys, false);
}

QString joinRecordValuesWithDates(const QVariantMap &record, const QStringList &keys)
{
    return joinValues(record, keys, true);
}

QString crmDateChipText(const QVariant &value, const QString &label, bool includeTime)
{
    const QString date = formatCrmDate(value, includeTime);
    if (date.isEmpty() || label.isEmpty()) {
        return date;
    }
    return label + QStringLiteral(": ") + date;
}
