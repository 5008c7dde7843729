/*
 * Builds service URLs from one origin, which originFor picks between the built-in host and an
 * override. origin keeps that choice for the process, and baseUrl and websiteUrl each set their
 * path on a copy of it.
 */
#include "serviceaddress.h"

#include "tezoconfig.h"

#include <QHostAddress>
#include <QtDebug>

namespace ServiceAddress {

namespace {

QUrl builtInOrigin()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral(TEZO_SERVICE_HOST));
    return url;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QUrl originFor(const QString &overrideUrl)
{
    if (overrideUrl.isEmpty()) {
        return builtInOrigin();
    }
    const QUrl url(overrideUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool acceptable = url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https")
            || (scheme == QLatin1String("http") && isLoopbackHost(url.host())));
    if (!acceptable) {
        qWarning().noquote()
            << "TEZO_CRM_SERVICE_URL ignored: only https or loopback addresses are accepted";
        return builtInOrigin();
    }
    // Only scheme, host and port are carried over; a path, query or user info in the override is
    // dropped.
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

QUrl origin()
{
    // The environment is read on the first call only, so later changes to the variable have no
    // effect.
    static const QUrl cached = originFor(qEnvironmentVariable("TEZO_CRM_SERVICE_URL"));
    return cached;
}

QUrl baseUrl()
{
    QUrl url = origin();
    url.setPath(QString::fromLatin1(ApiPath));
    return url;
}

QUrl websiteUrl(const QString &path)
{
    QUrl url = origin();
    url.setPath(path);
    return url;
}

} // namespace ServiceAddress
