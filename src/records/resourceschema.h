#pragma once

#include "resourcedefinition.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The four record kinds. Each function returns the one shared instance of its definition;
// functions rather than namespace-scope objects, so no static initialiser elsewhere can read
// a definition before it is built.
[[nodiscard]] const ResourceDefinition &clientsDefinition();
[[nodiscard]] const ResourceDefinition &vehiclesDefinition();
[[nodiscard]] const ResourceDefinition &plannerDefinition();
[[nodiscard]] const ResourceDefinition &contractsDefinition();

// The definition whose path is the given one ("clients", "vehicles", "planner", "contracts");
// null for any other text.
[[nodiscard]] const ResourceDefinition *definitionFor(QStringView path);

// The record kinds as QML reads them: ResourceSchema.contracts.fields and so on.
class ResourceSchema : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(ResourceDefinition clients READ clients CONSTANT)
    Q_PROPERTY(ResourceDefinition vehicles READ vehicles CONSTANT)
    Q_PROPERTY(ResourceDefinition planner READ planner CONSTANT)
    Q_PROPERTY(ResourceDefinition contracts READ contracts CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static ResourceDefinition clients() { return clientsDefinition(); }
    [[nodiscard]] static ResourceDefinition vehicles() { return vehiclesDefinition(); }
    [[nodiscard]] static ResourceDefinition planner() { return plannerDefinition(); }
    [[nodiscard]] static ResourceDefinition contracts() { return contractsDefinition(); }

    // The definition of the path; an empty definition (empty path) for an unknown one.
    Q_INVOKABLE ResourceDefinition definition(const QString &path) const;
};
