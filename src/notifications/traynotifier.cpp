/*
 * Shows notifications as messages of one tray icon, at once or when their moment comes. One given
 * for later waits in a schedule on the same clock and, when due, goes through the same present()
 * as one shown at once, which remembers the payload for a click. The icon is made by initialize(),
 * so nothing is shown before that.
 */
#include "traynotifier.h"

#include "notificationlogging.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSystemTrayIcon>

TrayNotifier::TrayNotifier(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_waiting(
          m_clock, [this](const LocalNotification &notification) { present(notification); }, this)
{ }

TrayNotifier::~TrayNotifier() = default;

QCoro::Task<> TrayNotifier::initialize(NotifierIdentity identity, ClickHandler onClick)
{
    m_onClick = std::move(onClick);
    // A second call only replaces the click handler; the icon and its connection are made once.
    if (m_tray) {
        co_return;
    }
    m_tray = new QSystemTrayIcon(this);
    m_tray->setIcon(
        identity.iconPath.isEmpty() ? QGuiApplication::windowIcon() : QIcon(identity.iconPath));
    m_tray->setToolTip(identity.appName);
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
        // An empty payload, as before the first message or after cancelAll(), gives no click to
        // the handler.
        if (m_onClick && !m_lastPayload.isEmpty()) {
            m_onClick(m_lastPayload);
        }
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray->show();
    }
}

QCoro::Task<std::optional<QString>> TrayNotifier::launchPayload()
{
    co_return std::nullopt;
}

QCoro::Task<bool> TrayNotifier::showNow(LocalNotification notification)
{
    co_return present(notification);
}

QCoro::Task<> TrayNotifier::schedule(LocalNotification notification, QDateTime moment)
{
    m_waiting.add(notification, moment);
    co_return;
}

QCoro::Task<> TrayNotifier::cancelAll()
{
    m_waiting.clear();
    m_lastPayload.clear();
    co_return;
}

bool TrayNotifier::present(const LocalNotification &notification)
{
    if (!m_tray || !QSystemTrayIcon::isSystemTrayAvailable()
        || !QSystemTrayIcon::supportsMessages()) {
        qCWarning(lcNotifications) << "No system tray to show notification" << notification.id;
        return false;
    }
    m_lastPayload = notification.payload;
    m_tray->showMessage(notification.title, notification.body, QSystemTrayIcon::Information);
    return true;
}
