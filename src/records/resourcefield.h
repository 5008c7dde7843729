#pragma once

#include "fieldkind.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One editable field of a record kind: the record key it edits, its label in the editor, the
// control it gets and whether the editor refuses to save while it is empty. Immutable.
class ResourceField
{
    Q_GADGET
    QML_VALUE_TYPE(resourceField)

    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(FieldKinds::FieldKind kind READ kind CONSTANT)
    Q_PROPERTY(bool required READ required CONSTANT)
    Q_PROPERTY(QString dictionary READ dictionaryName CONSTANT)

public:
    ResourceField() = default;
    ResourceField(QString key, QString label, FieldKind kind, bool required = false,
        std::optional<QString> dictionary = std::nullopt);

    [[nodiscard]] const QString &key() const { return m_key; }
    [[nodiscard]] const QString &label() const { return m_label; }
    [[nodiscard]] FieldKind kind() const { return m_kind; }
    [[nodiscard]] bool required() const { return m_required; }
    // Only select fields have one: the name of the service's option list, or "clients" when
    // the value is a client id chosen with the client picker.
    [[nodiscard]] const std::optional<QString> &dictionary() const { return m_dictionary; }
    // The dictionary's name, empty when there is none (what QML reads).
    [[nodiscard]] QString dictionaryName() const { return m_dictionary.value_or(QString()); }
    // The field's text as the service takes it in a record's body: a switch as a boolean ("1"
    // for on), a number as a number (see crmNumberValue), anything else as the text.
    [[nodiscard]] QJsonValue bodyValue(const QString &text) const;

    friend bool operator==(const ResourceField &, const ResourceField &) = default;

private:
    QString m_key;
    QString m_label;
    FieldKind m_kind = FieldKind::Text;
    bool m_required = false;
    std::optional<QString> m_dictionary;
};
