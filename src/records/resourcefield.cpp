#include "resourcefield.h"

#include <utility>

ResourceField::ResourceField(
    QString key, QString label, FieldKind kind, bool required, std::optional<QString> dictionary)
    : m_key(std::move(key))
    , m_label(std::move(label))
    , m_kind(kind)
    , m_required(required)
    , m_dictionary(std::move(dictionary))
{ }
