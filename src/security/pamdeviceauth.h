#pragma once

#include "deviceauth.h"

#include <QObject>

class PasswordPrompt;

// Device verification through Linux-PAM: the user types the account password into our own
// dialog headed by the reason, and PAM checks it for the user running the application, with
// the stack of our own service when it is installed and the system's default stack otherwise.
// The check blocks (a wrong password is typically answered after a delay), so it runs on a
// worker thread while the UI goes on.
class PamDeviceAuth : public QObject, public DeviceAuth
{
    Q_OBJECT

public:
    // The name of our PAM service, i.e. of its file in the PAM configuration folder.
    static inline const QString ServiceName = QStringLiteral("tezo-crm");
    // The stack PAM uses for services that have no file of their own.
    static inline const QString FallbackServiceName = QStringLiteral("other");

    // prompt must outlive this object. configDir is the PAM configuration folder; empty means
    // the system's own.
    explicit PamDeviceAuth(
        PasswordPrompt *prompt, QString configDir = QString(), QObject *parent = nullptr);

    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> authenticate(QString reason) override;

    // The service whose stack verifies the user: ours when its file exists, else the fallback.
    [[nodiscard]] QString serviceName() const;
    // The account that is verified: the one this process runs as. Empty when it is unknown.
    [[nodiscard]] static QString currentUserName();

private:
    // The folders that may hold the stacks, in the order PAM reads them.
    [[nodiscard]] QStringList configFolders() const;
    [[nodiscard]] bool hasStack(const QString &service) const;

    PasswordPrompt *m_prompt;
    QString m_configDir;
};
