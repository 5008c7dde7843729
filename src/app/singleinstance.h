#pragma once

#include <QDBusConnection>
#include <QObject>

// One program per desktop session. The first start takes the application's name on the
// session bus; a later start finds it taken, asks the running program to come forward and
// ends. Without a session bus every start runs on its own.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "ru.tezocrm.Desktop")

public:
    static inline const QString ServiceName = QStringLiteral("ru.tezocrm.Desktop");
    static inline const QString ObjectPath = QStringLiteral("/ru/tezocrm/Desktop");

    explicit SingleInstance(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Takes the name and serves Activate(); false when another program holds it.
    bool claim();
    // Asks the program that holds the name to come forward; false when none answered.
    bool activateRunning() const;

public Q_SLOTS:
    Q_SCRIPTABLE void Activate();

Q_SIGNALS:
    // Another start asked for the window.
    void activated();

private:
    QDBusConnection m_bus;
};
