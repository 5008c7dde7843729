#pragma once

#include "resourcefield.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

// The kinds of record the service keeps, for views that differ by kind.
namespace RecordKind {
Q_NAMESPACE
QML_ELEMENT

enum Kind {
    Other, // a path outside the four
    Clients,
    Vehicles,
    Planner,
    Contracts,
};
Q_ENUM_NS(Kind)

// The kind whose records live under the path ("clients", "vehicles", "planner", "contracts").
[[nodiscard]] Kind fromPath(QStringView path);
} // namespace RecordKind

// The static description of one record kind: its path in the service's record endpoints (also
// its identity inside the app), its noun for titles, its avatar icon, the editor's fields in
// display order and the keys that make a list row's title and subtitle. Immutable.
class ResourceDefinition
{
    Q_GADGET
    QML_VALUE_TYPE(resourceDefinition)

    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(RecordKind::Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString singular READ singular CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QVariantList fields READ fieldList CONSTANT)
    Q_PROPERTY(QStringList titleFields READ titleFields CONSTANT)
    Q_PROPERTY(QStringList subtitleFields READ subtitleFields CONSTANT)

public:
    ResourceDefinition() = default;
    ResourceDefinition(QString path, QString singular, QString icon, QList<ResourceField> fields,
        QStringList titleFields, QStringList subtitleFields);

    // "clients", "vehicles", "planner" or "contracts".
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] RecordKind::Kind kind() const { return RecordKind::fromPath(m_path); }
    // The kind's noun in the accusative singular: "Добавить {singular}", "Удалить {singular}?".
    [[nodiscard]] const QString &singular() const { return m_singular; }
    // A Material Icons ligature name.
    [[nodiscard]] const QString &icon() const { return m_icon; }
    [[nodiscard]] const QList<ResourceField> &fields() const { return m_fields; }
    [[nodiscard]] const QStringList &titleFields() const { return m_titleFields; }
    [[nodiscard]] const QStringList &subtitleFields() const { return m_subtitleFields; }
    // What the record is called where it is named alone (a change kept on the device): its title
    // fields' values, else its policy number, else the kind's noun.
    [[nodiscard]] QString nameOf(const QVariantMap &record) const;

    // The field that edits the key; null when no field does.
    [[nodiscard]] const ResourceField *field(QStringView key) const;

    // The fields as QML reads them: each element holds a ResourceField.
    [[nodiscard]] QVariantList fieldList() const;

    friend bool operator==(const ResourceDefinition &, const ResourceDefinition &) = default;

private:
    QString m_path;
    QString m_singular;
    QString m_icon;
    QList<ResourceField> m_fields;
    QStringList m_titleFields;
    QStringList m_subtitleFields;
};
