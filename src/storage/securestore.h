#pragma once

#include "securestoreerror.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// An encrypted per-user key-value store of strings. Every operation may throw SecureStoreError
// when the store itself cannot be used; a missing key is not an error.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};
