#include "partnerstate.h"

#include "json.h"
#include "serviceaddress.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cmath>

namespace {

// The partner programme's own site, kept apart from the service's.
constexpr auto PartnerSite = "https://partner.tezo.ru/";

bool isPresent(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

// A number in plain decimal digits (JSON numbers arrive as doubles, whose shortest text form
// would write a large id with an exponent); anything else in its text form.
QString decimal(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15) {
            return QString::number(qint64(number));
        }
    }
    return Json::textForm(value);
}

} // namespace

PartnerState::PartnerState(QVariantMap profile, QObject *parent)
    : PageState(parent)
    , m_profile(std::move(profile))
{ }

void PartnerState::setProfile(const QVariantMap &profile)
{
    if (m_profile == profile) return;
    m_profile = profile;
    Q_EMIT profileChanged();
}

QString PartnerState::userId(const QVariantMap &profile)
{
    const QVariant id = profile.value(QStringLiteral("id"));
    if (isPresent(id)) return decimal(id);
    const QVariant userId = profile.value(QStringLiteral("User_ID"));
    return isPresent(userId) ? decimal(userId) : QString();
}

QString PartnerState::link() const
{
    return ServiceAddress::origin().toString(QUrl::RemovePath | QUrl::StripTrailingSlash)
        + QStringLiteral("?p=") + userId(m_profile);
}

QString PartnerState::partnerSite()
{
    return QString::fromLatin1(PartnerSite);
}

void PartnerState::copyLink()
{
    if (!canCopy()) return;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::clipboard()->setText(link());
    }
    Q_EMIT message(QStringLiteral("Партнёрская ссылка скопирована"));
}
