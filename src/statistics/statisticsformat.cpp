#include "statisticsformat.h"

#include "json.h"

#include <cmath>
#include <optional>

namespace StatisticsFormat {

namespace {

// The value as a floating-point number: numbers as they are, texts read with a decimal point
// (surrounding blanks allowed). Nothing for anything else and for non-finite results.
std::optional<double> decimal(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    double number = 0;
    if (isNumber(value)) {
        number = value.toDouble();
    } else {
        bool ok = false;
        number = Json::textForm(value).trimmed().toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    if (!std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

} // namespace

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    case QMetaType::QJsonValue:
        return value.toJsonValue().isDouble();
    default:
        return false;
    }
}

QString groupDigits(const QString &text)
{
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative) {
        grouped += u'-';
    }
    const qsizetype count = digits.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            grouped += u' ';
        }
        grouped += digits.at(i);
    }
    return grouped;
}

QString money(const QVariant &value)
{
    QString fixed = QString::number(decimal(value).value_or(0.0), 'f', 2);
    // A small negative amount rounds to plain zero, not to "-0,00".
    if (fixed == QLatin1String("-0.00")) {
        fixed.remove(0, 1);
    }
    const qsizetype point = fixed.indexOf(u'.');
    return groupDigits(fixed.left(point)) + u',' + fixed.mid(point + 1);
}

QString integer(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("0");
    }
    if (isNumber(value)) {
        const double number = value.toDouble();
        if (!std::isfinite(number)) {
            return QStringLiteral("0");
        }
        // std::round takes halves away from zero; 'f' with no decimals writes every digit of a
        // number too large for a 64-bit integer.
        QString digits = QString::number(std::round(number), 'f', 0);
        if (digits == QLatin1String("-0")) {
            digits = QStringLiteral("0");
        }
        return groupDigits(digits);
    }
    bool ok = false;
    const qlonglong number = Json::textForm(value).trimmed().toLongLong(&ok, 10);
    return groupDigits(QString::number(ok ? number : 0));
}

} // namespace StatisticsFormat
