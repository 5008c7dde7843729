/*
 * Maps a path to its kind, finds a field by scanning for its key, and names a record through
 * successive fallbacks, without changing the definition.
 */
#include "resourcedefinition.h"

#include "crmformatters.h"
#include "json.h"

#include <utility>

// Matching is exact and case-sensitive: "Clients", or the empty path of a default-constructed
// definition, gives Other.
RecordKind::Kind RecordKind::fromPath(QStringView path)
{
    if (path == u"clients") return Clients;
    if (path == u"vehicles") return Vehicles;
    if (path == u"planner") return Planner;
    if (path == u"contracts") return Contracts;
    return Other;
}

ResourceDefinition::ResourceDefinition(QString path, QString singular, QString icon,
    QList<ResourceField> fields, QStringList titleFields, QStringList subtitleFields)
    : m_path(std::move(path))
    , m_singular(std::move(singular))
    , m_icon(std::move(icon))
    , m_fields(std::move(fields))
    , m_titleFields(std::move(titleFields))
    , m_subtitleFields(std::move(subtitleFields))
{ }

// The pointer refers into m_fields, so it must not outlive this definition or an assignment to it.
// With duplicate keys the first in display order wins.
const ResourceField *ResourceDefinition::field(QStringView key) const
{
    for (const ResourceField &candidate : m_fields) {
        if (candidate.key() == key) {
            return &candidate;
        }
    }
    return nullptr;
}

QVariantList ResourceDefinition::fieldList() const
{
    QVariantList list;
    list.reserve(m_fields.size());
    for (const ResourceField &field : m_fields) {
        list.append(QVariant::fromValue(field));
    }
    return list;
}

QString ResourceDefinition::nameOf(const QVariantMap &record) const
{
    QString name = joinRecordValues(record, m_titleFields);
    if (name.isEmpty()) name = Json::displayText(record.value(QStringLiteral("numb")));
    // Still empty when m_singular is, as in a default-constructed definition.
    return name.isEmpty() ? m_singular : name;
}
