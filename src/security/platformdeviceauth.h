#pragma once

#include "deviceauth.h"

#include <memory>

class PasswordPrompt;

// The device verification of the platform the program was built for. Verifications that ask
// for a password take it from prompt, which must outlive the result.
std::unique_ptr<DeviceAuth> createPlatformDeviceAuth(PasswordPrompt *prompt);
