#pragma once

#include <QString>

namespace demo {

// The fields of a sign-up request as sent; Accounts::registerUser() checks
// them.
struct SignUpForm {
    QString email;
    QString password;
    QString passwordConfirmation;
    QString phone;
    QString city;
    QString address;
    bool acceptedTerms = false;
};

} // namespace demo
