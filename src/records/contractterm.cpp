/*
 * Does contract date arithmetic and works out commission income on the editor's texts. Date texts
 * go in through parseEditorDateTime and come back out through editorDateTimeText. Unreadable input
 * is passed on as std::nullopt, except in inferContractDuration, which falls back to 12. Nothing
 * is kept between calls.
 */
#include "contractterm.h"

#include "crmformatters.h"
#include "isodatetime.h"

#include <cmath>

std::optional<EditorDateTime> parseEditorDateTime(QStringView text)
{
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(text.trimmed());
    if (!parsed) return std::nullopt;
    const QDate date = parsed->date();
    const QTime time = parsed->time();
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // Seconds are dropped here, so moments within the same minute compare equal.
    return EditorDateTime{date, QTime(time.hour(), time.minute())};
}

QString editorDateTimeText(const EditorDateTime &moment)
{
    return moment.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + moment.time.toString(QStringLiteral("HH:mm")) + QStringLiteral(":00");
}

int inferContractDuration(const QString &begin, const QString &end)
{
    const std::optional<EditorDateTime> from = parseEditorDateTime(begin);
    const std::optional<EditorDateTime> to = parseEditorDateTime(end);
    if (!from || !to) return 12;
    const int months
        = (to->date.year() - from->date.year()) * 12 + to->date.month() - from->date.month();
    // Days are ignored, so the count can fall short of the term: 1 March to 31 August counts as 5
    // and still gives 6. An end before the beginning counts negative and gives 3.
    if (months <= 4) return 3;
    if (months <= 8) return 6;
    return 12;
}

EditorDateTime addMonths(const EditorDateTime &moment, int months)
{
    // Months counted from January of the moment's year, starting at 0. November plus 3 is 13:
    // yearShift 1, month 2. January minus 2 is -2: yearShift -1, month 11.
    const int index = moment.date.month() - 1 + months;
    // Floor division, so that months before January go back into earlier years.
    const int yearShift = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int month = index - yearShift * 12 + 1;
    const int year = moment.date.year() + yearShift;
    const int days = QDate(year, month, 1).daysInMonth();
    const int day = std::clamp(moment.date.day(), 1, days);
    return {QDate(year, month, day), QTime(moment.time.hour(), moment.time.minute())};
}

std::optional<QString> contractEndText(const QString &begin, int months)
{
    const std::optional<EditorDateTime> from = parseEditorDateTime(begin);
    if (!from) return std::nullopt;
    EditorDateTime end = addMonths(*from, months);
    // One calendar day back at the same clock time, not 24 hours of elapsed time.
    end.date = end.date.addDays(-1);
    return editorDateTimeText(end);
}

std::optional<QString> contractIncomeText(const QString &amount, const QString &percent)
{
    const std::optional<double> sum = readCrmDecimal(amount);
    const std::optional<double> rate = readCrmDecimal(percent);
    if (!sum || !rate) return std::nullopt;
    const double income = *sum * *rate / 100.0;
    // The product of two finite numbers can still overflow to infinity.
    if (!std::isfinite(income)) return std::nullopt;
    return QString::number(income, 'f', income == std::floor(income) ? 0 : 2);
}
