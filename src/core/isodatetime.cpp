#include "isodatetime.h"

#include <limits>
#include <type_traits>

namespace {

constexpr qint64 MsPerSecond = 1000;
constexpr qint64 MsPerMinute = 60 * MsPerSecond;
constexpr qint64 MsPerHour = 60 * MsPerMinute;
constexpr qint64 MsPerDay = 24 * MsPerHour;

// The quotient rounded towards minus infinity (b > 0).
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 quotient = a / b;
    return a % b < 0 ? quotient - 1 : quotient;
}

// Days from 1970-01-01 to the date (month 1 to 12, any day), proleptic Gregorian calendar with
// a year 0.
qint64 daysFromCivil(qint64 year, int month, qint64 day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The date the given number of days after 1970-01-01.
void civilFromDays(qint64 days, IsoDateTime &into)
{
    days += 719468;
    const qint64 era = floorDiv(days, 146097);
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    into.day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    into.month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    into.year = yearOfEra + era * 400 + (into.month <= 2 ? 1 : 0);
}

bool isDigit(QStringView text, qsizetype pos)
{
    return pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9';
}

bool at(QStringView text, qsizetype pos, char16_t c)
{
    return pos < text.size() && text[pos] == c;
}

// The value of count digits at pos; -1 when any is missing or not an ASCII digit.
qint64 digits(QStringView text, qsizetype pos, qsizetype count)
{
    qint64 value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        if (!isDigit(text, i)) {
            return -1;
        }
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

// A reader that moves along the text.
class Reader
{
public:
    explicit Reader(QStringView text)
        : m_text(text)
    { }

    [[nodiscard]] bool atEnd() const { return m_pos == m_text.size(); }
    // Whether the character that many places ahead is c.
    [[nodiscard]] bool follows(qsizetype ahead, char16_t c) const
    {
        return at(m_text, m_pos + ahead, c);
    }

    bool skip(char16_t c)
    {
        if (!at(m_text, m_pos, c)) {
            return false;
        }
        ++m_pos;
        return true;
    }

    // Reads count digits into target; leaves everything as it was when they are not there.
    bool number(qsizetype count, auto &target)
    {
        const qint64 value = digits(m_text, m_pos, count);
        if (value < 0) {
            return false;
        }
        target = static_cast<std::remove_reference_t<decltype(target)>>(value);
        m_pos += count;
        return true;
    }

    // Two digits after an optional colon; leaves everything as it was when they are not there.
    bool field(int &target)
    {
        const qsizetype start = m_pos;
        skip(u':');
        if (number(2, target)) {
            return true;
        }
        m_pos = start;
        return false;
    }

    [[nodiscard]] qsizetype digitRun() const
    {
        qsizetype end = m_pos;
        while (isDigit(m_text, end)) {
            ++end;
        }
        return end - m_pos;
    }

    // The first three digits of a run of at least one digit, as thousandths.
    bool fraction(int &thousandths)
    {
        const qsizetype count = digitRun();
        if (count == 0) {
            return false;
        }
        thousandths = 0;
        for (qsizetype i = 0; i < 3; ++i) {
            thousandths = thousandths * 10 + (i < count ? m_text[m_pos + i].unicode() - u'0' : 0);
        }
        m_pos += count;
        return true;
    }

    // Reads the sign if there is one: -1 for "-", 1 for "+", nothing otherwise.
    std::optional<int> sign()
    {
        if (skip(u'-')) {
            return -1;
        }
        if (skip(u'+')) {
            return 1;
        }
        return std::nullopt;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// A year of the ISO count (with a year 0) in QDate's count (without one); 0 when out of range.
int qtYear(qint64 year)
{
    if (year > std::numeric_limits<int>::max() || year <= std::numeric_limits<int>::min()) {
        return 0; // no such year: gives an invalid date
    }
    return int(year > 0 ? year : year - 1);
}

} // namespace

std::optional<IsoDateTime> IsoDateTime::parse(QStringView text)
{
    Reader reader(text);
    IsoDateTime result;

    // The date; the length of the year follows from where its digits end.
    const int yearSign = reader.sign().value_or(1);
    const qsizetype run = reader.digitRun();
    const bool extended = reader.follows(run, u'-');
    const qsizetype yearDigits = extended ? run : run - 4;
    if (yearDigits < 4 || yearDigits > 6 || !reader.number(yearDigits, result.year)) {
        return std::nullopt;
    }
    result.year *= yearSign;
    if ((extended && !reader.skip(u'-')) || !reader.number(2, result.month)
        || (extended && !reader.skip(u'-')) || !reader.number(2, result.day)) {
        return std::nullopt;
    }
    if (reader.atEnd()) {
        return result;
    }

    // The time.
    if ((!reader.skip(u'T') && !reader.skip(u' ')) || !reader.number(2, result.hour)) {
        return std::nullopt;
    }
    if (reader.field(result.minute) && reader.field(result.second)
        && (reader.skip(u'.') || reader.skip(u','))) {
        if (!reader.fraction(result.millisecond)) {
            return std::nullopt;
        }
    }
    if (reader.atEnd()) {
        return result;
    }

    // The zone.
    reader.skip(u' ');
    if (reader.skip(u'Z') || reader.skip(u'z')) {
        result.offsetSeconds = 0;
    } else if (const std::optional<int> sign = reader.sign()) {
        int hours = 0;
        int minutes = 0;
        if (!reader.number(2, hours) || (!reader.atEnd() && !reader.field(minutes))) {
            return std::nullopt;
        }
        result.offsetSeconds = *sign * (hours * 3600 + minutes * 60);
    } else {
        return std::nullopt;
    }
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return result;
}

IsoDateTime IsoDateTime::fromMSecsSinceEpoch(qint64 msecs)
{
    const qint64 days = floorDiv(msecs, MsPerDay);
    const qint64 ofDay = msecs - days * MsPerDay;
    IsoDateTime result;
    civilFromDays(days, result);
    result.hour = int(ofDay / MsPerHour);
    result.minute = int(ofDay % MsPerHour / MsPerMinute);
    result.second = int(ofDay % MsPerMinute / MsPerSecond);
    result.millisecond = int(ofDay % MsPerSecond);
    return result;
}

IsoDateTime IsoDateTime::fromDateTime(QDate date, QTime time)
{
    IsoDateTime result;
    result.year = date.year() < 0 ? date.year() + 1 : date.year();
    result.month = date.month();
    result.day = date.day();
    result.hour = time.hour();
    result.minute = time.minute();
    result.second = time.second();
    result.millisecond = time.msec();
    return result;
}

qint64 IsoDateTime::toMSecsSinceEpoch() const
{
    const qint64 months = year * 12 + month - 1;
    const qint64 carriedYear = floorDiv(months, 12);
    const int carriedMonth = int(months - carriedYear * 12) + 1;
    const qint64 days = daysFromCivil(carriedYear, carriedMonth, 1) + day - 1;
    return days * MsPerDay + hour * MsPerHour + minute * MsPerMinute + second * MsPerSecond
        + millisecond - offsetSeconds.value_or(0) * MsPerSecond;
}

QDate IsoDateTime::date() const
{
    return QDate(qtYear(year), month, day);
}

QTime IsoDateTime::time() const
{
    return QTime(hour, minute, second, millisecond);
}
