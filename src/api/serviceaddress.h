#pragma once

#include <QUrl>

// Where the hosted service lives. The origin is a constant of the build; for the demo service
// and for tests the environment variable TEZO_CRM_SERVICE_URL may replace it. Any https origin
// is accepted (the token then goes to that host, over TLS); plain http only for a loopback
// address. Anything else is ignored with a warning.
namespace ServiceAddress {

inline constexpr auto ApiPath = "/netcat/modules/api/public";

// The origin to use for the given override (empty: none). Prints a warning on stderr and keeps
// the built-in origin when the override is not acceptable.
[[nodiscard]] QUrl originFor(const QString &overrideUrl);

// "https://" + host, or the accepted override from the environment.
[[nodiscard]] QUrl origin();

// The origin followed by the API path.
[[nodiscard]] QUrl baseUrl();

// A page of the service's web site, e.g. "/policy/".
[[nodiscard]] QUrl websiteUrl(const QString &path);

} // namespace ServiceAddress
