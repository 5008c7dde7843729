#pragma once

#include "deviceautherror.h"

#include <QCoroTask>
#include <QString>

// The operating system's own verification of the user sitting at the device (the account
// password, or whatever else the system is set up to accept).
class DeviceAuth
{
public:
    virtual ~DeviceAuth() = default;

    // Whether the device offers any user verification at all.
    virtual QCoro::Task<bool> isSupported() = 0;
    // Verifies the user, showing reason as the purpose of the request. True when the user was
    // verified; false when the user cancelled or failed. Throws DeviceAuthError when the
    // verification could not be carried out.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};
