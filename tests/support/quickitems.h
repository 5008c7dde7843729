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

// The first item of that object name under root; the test ends at once when there is none, so
// a renamed item reads as what it is rather than as a crash further on.
[[nodiscard]] inline QQuickItem *requireItem(QQuickItem *root, const char *name)
{
    QQuickItem *item = findItem(root, name);
    if (!item) qFatal("no item %s", name);
    return item;
}

// Every item of that object name under root, in tree order.
[[nodiscard]] inline QList<QQuickItem *> findItems(QQuickItem *root, const char *name)
{
    QList<QQuickItem *> found;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *item : children) {
        if (item->objectName() == QLatin1String(name)) found.append(item);
        found.append(findItems(item, name));
    }
    return found;
}
