import QtQuick

// A blank page with a centred progress indicator, for a wait such as reading the stored session
// at start; the indicator shows only when the wait outlasts a blink.
Rectangle {
    color: Theme.background

    DelayedBusyIndicator {
        objectName: "progressIndicator"
        anchors.centerIn: parent
        active: true
    }
}
