import QtQuick
import QtQuick.Controls

// A centred progress indicator for a wait that is often short. It appears only when the wait
// outlasts a blink: a quick answer shows no flashing spinner, and the window does not spend
// the frames of that answer animating one.
BusyIndicator {
    id: indicator

    // The wait is going on.
    property bool active: false
    property int appearDelay: 300
    // The wait has outlasted the delay.
    property bool late: false

    running: active && late
    visible: running
    Accessible.name: "Загрузка"
    onActiveChanged: if (!active) late = false

    Timer {
        interval: indicator.appearDelay
        running: indicator.active && !indicator.late
        onTriggered: indicator.late = true
    }
}
