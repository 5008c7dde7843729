#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// The program as a desktop application on the session bus: one program per desktop session,
// and the way the desktop reaches it. The first start takes the application's name; a later
// start finds it taken, asks the running program to come forward and ends. The desktop starts
// the program through the same name (D-Bus activation) when the user opens it from the menu
// or clicks one of its notifications while it is closed, and then calls it like a running one.
// Without a session bus every start runs on its own.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // The application's id: its bus name, its desktop entry's name and its object's path.
    static inline const QString ServiceName = QStringLiteral("ru.tezo.crm");
    static inline const QString ObjectPath = QStringLiteral("/ru/tezo/crm");
    static inline const QString Interface = QStringLiteral("org.freedesktop.Application");
    // The action a notification's click asks for, with the notification's payload as target.
    static inline const QString OpenNotificationAction = QStringLiteral("open-notification");

    explicit SingleInstance(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Takes the name and serves the application's interface; false when another program
    // holds it.
    bool claim();
    // Asks the program that holds the name to come forward; false when none answered.
    bool activateRunning() const;

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(
        const QString &name, const QVariantList &parameter, const QVariantMap &platformData);

Q_SIGNALS:
    // The desktop or another start asked for the window.
    void activated();
    // One of the application's notifications was clicked; its payload as the notifier gave it.
    void notificationClicked(const QString &payload);

private:
    QDBusConnection m_bus;
};
