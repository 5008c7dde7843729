import QtQuick
import QtQuick.Controls

// One short message at the bottom of the window for four seconds; a new one replaces it.
Rectangle {
    id: bar

    function show(message: string) {
        label.text = message;
        bar.visible = true;
        hideTimer.restart();
    }

    objectName: "snackBar"
    visible: false
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(label.implicitWidth + 48, parent.width - 32)
    height: label.implicitHeight + 28
    radius: 10
    color: Theme.inverseSurface
    z: 100
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Label {
        id: label
        anchors.centerIn: parent
        width: parent.width - 48
        color: Theme.textOnBrand
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: bar.visible = false
    }
}
