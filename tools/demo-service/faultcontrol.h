#pragma once

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QString>

#include <optional>

namespace demo {

// A switch that makes the running service misbehave on purpose, for the
// benchmarks and tests that check how the client copes: while a fault is on,
// every request but the control's own is answered with it.
//
// It exists only when the service was started with a control token
// (TEZO_DEMO_CONTROL_TOKEN, at least 32 characters); without one its path is
// not served at all. With one, "PUT <path()>" and a body such as
// {"fault": "server-error"} switch it, and "GET <path()>" tells the fault on;
// both need the token in the X-Demo-Control-Token header and a loopback peer.
//
// Faults: "unauthorized" (401 as for an unknown token), "server-error" (500),
// "html" (200 with an HTML page, as a proxy or captive portal would answer)
// and "none" (back to normal).
class FaultControl
{
public:
    enum class Fault { None, Unauthorized, ServerError, Html };

    static QString path();
    static std::optional<Fault> faultNamed(const QString &name);
    static QString nameOf(Fault fault);

    // Switches the control on with |token| as its secret.
    void enable(const QString &token) { m_token = token.toUtf8(); }
    [[nodiscard]] bool isEnabled() const { return !m_token.isEmpty(); }
    [[nodiscard]] bool faultIsOn() const { return m_fault != Fault::None; }

    // What every request is answered with while a fault is on.
    [[nodiscard]] QHttpServerResponse faultResponse() const;
    // Answers a request to path().
    QHttpServerResponse handle(const QHttpServerRequest &request);

private:
    QByteArray m_token;
    Fault m_fault = Fault::None;
};

} // namespace demo
