/*
 * Holds a field's description and turns its edited text into JSON by kind: a toggle is true for
 * "1" and false for other text, empty included.
 */
#include "resourcefield.h"

#include "crmformatters.h"

#include <utility>

ResourceField::ResourceField(
    QString key, QString label, FieldKind kind, bool required, std::optional<QString> dictionary)
    : m_key(std::move(key))
    , m_label(std::move(label))
    , m_kind(kind)
    , m_required(required)
    , m_dictionary(std::move(dictionary))
{ }

QJsonValue ResourceField::bodyValue(const QString &text) const
{
    switch (m_kind) {
    case FieldKind::Toggle:
        return text == QLatin1String("1");
    case FieldKind::Number:
        return crmNumberValue(text);
    // With the text kinds listed and no default, a compiler can warn here when a new kind is left
    // unhandled.
    case FieldKind::Text:
    case FieldKind::Multiline:
    case FieldKind::Select:
    case FieldKind::DateTime:
        break;
    }
    return text;
}
