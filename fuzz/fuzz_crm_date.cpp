// A record's date as the list rows, cards and clipboard texts show it (formatCrmDate): the input
// is the value's text as the service or a stored copy gives it.
#include "crmformatters.h"
#include "fuzzsupport.h"
#include "json.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QRegularExpression shown(QStringLiteral(
        "^([1-9]|[12][0-9]|3[01]) (янв|фев|мар|апр|мая|июн|июл|авг|сен|окт|ноя|дек) -?[0-9]+"
        "( ([01][0-9]|2[0-3]):[0-5][0-9])?$"));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariant value(text);
    const QString withTime = formatCrmDate(value, true);
    const QString withoutTime = formatCrmDate(value, false);
    const QString display = Json::displayText(value);

    fuzz::check(withTime.isEmpty() == display.isEmpty(), "empty exactly for an empty value");
    if (withTime == display) {
        // Not a date: the text comes back as it is, with or without the time.
        fuzz::check(withoutTime == display, "a text that is no date comes back as it is");
        return 0;
    }
    fuzz::check(shown.match(withTime).hasMatch(), "a date reads as day, month, year, time");
    fuzz::check(shown.match(withoutTime).hasMatch() && !withoutTime.contains(u':')
            && withTime.startsWith(withoutTime),
        "without the time, the same date alone");
    return 0;
}
