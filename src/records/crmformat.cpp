/*
 * Gives QML the record formatters as stateless methods that pass their arguments on; insurerLogo
 * alone does a lookup of its own.
 */
#include "crmformat.h"

#include <QFile>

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

QRegularExpression CrmFormat::phoneInput() const
{
    return phoneInputPattern();
}

QString CrmFormat::insurerLogo(int companyId) const
{
    if (companyId < 1) return {};
    const QString path = QStringLiteral(":/assets/insurance/i-%1.png").arg(companyId);
    // QFile takes the resource path ":/assets/…", while QML loads a URL, so the prefix makes it
    // "qrc:/assets/…" once the file is known to exist.
    return QFile::exists(path) ? QStringLiteral("qrc") + path : QString();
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
