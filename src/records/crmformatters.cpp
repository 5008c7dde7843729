/*
 * Turns record values into texts for the screen and the clipboard, and reads typed numbers and
 * phone numbers back. A date text is parsed, normalised by a round trip through milliseconds since
 * the epoch, and written out; a sum is fixed to two decimals, then trimmed and grouped. The
 * clipboard and join functions build on these two and on Json::displayText, and skip most empty
 * values. The functions share only constant patterns and tables, so they can be called in any
 * order.
 */
#include "crmformatters.h"

#include "isodatetime.h"
#include "json.h"
#include "plannerstatus.h"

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

// Day, month and year with optional dots, then optionally hours and minutes; anything after
// that is ignored. A local wall-clock time, the numbers as written.
std::optional<IsoDateTime> parseDotted(const QString &text)
{
    // With the dots optional, the regex backtracks until four digits are left for the year:
    // "532024" splits into 5, 3 and 2024. The pattern is anchored only at the start, which is why
    // trailing text does not prevent a match.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,2})[.]?(\\d{1,2})[.]?(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2}))?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    IsoDateTime written;
    written.year = number(3);
    written.month = number(2);
    written.day = number(1);
    // Without a time part, groups 4 and 5 are empty and toInt gives 0, so the result is midnight.
    written.hour = number(4);
    written.minute = number(5);
    return written;
}

QString monthAbbreviation(int month)
{
    static const std::array<QString, 12> names{QStringLiteral("янв"), QStringLiteral("фев"),
        QStringLiteral("мар"), QStringLiteral("апр"), QStringLiteral("мая"), QStringLiteral("июн"),
        QStringLiteral("июл"), QStringLiteral("авг"), QStringLiteral("сен"), QStringLiteral("окт"),
        QStringLiteral("ноя"), QStringLiteral("дек")};
    // The month must be 1 to 12, as at() throws for any other index. formatCrmDate keeps to this
    // by passing the month of a normalised moment, not the number as written.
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
        // 9007199254740993 stays exact this way, while a double would turn it into
        // 9007199254740992. A whole number too long for 64 bits leaves ok false and falls through
        // to the double below. Number formatting also drops a leading "+" and leading zeros.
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
        // A space goes in where the number of digits still to come is a multiple of three. For
        // "-1234567" the sign is copied first, then spaces fall before the second and fifth
        // digits: "-1 234 567".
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
    // An unknown code is reported as not specified here, unlike PlannerStatusLook, which shows it
    // as a new task.
    const std::optional<PlannerStatus::Status> known = PlannerStatus::fromValue(status);
    return known ? PlannerStatus::name(*known) : QStringLiteral("Не указан");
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
        // Both conditions must hold for date formatting, so a date-like text under another key is
        // joined unchanged even when formatDates is set.
        const QString text
            = formatDates && isCrmDateField(key) ? formatCrmDate(value) : Json::displayText(value);
        if (!text.isEmpty()) {
            parts.append(text);
        }
    }
    return parts.join(Separator);
}

} // namespace

