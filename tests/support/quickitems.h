#pragma once

#include <QQuickItem>

// The first item of that object name under root, searched through the visual tree: the rows a
// list makes have no object parent, so QObject::findChild does not see them.
[[nodiscard]] inline QQuickItem *findItem(QQuickItem *root, const char *name)
{
    if (!root) return nullptr;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *item : children) {
        if (item->objectName() == QLatin1String(name)) return item;
        if (QQuickItem *found = findItem(item, name)) return found;
    }
    return nullptr;
}
