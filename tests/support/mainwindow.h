#pragma once

#include "tezocrmapp.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>

// The program's main window, loaded the way the program loads it, with the root as its "app".
// Null when Main.qml made no window; the engine then has printed why.
[[nodiscard]] inline QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, TezoCrmApp *root)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(root)}});
    engine.load(QUrl(QStringLiteral("qrc:/TezoCrm/App/Main.qml")));
    return qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
}
