/*
 * Holds the texts and switches of one form that serves both sign-in and registration. submit()
 * lets validate() refresh the error texts, then hands the fields to the session as a registration
 * or a sign-in, depending on the mode. The request runs detached, so its outcome does not come
 * back through this object. The setters signal only a real change, which keeps bindings from being
 * evaluated for nothing.
 */
#include "loginformstate.h"

#include "detached.h"
#include "serviceaddress.h"
#include "sessioncontroller.h"

#include <QDesktopServices>

LoginFormState::LoginFormState(QObject *parent)
    : QObject(parent)
{ }

void LoginFormState::setSession(SessionController *session)
{
    if (m_session == session) return;
    m_session = session;
    Q_EMIT sessionChanged();
}

void LoginFormState::setRegisterMode(bool registerMode)
{
    if (m_registerMode == registerMode) return;
    m_registerMode = registerMode;
    if (m_session) {
        m_session->clearError();
    }
    Q_EMIT registerModeChanged();
}

void LoginFormState::setObscurePassword(bool obscure)
{
    if (m_obscurePassword == obscure) return;
    m_obscurePassword = obscure;
    Q_EMIT obscurePasswordChanged();
}

void LoginFormState::setObscureConfirmation(bool obscure)
{
    if (m_obscureConfirmation == obscure) return;
    m_obscureConfirmation = obscure;
    Q_EMIT obscureConfirmationChanged();
}

void LoginFormState::setAcceptedTerms(bool accepted)
{
    if (m_acceptedTerms == accepted) return;
    m_acceptedTerms = accepted;
    Q_EMIT acceptedTermsChanged();
}

bool LoginFormState::validate()
{
    // Only the presence of an @ is checked: "a@" passes, "anna" does not.
    m_emailError = m_email.contains(QLatin1Char('@')) ? QString()
                                                      : QStringLiteral("Введите корректный email");
    if (m_password.isEmpty()) {
        // The minimum length applies to registration only: "abc" is refused there but may be used
        // to sign in.
        m_passwordError = QStringLiteral("Введите пароль");
    } else if (m_registerMode && m_password.size() < 8) {
        m_passwordError = QStringLiteral("Минимум 8 символов");
    } else {
        m_passwordError.clear();
    }
    // Cleared in both modes, because the result below counts all four errors: one left from a
    // registration attempt would otherwise block a sign-in, where these fields are not checked.
    m_confirmationError.clear();
    m_phoneError.clear();
    if (m_registerMode) {
        if (m_confirmation != m_password) {
            m_confirmationError = QStringLiteral("Пароли не совпадают");
        }
        // A phone of spaces alone counts as empty; the text itself is sent untrimmed.
        if (m_phone.trimmed().isEmpty()) {
            m_phoneError = QStringLiteral("Введите телефон");
        }
    }
    Q_EMIT validationChanged();
    return m_emailError.isEmpty() && m_passwordError.isEmpty() && m_confirmationError.isEmpty()
        && m_phoneError.isEmpty();
}

bool LoginFormState::submit()
{
    // Without a session nothing is validated, so the error texts stay as they were.
    if (!m_session || !validate()) {
        return false;
    }
    if (m_registerMode) {
        if (!m_acceptedTerms) {
            return false; // the line under the check box already says why
        }
        // The terms were checked just above, so the constant true matches the form. City and
        // address are passed on without validation and may be empty.
        startDetached(m_session->registerAccount(RegistrationForm{
                          .email = m_email,
                          .password = m_password,
                          .passwordConfirmation = m_confirmation,
                          .phone = m_phone,
                          .city = m_city,
                          .address = m_address,
                          .acceptedTerms = true,
                      }),
            "Registration");
    } else {
        startDetached(m_session->login(m_email, m_password), "Sign-in");
    }
    // True means that a request was started, not that it succeeded.
    return true;
}

void LoginFormState::openLink(const QString &path)
{
    QDesktopServices::openUrl(ServiceAddress::websiteUrl(path));
}
