#pragma once

#include "tezoapi.h"

#include <QObject>

#include <functional>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

// The signed-in state of the one user of the application: restoring the stored session,
// signing in, registering, refreshing the profile and signing out. Signed in means exactly
// that profile is not empty.
class SessionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
    // While restoring: credentials were found and the user's profile is being fetched, so the
    // restore most likely ends signed in.
    Q_PROPERTY(bool resuming READ resuming NOTIFY restoringChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QVariantMap profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY profileChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY profileChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY profileChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit SessionController(TezoApi *api, QObject *parent = nullptr);

    [[nodiscard]] TezoApi *api() const { return m_api; }

    // Work that must finish before sign-out removes the credentials (clearing the user's
    // notifications). Its failure is not caught: sign-out stops there.
    void setBeforeLogout(std::function<QCoro::Task<>()> step) { m_beforeLogout = std::move(step); }
    [[nodiscard]] bool restoring() const { return m_restoring; }
    [[nodiscard]] bool resuming() const { return m_resuming; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const QVariantMap &profile() const { return m_profile; }
    [[nodiscard]] bool signedIn() const { return m_signedIn; }
    // The profile's name and e-mail as shown; empty when signed out or not given.
    [[nodiscard]] QString userName() const;
    [[nodiscard]] QString userEmail() const;
    // The message of the last failed sign-in or registration; empty when there is none.
    [[nodiscard]] QString error() const { return m_error; }

    QCoro::Task<> restore();
    QCoro::Task<bool> login(QString email, QString password);
    QCoro::Task<bool> registerAccount(RegistrationForm form);
    QCoro::Task<bool> refreshProfile();
    QCoro::Task<> logout();

    // Forgets the last error, e.g. when the login screen switches modes.
    Q_INVOKABLE void clearError();
    // Sign-out for the views: runs logout() without waiting for it.
    Q_INVOKABLE void signOut();

Q_SIGNALS:
    void restoringChanged();
    void busyChanged();
    void profileChanged();
    void errorChanged();

private:
    template<typename Attempt> QCoro::Task<bool> attempt(Attempt start);

    void setRestoring(bool restoring);
    void setBusy(bool busy);
    void setProfile(std::optional<QVariantMap> profile);
    void setError(const QString &error);

    TezoApi *m_api;
    std::function<QCoro::Task<>()> m_beforeLogout;
    bool m_restoring = true;
    bool m_resuming = false;
    bool m_busy = false;
    bool m_signedIn = false;
    QVariantMap m_profile;
    QString m_error;
};
