/*
 * Plays back scripted device verification outcomes; release() resumes waiting authenticate()
 * calls, which read the failure and result only then, so a test can still change both.
 */
#include "fakedeviceauth.h"

#include <QCoroSignal>
#include <QPointer>

FakeDeviceAuth::FakeDeviceAuth(QObject *parent)
    : QObject(parent)
{ }

QCoro::Task<bool> FakeDeviceAuth::isSupported()
{
    ++m_supportCalls;
    co_return m_supported;
}

QCoro::Task<bool> FakeDeviceAuth::authenticate(QString reason)
{
    m_reasons.append(reason);
    ++m_pending;
    Q_EMIT authenticationStarted(reason);
    if (m_holding) {
        QPointer self(this);
        co_await qCoro(this, &FakeDeviceAuth::released);
        // The object may be destroyed while suspended, so members are off limits here.
        if (!self) co_return false;
    }
    --m_pending;
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    co_return m_result;
}

void FakeDeviceAuth::release()
{
    Q_EMIT released();
}
