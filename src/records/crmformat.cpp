#include "crmformat.h"

#include "crmformatters.h"
#include "json.h"

QString CrmFormat::date(const QVariant &value, bool includeTime) const
{
    return formatCrmDate(value, includeTime);
}

QString CrmFormat::money(const QVariant &value) const
{
    return formatCrmMoney(value);
}

QString CrmFormat::text(const QVariant &value) const
{
    return Json::displayText(value);
}

bool CrmFormat::isDateField(const QString &key) const
{
    return isCrmDateField(key);
}

QString CrmFormat::phoneError(const QString &text) const
{
    return validateCrmPhone(text).value_or(QString());
}

QString CrmFormat::dateChipText(const QVariant &value, const QString &label, bool includeTime) const
{
    return crmDateChipText(value, label, includeTime);
}
