#pragma once

#include "deviceauth.h"

// The verification of a platform that has none we can use yet: reports that it is not
// supported and never verifies anyone.
class UnsupportedDeviceAuth : public DeviceAuth
{
public:
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> authenticate(QString reason) override;
};
