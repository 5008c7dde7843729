import QtQuick
import QtQuick.Controls

// A blank page with a centred progress indicator. The indicator appears only when the wait
// outlasts a blink: short waits (reading the stored session at start) show no flashing
// spinner, and the window does not spend those first frames animating it.
Rectangle {
    id: page

    property int appearDelay: 300

    color: Theme.background

    BusyIndicator {
        id: indicator
        objectName: "progressIndicator"
        anchors.centerIn: parent
        running: false
        visible: running
        Accessible.name: "Загрузка"
    }

    Timer {
        interval: page.appearDelay
        running: true
        onTriggered: indicator.running = true
    }
}
