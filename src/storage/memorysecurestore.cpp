/*
 * Keeps the strings in a hash, and each operation first throws the set failure, if there is one.
 */
#include "memorysecurestore.h"

#include <QCoroTimer>

void MemorySecureStore::throwIfFailing() const
{
    if (!m_failure.isEmpty()) {
        throw SecureStoreError(m_failure);
    }
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    throwIfFailing();
    const auto it = m_values.constFind(key);
    if (it == m_values.cend()) {
        co_return std::nullopt;
    }
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    throwIfFailing();
    if (m_writeDelay.count() > 0) {
        // The wait can outlast the store; the weak pointer expires with it, and m_values must not
        // be touched then.
        const std::weak_ptr<bool> alive = m_alive;
        co_await QCoro::sleepFor(m_writeDelay);
        if (alive.expired()) co_return;
    }
    m_values.insert(key, value);
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    throwIfFailing();
    m_values.remove(key);
    co_return;
}
