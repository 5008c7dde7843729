#pragma once

#include <QByteArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtDebug>

#include <memory>

// A page of a QML module shown in a window of the given width (900 high) with its state
// object, as the home screen shows it: a list makes its rows only once a window lays it out.
// Returns the page, found by its object name "page"; null, with the reason printed, when the
// window cannot be made.
struct PageWindow {
    QQuickItem *show(const QByteArray &module, const QByteArray &page, QObject *state, int width)
    {
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport " + module
                + "\nWindow {\n"
                  "    id: window\n"
                  "    required property QtObject state\n"
                  "    height: 900; visible: true\n    "
                + page + " { objectName: \"page\"; anchors.fill: parent; state: window.state }\n}",
            QUrl());
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        window.reset(component.createWithInitialProperties(
            {{QStringLiteral("state"), QVariant::fromValue(state)},
                {QStringLiteral("width"), width}}));
        if (!window) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        return window->findChild<QQuickItem *>(QStringLiteral("page"));
    }

    // The window goes before the engine that made it.
    void reset()
    {
        window.reset();
        engine.reset();
    }

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> window;
};
