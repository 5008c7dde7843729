#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "sessioncontroller.h"

// The sign-in and registration form: the field texts, the mode, the eye and terms toggles and
// the validation that runs when the user submits. The view only lays these out.
class LoginFormState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        SessionController *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    Q_PROPERTY(bool registerMode READ registerMode WRITE setRegisterMode NOTIFY registerModeChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword WRITE setObscurePassword NOTIFY
            obscurePasswordChanged)
    Q_PROPERTY(bool obscureConfirmation READ obscureConfirmation WRITE setObscureConfirmation NOTIFY
            obscureConfirmationChanged)
    Q_PROPERTY(
        bool acceptedTerms READ acceptedTerms WRITE setAcceptedTerms NOTIFY acceptedTermsChanged)

    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmation MEMBER m_confirmation NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString city MEMBER m_city NOTIFY fieldsChanged)
    Q_PROPERTY(QString address MEMBER m_address NOTIFY fieldsChanged)

    // Messages of the last validation; empty when the field was valid or not validated yet.
    Q_PROPERTY(QString emailError READ emailError NOTIFY validationChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY validationChanged)
    Q_PROPERTY(QString confirmationError READ confirmationError NOTIFY validationChanged)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY validationChanged)

public:
    explicit LoginFormState(QObject *parent = nullptr);

    [[nodiscard]] SessionController *session() const { return m_session; }
    void setSession(SessionController *session);
    [[nodiscard]] bool registerMode() const { return m_registerMode; }
    // Switching modes also forgets the session's last error, which belonged to the other form.
    void setRegisterMode(bool registerMode);
    [[nodiscard]] bool obscurePassword() const { return m_obscurePassword; }
    void setObscurePassword(bool obscure);
    [[nodiscard]] bool obscureConfirmation() const { return m_obscureConfirmation; }
    void setObscureConfirmation(bool obscure);
    [[nodiscard]] bool acceptedTerms() const { return m_acceptedTerms; }
    void setAcceptedTerms(bool accepted);

    [[nodiscard]] QString emailError() const { return m_emailError; }
    [[nodiscard]] QString passwordError() const { return m_passwordError; }
    [[nodiscard]] QString confirmationError() const { return m_confirmationError; }
    [[nodiscard]] QString phoneError() const { return m_phoneError; }

    // Validates the visible fields and, when they and the terms allow it, signs in or
    // registers. Returns whether anything was sent.
    Q_INVOKABLE bool submit();

    // Opens a page of the service's web site in the default browser.
    Q_INVOKABLE void openLink(const QString &path);

Q_SIGNALS:
    void sessionChanged();
    void registerModeChanged();
    void obscurePasswordChanged();
    void obscureConfirmationChanged();
    void acceptedTermsChanged();
    void fieldsChanged();
    void validationChanged();

private:
    bool validate();

    QPointer<SessionController> m_session;
    bool m_registerMode = false;
    bool m_obscurePassword = true;
    bool m_obscureConfirmation = true;
    bool m_acceptedTerms = false;
    QString m_email;
    QString m_password;
    QString m_confirmation;
    QString m_phone;
    QString m_city;
    QString m_address;
    QString m_emailError;
    QString m_passwordError;
    QString m_confirmationError;
    QString m_phoneError;
};
