import QtQuick
import Qt.labs.platform as Platform
import TezoCrm.App

// The icon in the desktop's tray, while the desktop has one: the window closes into it, and
// reminders keep coming. A click, or "Открыть", brings the window back; "Выйти" ends the program.
Platform.SystemTrayIcon {
    id: tray

    required property TezoCrmApp app

    visible: available
    icon.source: "qrc:/assets/branding/tezo_crm_mark.png"
    tooltip: "TEZO CRM"

    menu: Platform.Menu {
        Platform.MenuItem {
            text: "Открыть"
            onTriggered: tray.app.showWindow()
        }
        Platform.MenuItem {
            text: "Выйти"
            onTriggered: tray.app.quit()
        }
    }

    onActivated: reason => {
        if (reason === Platform.SystemTrayIcon.Trigger || reason === Platform.SystemTrayIcon.DoubleClick)
            tray.app.showWindow();
    }
    Component.onCompleted: app.setTrayAvailable(available)
}
