/*
 * Turns spreadsheet cells and typed text into the values an import uses: dates, plain decimal
 * numbers, terms in months and comparable names. The readers first normalise spacing or signs,
 * then match a strict pattern, and return nothing rather than a guess when the text does not fit.
 * Dates from numeric cells and from text meet in EditorDateTime, cut to whole minutes.
 * closestImportNames() compares names by the key importNameKey() makes, ranking them with an edit
 * distance.
 */
#include "importvalues.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

std::optional<EditorDateTime> fromSerial(double serial)
{
    const std::optional<QDateTime> moment = excelSerialDateTime(serial);
    if (!moment) return std::nullopt;
    const QTime time = moment->time();
    // Seconds are dropped, as readClock() does, so a numeric cell and a text of the same moment
    // agree.
    return EditorDateTime{moment->date(), QTime(time.hour(), time.minute())};
}

// "09:05" or "09:05:00" after a date; an empty text is midnight.
std::optional<QTime> readClock(QStringView text)
{
    if (text.isEmpty()) return QTime(0, 0);
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = clock.match(text.toString());
    if (!match.hasMatch()) return std::nullopt;
    // The seconds take part in the validity check and are then dropped: "09:05:30" gives 09:05,
    // while "09:05:75" is refused.
    const QTime time(match.capturedView(1).toInt(), match.capturedView(2).toInt(),
        match.hasCaptured(3) ? match.capturedView(3).toInt() : 0);
    if (!time.isValid()) return std::nullopt;
    return QTime(time.hour(), time.minute());
}

// Accepts day.month.year, year-month-day and a bare serial number. "5.3.24 9:05" becomes 5 March
// 2024, 09:05; "31.02.2024" matches the pattern but is no real date and gives nothing.
std::optional<EditorDateTime> readDateText(const QString &text)
{
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})(?:\\s+(.*))?$"));
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T\\s]+(.*))?$"));
    QDate date;
    QStringView rest;
    if (const QRegularExpressionMatch match = dotted.match(text); match.hasMatch()) {
        int year = match.capturedView(3).toInt();
        // Two-digit years all fall in this century: "24" is 2024 and "99" is 2099.
        if (match.capturedView(3).size() == 2) year += 2000;
        date = QDate(year, match.capturedView(2).toInt(), match.capturedView(1).toInt());
        rest = match.capturedView(4);
    } else if (const QRegularExpressionMatch found = iso.match(text); found.hasMatch()) {
        date = QDate(found.capturedView(1).toInt(), found.capturedView(2).toInt(),
            found.capturedView(3).toInt());
        rest = found.capturedView(4);
    } else {
        // Exactly five digits are taken as a spreadsheet serial; shorter or longer numbers are
        // refused.
        static const QRegularExpression serial(QStringLiteral("^\\d{5}$"));
        if (serial.match(text).hasMatch()) return fromSerial(text.toDouble());
        return std::nullopt;
    }
    if (!date.isValid()) return std::nullopt;
    const std::optional<QTime> time = readClock(rest.trimmed());
    // Text after the date that is not a clock time rejects the whole value, so a trailing note is
    // not silently lost.
    if (!time) return std::nullopt;
    return EditorDateTime{date, *time};
}

