#pragma once

#include "securestore.h"

#include <QHash>

#include <chrono>
#include <memory>

// In-memory store for tests. Can be told to fail, to exercise the paths where the platform
// store is unavailable, and to take its time over writes, as the platform store's round trip
// does.
class MemorySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // When set, every operation throws SecureStoreError with this text.
    void setFailure(const QString &message) { m_failure = message; }
    // Each write stores its value only this long after it was asked for.
    void setWriteDelay(std::chrono::milliseconds delay) { m_writeDelay = delay; }

    [[nodiscard]] const QHash<QString, QString> &values() const { return m_values; }
    QHash<QString, QString> &values() { return m_values; }

private:
    void throwIfFailing() const;

    QHash<QString, QString> m_values;
    QString m_failure;
    std::chrono::milliseconds m_writeDelay{0};
    // Tells a delayed write whether the store is still there.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
