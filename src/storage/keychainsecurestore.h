#pragma once

#include "securestore.h"

// The platform's secret store through QtKeychain: the Secret Service on Linux, the credential
// store on Windows. There is deliberately no plain-text fallback: when no backend is available
// every operation throws SecureStoreError.
class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("TEZO CRM"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};
