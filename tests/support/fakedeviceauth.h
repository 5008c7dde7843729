#pragma once

#include "deviceauth.h"

#include <QObject>
#include <QStringList>

#include <exception>

// A scripted device verification for tests and for debug runs on machines without a usable
// system verification. Answers what it is told, counts the calls, and can keep a verification
// running until release() so that callers can be watched while it is in progress.
class FakeDeviceAuth : public QObject, public DeviceAuth
{
    Q_OBJECT

public:
    explicit FakeDeviceAuth(QObject *parent = nullptr);

    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> authenticate(QString reason) override;

    void setSupported(bool supported) { m_supported = supported; }
    // What a verification that ends without a failure answers.
    void setResult(bool verified) { m_result = verified; }
    // When set, a verification throws this instead of answering; a null pointer clears it.
    void setFailure(std::exception_ptr failure) { m_failure = std::move(failure); }
    // When true, each verification waits for release() before it answers.
    void setHolding(bool holding) { m_holding = holding; }
    // Lets every held verification answer.
    void release();

    [[nodiscard]] int supportCalls() const { return m_supportCalls; }
    [[nodiscard]] int authenticateCalls() const { return m_reasons.size(); }
    // The reasons of every verification asked for, in order.
    [[nodiscard]] const QStringList &reasons() const { return m_reasons; }
    // Verifications started and not answered yet.
    [[nodiscard]] int pending() const { return m_pending; }

Q_SIGNALS:
    void authenticationStarted(const QString &reason);
    void released();

private:
    bool m_supported = true;
    bool m_result = true;
    bool m_holding = false;
    std::exception_ptr m_failure;
    int m_supportCalls = 0;
    int m_pending = 0;
    QStringList m_reasons;
};
