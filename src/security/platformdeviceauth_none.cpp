/*
 * Supplies a device verification that refuses every request, so prompt is never used.
 */
#include "platformdeviceauth.h"
#include "unsupporteddeviceauth.h"

std::unique_ptr<DeviceAuth> createPlatformDeviceAuth(PasswordPrompt *prompt)
{
    Q_UNUSED(prompt)
    return std::make_unique<UnsupportedDeviceAuth>();
}
