import QtQuick
import QtQuick.Controls

// A blank page with a centred progress indicator.
Rectangle {
    color: Theme.background

    BusyIndicator {
        objectName: "progressIndicator"
        anchors.centerIn: parent
        running: true
        Accessible.name: "Загрузка"
    }
}
