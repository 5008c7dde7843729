// A sum as the contract cards and clipboard texts show it (formatCrmMoney): the input is the
// value's text as the service or a stored copy gives it; when it reads as a number, the same
// number is formatted as a JSON number too.
#include "crmformatters.h"
#include "fuzzsupport.h"

#include <QRegularExpression>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// The amount a formatted sum shows.
double shownAmount(QString shown)
{
    shown.chop(2); // " ₽"
    shown.remove(u' ');
    shown.replace(u',', u'.');
    bool ok = false;
    const double amount = shown.toDouble(&ok);
    fuzz::check(ok, "a formatted sum is a number");
    return amount;
}

void checkSum(const QVariant &value, double expected)
{
    static const QRegularExpression shown(
        QStringLiteral("^-?[0-9]{1,3}( [0-9]{3})*(,[0-9]{1,2})? ₽$"));
    const QString sum = formatCrmMoney(value);
    if (sum.isEmpty()) return;
    fuzz::check(shown.match(sum).hasMatch(), "a sum reads as grouped digits, comma, sign");
    fuzz::check(!sum.endsWith(QStringLiteral(",00 ₽")) && !sum.contains(QStringLiteral(",0 ")),
        "no trailing zero decimals");
    // Two decimals at most: off by half a kopeck, plus what a double cannot hold.
    const double amount = shownAmount(sum);
    fuzz::check(std::fabs(amount - expected) <= 0.005 + std::fabs(expected) * 1e-15,
        "the sum shows the amount given");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString decimal = text.trimmed();
    decimal.replace(u',', u'.');
    bool ok = false;
    const double number = decimal.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        fuzz::check(
            formatCrmMoney(QVariant(text)).isEmpty(), "no sum for a text that is no number");
        return 0;
    }
    checkSum(QVariant(text), number);
    checkSum(QVariant(number), number);
    return 0;
}
