/*
 * Supplies the PAM verification, which keeps no ownership of prompt.
 */
#include "pamdeviceauth.h"
#include "platformdeviceauth.h"

std::unique_ptr<DeviceAuth> createPlatformDeviceAuth(PasswordPrompt *prompt)
{
    return std::make_unique<PamDeviceAuth>(prompt);
}
