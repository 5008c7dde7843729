/*
 * Answers no to the support query and fails each verification with a NoHardware error.
 */
#include "unsupporteddeviceauth.h"

QCoro::Task<bool> UnsupportedDeviceAuth::isSupported()
{
    co_return false;
}

QCoro::Task<bool> UnsupportedDeviceAuth::authenticate(QString reason)
{
    Q_UNUSED(reason)
    throw DeviceAuthError(DeviceAuthError::Kind::NoHardware,
        QStringLiteral("No user verification is available on this platform"));
    // This co_return makes the function a coroutine, so the error reaches the caller when the task
    // is awaited.
    co_return false;
}
