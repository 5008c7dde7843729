#pragma once

#include <QObject>
#include <QRegularExpression>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

// The formatters as QML calls them: CrmFormat.date(value), CrmFormat.money(value) and so on.
// Each one forwards to the free function of crmformatters.h with the same meaning.
class CrmFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // What a phone field lets be typed (a validator's expression).
    Q_PROPERTY(QRegularExpression phoneInput READ phoneInput CONSTANT)

public:
    using QObject::QObject;

    Q_INVOKABLE QString date(const QVariant &value, bool includeTime = true) const;
    Q_INVOKABLE QString money(const QVariant &value) const;
    // A record value as shown: trimmed text, empty for none and for "null".
    Q_INVOKABLE QString text(const QVariant &value) const;
    // The bundled logo of the insurer with this id; empty when there is none, so that the view
    // shows its fallback without asking for a missing file.
    Q_INVOKABLE QString insurerLogo(int companyId) const;
    Q_INVOKABLE bool isDateField(const QString &key) const;
    // The phone check's message; empty when the number is acceptable.
    Q_INVOKABLE QString phoneError(const QString &text) const;
    [[nodiscard]] QRegularExpression phoneInput() const;
    Q_INVOKABLE QString dateChipText(
        const QVariant &value, const QString &label, bool includeTime) const;
};
