#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A stand-in for the desktop's notification server, published on its own bus connection under
// the server's well-known name. Remembers every notification it was asked to show or close and
// can report a click the way a real server does.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0; // what the server answered
    };

    explicit FakeNotificationServer(QDBusConnection connection, QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    // Takes the server's name on the bus; false when that failed.
    bool publish();
    void withdraw();

    [[nodiscard]] const QList<Shown> &shown() const { return m_shown; }
    [[nodiscard]] const QList<uint> &closed() const { return m_closed; }

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
        const QString &summary, const QString &body, const QStringList &actions,
        const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_connection;
    QList<Shown> m_shown;
    QList<uint> m_closed;
    uint m_lastId = 0;
};

// A stand-in for the desktop's keeper of application notifications: remembers what it was
// asked to add and remove, or refuses every addition the way a desktop refuses an application
// it does not know.
class FakeAppNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gtk.Notifications")

public:
    struct Added {
        QString appId;
        QString id;
        QVariantMap notification;
    };

    explicit FakeAppNotificationServer(QDBusConnection connection, QObject *parent = nullptr);
    ~FakeAppNotificationServer() override;

    bool publish();
    void setRefusing(bool refusing) { m_refusing = refusing; }

    [[nodiscard]] const QList<Added> &added() const { return m_added; }
    [[nodiscard]] const QStringList &removed() const { return m_removed; }
    [[nodiscard]] int refusals() const { return m_refusals; }

public Q_SLOTS:
    void AddNotification(const QString &appId, const QString &id, const QVariantMap &notification);
    void RemoveNotification(const QString &appId, const QString &id);

private:
    QDBusConnection m_connection;
    QList<Added> m_added;
    QStringList m_removed; // "<app id>/<id>"
    bool m_refusing = false;
    int m_refusals = 0;
};