// The shortest decimal text of a number, without exponent: 12500.5, 100, 0.25.
QString decimalText(double number)
{
    // Six decimals are written and the trailing zeros cut, so finer digits are rounded away. The
    // point stops the cutting: 100 goes from "100.000000" to "100." and then "100", keeping its
    // own zeros.
    QString text = QString::number(number, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    // A tiny negative number rounds to "-0.000000", which would otherwise end as "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// A text of digits with at most one decimal point, as it is; nothing for any other.
std::optional<QString> plainDecimal(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^-?\\d+(?:\\.\\d+)?$"));
    if (!plain.match(text).hasMatch()) return std::nullopt;
    const double number = text.toDouble();
    if (!std::isfinite(number)) return std::nullopt;
    return decimalText(number);
}

// Counts the insertions, deletions and substitutions that turn one text into the other, keeping
// just two rows of the table. After each swap the finished row is in previous, which is why the
// result is read from there; an empty first text gives the length of the second.
int editDistance(QStringView a, QStringView b)
{
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous.at(j - 1) + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[j] = std::min({previous.at(j) + 1, current.at(j - 1) + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous.at(b.size());
}

} // namespace

std::optional<EditorDateTime> readImportDate(const SheetCell &cell)
{
    switch (cell.kind) {
    case SheetCell::Kind::Empty:
        return std::nullopt;
    case SheetCell::Kind::Date:
    case SheetCell::Kind::Number:
        // A plain number is read as a serial too, since a date cell may lack a date format.
        return fromSerial(cell.number);
    case SheetCell::Kind::Text:
        break;
    }
    return readDateText(cell.text.simplified());
}

std::optional<QString> readImportNumber(const SheetCell &cell)
{
    if (cell.kind == SheetCell::Kind::Number) {
        if (!std::isfinite(cell.number)) return std::nullopt;
        // The cell's text is preferred when it is a plain decimal; a form such as "1.25E4" does
        // not match, and the numeric value gives "12500".
        return plainDecimal(cell.text).value_or(decimalText(cell.number));
    }
    if (cell.kind != SheetCell::Kind::Text) return std::nullopt;
    QString text = cell.text.toLower();
    // Currency and percent signs, and every kind of space between the digits.
    static const QRegularExpression signs(
        QStringLiteral("(₽|руб\\.?|р\\.|%|[\\s\\x{00A0}\\x{2007}\\x{202F}'])"));
    text.remove(signs);
    // Handles a currency letter without a point, which the pattern above leaves in place.
    if (text.endsWith(QChar(u'р'))) text.chop(1);
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    // With both marks present, "1.234,56" and "1,234.56" both end as "1234.56". A lone comma is
    // read as the decimal point, so "1,5" gives "1.5"; a mark repeated after this step fails the
    // final pattern.
    if (comma >= 0 && point >= 0) {
        // The later one is the decimal point, the other one groups thousands.
        const QChar grouping = comma < point ? QLatin1Char(',') : QLatin1Char('.');
        text.remove(grouping);
    }
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return plainDecimal(text);
}

std::optional<int> readImportTerm(const QString &text)
{
    static const QRegularExpression term(
        QStringLiteral("^(\\d{1,3})\\s*(мес(?:\\.|яц|яца|яцев)?|г\\.?|год|года|лет)?$"));
    const QRegularExpressionMatch match = term.match(text.simplified().toLower());
    if (!match.hasMatch()) return std::nullopt;
    const QStringView unit = match.capturedView(2);
    int months = match.capturedView(1).toInt();
    // A bare number counts as months, so "12" and "1 год" both give 12. "10 лет" reaches the limit
    // of 120, and "11 лет" gives 132 and is refused.
    if (unit.startsWith(u'г') || unit == u"лет") months *= 12;
    if (months < 1 || months > 120) return std::nullopt;
    return months;
}

// Both sides of a comparison must go through this. Case folding comes first, so replacing the
// small "ё" covers the capital as well, and spaces are tidied last because removing quotes can
// leave some at the ends.
QString importNameKey(const QString &name)
{
    QString key = name.toCaseFolded();
    key.replace(QChar(u'ё'), QChar(u'е'));
    static const QRegularExpression quotes(QStringLiteral("[«»\"“”„']"));
    key.remove(quotes);
    return key.simplified();
}

QStringList closestImportNames(const QString &name, const QStringList &names, qsizetype count)
{
    const QString key = importNameKey(name);
    // An empty key is contained in every name and would make them all match.
    if (key.isEmpty()) return {};
    struct Candidate {
        int rank;
        qsizetype index;
    };
    QList<Candidate> candidates;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString other = importNameKey(names.at(i));
        if (other.isEmpty()) continue;
        // Containment ranks 0, ahead of any edit distance, so a shortened name finds its full form
        // however much longer that is.
        if (other.contains(key) || key.contains(other)) {
            candidates.append({0, i});
            continue;
        }
        const int distance = editDistance(key, other);
        // At most half the longer key may differ: for keys of 6 and 9 letters the limit is 4.
        if (distance <= std::max(key.size(), other.size()) / 2) candidates.append({distance, i});
    }
    // A stable sort keeps equally ranked names in the order of the given list.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.rank < b.rank; });
    QStringList closest;
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (closest.size() == count) break;
        closest.append(names.at(candidate.index));
    }
    return closest;
}

QString importCellText(const SheetCell &cell)
{
    switch (cell.kind) {
    case SheetCell::Kind::Empty:
        return {};
    case SheetCell::Kind::Date:
        // The time of day is left out. A serial that gives no date falls through to the cell's own
        // text.
        if (const auto moment = fromSerial(cell.number)) {
            return moment->date.toString(QStringLiteral("dd.MM.yyyy"));
        }
        break;
    case SheetCell::Kind::Number:
    case SheetCell::Kind::Text:
        break;
    }
    return cell.text.trimmed();
}