std::optional<double> readCrmDecimal(QString text)
{
    // Every comma becomes a point, so "1,234" reads as 1.234, not as a thousand, and "1,234,5"
    // does not read at all. The parameter is taken by value because it is edited here.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QJsonValue crmNumberValue(const QString &text)
{
    bool ok = false;
    // Integers are tried first so that they do not lose digits in a double: "1500" becomes the
    // integer 1500 and "12,5" the double 12.5. A whole number beyond 64 bits goes on to
    // readCrmDecimal. Text that is no number is returned untrimmed.
    const qint64 whole = text.trimmed().toLongLong(&ok, 10);
    if (ok) return whole;
    if (const std::optional<double> number = readCrmDecimal(text)) return *number;
    return text;
}

QString formatCrmDate(const QVariant &value, bool includeTime)
{
    QString text = Json::displayText(value);
    if (text.isEmpty()) {
        return {};
    }
    // ISO 8601 has priority; the day-first form is tried only when that fails, so a text that both
    // could read is taken as ISO.
    std::optional<IsoDateTime> written = IsoDateTime::parse(text);
    if (!written) {
        written = parseDotted(text);
    }
    if (!written) {
        return text;
    }
    // Numbers past their range carry over (31.02 is in March, 24:00 is the next day); a moment
    // with a zone shows in UTC clock time; seconds and their fractions never show.
    const IsoDateTime moment = IsoDateTime::fromMSecsSinceEpoch(written->toMSecsSinceEpoch());
    QString result = QString::number(moment.day) + u' ' + monthAbbreviation(moment.month) + u' '
        + QString::number(moment.year);
    // Midnight stands for "no time given", so a value written as 00:00 shows its date alone even
    // with includeTime set. Seconds are not looked at: 00:00:30 shows no time either.
    if (includeTime && (moment.hour != 0 || moment.minute != 0)) {
        result += u' ' + twoDigits(moment.hour) + u':' + twoDigits(moment.minute);
    }
    return result;
}

QString formatCrmMoney(const QVariant &value)
{
    // An absent value must give an empty text, which lets callers leave out the line, whereas a
    // real zero shows as "0 ₽".
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    QString text = Json::textForm(value);
    // A text with both separators, such as "1.234,56", ends up with two points, fails to parse and
    // gives an empty result.
    text.replace(u',', u'.');
    const std::optional<QString> fixed = withTwoDecimals(text);
    if (!fixed) {
        return {};
    }
    QString number = *fixed;
    // withTwoDecimals always leaves a point and two digits, so the index size - 3 exists.
    // "1234.00" is cut to "1234", "1234.50" to "1234.5", and "1234.56" stays whole.
    if (number.endsWith(QStringLiteral(".00"))) {
        number.chop(3);
    } else if (number.endsWith(u'0') && number.at(number.size() - 3) == u'.') {
        number.chop(1);
    }
    const qsizetype point = number.indexOf(u'.');
    // Only the part before the point is grouped; the decimals are added afterwards behind a comma,
    // so "1234.5" becomes "1 234,5".
    QString result = groupedThousands(point < 0 ? number : number.left(point));
    if (point >= 0) {
        result += u',' + number.mid(point + 1);
    }
    return result + QStringLiteral(" ₽");
}

bool isCrmDateField(QStringView key)
{
    // The comparison is exact, which is why "created" and "Created" are both listed. A key added
    // here also changes the output of joinRecordValuesWithDates.
    static const std::array<QStringView, 9> keys{u"date", u"begin", u"end", u"created", u"birthday",
        u"holiday", u"reminder_at", u"repeat_reminder_at", u"Created"};
    return std::find(keys.cbegin(), keys.cend(), key) != keys.cend();
}

const QRegularExpression &phoneInputPattern()
{
    // The pattern has no anchors and accepts zero characters, so an ordinary search succeeds on
    // any text; it restricts input only when matched against the whole text.
    static const QRegularExpression pattern(QStringLiteral("[0-9+ ()-]{0,24}"));
    return pattern;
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
    // A single plus is accepted only as the very first character after trimming, so "(+7" is
    // refused. The checks from here on rely on the loop above having ruled out other characters.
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
        // A leading "+7" needs exactly 11 digits, the 7 included. Other codes need 10 to 15, so a
        // lone "+" has no digits and gets the message about a full international number.
        if (digits.startsWith(u'7') && digits.size() != 11) {
            return QStringLiteral("Российский номер должен содержать 11 цифр");
        }
        if (digits.size() < 10 || digits.size() > 15) {
            return QStringLiteral("Введите полный международный номер");
        }
        return std::nullopt;
    }
    // Without a plus only the domestic form passes: "8 (000) 000-00-00" reduces to 11 digits
    // starting with 8. A foreign number therefore needs its plus.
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
    // The status and importance lines are written even when the record lacks those fields; the
    // optional lines go through appendWhenNotEmpty.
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
    // Make and plate share one line, and the separator appears only when both are present.
    appendWhenNotEmpty(lines, QStringLiteral("Автомобиль: "),
        joinRecordValues(record, {QStringLiteral("car"), QStringLiteral("num_auto")}));
    appendWhenNotEmpty(lines, QStringLiteral("Начало: "),
        formatCrmDate(record.value(QStringLiteral("begin")), false));
    appendWhenNotEmpty(lines, QStringLiteral("Окончание: "),
        formatCrmDate(record.value(QStringLiteral("end")), false));
    appendWhenNotEmpty(
        lines, QStringLiteral("Сумма: "), formatCrmMoney(record.value(QStringLiteral("amount"))));
    // The income is the record's own amount_percent, not a figure recomputed from the sum and the
    // percent.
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
    QString date = formatCrmDate(value, includeTime);
    // The label is added only to a non-empty date, so an empty value never leaves a label standing
    // alone.
    if (date.isEmpty() || label.isEmpty()) {
        return date;
    }
    return label + QStringLiteral(": ") + date;
}
