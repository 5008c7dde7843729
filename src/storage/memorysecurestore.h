#pragma once

#include "securestore.h"

#include <QHash>

// In-memory store for tests. Can be told to fail, to exercise the paths where the platform
// store is unavailable.
class MemorySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // When set, every operation throws SecureStoreError with this text.
    void setFailure(const QString &message) { m_failure = message; }

    [[nodiscard]] const QHash<QString, QString> &values() const { return m_values; }
    QHash<QString, QString> &values() { return m_values; }

private:
    void throwIfFailing() const;

    QHash<QString, QString> m_values;
    QString m_failure;
};
